// Quick phrases driven through real check boxes and text boxes, attached from the
// window's table exactly as the admission window attaches them.
#include "admission/QuickPhrases.h"
#include "platform/AppError.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMap>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <map>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using admission::QuickPhrases;

namespace {

// Every check box and target box of the table, found by the names the window uses.
class PhraseBoard final
{
public:
    // Builds one column per target text box, with that box on top and its check boxes below, then
    // wires them up the way the window does. A target seen for the first time gets a new column
    // and text box, and later rows reuse both. All widgets have m_window as parent, so they go
    // when the board goes.
    PhraseBoard()
    {
        auto* columns = new QHBoxLayout(&m_window);
        for (const admission::QuickPhrase& row : QuickPhrases::table()) {
            const QString target = row.target.toString();
            if (!m_boxes.contains(target)) {
                auto* column = new QVBoxLayout;
                columns->addLayout(column);
                m_columns[target] = column;
                m_boxes[target] = new QPlainTextEdit(&m_window);
                column->addWidget(m_boxes[target]);
            }
            // The check box's caption is the row's phrase, so what a click writes can be compared
            // with what the box says, except for the rows whose stored phrase differs.
            auto* box = new QCheckBox(row.phrase.toString(), &m_window);
            // At its natural width, so a click in its middle lands on it.
            m_columns[target]->addWidget(box, 0, Qt::AlignLeft);
            // Keys join name and index with a colon: "chkSkin" with index 1 gives "chkSkin:1", and
            // a single check box keeps its own index, so its key is its name, a colon and that
            // index.
            m_checkBoxes[key(row.checkBox, row.index)] = box;
        }
        // Runs only after every widget exists. Each lookup returns nullptr for a name it does not
        // hold, and attachAll throws AppError for a missing control (see
        // attachRefusesAMissingControl).
        QuickPhrases::attachAll([this](QStringView name, int index) { return checkBox(name, index); },
                                [this](QStringView name) { return textBox(name); });
        // Shown, so that QTest::mouseClick and key clicks reach widgets that are visible and laid
        // out.
        m_window.show();
    }

    // Looks up the exact name and index pair and returns nullptr if that pair was never added.
    QCheckBox* checkBox(QStringView name, int index) const
    {
        const auto found = m_checkBoxes.find(key(name, index));
        return found == m_checkBoxes.end() ? nullptr : found->second;
    }

    // Text boxes are keyed by the target name alone, such as "txtSkin".
    QPlainTextEdit* textBox(QStringView name) const
    {
        const auto found = m_boxes.find(name.toString());
        return found == m_boxes.end() ? nullptr : found->second;
    }

    // "chkSkin:1" or "chkLympNodes" (the single check box).
    QCheckBox* checkBox(const QString& spec) const
    {
        // "chkSkin:1" splits into "chkSkin" and "1", giving index 1. "chkLympNodes" has no colon
        // and gets -1, the index the table gives a single check box, as the "%1:%2" test in
        // loadedTextSetsTheTicks implies.
        const QStringList parts = spec.split(u':');
        return checkBox(parts.first(), parts.size() > 1 ? parts.at(1).toInt() : -1);
    }

private:
    // Used both to fill m_checkBoxes and to look it up, so both sides always build the same
    // string.
    static QString key(QStringView name, int index)
    {
        return name.toString() + u':' + QString::number(index);
    }

    // Owns every widget of the board. The three maps hold plain pointers into it and delete
    // nothing.
    QWidget m_window;
    std::map<QString, QPlainTextEdit*> m_boxes;
    std::map<QString, QVBoxLayout*> m_columns;
    std::map<QString, QCheckBox*> m_checkBoxes;
};

// A null box fails the check instead of being handed to mouseClick. The click lands on the middle
// of the box, which is why the boxes are left at their natural width.
void click(QCheckBox* box)
{
    QVERIFY(box);
    QTest::mouseClick(box, Qt::LeftButton);
}

} // namespace

class tst_QuickPhrases final : public QObject
{
    Q_OBJECT

private slots:
    // A new board for each test function and each data row, so no ticks or text carry over from
    // one row to the next.
    void init() { m_board = std::make_unique<PhraseBoard>(); }
    void cleanup() { m_board.reset(); }

    void clicks_data();
    void clicks();
    void spaceBarTicksLikeAClick();
    void captionsThatDifferFromTheirPhrase();
    void undoBringsBackWhatAClickChanged();
    void attachRefusesAMissingControl();
    void loadedTextSetsTheTicks_data();
    void loadedTextSetsTheTicks();

private:
    std::unique_ptr<PhraseBoard> m_board;
};

// Each row: the check boxes ticked beforehand (their phrases are then replaced by
// `text`, as loading a patient or typing does), then the clicks, then the box's text.
void tst_QuickPhrases::clicks_data()
{
    // The target text box whose content is checked, given by name.
    QTest::addColumn<QString>("target");
    // Clicked before `text` replaces the box's content, so these boxes stay ticked while their
    // phrase may be gone.
    QTest::addColumn<QStringList>("tickedBefore");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("expected");

    const QString skin = u"txtSkin"_s;
    const QString abdomen = u"txtAbdomen"_s;
    const QString neuro = u"txtNeurological"_s;
    const QString thorax = u"txtThorax"_s;
    // Specs in the form PhraseBoard::checkBox(const QString&) parses, as check box name and index.
    const QString warm = u"chkSkin:0"_s, moist = u"chkSkin:1"_s, pallor = u"chkSkin:2"_s;
    const QString flabby = u"chkAbdomen:0"_s, bowel = u"chkAbdomen:1"_s, soft = u"chkAbdomen:3"_s;
    const QString conscious = u"chkNeuro:0"_s;

    // Ticking: phrases in the order ticked, each box with its own joiner.
    QTest::newRow("skin list joined by commas")
        << skin << QStringList{} << u""_s << QStringList{warm, moist, pallor} << u"warm, moist, no pallor"_s;
    QTest::newRow("other boxes joined by a blank")
        << abdomen << QStringList{} << u""_s << QStringList{flabby, soft} << u"flabby soft"_s;
    QTest::newRow("appended after typed text")
        << u"txtLympNodes"_s << QStringList{} << u"left node enlarged"_s << QStringList{u"chkLympNodes"_s}
        << u"left node enlarged no cervical lymphadenopathies"_s;
    QTest::newRow("blanks only are replaced")
        << skin << QStringList{} << u"   "_s << QStringList{warm} << u"warm"_s;
    QTest::newRow("a line break is kept, then the joiner")
        << skin << QStringList{} << u"\n"_s << QStringList{warm} << u"\n, warm"_s;
    QTest::newRow("a line break then a blank-joined phrase")
        << abdomen << QStringList{} << u"\n"_s << QStringList{soft} << u"\n soft"_s;

    // Unticking takes the phrase with one separator, wherever it stands.
    QTest::newRow("skin: from the middle")
        << skin << QStringList{} << u""_s << QStringList{warm, moist, pallor, moist} << u"warm, no pallor"_s;
    QTest::newRow("skin: from the start, no leading comma")
        << skin << QStringList{} << u""_s << QStringList{warm, moist, pallor, warm} << u"moist, no pallor"_s;
    QTest::newRow("skin: from the end")
        << skin << QStringList{} << u""_s << QStringList{warm, moist, pallor, pallor} << u"warm, moist"_s;
    QTest::newRow("skin: the only phrase")
        << skin << QStringList{} << u""_s << QStringList{warm, warm} << u""_s;
    // warm was ticked earlier, so this click unticks it. It removes "warm" and the bare comma
    // after it, leaving "moist".
    QTest::newRow("skin: comma without a blank")
        << skin << QStringList{warm} << u"warm,moist"_s << QStringList{warm} << u"moist"_s;
    QTest::newRow("blank-joined: from the start")
        << abdomen << QStringList{} << u""_s << QStringList{flabby, soft, flabby} << u"soft"_s;
    QTest::newRow("blank-joined: from the middle, single blank left")
        << abdomen << QStringList{} << u""_s << QStringList{flabby, bowel, soft, bowel} << u"flabby soft"_s;
    QTest::newRow("blank-joined: from the end")
        << abdomen << QStringList{} << u""_s << QStringList{flabby, bowel, soft, soft}
        << u"flabby normo active bowel sound"_s;
    QTest::newRow("a comma the nurse typed before it stays")
        << abdomen << QStringList{flabby} << u"pale, flabby soft"_s << QStringList{flabby} << u"pale, soft"_s;
    QTest::newRow("a comma the nurse typed after it stays")
        << abdomen << QStringList{flabby} << u"pale flabby, soft"_s << QStringList{flabby} << u"pale, soft"_s;
    QTest::newRow("a trailing comma goes with the last phrase")
        << abdomen << QStringList{soft} << u"flabby soft,"_s << QStringList{soft} << u"flabby"_s;
    QTest::newRow("lines are kept apart")
        << skin << QStringList{warm} << u"pale\nwarm, moist"_s << QStringList{warm} << u"pale\nmoist"_s;
    QTest::newRow("last on a line before another line")
        << skin << QStringList{moist} << u"warm, moist\nsee notes"_s << QStringList{moist}
        << u"warm\nsee notes"_s;
    QTest::newRow("a line break ticked after, then unticked")
        << skin << QStringList{} << u"\n"_s << QStringList{warm, warm} << u"\n"_s;
    QTest::newRow("blanks around are trimmed")
        << skin << QStringList{warm} << u"  warm, moist  "_s << QStringList{warm} << u"moist"_s;

    // Only whole phrases, case-sensitive, every occurrence.
    QTest::newRow("a word containing the phrase stays")
        << neuro << QStringList{conscious} << u"unconscious"_s << QStringList{conscious} << u"unconscious"_s;
    QTest::newRow("the whole phrase goes beside such a word")
        << neuro << QStringList{conscious} << u"unconscious conscious coherent"_s << QStringList{conscious}
        << u"unconscious coherent"_s;
    QTest::newRow("typed phrase ticked again is written twice")
        << abdomen << QStringList{} << u"soft"_s << QStringList{soft} << u"soft soft"_s;
    QTest::newRow("both occurrences go on unticking")
        << abdomen << QStringList{} << u"flabby soft"_s << QStringList{soft, soft} << u"flabby"_s;
    QTest::newRow("skin phrase twice in the list")
        << skin << QStringList{warm} << u"warm, pale, warm"_s << QStringList{warm} << u"pale"_s;
    QTest::newRow("another case is the nurse's own text")
        << abdomen << QStringList{soft} << u"Soft flabby"_s << QStringList{soft} << u"Soft flabby"_s;
    QTest::newRow("phrase with brackets")
        << thorax << QStringList{} << u"clear breath sounds"_s
        << QStringList{u"chkThorax:5"_s, u"chkThorax:5"_s} << u"clear breath sounds"_s;

    // The check box keeps its state when the text is replaced (next patient).
    QTest::newRow("ticked over an empty box: first click only unticks")
        << skin << QStringList{warm} << u""_s << QStringList{warm} << u""_s;
    QTest::newRow("ticked over an empty box: second click writes")
        << skin << QStringList{warm} << u""_s << QStringList{warm, warm} << u"warm"_s;
}

void tst_QuickPhrases::clicks()
{
    QFETCH(QString, target);
    QFETCH(QStringList, tickedBefore);
    QFETCH(QString, text);
    QFETCH(QStringList, clicks);
    QFETCH(QString, expected);

    // A null box means the target name is not in the table, and the row fails here.
    QPlainTextEdit* box = m_board->textBox(target);
    QVERIFY(box);
    // These clicks write their phrases, and the setPlainText just after throws that writing away.
    // Only the ticks stay.
    for (const QString& name : tickedBefore)
        click(m_board->checkBox(name));
    box->setPlainText(text);
    for (const QString& name : clicks)
        click(m_board->checkBox(name));
    QCOMPARE(box->toPlainText(), expected);
}

void tst_QuickPhrases::spaceBarTicksLikeAClick()
{
    // Space on a focused check box toggles it as a click does. The phrase is appended after the
    // typed text with the abdomen-style blank joiner.
    QCheckBox* noEdema = m_board->checkBox(u"chkExtremitis:1"_s);
    QPlainTextEdit* box = m_board->textBox(u"txtExtremeties");
    box->setPlainText(u"full and equal pulses"_s);
    noEdema->setFocus();
    QTest::keyClick(noEdema, Qt::Key_Space);
    QVERIFY(noEdema->isChecked());
    QCOMPARE(box->toPlainText(), u"full and equal pulses no edema"_s);
    QTest::keyClick(noEdema, Qt::Key_Space);
    QCOMPARE(box->toPlainText(), u"full and equal pulses"_s);
}

// Records saved earlier hold these two phrases as written, not as the captions read.
void tst_QuickPhrases::captionsThatDifferFromTheirPhrase()
{
    // chkThorax:3 and chkAbdomen:1 write their phrases in the stored wording, not in the wording
    // of any other caption.
    click(m_board->checkBox(u"chkThorax:3"_s));
    click(m_board->checkBox(u"chkAbdomen:1"_s));
    QCOMPARE(m_board->textBox(u"txtThorax")->toPlainText(), u"a dynamic precordium"_s);
    QCOMPARE(m_board->textBox(u"txtAbdomen")->toPlainText(), u"normo active bowel sound"_s);
}

void tst_QuickPhrases::undoBringsBackWhatAClickChanged()
{
    QPlainTextEdit* box = m_board->textBox(u"txtNeurological");
    box->setFocus();
    // Typed as keys, so the typing is in the box's undo history before the click's change.
    QTest::keyClicks(box, u"conscious, oriented"_s);
    QCheckBox* conscious = m_board->checkBox(u"chkNeuro:0"_s);
    click(conscious);
    QCOMPARE(box->toPlainText(), u"conscious, oriented conscious"_s);
    QCOMPARE(box->textCursor().position(), box->toPlainText().size()); // typing goes on after it
    click(conscious);
    // Unticking removes every whole "conscious" together with its separator: "conscious, oriented
    // conscious" becomes "oriented".
    QCOMPARE(box->toPlainText(), u"oriented"_s);
    // Each click's change is one undo step: the first undo brings back the unticked text, the
    // second the ticked text.
    box->undo();
    QCOMPARE(box->toPlainText(), u"conscious, oriented conscious"_s);
    box->undo();
    QCOMPARE(box->toPlainText(), u"conscious, oriented"_s);
}

void tst_QuickPhrases::attachRefusesAMissingControl()
{
    QPlainTextEdit box;
    QCheckBox only;
    // Only chkSkin:0 is found, so any other control the table names is missing. The text lookup
    // answers every name with the same box, so only a missing check box can make attachAll throw.
    const auto lookupSkinOnly = [&](QStringView name, int index) {
        return name == u"chkSkin" && index == 0 ? &only : nullptr;
    };
    QVERIFY_THROWS_EXCEPTION(platform::AppError,
                             QuickPhrases::attachAll(lookupSkinOnly, [&](QStringView) { return &box; }));
}

// A loaded text ticks exactly the boxes whose phrase stands whole in it, and is left as
// it was; the ticks then work as clicks do.
void tst_QuickPhrases::loadedTextSetsTheTicks_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("tickedBefore");
    QTest::addColumn<QString>("text");
    // Expected in the order of QuickPhrases::table(), since `seen` below is built in that order
    // and compared as a list.
    QTest::addColumn<QStringList>("ticked"); // of the target's check boxes, after the load

    const QString skin = u"txtSkin"_s;
    QTest::newRow("comma list") << skin << QStringList() << u"warm, no pallor"_s
                                << QStringList{u"chkSkin:0"_s, u"chkSkin:2"_s};
    QTest::newRow("earlier ticks cleared")
        << skin << QStringList{u"chkSkin:1"_s, u"chkSkin:3"_s} << u"moist"_s << QStringList{u"chkSkin:1"_s};
    QTest::newRow("within a word is not the phrase")
        << skin << QStringList() << u"warmth, moisture"_s << QStringList();
    QTest::newRow("on a later line") << u"txtExtremeties"_s << QStringList()
                                     << u"full and equal pulses\nno edema"_s
                                     << QStringList{u"chkExtremitis:0"_s, u"chkExtremitis:1"_s};
    QTest::newRow("as stored, not as captioned")
        << u"txtThorax"_s << QStringList() << u"a dynamic precordium (-) murmur"_s
        << QStringList{u"chkThorax:3"_s, u"chkThorax:5"_s};
    QTest::newRow("single check box") << u"txtLympNodes"_s << QStringList()
                                      << u"no cervical lymphadenopathies"_s << QStringList{u"chkLympNodes"_s};
    // An empty text leaves no phrase standing, so the earlier tick on chkNeuro:0 must be cleared.
    QTest::newRow("empty") << u"txtNeurological"_s << QStringList{u"chkNeuro:0"_s} << QString()
                           << QStringList();
}

void tst_QuickPhrases::loadedTextSetsTheTicks()
{
    QFETCH(QString, target);
    QFETCH(QStringList, tickedBefore);
    QFETCH(QString, text);
    QFETCH(QStringList, ticked);
    QPlainTextEdit* box = m_board->textBox(target);
    QVERIFY(box);
    for (const QString& name : tickedBefore)
        click(m_board->checkBox(name));
    // Replaces the text without touching the ticks. Only tickPresent below brings them in line
    // with the text.
    box->setPlainText(text);

    QuickPhrases::tickPresent([this](QStringView name, int index) { return m_board->checkBox(name, index); },
                              [this](QStringView name) { return m_board->textBox(name); });

    QCOMPARE(box->toPlainText(), text);
    QStringList seen;
    QMap<QString, QString> phrases;
    // Only rows of this target are checked, so ticks on other boxes cannot affect the row.
    for (const admission::QuickPhrase& row : QuickPhrases::table()) {
        if (row.target != target)
            continue;
        // Builds the same spec form as the data rows: the bare name when the index is negative,
        // otherwise "name:index".
        const QString name =
            row.index < 0 ? row.checkBox.toString() : u"%1:%2"_s.arg(row.checkBox).arg(row.index);
        phrases.insert(name, row.phrase.toString());
        if (m_board->checkBox(row.checkBox, row.index)->isChecked())
            seen << name;
        // stands() must agree with the expected ticks for every row of the target, so tickPresent
        // and stands() judge a phrase the same way.
        QCOMPARE(QuickPhrases::stands(text, row.phrase), ticked.contains(name));
    }
    QCOMPARE(seen, ticked);
    // Unticking one the load ticked takes its phrase out, as a click on a ticked box does.
    if (!ticked.isEmpty()) {
        // This click unticks a box the load ticked, and its phrase must then no longer stand whole
        // in the box.
        click(m_board->checkBox(ticked.first()));
        QVERIFY(!QuickPhrases::stands(box->toPlainText(), phrases.value(ticked.first())));
    }
}

QTEST_MAIN(tst_QuickPhrases)
#include "tst_quickphrases.moc"
