#include "history/EditConflict.h"

#include "history/ChangesDialog.h"
#include "platform/Clock.h"
#include "platform/widgets/MsgBox.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace history {
namespace {

enum Choice
{
    ShowChanges,
    SaveMine,
    Cancel
};

QString when(const QDateTime& savedAt)
{
    const QDateTime local = savedAt.toLocalTime();
    const QLocale locale;
    const QString time = locale.toString(local.time(), u"HH:mm"_s);
    if (local.date() == platform::Clock::now().toLocalTime().date())
        return time;
    return locale.toString(local.date(), QLocale::ShortFormat) + u' ' + time;
}

} // namespace

QString EditConflict::text(const Revision& theirs)
{
    return u"%1 saved this record at %2 on %3 after you opened it."_s.arg(
        theirs.employeeName, when(theirs.savedAt), theirs.workstation);
}

QString EditConflict::answerName(Answer answer)
{
    return answer == Answer::SaveMine ? u"Save Mine"_s : u"Cancel"_s;
}

EditConflict::Answer EditConflict::ask(QWidget* parent, const Revision& theirs, const Fields& mine)
{
    for (;;) {
        const int choice =
            platform::MsgBox::choose(text(theirs), u"Record saved elsewhere"_s, platform::Icon::Warning,
                                     {u"Show &Changes"_s, u"&Save Mine"_s, u"Cancel"_s}, Cancel);
        if (choice == SaveMine)
            return Answer::SaveMine;
        if (choice != ShowChanges)
            return Answer::Cancel;
        ChangesDialog changes(theirs, mine, parent);
        changes.exec();
    }
}

} // namespace history
