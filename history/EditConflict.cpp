/*
 * Turns another station's revision into the conflict question's text, and names each answer as the
 * audit trail stores it; the save time is shown in local time with the system locale.
 */
#include "history/EditConflict.h"

#include "platform/Clock.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace history {
namespace {

QString when(const QDateTime& savedAt)
{
    const QDateTime local = savedAt.toLocalTime();
    const QLocale locale;
    const QString time = locale.toString(local.time(), u"HH:mm"_s);
    // Only a save made today drops the date: one at 14:02 yesterday reads as the short date, then
    // 14:02.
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

} // namespace history
