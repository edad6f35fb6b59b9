#include "admission/RecordText.h"

#include "platform/TextHelpers.h"

using namespace Qt::Literals::StringLiterals;

namespace admission {

QString RecordText::trimBlanks(QStringView text)
{
    return platform::trimBlanks(text);
}

QString RecordText::withBackticks(QString text)
{
    // An empty box binds as the empty text, never as NULL.
    if (text.isNull())
        return u""_s;
    return text.replace(u'\'', u'`');
}

QString RecordText::freeText(const QString& text)
{
    const bool onlyLineBreaks =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    return onlyLineBreaks ? u""_s : withBackticks(text);
}

QString RecordText::bloodPressure(bool twoBoxes, QStringView systolic, QStringView diastolic)
{
    if (!twoBoxes)
        return trimBlanks(systolic);
    return trimBlanks(systolic) + u'/' + trimBlanks(diastolic);
}

RecordText::BloodPressure RecordText::splitBloodPressure(const QString& stored)
{
    const qsizetype slash = stored.indexOf(u'/');
    if (slash < 0)
        return {false, stored, {}};
    return {true, stored.left(slash), stored.mid(slash + 1)};
}

} // namespace admission
