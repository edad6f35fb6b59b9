#pragma once

#include "history/Revisions.h"

#include <QList>

namespace db {
class Connection;
}

namespace history {

// The Save Mine answers the audit trail holds for an admission: which revisions a nurse
// saved over another station's save after the question.
class SaveMineAnswers final
{
public:
    // Reads the admission's answers (one statement); none where the database has no history.
    // Throws AppError on a database error.
    static SaveMineAnswers read(db::Connection& connection, const QString& idNum);

    // The revision this one was saved over through Save Mine; 0 when it was a plain save.
    int savedOver(const Revision& revision) const;

private:
    struct Answer
    {
        int over = 0; // the other station's revision the nurse saved over
        QString employeeCode;
    };
    QList<Answer> m_answers;
};

} // namespace history
