#include "admission/RecordText.h"

#include "platform/TextHelpers.h"
#include "record/RecordField.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace admission {

QString RecordText::trimBlanks(QStringView text)
{
    return platform::trimBlanks(text);
}

QString RecordText::withBackticks(QString text)
{
    return record::withBackticks(std::move(text));
}

QString RecordText::freeText(const QString& text)
{
    return record::stored(record::FreeText::Kept, text);
}

QString RecordText::bloodPressure(bool twoBoxes, QStringView systolic, QStringView diastolic)
{
    if (!twoBoxes)
        return trimBlanks(systolic);
    return trimBlanks(systolic) + u'/' + trimBlanks(diastolic);
}

RecordText::BloodPressure RecordText::splitBloodPressure(const QString& stored)
{
    // Digits and full stops on either side of one slash, as the two boxes save them
    // (either side may be empty); anything else was typed into the single box.
    static const QRegularExpression plainPair(u"^([0-9.]*)/([0-9.]*)$"_s);
    const QRegularExpressionMatch pair = plainPair.match(stored);
    if (!pair.hasMatch())
        return {false, stored, {}};
    return {true, pair.captured(1), pair.captured(2)};
}

} // namespace admission
