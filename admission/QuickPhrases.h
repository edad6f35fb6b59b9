#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <span>

class QCheckBox;
class QPlainTextEdit;

namespace admission {

// One quick phrase: the check box (array name and index; -1 for a single check box)
// that writes `phrase` into the multi-line box `target`, joined to earlier text by
// `joiner`.
struct QuickPhrase
{
    QStringView checkBox;
    int index;
    QStringView phrase;
    QStringView target;
    QStringView joiner;
};

// The physical examination's quick phrases: ticking a check box appends its phrase to
// the region's box, unticking takes the phrase out again. The box's text is the only
// record of what is present; a loaded record's text sets the ticks (tickPresent), nothing
// else here changes them.
//
// How the window attaches them (once, after building its controls):
//     QuickPhrases::attachAll(
//         [&](QStringView name, int index) { return checkBoxNamed(name, index); },
//         [&](QStringView name) { return plainTextNamed(name); });
// attachAll throws platform::AppError when a lookup returns nullptr.
class QuickPhrases final
{
public:
    using CheckBoxLookup = std::function<QCheckBox*(QStringView name, int index)>;
    using TextBoxLookup = std::function<QPlainTextEdit*(QStringView name)>;

    // Every quick phrase of the window, in the order of the regions.
    static std::span<const QuickPhrase> table();

    // Text after ticking: the phrase alone when the box holds nothing but blanks,
    // otherwise the untouched text, the joiner and the phrase (even when already there).
    static QString tick(const QString& boxText, QStringView phrase, QStringView joiner);

    // Text after unticking: every whole occurrence of the phrase (case-sensitive, bounded
    // by the text's start or end, a blank, a comma or a line break) is removed together
    // with one joining separator, so the skin list stays a clean comma list and other
    // boxes keep single blanks; words that merely contain the phrase stay, and so does a
    // comma the nurse typed between the phrase's neighbours. The result is trimmed of
    // leading and trailing blanks (line breaks stay).
    static QString untick(const QString& boxText, QStringView phrase);

    // Whether the phrase stands whole in the text, as untick would find it.
    static bool stands(const QString& boxText, QStringView phrase);

    // Runs tick/untick on `target` whenever `box` changes state (click or space bar).
    static void attach(QCheckBox* box, QPlainTextEdit* target, QStringView phrase, QStringView joiner);

    // Attaches every row of table() through the window's own lookups.
    static void attachAll(const CheckBoxLookup& checkBoxes, const TextBoxLookup& textBoxes);
    // Ticks each check box whose phrase stands in its box, clears the others; the boxes'
    // texts stay as they are. For a record just loaded.
    static void tickPresent(const CheckBoxLookup& checkBoxes, const TextBoxLookup& textBoxes);

private:
    static void forEachRow(const CheckBoxLookup& checkBoxes, const TextBoxLookup& textBoxes,
                           const std::function<void(const QuickPhrase&, QCheckBox*, QPlainTextEdit*)>& act);
};

} // namespace admission
