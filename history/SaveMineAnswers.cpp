#include "history/SaveMineAnswers.h"

#include "components/Audit.h"
#include "db/Connection.h"
#include "history/AuditTrail.h"
#include "history/EditConflict.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace history {

SaveMineAnswers SaveMineAnswers::read(db::Connection& connection, const QString& idNum)
{
    SaveMineAnswers answers;
    if (!AuditTrail::available(connection))
        return answers;
    const db::RecordSet rows = connection.query(
        u"SELECT EmployeeCode, Detail FROM %1 WHERE IDNum = ? AND Event = ?"_s.arg(AuditTrail::Table),
        {idNum, components::audit::eventName(components::audit::Event::ConflictAnswered)});
    // The save's question records its answer as "Save Mine (revision 3 by N1002)".
    static const QRegularExpression detail(u"^%1 \\(revision (\\d+) by "_s.arg(
        QRegularExpression::escape(EditConflict::answerName(EditConflict::Answer::SaveMine))));
    for (int row = 0; row < rows.recordCount(); ++row)
        if (const QRegularExpressionMatch match = detail.match(rows.text(row, u"Detail")); match.hasMatch())
            answers.m_answers.append({match.captured(1).toInt(), rows.text(row, u"EmployeeCode").trimmed()});
    return answers;
}

int SaveMineAnswers::savedOver(const Revision& revision) const
{
    // After Save Mine the save goes on over the revision it was shown: the next number is hers.
    for (const Answer& answer : m_answers)
        if (answer.over == revision.number - 1 &&
            answer.employeeCode.compare(revision.employeeCode.trimmed(), Qt::CaseInsensitive) == 0)
            return answer.over;
    return 0;
}

} // namespace history
