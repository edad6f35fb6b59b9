#pragma once

#include <QString>
#include <QStringView>

namespace admission {

// How the window's texts become stored values and back. The stored records use a
// backtick where the nurse typed an apostrophe; loading does not turn it back.
class RecordText final
{
public:
    struct BloodPressure
    {
        bool twoBoxes = false;
        QString systolic;
        QString diastolic;
    };

    // Removes leading and trailing blanks (the space character) and nothing else.
    static QString trimBlanks(QStringView text);
    // Never a null text: the stored free texts are '' where the box is empty.
    static QString withBackticks(QString text);
    // A box holding only line breaks is stored as the empty text (not NULL); otherwise
    // its whole text with backticks, line breaks and surrounding blanks kept.
    static QString freeText(const QString& text);
    // Two boxes give "systolic/diastolic" (trimmed), one box its trimmed text alone.
    static QString bloodPressure(bool twoBoxes, QStringView systolic, QStringView diastolic);
    // A plain "systolic/diastolic" pair splits into the two boxes; any other stored
    // value (a remark, a second slash, no slash) goes whole into the single box.
    static BloodPressure splitBloodPressure(const QString& stored);
};

} // namespace admission
