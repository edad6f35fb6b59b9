#include "admission/QuickPhrases.h"

#include "platform/AppError.h"
#include "platform/TextHelpers.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>

#include <array>

using namespace Qt::Literals::StringLiterals;
using platform::trimBlanks;

namespace admission {
namespace {

constexpr QStringView Comma = u", ";
constexpr QStringView Blank = u" ";

// Two phrases differ from their captions (adynamic, normoactive): records saved
// earlier hold the phrase in this form, so it is what is written and searched for.
constexpr std::array<QuickPhrase, 25> Phrases{{
    {u"chkSkin", 0, u"warm", u"txtSkin", Comma},
    {u"chkSkin", 1, u"moist", u"txtSkin", Comma},
    {u"chkSkin", 2, u"no pallor", u"txtSkin", Comma},
    {u"chkSkin", 3, u"no jaundice", u"txtSkin", Comma},
    {u"chkHeadNeck", 0, u"pink palpebral conjunctivae", u"txtHeadNeck", Blank},
    {u"chkHeadNeck", 1, u"anicteric sclerae", u"txtHeadNeck", Blank},
    {u"chkHeadNeck", 2, u"no nasal discharge", u"txtHeadNeck", Blank},
    {u"chkHeadNeck", 3, u"no TPC", u"txtHeadNeck", Blank},
    {u"chkHeadNeck", 4, u"no CLAD", u"txtHeadNeck", Blank},
    {u"chkThorax", 0, u"symmetrical chest expansion", u"txtThorax", Blank},
    {u"chkThorax", 1, u"no retractions", u"txtThorax", Blank},
    {u"chkThorax", 2, u"clear breath sounds", u"txtThorax", Blank},
    {u"chkThorax", 3, u"a dynamic precordium", u"txtThorax", Blank},
    {u"chkThorax", 4, u"normal rate regular rhythm", u"txtThorax", Blank},
    {u"chkThorax", 5, u"(-) murmur", u"txtThorax", Blank},
    {u"chkAbdomen", 0, u"flabby", u"txtAbdomen", Blank},
    {u"chkAbdomen", 1, u"normo active bowel sound", u"txtAbdomen", Blank},
    {u"chkAbdomen", 2, u"(+) direct tenderness at the lumbar area", u"txtAbdomen", Blank},
    {u"chkAbdomen", 3, u"soft", u"txtAbdomen", Blank},
    {u"chkExtremitis", 0, u"full and equal pulses", u"txtExtremeties", Blank},
    {u"chkExtremitis", 1, u"no edema", u"txtExtremeties", Blank},
    {u"chkExtremitis", 2, u"no gross deformities", u"txtExtremeties", Blank},
    {u"chkLympNodes", -1, u"no cervical lymphadenopathies", u"txtLympNodes", Blank},
    {u"chkNeuro", 0, u"conscious", u"txtNeurological", Blank},
    {u"chkNeuro", 1, u"coherent", u"txtNeurological", Blank},
}};

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

bool isBoundary(QChar c)
{
    return c == u' ' || c == u',' || isLineBreak(c);
}

bool isSeparatorPart(QChar c)
{
    return c == u' ' || c == u',';
}

// A joining separator is a run of blanks holding at most one comma (", " or " ").
qsizetype separatorBefore(const QString& text, qsizetype end)
{
    qsizetype start = end;
    int commas = 0;
    while (start > 0 && isSeparatorPart(text.at(start - 1))) {
        if (text.at(start - 1) == u',' && ++commas > 1)
            break;
        --start;
    }
    return start;
}

qsizetype separatorAfter(const QString& text, qsizetype start)
{
    qsizetype end = start;
    int commas = 0;
    while (end < text.size() && isSeparatorPart(text.at(end))) {
        if (text.at(end) == u',' && ++commas > 1)
            break;
        ++end;
    }
    return end;
}

bool isWholeAt(const QString& text, qsizetype at, qsizetype length)
{
    const bool startOk = at == 0 || isBoundary(text.at(at - 1));
    const bool endOk = at + length == text.size() || isBoundary(text.at(at + length));
    return startOk && endOk;
}

bool hasComma(const QString& text, qsizetype start, qsizetype end)
{
    return QStringView(text).sliced(start, end - start).contains(u',');
}

// Where the phrase next stands whole in the text from `from` on; -1 where it does not.
qsizetype wholeAt(const QString& text, QStringView phrase, qsizetype from)
{
    if (phrase.isEmpty())
        return -1;
    for (qsizetype at = text.indexOf(phrase, from, Qt::CaseSensitive); at >= 0;
         at = text.indexOf(phrase, at + 1, Qt::CaseSensitive))
        if (isWholeAt(text, at, phrase.size()))
            return at;
    return -1;
}

struct Cut
{
    qsizetype start;
    qsizetype end;
};

// What goes with the phrase at [start, end): at either end of its line, the
// separators on both sides (no stray comma is left at the start or end of a line);
// between two neighbours, one of the two separators. The one kept is the one with a
// comma, so a comma the nurse typed between findings survives.
Cut cutAround(const QString& text, qsizetype start, qsizetype end)
{
    const qsizetype before = separatorBefore(text, start);
    const qsizetype after = separatorAfter(text, end);
    const bool firstOnLine = before == 0 || isLineBreak(text.at(before - 1));
    const bool lastOnLine = after == text.size() || isLineBreak(text.at(after));
    if (firstOnLine || lastOnLine)
        return {before, after};
    if (hasComma(text, end, after) && !hasComma(text, before, start))
        return {before, end};
    return {start, after};
}

// Replaces the text as one edit step, so Ctrl+Z brings back what a mistaken click took
// out (setPlainText would drop the nurse's undo history). The caret ends at the end,
// where the nurse goes on typing after a phrase.
void writeBack(QPlainTextEdit* target, const QString& text)
{
    if (target->toPlainText() == text)
        return;
    QTextCursor cursor(target->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    target->setTextCursor(cursor);
}

} // namespace

std::span<const QuickPhrase> QuickPhrases::table()
{
    return Phrases;
}

QString QuickPhrases::tick(const QString& boxText, QStringView phrase, QStringView joiner)
{
    if (trimBlanks(boxText).isEmpty())
        return phrase.toString();
    QString text = boxText;
    text += joiner;
    text += phrase;
    return text;
}

bool QuickPhrases::stands(const QString& boxText, QStringView phrase)
{
    return wholeAt(boxText, phrase, 0) >= 0;
}

QString QuickPhrases::untick(const QString& boxText, QStringView phrase)
{
    QString text = boxText;
    qsizetype from = 0;
    while (!phrase.isEmpty()) {
        const qsizetype at = wholeAt(text, phrase, from);
        if (at < 0)
            break;
        const Cut cut = cutAround(text, at, at + phrase.size());
        text.remove(cut.start, cut.end - cut.start);
        // Searching on from the cut never finds a phrase that the cut itself joined
        // together out of the text on either side of it.
        from = cut.start;
    }
    return trimBlanks(text);
}

void QuickPhrases::attach(QCheckBox* box, QPlainTextEdit* target, QStringView phrase, QStringView joiner)
{
    QObject::connect(box, &QCheckBox::stateChanged, target,
                     [target, phrase = phrase.toString(), joiner = joiner.toString()](int state) {
                         const QString text = target->toPlainText();
                         writeBack(target,
                                   state == Qt::Checked ? tick(text, phrase, joiner) : untick(text, phrase));
                     });
}

void QuickPhrases::attachAll(const CheckBoxLookup& checkBoxes, const TextBoxLookup& textBoxes)
{
    forEachRow(checkBoxes, textBoxes, [](const QuickPhrase& row, QCheckBox* box, QPlainTextEdit* target) {
        attach(box, target, row.phrase, row.joiner);
    });
}

void QuickPhrases::tickPresent(const CheckBoxLookup& checkBoxes, const TextBoxLookup& textBoxes)
{
    forEachRow(checkBoxes, textBoxes, [](const QuickPhrase& row, QCheckBox* box, QPlainTextEdit* target) {
        // The tick shows what the text holds; it must not write the phrase a second time.
        const QSignalBlocker quiet(box);
        box->setChecked(stands(target->toPlainText(), row.phrase));
    });
}

void QuickPhrases::forEachRow(const CheckBoxLookup& checkBoxes, const TextBoxLookup& textBoxes,
                              const std::function<void(const QuickPhrase&, QCheckBox*, QPlainTextEdit*)>& act)
{
    for (const QuickPhrase& row : table()) {
        QCheckBox* box = checkBoxes(row.checkBox, row.index);
        QPlainTextEdit* target = textBoxes(row.target);
        if (!box || !target)
            throw platform::AppError(u"Quick phrase \"%1\" has no check box or text box to attach to."_s.arg(
                row.phrase.toString()));
        act(row, box, target);
    }
}

} // namespace admission
