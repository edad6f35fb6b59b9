// The scan reader: a scanner's burst, in whatever box the focus is, reaches no box and is
// read as one code; a typist's keys reach their box as typed.

#include "identification/ScanReader.h"
#include "tests/identification/Shown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;
using identification::ScanReader;
using identification::ScanSettings;

namespace {

// Long enough that a loaded machine still sends a test's burst within it; the slow typist
// waits well beyond it between two keys.
constexpr int Pause = 150;
constexpr int TypistDelay = 3 * Pause;

// A form with one box of each kind a nurse types into.
class Form final : public QWidget
{
public:
    Form()
    {
        auto* layout = new QFormLayout(this);
        lineEdit->setText(u"kept"_s);
        plainText->setPlainText(u"kept"_s);
        checkBox->setChecked(true);
        combo->addItems({u"1"_s, u"2"_s, u"26"_s, u"6"_s});
        editableCombo->setEditable(true);
        editableCombo->setEditText(u"kept"_s);
        spinBox->setRange(0, 99999999);
        spinBox->setValue(7);
        for (QWidget* box : boxes())
            layout->addRow(box->objectName(), box);
    }

    QList<QWidget*> boxes() const { return {lineEdit, plainText, checkBox, combo, editableCombo, spinBox}; }

    QLineEdit* lineEdit = named(new QLineEdit(this), u"line edit"_s);
    QPlainTextEdit* plainText = named(new QPlainTextEdit(this), u"plain text edit"_s);
    QCheckBox* checkBox = named(new QCheckBox(u"Check"_s, this), u"check box"_s);
    QComboBox* combo = named(new QComboBox(this), u"combo box"_s);
    QComboBox* editableCombo = named(new QComboBox(this), u"editable combo box"_s);
    QSpinBox* spinBox = named(new QSpinBox(this), u"spin box"_s);

private:
    template <class W> static W* named(W* widget, const QString& name)
    {
        widget->setObjectName(name);
        return widget;
    }
};

ScanSettings settings(const QString& prefix = {}, const QString& suffix = {})
{
    return {.pauseMilliseconds = Pause, .minimumLength = 4, .prefix = prefix, .suffix = suffix};
}

// Sends each character as its own key, with `delay` ms before each (0: a burst), then Enter
// unless told not to.
void send(QWidget* box, const QString& keys, int delay, bool enter = true)
{
    for (QChar c : keys)
        QTest::keyClick(box, c.toLatin1(), Qt::NoModifier, delay);
    if (enter)
        QTest::keyClick(box, Qt::Key_Return, Qt::NoModifier, delay);
}

} // namespace

class TestScanReader final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_form = std::make_unique<Form>();
        m_form->show();
        QApplication::setActiveWindow(m_form.get());
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }
    void cleanup() { m_form.reset(); }

    void scanReachesNoBox_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("enter");
        for (const QString& box : {u"line edit"_s, u"plain text edit"_s, u"check box"_s, u"combo box"_s,
                                   u"editable combo box"_s, u"spin box"_s}) {
            const QByteArray tag = box.toUtf8();
            QTest::newRow(tag + " / burst and Enter")
                << box << QString() << QString() << u"2612005"_s << 0 << true;
            // A marked scan is told by its marks, whatever its speed.
            QTest::newRow(tag + " / prefix, slow, Enter")
                << box << u"]C"_s << QString() << u"]C2612005"_s << TypistDelay << true;
            QTest::newRow(tag + " / burst and suffix")
                << box << QString() << u"$"_s << u"2612005$"_s << 0 << false;
            QTest::newRow(tag + " / suffix, then Enter")
                << box << QString() << u"$"_s << u"2612005$"_s << 0 << true;
        }
    }
    void scanReachesNoBox()
    {
        QFETCH(QString, box);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QString, sent);
        QFETCH(int, delay);
        QFETCH(bool, enter);
        ScanReader reader(
            {.pauseMilliseconds = Pause, .minimumLength = 4, .prefix = prefix, .suffix = suffix});
        QSignalSpy scans(&reader, &ScanReader::scanned);
        QWidget* target = m_form->findChild<QWidget*>(box);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        const QString before = testsupport::shown(target);

        send(target, sent, delay, enter);
        QTest::qWait(2 * Pause); // anything still held would be handed on by now

        QCOMPARE(scans.size(), 1);
        QCOMPARE(scans.at(0).at(0).toString(), u"2612005"_s);
        QCOMPARE(testsupport::shown(target), before);
    }

    // A typist's keys, however slow and whatever follows, reach the box in order.
    void typingReachesTheBox_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("shown");
        QTest::newRow("line edit, slow digits and Enter")
            << u"line edit"_s << u"2612005"_s << TypistDelay << u"kept2612005"_s;
        QTest::newRow("plain text, slow digits and Enter")
            << u"plain text edit"_s << u"2612005"_s << TypistDelay << u"kept2612005\n"_s;
        QTest::newRow("editable combo, slow digits")
            << u"editable combo box"_s << u"2612005"_s << TypistDelay << u"kept2612005"_s;
        QTest::newRow("spin box, slow digits")
            << u"spin box"_s << u"2612005"_s << TypistDelay << u"72612005"_s;
        // Shorter than any code: a quick roll of keys, typed.
        QTest::newRow("line edit, short burst and Enter") << u"line edit"_s << u"12"_s << 0 << u"kept12"_s;
        QTest::newRow("plain text, short burst and Enter")
            << u"plain text edit"_s << u"12"_s << 0 << u"kept12\n"_s;
    }
    void typingReachesTheBox()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(int, delay);
        QFETCH(QString, shown);
        ScanReader reader(settings());
        QSignalSpy scans(&reader, &ScanReader::scanned);
        QWidget* target = m_form->findChild<QWidget*>(box);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        if (auto* plain = qobject_cast<QPlainTextEdit*>(target))
            plain->moveCursor(QTextCursor::End);
        if (auto* edit = qobject_cast<QLineEdit*>(target))
            edit->end(false);
        if (auto* inner = target->findChild<QLineEdit*>()) // of the spin box and the editable combo box
            inner->end(false);

        send(target, typed, delay);

        QTRY_COMPARE(testsupport::shown(target), shown);
        QVERIFY(scans.isEmpty());
    }

    // A quick typist's keys without Enter are held a moment, then typed, in order.
    void burstWithoutEndIsTyped()
    {
        ScanReader reader(settings());
        QSignalSpy scans(&reader, &ScanReader::scanned);
        m_form->lineEdit->setFocus();
        QTRY_VERIFY(m_form->lineEdit->hasFocus());
        m_form->lineEdit->clear();

        send(m_form->lineEdit, u"Reyes"_s, 0, false);
        QTest::keyClick(m_form->lineEdit, Qt::Key_Left); // an editing key hands the held ones on first
        send(m_form->lineEdit, u"x"_s, 0, false);

        QTRY_COMPARE(m_form->lineEdit->text(), u"Reyexs"_s);
        QVERIFY(scans.isEmpty());
    }

private:
    std::unique_ptr<Form> m_form;
};

QTEST_MAIN(TestScanReader)
#include "tst_scanreader.moc"
