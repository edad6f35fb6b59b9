#pragma once

#include <QString>
#include <QStringView>

#include <span>

namespace record {

// How a field's text is stored: the free texts keep what the nurse typed but an
// apostrophe becomes a backtick; the remarks and the general survey also lose their
// surrounding blanks; the vital signs go as typed (the blood pressure is joined from
// its boxes by the window).
enum class FreeText
{
    Kept,
    Trimmed,
    AsTyped
};

// The procedure that saves a field: the nurse's profile or the taking of vital signs.
enum class Part
{
    Profile,
    Taking
};

// Where the printed admission record shows a field: under its section's heading, on the
// row (or below the caption) that the caption names; no caption: the section is the field's.
struct PrintPlace
{
    QStringView section;
    QStringView caption;
};

// One field of the nurse's admission record.
struct Field
{
    QStringView key;    // the hospital's column, also the revision's key
    QStringView label;  // how the record's history names it
    QStringView widget; // the window's control ("txtBloodPressure": the pair of boxes)
    FreeText rule;
    PrintPlace print;
    Part part;
    int parameter; // its place among the values of its part's procedure
};

// The fields in the order the window shows them (and the history lists them).
std::span<const Field> fields();
// nullptr for a key that is no field of the record.
const Field* field(QStringView key);

// The values of the two procedures that are not the nurse's entries.
struct Parameters
{
    static constexpr int ProfileCount = 19;
    static constexpr int ProfileHospNum = 0;
    static constexpr int ProfileIDNum = 1;
    static constexpr int ProfileEmployee = 16;
    static constexpr int TakingCount = 7;
    static constexpr int TakingIDNum = 0;
    static constexpr int TakingEmployee = 5;
};

// The stored form of an entry under a rule.
QString stored(FreeText rule, const QString& text);
// A text with its apostrophes as backticks; never a null text (an empty box binds as '').
QString withBackticks(QString text);

} // namespace record
