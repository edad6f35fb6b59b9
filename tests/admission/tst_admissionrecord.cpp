// The admission record window driven as a nurse drives it: keys, clicks and focus,
// against the demo hospital on each engine.

#include "admission/frmAdmissionRecord.h"
#include "components/PatientSearch.h"
#include "components/Session.h"
#include "db/Connection.h"
#include "diagram/widgets/frmAnatomicalDiagram.h"
#include "history/RecordFields.h"
#include "history/Revisions.h"
#include "history/widgets/ChangesDialog.h"
#include "hospital/DemoData.h"
#include "hospital/Schema.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/FailureLog.h"
#include "platform/Twips.h"
#include "platform/widgets/MsgBox.h"
#include "record/NurseRecord.h"
#include "reports/ReportAccess.h"
#include "tests/support/AdmissionWard.h"
#include "tests/support/PdfWords.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/TestDatabase.h"
#include "vitals/Taking.h"
#include "vitals/widgets/TypingLimit.h"
#include "workstation/Draft.h"
#include "workstation/widgets/RecordEntries.h"
#include "workstation/widgets/Workstation.h"

#include <QApplication>
#include <QCborMap>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <functional>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using platform::Answer;
using platform::MsgBox;

namespace {

// Demo admissions: an even patient index has a saved nurse profile and vital signs.
const QString WithProfile = u"2612005"_s;    // two takings of vital signs
const QString WithoutProfile = u"2612002"_s; // no nurse profile, no vital signs

// The window over a logged-in nurse's session, with the real patient search on a
// connection of its own, the audit trail on and a reader that sees only what has been
// committed.
class Ward final : public testsupport::AdmissionWard
{
public:
    template <class... Args> explicit Ward(Args&&... args) : AdmissionWard(std::forward<Args>(args)...)
    {
        open();
    }

    // Ends a connection's server process from the reader's, and waits until it is gone.
    void terminate(db::Connection& victim)
    {
        const QVariant pid = victim.query(u"SELECT pg_backend_pid() AS pid"_s).value(0, u"pid");
        reader->query(u"SELECT pg_terminate_backend(CAST(? AS integer), 5000)"_s, {pid});
    }

    db::RecordSet profile(const QString& idNum)
    {
        return reader->query(u"SELECT * FROM Station..tbNurseProfile WHERE IDNum = ?"_s, {idNum});
    }
    db::RecordSet vitalSigns(const QString& idNum)
    {
        return reader->query(
            u"SELECT * FROM Station..tbNurseVitalSigns WHERE IDNum = ? ORDER BY CAST(Marker AS INTEGER) DESC"_s,
            {idNum});
    }
    QString historyCourse(const QString& idNum)
    {
        return reader
            ->query(u"SELECT CourseWard FROM Patient_Data..tbPatientHistory WHERE IDNum = ?"_s, {idNum})
            .text(0, u"CourseWard");
    }

    // Everything the nurse can see or change, by control name.
    QMap<QString, QString> snapshot() const
    {
        QMap<QString, QString> state;
        for (const QLineEdit* box : form->findChildren<QLineEdit*>())
            state.insert(box->objectName(), box->text() + (box->isReadOnly() ? u" [locked]"_s : QString()));
        for (const QPlainTextEdit* box : form->findChildren<QPlainTextEdit*>())
            state.insert(box->objectName(), box->toPlainText());
        for (const QLabel* label : form->findChildren<QLabel*>())
            // The guide follows the focus, the saved line the last save, the outbox's line the
            // server: none of them is the record.
            if (label != form->lblGuide && label != form->lblSaved && label != form->lblOutbox)
                state.insert(label->objectName(), label->text());
        for (const QCheckBox* box : form->findChildren<QCheckBox*>())
            state.insert(box->objectName(), box->isChecked() ? u"ticked"_s : u"clear"_s);
        state.insert(u"tab"_s, QString::number(form->SSTab1->currentIndex()));
        state.insert(u"enabled"_s, u"%1%2%3"_s.arg(form->SSTab1->isEnabled())
                                       .arg(form->cmdOption[0]->isEnabled())
                                       .arg(form->cmdPrint->isEnabled()));
        return state;
    }

    // The nurse's entries of a full record, each box with a text of its own.
    void fillRecord()
    {
        for (const record::Field& field : record::fields())
            if (auto* box = form->findChild<QPlainTextEdit*>(field.widget.toString()))
                box->setPlainText(u"%1 as entered\nsecond line"_s.arg(box->objectName()));
        form->chkBP->setChecked(true);
        form->txtBloodPressure[0]->setText(u"125"_s);
        form->txtBloodPressure[1]->setText(u"85"_s);
        form->txtTemperature->setText(u"37.1"_s);
        form->txtPulserate->setText(u"77"_s);
        form->txtRespiratoryrate->setText(u"19"_s);
        form->txtO2Sat->setText(u"96"_s);
        form->chkWithPrint->setChecked(false);
    }
};

// Closes each modal window that opens while it runs, noting it with `describe`.
class ModalCloser final
{
public:
    ModalCloser(QWidget* opener, std::function<QString(QWidget*)> describe)
    {
        QObject::connect(&m_timer, &QTimer::timeout, opener, [this, opener, describe] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == opener || !modal->isVisible())
                return;
            seen.append(describe(modal));
            modal->close();
        });
        m_timer.start(20);
    }

    QStringList seen;

private:
    QTimer m_timer;
};

void addRows(const char* name, const auto&... values)
{
    for (auto [engine, suffix] :
         {std::pair{db::Engine::SQLite, "/sqlite"}, {db::Engine::PostgreSQL, "/postgres"}})
        ((QTest::newRow((QByteArray(name) + suffix).constData()) << engine) << ... << values);
}

// A distinct entry for every field of the record: a free text names its field, with an
// apostrophe that the save turns into a backtick; the vital signs are plausible values,
// none equal to another or to anything else their printed section shows.
QString typedEntry(const record::Field& field)
{
    static const QMap<QString, QString> taking{{u"BP"_s, u"126/84"_s},
                                               {u"Temperature"_s, u"37.4"_s},
                                               {u"PulseRate"_s, u"88"_s},
                                               {u"RespRate"_s, u"17"_s},
                                               {u"O2Sat"_s, u"95"_s}};
    if (field.part == record::Part::Taking)
        return taking.value(field.key.toString());
    return u"%1's entry"_s.arg(field.key);
}

QString storedEntry(const record::Field& field)
{
    return record::stored(field.rule, typedEntry(field));
}

// Types every field's entry into its boxes, the blood pressure into the pair.
void typeEveryField(frmAdmissionRecord& f)
{
    for (const record::Field& field : record::fields()) {
        const QString text = typedEntry(field);
        QVERIFY2(!text.isEmpty(), qPrintable(field.key.toString()));
        if (field.widget == u"txtBloodPressure") {
            const QStringList pair = text.split(u'/');
            f.chkBP->setChecked(true);
            f.txtBloodPressure[0]->setText(pair.at(0));
            f.txtBloodPressure[1]->setText(pair.at(1));
        } else if (auto* line = f.findChild<QLineEdit*>(field.widget.toString())) {
            line->setText(text);
        } else {
            auto* box = f.findChild<QPlainTextEdit*>(field.widget.toString());
            QVERIFY2(box, qPrintable(field.widget.toString()));
            box->setPlainText(text);
        }
    }
}

// Letters and digits alone, in lower case: "Abdo- men" is "abdomen".
QString lettersOf(const QString& text)
{
    QString letters;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            letters += c.toLower();
    return letters;
}

// The caption a nurse reads for a box: the label beside it on its left, else the one above
// it, else the title of the frame it lies in (on the tab that shows it). The markers beside
// the admitting texts are notes, not captions.
QString windowCaption(frmAdmissionRecord& f, QWidget* box)
{
    for (int tab = 0; tab < f.SSTab1->count() && !box->isVisible(); ++tab)
        f.SSTab1->setCurrentIndex(tab);
    const QRect at = box->geometry();
    const QLabel* beside = nullptr;
    const QLabel* above = nullptr;
    for (const QLabel* label : box->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const QRect g = label->geometry();
        if (label->objectName().startsWith(u"lblDiffers"))
            continue;
        if (g.center().x() < at.left() && g.top() < at.bottom() && g.bottom() > at.top() &&
            (!beside || qAbs(at.left() - g.right()) < qAbs(at.left() - beside->geometry().right())))
            beside = label;
        if (g.center().y() < at.top() && g.left() < at.right() && g.right() > at.left() &&
            (!above || g.bottom() > above->geometry().bottom()))
            above = label;
    }
    if (beside || above)
        return (beside ? beside : above)->text();
    const QPoint centre = box->mapTo(&f, at.center() - at.topLeft());
    for (const QGroupBox* frame : f.findChildren<QGroupBox*>())
        if (QRect(frame->mapTo(&f, QPoint()), frame->size()).contains(centre))
            return frame->title();
    return {};
}

// A printed phrase: its words' boxes joined; pages follow one another downwards.
struct Printed
{
    QString text;
    QRectF box;
};

QList<testsupport::PdfWord> printedWords(const QString& pdf)
{
    QList<testsupport::PdfWord> words;
    const testsupport::PdfWords read = testsupport::readPdfWords(pdf);
    for (qsizetype page = 0; page < read.pages.size(); ++page)
        for (testsupport::PdfWord word : read.pages[page]) {
            word.box.translate(0, 10000.0 * page);
            words.append(word);
        }
    return words;
}

// Every place where the words of `phrase` follow one another.
QList<Printed> findPrinted(const QList<testsupport::PdfWord>& words, QStringView phrase)
{
    const QStringList parts = phrase.toString().split(u' ', Qt::SkipEmptyParts);
    QList<Printed> found;
    for (qsizetype i = 0; i + parts.size() <= words.size(); ++i) {
        QRectF box;
        bool all = true;
        for (qsizetype p = 0; p < parts.size() && all; ++p) {
            all = words[i + p].text == parts[p];
            box |= words[i + p].box;
        }
        if (all)
            found.append({phrase.toString(), box});
    }
    return found;
}

// The caption that places a printed value: the nearest on its line to its left, else the
// nearest above it in its column.
QString placingCaption(const QList<Printed>& captions, const QRectF& value)
{
    const Printed* best = nullptr;
    double bestDistance = 0;
    for (const Printed& caption : captions) {
        const bool sameLine = qAbs(caption.box.top() - value.top()) < 2 && caption.box.right() < value.left();
        const bool above = caption.box.bottom() <= value.top() && caption.box.left() < value.right() &&
                           value.left() < caption.box.right();
        if (!sameLine && !above)
            continue;
        const double distance =
            sameLine ? value.left() - caption.box.right() : 1000 + value.top() - caption.box.bottom();
        if (!best || distance < bestDistance) {
            best = &caption;
            bestDistance = distance;
        }
    }
    return best ? best->text : QString();
}

// Where each field's value was printed: its section and the caption that places it.
void checkPrintedPlaces(const QString& pdf)
{
    const QList<testsupport::PdfWord> words = printedWords(pdf);
    QMap<QString, double> sectionTop;
    for (const record::Field& field : record::fields()) {
        const QList<Printed> heading = findPrinted(words, field.print.section);
        QVERIFY2(heading.size() == 1, qPrintable(field.print.section.toString()));
        sectionTop.insert(field.print.section.toString(), heading.first().box.top());
    }
    for (const record::Field& field : record::fields()) {
        const double top = sectionTop.value(field.print.section.toString());
        double bottom = std::numeric_limits<double>::max();
        for (const double other : sectionTop)
            if (other > top)
                bottom = std::min(bottom, other);
        const auto within = [&](const QList<Printed>& found) {
            QList<Printed> inside;
            for (const Printed& p : found)
                if (p.box.top() > top && p.box.top() < bottom)
                    inside.append(p);
            return inside;
        };
        const QString token = storedEntry(field).split(u' ').first();
        const QList<Printed> value = within(findPrinted(words, token));
        QVERIFY2(value.size() == 1,
                 qPrintable(u"%1 printed %2 times in its section"_s.arg(token).arg(value.size())));
        if (field.print.caption.isEmpty())
            continue;
        QList<Printed> captions;
        for (const record::Field& other : record::fields())
            if (other.print.section == field.print.section)
                captions += within(findPrinted(words, other.print.caption));
        QCOMPARE(placingCaption(captions, value.first().box), field.print.caption.toString());
    }
}

} // namespace

class TestAdmissionRecord final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        MsgBox::setScripted(true);
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8()); // the failure log goes here
    }
    void init() { MsgBox::reset(); }
    void cleanup() { components::ReleaseComponents(); }

    void emptyWindowAtStart();
    void everyControlUsesTheWindowFont();
    void lookupFillsTheWindow_data();
    void lookupFillsTheWindow();
    void refusedLookupChangesNothing_data() { testsupport::addEngineColumn(), testsupport::addEngineRows(); }
    void refusedLookupChangesNothing();
    void searchButtonResetsThenAsks();
    void tabsSwitchTheLowerBox();
    void latestVitalSignsFillTheBoxes_data();
    void latestVitalSignsFillTheBoxes();
    void saveRoundTrip_data() { testsupport::addEngineColumn(), testsupport::addEngineRows(); }
    void saveRoundTrip();
    void everyFieldTravelsTheWholeWay_data() { testsupport::addEngineColumn(), testsupport::addEngineRows(); }
    void everyFieldTravelsTheWholeWay();
    void earlierRevisionsAndDraftsStillRead();
    void requiredFieldsInOrder();
    void bloodPressureValue_data();
    void bloodPressureValue();
    void enterWalksTheVitalSignsInOrder();
    void captionsSpellTheirWords();
    void textValues_data();
    void textValues();
    void saveWithPrintPreviewsBothThenResets();
    void printFailureAfterSaveKeepsTheRecord();
    void failedSaveKeepsEverything_data() { testsupport::addEngineColumn(), testsupport::addEngineRows(); }
    void failedSaveKeepsEverything();
    void historyUpdate_data();
    void historyUpdate();
    void diagramNeedsALoadedPatient();
    void diagramOpensForTheLoadedPatient();
    void diagramButtonOpensOneDiagram();
    void printButtonPreviewsTheRecord();
    void exitReleasesTheComponents();
    void bothConnectionsRecoverFromALostServer_data();
    void bothConnectionsRecoverFromALostServer();
    void serverLostDuringSaveSavesNothing_data();
    void serverLostDuringSaveSavesNothing();
    void serverRestartThroughTheWindow_data();
    void serverRestartThroughTheWindow();
    void failedSaveTellsWhatToDo_data() { testsupport::addEngineColumn(), testsupport::addEngineRows(); }
    void failedSaveTellsWhatToDo();
    void failedLookupLeavesTheWindow_data();
    void failedLookupLeavesTheWindow();
    void loadReadsEachTableOnce_data() { testsupport::addEngineColumn(), testsupport::addEngineRows(); }
    void loadReadsEachTableOnce();
    void auditTrailHasTheLoadAndTheSave_data();
    void auditTrailHasTheLoadAndTheSave();
    void admittingTextsShowTheNursesSave_data()
    {
        testsupport::addEngineColumn(), testsupport::addEngineRows();
    }
    void admittingTextsShowTheNursesSave();
    void admittingTextsWithoutProfileAreTheHistorys();
    void quickPhrasesTickedForTheLoadedText();
    void savedLineUntilTheNextPatient_data();
    void savedLineUntilTheNextPatient();
    void enterOnUnsavedEntries_data();
    void enterOnUnsavedEntries();
    void diagramButtonLeavesTheTabRow();
    void vitalSignsWithoutEmployeeColumn_data()
    {
        testsupport::addEngineColumn(), testsupport::addEngineRows();
    }
    void vitalSignsWithoutEmployeeColumn();

private:
    QTemporaryDir m_state;
};

void TestAdmissionRecord::emptyWindowAtStart()
{
    Ward ward(db::Engine::SQLite);
    frmAdmissionRecord& f = *ward.form;

    QCOMPARE(f.windowTitle(), u"Visual Halvex - Admission Record (History & P.E. Entry)"_s);
    QCOMPARE(f.size(), platform::twips::size(10620, 8805));
    for (QWidget* usable :
         std::initializer_list<QWidget*>{f.txtID, f.cmdSearch, f.txtRemarks, f.cmdOption[1], f.cmdOption[2],
                                         f.chkWithPrint, f.cmdAnatomicalDiagram})
        QVERIFY2(usable->isEnabled() && usable->isVisible(), qPrintable(usable->objectName()));
    for (QWidget* locked : std::initializer_list<QWidget*>{f.SSTab1, f.txtADMDiagnosis, f.txtBloodPressure[0],
                                                           f.cmdOption[0], f.cmdPrint})
        QVERIFY2(!locked->isEnabled(), qPrintable(locked->objectName()));
    QVERIFY(!f.txtID->isReadOnly());
    QVERIFY(f.txtID->text().isEmpty());
    QVERIFY(f.chkWithPrint->isChecked());
    QVERIFY(f.chkBP->isChecked());
    QCOMPARE(f.SSTab1->currentIndex(), 0);
    QCOMPARE(f.Frame3->title(), u"Remarks"_s);
    QVERIFY(!f.txtGeneralSurvey->isVisible());
    QCOMPARE(QApplication::focusWidget(), f.txtID);
    QVERIFY(f.lblGuide->text().startsWith(u"Guideline: Enter admission #"_s));

    // The guideline shows only while the admission number has the focus.
    f.txtRemarks->setFocus();
    QVERIFY(f.lblGuide->text().isEmpty());
    f.txtID->setFocus();
    QVERIFY(!f.lblGuide->text().isEmpty());

    // Escape does not close the window.
    QTest::keyClick(&f, Qt::Key_Escape);
    QVERIFY(f.isVisible());
    QVERIFY(components::objPatientSearch);
}

void TestAdmissionRecord::everyControlUsesTheWindowFont()
{
    Ward ward(db::Engine::SQLite);
    frmAdmissionRecord& f = *ward.form;
    // The layout was drawn for Arial's metrics; Liberation Sans is the font with them.
    QCOMPARE(QFontInfo(f.font()).family(), u"Liberation Sans"_s);
    QStringList otherFonts;
    for (const QWidget* control : f.findChildren<QWidget*>()) {
        // The caption-less patient frame keeps the font its layout row names.
        if (control == f.Frame1)
            continue;
        QFont shown = control->font();
        if (const auto* box = qobject_cast<const QPlainTextEdit*>(control))
            shown = box->document()->defaultFont();
        if (QFontInfo(shown).family() != QFontInfo(f.font()).family())
            otherFonts << control->objectName() + u' ' +
                              QString::fromLatin1(control->metaObject()->className()) + u": "_s +
                              QFontInfo(shown).family();
    }
    QCOMPARE(otherFonts, QStringList());
}

void TestAdmissionRecord::lookupFillsTheWindow_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    addRows("plain Enter", Qt::KeyboardModifiers(Qt::NoModifier));
    addRows("Shift+Ctrl+Enter", Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier));
}

void TestAdmissionRecord::lookupFillsTheWindow()
{
    QFETCH(db::Engine, engine);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    frmAdmissionRecord& f = *ward.form;

    ward.lookUp(u"  "_s + WithProfile, modifiers);

    const components::IAdmission& admission = components::objPatientSearch->Admission();
    QCOMPARE(f.txtID->text(), admission.IDNumber());
    QCOMPARE(admission.IDNumber(), WithProfile);
    QVERIFY(f.txtID->isReadOnly());
    QVERIFY(f.SSTab1->isEnabled() && f.cmdOption[0]->isEnabled() && f.cmdPrint->isEnabled());
    const components::PatientData patient = admission.Patient();
    QCOMPARE(f.lblPatient[7]->text(), u" "_s + patient.LastName.trimmed());
    QCOMPARE(f.lblPatient[8]->text(), u" "_s + patient.FirstName.trimmed());
    QCOMPARE(f.lblPatient[9]->text(), u" "_s + patient.MiddleName.trimmed());
    QCOMPARE(f.lblPatient[10]->text(), u" "_s + admission.Age());
    QCOMPARE(f.lblPatient[11]->text(), u" "_s + patient.CivilStatus.Description);
    QCOMPARE(f.lblPatient[12]->text(), u" "_s + admission.Room().RoomID);
    QCOMPARE(f.lblPatient[13]->text(), u" "_s + admission.HospitalNumber());
    QVERIFY(!patient.LastName.isEmpty() && !admission.HospitalNumber().isEmpty());
    QCOMPARE(f.txtADMDiagnosis->toPlainText(), admission.History().AdmittingDiagnosis);
    QCOMPARE(f.txtCourseHistory->toPlainText(), admission.History().CourseWard);

    const db::RecordSet profile = ward.profile(WithProfile);
    QCOMPARE(profile.recordCount(), 1);
    // The nurse's texts where her record holds them; the admitting texts are the history's otherwise.
    const record::NurseRecord shown = f.enteredRecord();
    for (const record::Field& field : record::fields())
        if (field.part == record::Part::Profile && !profile.isNull(0, field.key))
            QCOMPARE(shown.entry(field.key), profile.text(0, field.key));
    QVERIFY(!f.txtSkin->toPlainText().isEmpty());

    // The locked box takes no typing, but Enter in it looks the same admission up again,
    // once the nurse has said the typed entries may go.
    f.txtSkin->setPlainText(u"typed over"_s);
    MsgBox::queueAnswer(Answer::No);
    ward.lookUp(u"999"_s);
    QCOMPARE(f.txtID->text(), WithProfile);
    QCOMPARE(f.txtSkin->toPlainText(), profile.text(0, u"PEskin"));

    // The focus order of the loaded window, as the Tab key walks it on the first tab.
    f.txtID->setFocus();
    const QList<QWidget*> order{f.txtADMDiagnosis,
                                f.txtChiefComplaints,
                                f.txtImpression,
                                f.txtBriefHistory,
                                f.SSTab1->tabBar(),
                                f.cmdSearch,
                                f.cmdOption[0],
                                f.cmdOption[1],
                                f.txtBloodPressure[0],
                                f.txtBloodPressure[1],
                                f.txtTemperature,
                                f.txtRespiratoryrate,
                                f.txtPulserate,
                                f.txtO2Sat,
                                f.txtRemarks,
                                f.cmdOption[2],
                                f.cmdObservations,
                                f.cmdFlowsheet,
                                f.cmdPrint,
                                f.chkWithPrint,
                                f.cmdAnatomicalDiagram,
                                f.chkBP,
                                f.cmdRecordHistory,
                                f.cmdWristband,
                                f.cmdWardBoard,
                                f.txtID};
    for (QWidget* expected : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), expected);
    }
}

void TestAdmissionRecord::refusedLookupChangesNothing()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    ward.form->txtRemarks->setPlainText(u"typed before the lookup"_s);
    ward.form->txtID->setFocus();
    QTest::keyClicks(ward.form->txtID, u"9999999"_s);
    const auto before = ward.snapshot();

    QTest::keyClick(ward.form->txtID, Qt::Key_Return);

    QCOMPARE(ward.snapshot(), before);
    // The only message is the search component's own.
    const auto shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, components::PatientSearch::noMatchMessage(u"9999999"_s));
}

void TestAdmissionRecord::searchButtonResetsThenAsks()
{
    Ward ward(db::Engine::SQLite);
    frmAdmissionRecord& f = *ward.form;
    QStringList asked;
    auto* search = static_cast<components::PatientSearch*>(components::objPatientSearch.get());
    search->setChooser([&](const QList<components::AdmissionChoice>& choices, const QString&) {
        asked.append(f.txtID->text() + (f.chkSkin[0]->isChecked() ? u"[warm ticked]"_s : QString()));
        for (qsizetype i = 0; i < choices.size(); ++i)
            if (choices[i].idNum == WithoutProfile)
                return static_cast<int>(i);
        return -1;
    });
    ward.lookUp(WithProfile);
    f.chkSkin[0]->setChecked(true);
    QVERIFY(!f.txtSkin->toPlainText().isEmpty());

    MsgBox::queueAnswer(Answer::No); // the ticked phrase is an unsaved entry: discard it
    ward.click(f.cmdSearch);

    // The chooser saw the window already reset, with an empty admission number; the reset
    // left the check boxes alone.
    QCOMPARE(asked, QStringList{u"[warm ticked]"_s});
    QCOMPARE(f.txtID->text(), WithoutProfile);
    QVERIFY(f.txtID->isReadOnly());
    // Nothing of the earlier patient is left where the new one has no record.
    QVERIFY(f.txtSkin->toPlainText().isEmpty());
    QVERIFY(f.txtBloodPressure[0]->text().isEmpty());
    QVERIFY(!f.chkSkin[0]->isChecked()); // the loaded text holds no phrase of it
}

void TestAdmissionRecord::tabsSwitchTheLowerBox()
{
    Ward ward(db::Engine::SQLite);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(WithoutProfile);
    f.txtRemarks->setPlainText(u"remarks text"_s);
    QVERIFY(f.txtADMDiagnosis->isVisible());
    QVERIFY(!f.txtSkin->isVisible());

    f.SSTab1->tabBar()->setCurrentIndex(1);
    QCOMPARE(f.Frame3->title(), u"General Survey"_s);
    QVERIFY(f.txtGeneralSurvey->isVisible());
    QVERIFY(!f.txtRemarks->isVisible());
    QVERIFY(f.txtSkin->isVisible() && !f.txtADMDiagnosis->isVisible() && !f.txtCourseNurse->isVisible());
    QTest::keyClicks(f.txtGeneralSurvey, u"alert"_s);

    f.SSTab1->tabBar()->setCurrentIndex(2);
    QCOMPARE(f.Frame3->title(), u"Remarks"_s);
    QVERIFY(f.txtRemarks->isVisible() && !f.txtGeneralSurvey->isVisible());
    QVERIFY(f.txtCourseNurse->isVisible() && !f.txtSkin->isVisible());
    QCOMPARE(f.txtRemarks->toPlainText(), u"remarks text"_s);
    QCOMPARE(f.txtGeneralSurvey->toPlainText(), u"alert"_s);

    // Controls sit where the layout puts them, measured from the tab control's corner.
    QCOMPARE(f.txtCourseNurse->mapTo(f.SSTab1, QPoint()), platform::twips::rect(120, 720, 0, 0).topLeft());

    // A reset on the physical examination returns to the first tab and to the remarks.
    f.SSTab1->tabBar()->setCurrentIndex(1);
    f.chkNeuro[0]->setChecked(true);
    MsgBox::queueAnswer(Answer::No); // leave the typed entries unsaved
    ward.click(f.cmdOption[2]);
    QCOMPARE(f.SSTab1->currentIndex(), 0);
    QCOMPARE(f.Frame3->title(), u"Remarks"_s);
    QVERIFY(f.txtRemarks->isVisible() && !f.txtGeneralSurvey->isVisible());
    QVERIFY(f.txtRemarks->toPlainText().isEmpty() && f.txtGeneralSurvey->toPlainText().isEmpty());
    QVERIFY(f.txtNeurological->toPlainText().isEmpty());
    QVERIFY(f.chkNeuro[0]->isChecked());
    QVERIFY(!f.SSTab1->isEnabled() && !f.txtID->isReadOnly());
}

void TestAdmissionRecord::latestVitalSignsFillTheBoxes_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<QVariant>("bp");
    QTest::addColumn<bool>("twoBoxes");
    QTest::addColumn<QString>("systolic");
    QTest::addColumn<QString>("diastolic");
    addRows("120/80", QVariant(u"120/80"_s), true, u"120"_s, u"80"_s);
    addRows("one value", QVariant(u"120"_s), false, u"120"_s, QString());
    addRows("no systolic", QVariant(u"/80"_s), true, QString(), u"80"_s);
    addRows("no diastolic", QVariant(u"120/"_s), true, u"120"_s, QString());
    addRows("decimal parts", QVariant(u"120.5/80"_s), true, u"120.5"_s, u"80"_s);
    // Stored values longer than what may be typed load whole, not cut to the limit.
    addRows("long parts", QVariant(u"1200/800"_s), true, u"1200"_s, u"800"_s);
    // Anything but a plain pair was typed into the single box, and goes back there whole.
    addRows("two slashes", QVariant(u"12/8/0"_s), false, u"12/8/0"_s, QString());
    addRows("a remark after the pair", QVariant(u"120/80 sitting'"_s), false, u"120/80 sitting'"_s,
            QString());
    addRows("blanks around the slash", QVariant(u"120 / 80"_s), false, u"120 / 80"_s, QString());
    addRows("NULL", QVariant(), false, QString(), QString());
}

void TestAdmissionRecord::latestVitalSignsFillTheBoxes()
{
    QFETCH(db::Engine, engine);
    QFETCH(QVariant, bp);
    QFETCH(bool, twoBoxes);
    QFETCH(QString, systolic);
    QFETCH(QString, diastolic);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    frmAdmissionRecord& f = *ward.form;
    // Markers 2, 10 and 9: the numerically highest is the latest taking.
    for (const auto& [marker, value, temperature] :
         {std::tuple{u"2"_s, QVariant(u"99/99"_s), u"35.5"_s}, std::tuple{u"10"_s, bp, u"38.2"_s},
          std::tuple{u"9"_s, QVariant(u"98/98"_s), u"36.6"_s}})
        ward.reader->execute(
            u"INSERT INTO Station..tbNurseVitalSigns (IDNum, Marker, BP, Temperature, PulseRate, "
            u"RespRate, O2Sat, EmployeeCode) VALUES (?, ?, ?, ?, '70', '16', '97', 'N1002')"_s,
            {WithoutProfile, marker, value, temperature});
    // Start from the other mode, so that the load has to switch it.
    f.chkBP->setChecked(!twoBoxes);

    ward.lookUp(WithoutProfile);

    QCOMPARE(f.txtTemperature->text(), u"38.2"_s);
    QCOMPARE(f.chkBP->isChecked(), twoBoxes);
    QCOMPARE(f.txtBloodPressure[0]->text(), systolic);
    QCOMPARE(f.txtBloodPressure[1]->text(), diastolic);
    QCOMPARE(f.txtBloodPressure[0]->width(), platform::twips::toPixels(twoBoxes ? 615 : 1515));
    // The single box takes as much as the stored column holds.
    QCOMPARE(vitals::TypingLimit::of(f.txtBloodPressure[0]), twoBoxes ? 3 : 20);
    QCOMPARE(f.txtO2Sat->text(), u"97"_s);
    QCOMPARE(f.txtPulserate->text(), u"70"_s);
    QCOMPARE(f.txtRespiratoryrate->text(), u"16"_s);
    // No nurse profile: the profile boxes stay as they were (empty after the reset).
    QVERIFY(f.txtBriefHistory->toPlainText().isEmpty());
}

void TestAdmissionRecord::saveRoundTrip()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(WithProfile);
    const int takingsBefore = ward.vitalSigns(WithProfile).recordCount();
    QVERIFY(takingsBefore > 0);
    ward.fillRecord();
    const auto entered = ward.snapshot();

    ward.click(f.cmdOption[0]);

    QCOMPARE(MsgBox::takeShown().size(), 0);
    QVERIFY(!f.txtID->isReadOnly() && f.txtID->text().isEmpty() && !f.SSTab1->isEnabled());
    QVERIFY(f.txtBriefHistory->toPlainText().isEmpty() && f.txtBloodPressure[0]->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), f.txtID);

    const db::RecordSet takings = ward.vitalSigns(WithProfile);
    QCOMPARE(takings.recordCount(), takingsBefore + 1);
    QCOMPARE(takings.text(0, u"Marker"), QString::number(takingsBefore + 1));
    QCOMPARE(takings.text(0, u"BP"), u"125/85"_s);
    QCOMPARE(takings.text(0, u"EmployeeCode"), u"N1001"_s);
    const db::RecordSet profile = ward.profile(WithProfile);
    QCOMPARE(profile.text(0, u"AdmDiagnosis"), entered.value(u"txtADMDiagnosis"_s));
    QCOMPARE(profile.text(0, u"ChiefComplaint"), entered.value(u"txtChiefComplaints"_s));
    QCOMPARE(profile.text(0, u"Impression"), entered.value(u"txtImpression"_s));
    QCOMPARE(profile.text(0, u"HospNum"), components::objPatientSearch->Admission().HospitalNumber());

    // Looked up again, every box of the nurse's record shows what was saved, the admitting
    // texts too, though the patient history holds others.
    f.chkBP->setChecked(false);
    ward.lookUp(WithProfile);
    auto reloaded = ward.snapshot();
    reloaded[u"chkWithPrint"_s] = entered.value(u"chkWithPrint"_s);
    // The quick-phrase ticks follow the saved texts, which hold none of their phrases.
    for (const admission::QuickPhrase& row : admission::QuickPhrases::table()) {
        const QString name =
            row.index < 0 ? row.checkBox.toString() : u"%1(%2)"_s.arg(row.checkBox).arg(row.index);
        QCOMPARE(reloaded.value(name), u"clear"_s);
        reloaded[name] = entered.value(name);
    }
    QCOMPARE(reloaded, entered);
}

// Every field of the record, each with an entry of its own, through every place that
// carries it: saved, loaded again, kept as a revision, set beside other entries by Show
// Changes, kept in a draft and printed. Two fields swapped in any of them fail here.
void TestAdmissionRecord::everyFieldTravelsTheWholeWay()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(WithProfile);
    // Each field's box is the one its label names on the window.
    for (const record::Field& field : record::fields()) {
        const QString caption = windowCaption(f, f.findChild<QWidget*>(field.widget == u"txtBloodPressure"
                                                                           ? u"txtBloodPressure(0)"_s
                                                                           : field.widget.toString()));
        QVERIFY2(!caption.isEmpty() && lettersOf(field.label.toString()).contains(lettersOf(caption)),
                 qPrintable(u"%1 beside %2"_s.arg(field.label, caption)));
    }
    f.SSTab1->setCurrentIndex(0);
    typeEveryField(f);
    f.chkWithPrint->setChecked(false);
    ward.click(f.cmdOption[0]);
    QCOMPARE(MsgBox::takeShown().size(), 0);

    // Saved: each value in its column.
    const db::RecordSet rows[] = {ward.profile(WithProfile), ward.vitalSigns(WithProfile)};
    for (const record::Field& field : record::fields())
        QCOMPARE(rows[field.part == record::Part::Profile ? 0 : 1].text(0, field.key), storedEntry(field));

    // Loaded: each value in its box.
    ward.lookUp(WithProfile);
    const record::NurseRecord loaded = f.enteredRecord();
    for (const record::Field& field : record::fields())
        QCOMPARE(loaded.entry(field.key), storedEntry(field));

    // The revision, and Show Changes against entries that differ in every field.
    const std::optional<history::Revision> revision = history::Revisions::latest(*ward.reader, WithProfile);
    QVERIFY(revision);
    history::Fields mine;
    for (const record::Field& field : record::fields()) {
        QCOMPARE(revision->fields.value(field.key.toString()), storedEntry(field));
        mine.insert(field.key.toString(), u"mine: "_s + storedEntry(field));
    }
    const history::ChangesDialog changes(*revision, mine);
    QCOMPARE(changes.tblChanges->rowCount(), qsizetype(record::fields().size()));
    for (int row = 0; row < changes.tblChanges->rowCount(); ++row) {
        const QString label = changes.tblChanges->item(row, 0)->text();
        const auto field = std::find_if(record::fields().begin(), record::fields().end(),
                                        [&](const record::Field& f) { return f.label == label; });
        QVERIFY2(field != record::fields().end(), qPrintable(label));
        QCOMPARE(changes.tblChanges->item(row, 1)->text(), storedEntry(*field));
        QCOMPARE(changes.tblChanges->item(row, 2)->text(), u"mine: "_s + storedEntry(*field));
    }

    // A draft of the loaded entries, written and read back into the emptied window.
    workstation::Draft draft{WithProfile,
                             f.patientName(),
                             QDateTime::currentDateTimeUtc(),
                             f.workstation().entries().values(),
                             {}};
    workstation::Draft read;
    QVERIFY(workstation::Draft::fromBytes(draft.toBytes(), read));
    f.Form_Initialize();
    f.workstation().entries().apply(read.entries);
    const record::NurseRecord restored = f.enteredRecord();
    for (const record::Field& field : record::fields())
        QCOMPARE(restored.entry(field.key), storedEntry(field));

    // Printed: each value under its section, on the row or below the caption of its field.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"record.pdf"_s);
    reports::PrepareReport(reports::programFolder() + u"/NewClaimForm3_Front.rpt"_s, {WithProfile});
    reports::objReport->exportPdf(pdf);
    reports::objReport.reset();
    checkPrintedPlaces(pdf);
}

// Revisions and drafts written before the record had a type of its own still read: the
// revision's keys and the draft's control names are the field table's.
void TestAdmissionRecord::earlierRevisionsAndDraftsStillRead()
{
    Ward ward(db::Engine::SQLite);
    frmAdmissionRecord& f = *ward.form;
    const QString json =
        uR"({"AdmDiagnosis":"dx","BP":"120/80","ChiefComplaint":"cc","GeneralSurvey":"gs","HospNum":"00100268",)"
        uR"("Impression":"imp","O2Sat":"97","Others":"rm","PEabdomen":"abd","PEextremeties":"ext",)"
        uR"("PEgenitalia":"gen","PEheadneck":"hn","PElympnodes":"ln","PEneurological":"neu","PErectal":"rec",)"
        uR"("PEskin":"sk","PEthorax":"thx","PulseRate":"72","RespRate":"18","Temperature":"36.8",)"
        uR"("briefhistory":"bh","CourseWard":"cw"})"_s;
    history::Revision earlier;
    earlier.fields = history::RecordFields::fromJson(json);
    const history::ChangesDialog changes(earlier, {{u"PEthorax"_s, u"mine"_s}, {u"PEabdomen"_s, u"mine"_s}});
    QCOMPARE(changes.tblChanges->rowCount(), 2);
    QCOMPARE(changes.tblChanges->item(0, 0)->text(), record::field(u"PEthorax")->label.toString());
    QCOMPARE(changes.tblChanges->item(0, 1)->text(), u"thx"_s);
    QCOMPARE(changes.tblChanges->item(1, 0)->text(), record::field(u"PEabdomen")->label.toString());
    QCOMPARE(changes.tblChanges->item(1, 1)->text(), u"abd"_s);

    // A draft as the window wrote it, by the names of its boxes.
    QCborMap entries;
    entries.insert(u"txtThorax"_s, u"thorax typed"_s);
    entries.insert(u"txtAbdomen"_s, u"abdomen typed"_s);
    entries.insert(u"txtBloodPressure(0)"_s, u"130"_s);
    entries.insert(u"txtBloodPressure(1)"_s, u"90"_s);
    entries.insert(u"chkBP"_s, u"1"_s);
    entries.insert(u"txtO2Sat"_s, u"99"_s);
    QCborMap cbor;
    cbor.insert(u"version"_s, 2);
    cbor.insert(u"admission"_s, WithProfile);
    cbor.insert(u"patient"_s, u"Santos, Ana"_s);
    cbor.insert(u"savedAt"_s, u"2026-12-01T08:00:00.000Z"_s);
    cbor.insert(u"entries"_s, entries);
    workstation::Draft draft;
    QVERIFY(workstation::Draft::fromBytes(cbor.toCborValue().toCbor(), draft));
    ward.lookUp(WithProfile);
    f.workstation().entries().apply(draft.entries);
    const record::NurseRecord restored = f.enteredRecord();
    QCOMPARE(restored.entry(u"PEthorax"), u"thorax typed"_s);
    QCOMPARE(restored.entry(u"PEabdomen"), u"abdomen typed"_s);
    QCOMPARE(restored.entry(u"BP"), u"130/90"_s);
    QCOMPARE(restored.entry(u"O2Sat"), u"99"_s);
}

void TestAdmissionRecord::requiredFieldsInOrder()
{
    Ward ward(db::Engine::SQLite);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(WithProfile);
    const int takingsBefore = ward.vitalSigns(WithProfile).recordCount();
    f.txtADMDiagnosis->setPlainText(u"  \n  "_s);
    f.txtChiefComplaints->clear();
    f.SSTab1->tabBar()->setCurrentIndex(1);

    ward.click(f.cmdOption[0]);
    auto shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, u"Please Enter Admitting Diagnosis!!!"_s);
    QCOMPARE(shown.first().title, u"Message"_s);
    QCOMPARE(shown.first().icon, platform::Icon::Information);
    QCOMPARE(shown.first().buttons, platform::Buttons::Ok);
    QVERIFY(f.txtADMDiagnosis->toPlainText().isEmpty()); // blanks and line breaks are cleared
    QCOMPARE(QApplication::focusWidget(), f.txtADMDiagnosis);

    f.txtADMDiagnosis->setPlainText(u"Pneumonia"_s);
    ward.click(f.cmdOption[0]);
    shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, u"Please Enter Chief Complaint!!!"_s);
    QCOMPARE(QApplication::focusWidget(), f.txtChiefComplaints);

    QCOMPARE(ward.vitalSigns(WithProfile).recordCount(), takingsBefore);
    QVERIFY(f.txtID->isReadOnly());
}

void TestAdmissionRecord::bloodPressureValue_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<bool>("twoBoxes");
    QTest::addColumn<QString>("systolic");
    QTest::addColumn<QString>("diastolic");
    QTest::addColumn<QString>("stored");
    addRows("two boxes empty", true, QString(), QString(), u"/"_s);
    addRows("systolic only", true, u"120"_s, QString(), u"120/"_s);
    addRows("two boxes with blanks", true, u" 120"_s, u"80 "_s, u"120/80"_s);
    addRows("one box empty", false, QString(), u"80"_s, QString());
    addRows("one box as typed", false, u" 120/80 sitting "_s, u"70"_s, u"120/80 sitting"_s);
    addRows("one box apostrophe", false, u"12'0"_s, QString(), u"12'0"_s);
    addRows("one box with a remark", false, u"120/80 sitting'"_s, QString(), u"120/80 sitting'"_s);
    // The column is varchar(20): what cannot be stored cannot be typed.
    addRows("one box, longer than the column", false, u"120/80 sitting, left arm"_s, QString(),
            u"120/80 sitting, left"_s);
}

void TestAdmissionRecord::bloodPressureValue()
{
    QFETCH(db::Engine, engine);
    QFETCH(bool, twoBoxes);
    QFETCH(QString, systolic);
    QFETCH(QString, diastolic);
    QFETCH(QString, stored);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(WithProfile);
    f.chkWithPrint->setChecked(false);
    f.chkBP->setChecked(twoBoxes);
    if (twoBoxes) {
        // Put in as a loaded value is: their filter refuses the blanks of some rows.
        f.txtBloodPressure[0]->setText(systolic);
        f.txtBloodPressure[1]->setText(diastolic);
    } else {
        // Typed, as the single box's length limit judges typing.
        f.txtBloodPressure[0]->setFocus();
        QTest::keyClicks(f.txtBloodPressure[0], systolic);
    }
    f.txtO2Sat->setText(u"9'8"_s);

    ward.click(f.cmdOption[0]);

    // 9'8 reads as 9, far below the last taking's 98: Save asks, as Enter would have.
    const auto shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().text.startsWith(u"O2 saturation was 98 %"_s), qPrintable(shown.first().text));
    const db::RecordSet latest = ward.vitalSigns(WithProfile);
    QCOMPARE(latest.text(0, u"BP"), stored);
    QCOMPARE(latest.text(0, u"O2Sat"), u"9'8"_s); // a bound value needs no escaping

    // Looked up again, in the mode it was saved in.
    f.chkBP->setChecked(!twoBoxes);
    ward.lookUp(WithProfile);
    QCOMPARE(f.chkBP->isChecked(), twoBoxes);
    QCOMPARE(f.txtBloodPressure[0]->text(), twoBoxes ? systolic.trimmed() : stored);
    QCOMPARE(f.txtBloodPressure[1]->isVisible(), twoBoxes);
    if (twoBoxes)
        QCOMPARE(f.txtBloodPressure[1]->text(), diastolic.trimmed());
}

// Enter from the blood pressure on goes through the boxes in the order they stand,
// O2 saturation included, and then to the remarks.
void TestAdmissionRecord::enterWalksTheVitalSignsInOrder()
{
    Ward ward(db::Engine::SQLite);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(WithProfile); // its last taking, in every range
    QVERIFY(!f.txtO2Sat->text().isEmpty());
    f.txtBloodPressure[0]->setFocus();

    QStringList walked;
    for (int step = 0; step < 6; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        walked << QApplication::focusWidget()->objectName();
    }

    QVERIFY(MsgBox::takeShown().isEmpty());
    QCOMPARE(walked, (QStringList{u"txtBloodPressure(1)"_s, u"txtTemperature"_s, u"txtRespiratoryrate"_s,
                                  u"txtPulserate"_s, u"txtO2Sat"_s, u"txtRemarks"_s}));
}

// The window's own words: the degree sign, not the ordinal one, and whole words.
void TestAdmissionRecord::captionsSpellTheirWords()
{
    Ward ward(db::Engine::SQLite);
    frmAdmissionRecord& f = *ward.form;
    QCOMPARE(f.lblBp[2]->text(), u"°C"_s);
    QCOMPARE(f.findChild<QLabel*>(u"lblLabel58"_s)->text(), u"Lymph Nodes"_s);
    QVERIFY(f.txtLympNodes); // the box keeps its name
    QStringList ordinalSigns;
    for (const QLabel* label : f.findChildren<QLabel*>())
        if (label->text().contains(u'\u00BA'))
            ordinalSigns << label->objectName();
    QCOMPARE(ordinalSigns, QStringList());
}

void TestAdmissionRecord::textValues_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    addRows("line breaks only", u"txtSkin"_s, u"\n\n"_s, u"PEskin"_s, QString());
    addRows("empty", u"txtBriefHistory"_s, QString(), u"briefhistory"_s, QString());
    addRows("empty course", u"txtCourseNurse"_s, QString(), u"CourseWard"_s, QString());
    addRows("empty remarks", u"txtRemarks"_s, QString(), u"Others"_s, QString());
    addRows("remarks blanks only", u"txtRemarks"_s, u"  "_s, u"Others"_s, QString());
    addRows("blanks kept", u"txtBriefHistory"_s, u"  well  "_s, u"briefhistory"_s, u"  well  "_s);
    addRows("blanks only kept", u"txtRectal"_s, u"   "_s, u"PErectal"_s, u"   "_s);
    addRows("apostrophe", u"txtThorax"_s, u"patient's chest\nclear"_s, u"PEthorax"_s,
            u"patient`s chest\nclear"_s);
    addRows("course apostrophe", u"txtCourseNurse"_s, u"can't sleep"_s, u"CourseWard"_s, u"can`t sleep"_s);
    addRows("remarks trimmed", u"txtRemarks"_s, u"  it's fine \n ok  "_s, u"Others"_s, u"it`s fine \n ok"_s);
    addRows("remarks keep a closing line break", u"txtRemarks"_s, u" note\n"_s, u"Others"_s, u"note\n"_s);
    addRows("survey trimmed", u"txtGeneralSurvey"_s, u" awake "_s, u"GeneralSurvey"_s, u"awake"_s);
    addRows("diagnosis apostrophe", u"txtADMDiagnosis"_s, u"Crohn's"_s, u"AdmDiagnosis"_s, u"Crohn`s"_s);
}

void TestAdmissionRecord::textValues()
{
    QFETCH(db::Engine, engine);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(WithProfile);
    f.chkWithPrint->setChecked(false);
    auto* target = f.findChild<QPlainTextEdit*>(box);
    QVERIFY(target);
    target->setPlainText(typed);

    ward.click(f.cmdOption[0]);

    QCOMPARE(MsgBox::takeShown().size(), 0);
    const db::RecordSet profile = ward.profile(WithProfile);
    // The stored value itself: an empty text is '', never NULL.
    QVERIFY2(!profile.isNull(0, column), qPrintable(column + u" is NULL"_s));
    QCOMPARE(profile.value(0, column).toString(), stored);
    // The hospital number goes without the blank its label shows.
    QCOMPARE(profile.text(0, u"HospNum"), components::objPatientSearch->Admission().HospitalNumber());
    QVERIFY(!profile.text(0, u"HospNum").startsWith(u' '));
}

void TestAdmissionRecord::saveWithPrintPreviewsBothThenResets()
{
    Ward ward(db::Engine::SQLite);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(WithProfile);
    ward.fillRecord();
    f.chkWithPrint->setChecked(true);
    const int takingsBefore = ward.vitalSigns(WithProfile).recordCount();
    // Each preview is modal; note what it shows and what the window holds meanwhile.
    ModalCloser closer(&f, [&](QWidget* preview) {
        return u"%1 over %2, %3 taking(s) saved"_s.arg(preview->windowTitle(), f.txtID->text())
            .arg(ward.vitalSigns(WithProfile).recordCount() - takingsBefore);
    });

    ward.click(f.cmdOption[0]);

    const auto shown = MsgBox::takeShown();
    QVERIFY2(shown.isEmpty(), qPrintable(shown.value(0).text));
    QCOMPARE(closer.seen, (QStringList{u"Admission Record over %1, 1 taking(s) saved"_s.arg(WithProfile),
                                       u"Discharge Summary over %1, 1 taking(s) saved"_s.arg(WithProfile)}));
    QVERIFY(f.txtID->text().isEmpty() && !f.txtID->isReadOnly());
}

void TestAdmissionRecord::printFailureAfterSaveKeepsTheRecord()
{
    Ward ward(db::Engine::SQLite);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(WithProfile);
    ward.fillRecord();
    f.chkWithPrint->setChecked(true);
    const int takingsBefore = ward.vitalSigns(WithProfile).recordCount();
    const QTemporaryDir noReports;
    reports::setProgramFolder(noReports.path());

    ward.click(f.cmdOption[0]);
    reports::setProgramFolder({});

    QCOMPARE(MsgBox::takeShown().size(), 1);
    // The record was committed before printing; the entries stay for another try at printing.
    QCOMPARE(ward.vitalSigns(WithProfile).recordCount(), takingsBefore + 1);
    QCOMPARE(ward.profile(WithProfile).text(0, u"PEskin"), f.txtSkin->toPlainText());
    QVERIFY(f.txtID->isReadOnly());
    QCOMPARE(f.txtID->text(), WithProfile);
}

void TestAdmissionRecord::failedSaveKeepsEverything()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(WithProfile);
    ward.fillRecord();
    const auto entered = ward.snapshot();
    const db::RecordSet profileBefore = ward.profile(WithProfile);
    const int takingsBefore = ward.vitalSigns(WithProfile).recordCount();
    int statements = 0;
    ward.shared().setStatementHook([&](const QString&) {
        if (++statements == 2) // the admission record, after the vital signs went in
            throw platform::AppError(u"The server went away."_s, 10054);
    });

    ward.click(f.cmdOption[0]);

    ward.shared().setStatementHook({});
    const auto shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().text.contains(u"The server went away."_s), qPrintable(shown.first().text));
    QCOMPARE(ward.snapshot(), entered);
    QCOMPARE(ward.vitalSigns(WithProfile).recordCount(), takingsBefore);
    const db::RecordSet profileAfter = ward.profile(WithProfile);
    for (const QString& column : profileBefore.columns())
        QCOMPARE(profileAfter.text(0, column), profileBefore.text(0, column));
    QVERIFY(!ward.shared().inTransaction());

    // The entries are still there to be saved again.
    ward.click(f.cmdOption[0]);
    QCOMPARE(MsgBox::takeShown().size(), 0);
    QCOMPARE(ward.vitalSigns(WithProfile).recordCount(), takingsBefore + 1);
    QCOMPARE(ward.profile(WithProfile).text(0, u"PEskin"), entered.value(u"txtSkin"_s));
}

void TestAdmissionRecord::historyUpdate_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<Answer>("answer");
    addRows("No", Answer::No);
    addRows("Yes", Answer::Yes);
}

void TestAdmissionRecord::historyUpdate()
{
    QFETCH(db::Engine, engine);
    QFETCH(Answer, answer);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(WithoutProfile);
    const QString historyBefore = ward.historyCourse(WithoutProfile);
    f.SSTab1->tabBar()->setCurrentIndex(2);
    f.txtCourseNurse->setPlainText(u"Patient's fever went down.\nAmbulatory  "_s);
    f.txtSkin->setPlainText(u"typed, not saved"_s);
    const auto before = ward.snapshot();
    MsgBox::queueAnswer(answer);

    ward.click(f.cmdUpdatePatientHistory);

    const auto shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, u"History data will be overwritten, are you sure?"_s);
    QCOMPARE(shown.first().title, MsgBox::applicationTitle()); // no title of its own
    QCOMPARE(shown.first().icon, platform::Icon::None);
    QCOMPARE(shown.first().buttons, platform::Buttons::YesNo);
    if (answer == Answer::No) {
        QCOMPARE(ward.historyCourse(WithoutProfile), historyBefore);
        QCOMPARE(ward.snapshot(), before);
        return;
    }
    const QString written = u"Patient`s fever went down.\nAmbulatory  "_s;
    QCOMPARE(ward.historyCourse(WithoutProfile), written);
    QCOMPARE(f.txtCourseHistory->toPlainText(), written);
    // Without a nurse profile the reload has no source for the typed boxes: they stay.
    QCOMPARE(f.txtSkin->toPlainText(), u"typed, not saved"_s);
    QVERIFY(f.txtID->isReadOnly());
}

void TestAdmissionRecord::diagramNeedsALoadedPatient()
{
    Ward ward(db::Engine::SQLite);
    frmAdmissionRecord& f = *ward.form;
    for (const QString& typed : {QString(), WithProfile}) {
        f.txtID->setText(typed); // typed but not looked up: no patient yet
        ward.click(f.cmdAnatomicalDiagram);
        const auto shown = MsgBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, u"Choose a patient first!"_s);
        QCOMPARE(shown.first().title, MsgBox::applicationTitle()); // no title of its own
        QCOMPARE(shown.first().buttons, platform::Buttons::Ok);
    }
}

void TestAdmissionRecord::diagramOpensForTheLoadedPatient()
{
    Ward ward(db::Engine::SQLite);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(WithProfile);
    ModalCloser closer(&f, [](QWidget* window) {
        const auto* diagram = qobject_cast<frmAnatomicalDiagram*>(window);
        return diagram ? diagram->strIDNum + u'/' + diagram->HospNum
                       : QString::fromLatin1(window->metaObject()->className());
    });

    // Alt+A, the button's access key, sent as the window system delivers keys.
    QTest::keyClick(f.windowHandle(), Qt::Key_A, Qt::AltModifier);

    // An access key presses its button after the short press animation.
    QTRY_COMPARE(closer.seen, QStringList{WithProfile + u'/' +
                                          components::objPatientSearch->Admission().HospitalNumber()});
    QVERIFY(f.isLoaded());
}

void TestAdmissionRecord::diagramButtonOpensOneDiagram()
{
    Ward ward(db::Engine::SQLite);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(WithProfile);
    const auto className = [](const QWidget* window) {
        return window ? QString::fromLatin1(window->metaObject()->className()) : u"no window"_s;
    };
    ModalCloser closer(&f, className);
    // Queued before the press, as a second click or an Exit would be: it must run only
    // once the diagram is up, and a second press then must open nothing more.
    QString queuedSaw;
    QTimer::singleShot(0, &f, [&] {
        queuedSaw = className(QApplication::activeModalWidget());
        f.cmdAnatomicalDiagram->click();
    });

    ward.click(f.cmdAnatomicalDiagram);

    QCOMPARE(queuedSaw, u"frmAnatomicalDiagram"_s);
    QCOMPARE(closer.seen, QStringList{u"frmAnatomicalDiagram"_s});
    QCOMPARE(MsgBox::takeShown().size(), 0);
    QVERIFY(f.isLoaded());
}

void TestAdmissionRecord::printButtonPreviewsTheRecord()
{
    Ward ward(db::Engine::SQLite);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(WithProfile);
    ModalCloser closer(&f, [](QWidget* window) { return window->windowTitle(); });
    MsgBox::queueChoice(0); // Admission Record

    ward.click(f.cmdPrint);

    QCOMPARE(MsgBox::takeShown().size(), 1);
    QCOMPARE(closer.seen, QStringList{u"Admission Record"_s});
    QCOMPARE(f.txtID->text(), WithProfile); // printing leaves the window loaded
}

void TestAdmissionRecord::exitReleasesTheComponents()
{
    Ward ward(db::Engine::SQLite);
    ward.lookUp(WithProfile);
    ward.form->txtSkin->setPlainText(u"unsaved"_s);
    const int takingsBefore = ward.vitalSigns(WithProfile).recordCount();

    MsgBox::queueAnswer(Answer::No); // the unsaved entry goes when the nurse says so
    ward.click(ward.form->cmdOption[1]);

    QVERIFY(!ward.form->isVisible());
    QVERIFY(!components::objCurrentUser);
    QVERIFY(!components::objPatientSearch);
    QCOMPARE(MsgBox::takeShown().size(), 1);
    QCOMPARE(ward.vitalSigns(WithProfile).recordCount(), takingsBefore);
}

namespace {

QString logText()
{
    QFile log(platform::FailureLog::path());
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

} // namespace

// After the server ended both connections (the nurse's and the patient search's), the
// next lookup and the next save work on the first try, without a message.
void TestAdmissionRecord::bothConnectionsRecoverFromALostServer_data()
{
    testsupport::addPostgresRow();
}

void TestAdmissionRecord::bothConnectionsRecoverFromALostServer()
{
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    Ward ward(db::Engine::PostgreSQL);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(WithProfile);
    const auto loaded = ward.snapshot();
    f.cmdOption[2]->click();

    ward.terminate(ward.shared());
    ward.terminate(*ward.search);
    ward.lookUp(WithProfile);
    QCOMPARE(MsgBox::takeShown().size(), 0);
    QCOMPARE(ward.snapshot(), loaded);

    ward.fillRecord();
    const int takingsBefore = ward.vitalSigns(WithProfile).recordCount();
    ward.terminate(ward.shared());
    ward.terminate(*ward.search);
    ward.click(f.cmdOption[0]);
    QCOMPARE(MsgBox::takeShown().size(), 0);
    QCOMPARE(ward.vitalSigns(WithProfile).recordCount(), takingsBefore + 1);
    ward.lookUp(WithProfile);
    QCOMPARE(MsgBox::takeShown().size(), 0);
    QVERIFY(f.isLoaded());
}

// A server lost in the middle of a save: nothing is run again, nothing is saved, the
// nurse is told so and what to do, and the next Save starts afresh.
void TestAdmissionRecord::serverLostDuringSaveSavesNothing_data()
{
    testsupport::addPostgresRow();
}

void TestAdmissionRecord::serverLostDuringSaveSavesNothing()
{
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    Ward ward(db::Engine::PostgreSQL);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(WithProfile);
    ward.fillRecord();
    const auto entered = ward.snapshot();
    const int takingsBefore = ward.vitalSigns(WithProfile).recordCount();
    const QString skinBefore = ward.profile(WithProfile).text(0, u"PEskin");
    const QVariant pid = ward.shared().query(u"SELECT pg_backend_pid() AS pid"_s).value(0, u"pid");
    ward.shared().setStatementHook([&](const QString& sql) {
        if (sql.contains(u"Save_AdmissionRecord"_s, Qt::CaseInsensitive))
            ward.reader->query(u"SELECT pg_terminate_backend(CAST(? AS integer), 5000)"_s, {pid});
    });

    platform::Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(10, 42)));
    const auto systemClock = qScopeGuard([] { platform::Clock::setFixed({}); });

    ward.click(f.cmdOption[0]);

    ward.shared().setStatementHook({});
    const auto shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    // The driver's own line ("terminating connection …") is behind the details only.
    QCOMPARE(shown.first().text, u"The admission record was not saved. Your entries are still on the "
                                 u"screen; save again when the server is back.\n\nThe database server "
                                 u"cannot be reached since 10:42."_s);
    QVERIFY(shown.first().details.contains(u"Statement: SaveAdmissionRecord"_s));
    QCOMPARE(ward.snapshot(), entered);
    QCOMPARE(ward.vitalSigns(WithProfile).recordCount(), takingsBefore);
    QCOMPARE(ward.profile(WithProfile).text(0, u"PEskin"), skinBefore);

    ward.click(f.cmdOption[0]);
    QCOMPARE(MsgBox::takeShown().size(), 0);
    QCOMPARE(ward.vitalSigns(WithProfile).recordCount(), takingsBefore + 1);
    QCOMPARE(ward.profile(WithProfile).text(0, u"PEskin"), entered.value(u"txtSkin"_s));
}

// A real restart of a server of the test's own: the lookup after it works at once; while
// the server is down the lookup says so and leaves the window as it was.
void TestAdmissionRecord::serverRestartThroughTheWindow_data()
{
    testsupport::addPostgresRow();
}

void TestAdmissionRecord::serverRestartThroughTheWindow()
{
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    testsupport::PrivateServer server;
    QVERIFY(server.isRunning());
    Ward ward(server.demoHospital(), server.profile());
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(WithProfile);
    const auto loaded = ward.snapshot();
    f.cmdOption[2]->click();

    server.restart();
    ward.lookUp(WithProfile);
    QCOMPARE(MsgBox::takeShown().size(), 0);
    QCOMPARE(ward.snapshot(), loaded);

    f.cmdOption[2]->click();
    server.halt();
    f.txtID->setFocus();
    QTest::keyClicks(f.txtID, WithProfile);
    const auto typed = ward.snapshot();
    platform::Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(10, 42)));
    QTest::keyClick(f.txtID, Qt::Key_Return);
    platform::Clock::setFixed({});
    const auto shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    // Plainly, and since when.
    QCOMPARE(shown.first().text, u"The database server cannot be reached since 10:42."_s);
    QVERIFY(!shown.first().details.isEmpty());
    QCOMPARE(ward.snapshot(), typed);

    server.restart();
    QTest::keyClick(f.txtID, Qt::Key_Return);
    QCOMPARE(MsgBox::takeShown().size(), 0);
    QCOMPARE(ward.snapshot(), loaded);
}

// A save the database refuses says in plain words that nothing was saved and that the
// entries are still there; the engine's details go behind the box and into the log.
void TestAdmissionRecord::failedSaveTellsWhatToDo()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(WithProfile);
    ward.fillRecord();
    const auto entered = ward.snapshot();
    ward.reader->execute(u"ALTER TABLE Station.tbNurseProfile RENAME TO tbNurseProfileGone"_s);

    ward.click(f.cmdOption[0]);

    const auto shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    const QString text = shown.first().text;
    // Plain words only: the engine's own line (naming the table) is for the details.
    QCOMPARE(text, u"The admission record was not saved. Your entries are still on the screen.\n\n"
                   u"The database could not carry out the request."_s);
    QVERIFY2(shown.first().details.contains(u"tbNurseProfile"_s, Qt::CaseInsensitive),
             qPrintable(shown.first().details));
    for (const QString& word : {u"INSERT"_s, u"SELECT"_s, u"VALUES"_s, u"?"_s, u"CONTEXT"_s})
        QVERIFY2(!text.contains(word), qPrintable(text));
    const QString details = shown.first().details;
    QVERIFY2(details.contains(u"Statement: SaveAdmissionRecord"_s), qPrintable(details));
    QVERIFY2(logText().contains(details), qPrintable(logText()));
    QCOMPARE(ward.snapshot(), entered);

    ward.reader->execute(u"ALTER TABLE Station.tbNurseProfileGone RENAME TO tbNurseProfile"_s);
    ward.click(f.cmdOption[0]);
    QCOMPARE(MsgBox::takeShown().size(), 0);
    QCOMPARE(ward.profile(WithProfile).text(0, u"PEskin"), entered.value(u"txtSkin"_s));
}

void TestAdmissionRecord::failedLookupLeavesTheWindow_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<QString>("change"); // what goes wrong on the database's side
    QTest::addColumn<QString>("named");  // what the message names
    addRows("renamed column", u"ALTER TABLE Station.tbNurseProfile RENAME COLUMN PEskin TO PE_skin"_s,
            u"PEskin"_s);
    addRows("vital signs unreadable", u"ALTER TABLE Station.tbNurseVitalSigns RENAME TO tbVitalsGone"_s,
            u"tbNurseVitalSigns"_s);
}

// A lookup whose reads fail part-way changes nothing: no half-filled window, no Save.
void TestAdmissionRecord::failedLookupLeavesTheWindow()
{
    QFETCH(db::Engine, engine);
    QFETCH(QString, change);
    QFETCH(QString, named);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    frmAdmissionRecord& f = *ward.form;
    ward.reader->execute(change);
    f.txtID->setFocus();
    QTest::keyClicks(f.txtID, WithProfile);
    const auto before = ward.snapshot();

    QTest::keyClick(f.txtID, Qt::Key_Return);

    const auto shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    // What the engine could not find is named where IT staff read it: the details and the log.
    const QString told = shown.first().text + u'\n' + shown.first().details;
    QVERIFY2(told.contains(named, Qt::CaseInsensitive), qPrintable(told));
    QCOMPARE(ward.snapshot(), before);
    QVERIFY(!f.cmdOption[0]->isEnabled());
    QVERIFY(!f.isLoaded());
}

// A record load runs at most four statements over both connections: the search finds
// and reads the admission in one (Refresh takes that read), the nurse profile and the
// latest vital signs are read once each.
void TestAdmissionRecord::loadReadsEachTableOnce()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    QStringList statements;
    const auto record = [&statements](const QString& sql) { statements << sql; };
    ward.search->setStatementHook(record);
    ward.shared().setStatementHook(record);

    ward.lookUp(WithProfile);

    ward.search->setStatementHook({});
    ward.shared().setStatementHook({});
    QVERIFY(ward.form->txtID->isReadOnly());
    // The record history adds its own: the latest revision's number and the audit trail's
    // "record opened" row (committed without waiting for SQLite's disk; and, once per
    // connection, whether its tables are there).
    const QStringList history = statements.filter(QRegularExpression(
        u"tbNurseProfileRevision|tbAuditEvent|pragma_table_list|information_schema\\.tables|synchronous"_s));
    QCOMPARE(history.filter(u"tbNurseProfileRevision"_s).size(), 1);
    QCOMPARE(history.filter(u"INSERT INTO Station.tbAuditEvent"_s).size(), 1);
    for (const QString& own : history)
        statements.removeOne(own);
    QVERIFY2(statements.size() <= 4, qPrintable(statements.join(u'\n')));
    const auto reading = [&statements](const QString& table) {
        return statements
            .filter(QRegularExpression(u"\\bfrom\\s+\\w+\\.%1\\b"_s.arg(table),
                                       QRegularExpression::CaseInsensitiveOption))
            .size();
    };
    QCOMPARE(reading(u"tbpatient"_s), 1);
    QCOMPARE(reading(u"tbNurseProfile"_s), 1);
    QCOMPARE(reading(u"tbNurseVitalSigns"_s), 1);
}

// As the program runs, with the audit trail on: what the nurse did to the record is in its
// trail, in order, under her code and this workstation.
void TestAdmissionRecord::auditTrailHasTheLoadAndTheSave_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QStringList>("events");
    addRows("look-up", false, QStringList{u"record opened"_s});
    addRows("look-up and save", true, QStringList{u"record opened"_s, u"record saved"_s});
}

void TestAdmissionRecord::auditTrailHasTheLoadAndTheSave()
{
    QFETCH(db::Engine, engine);
    QFETCH(bool, save);
    QFETCH(QStringList, events);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    const QVariant before =
        ward.reader->query(u"SELECT COALESCE(MAX(EventID), 0) AS last FROM Station..tbAuditEvent"_s)
            .value(0, u"last");

    ward.lookUp(WithProfile);
    if (save) {
        ward.fillRecord();
        ward.click(ward.form->cmdOption[0]);
        QVERIFY(!ward.form->isLoaded()); // saved
    }

    const db::RecordSet trail =
        ward.reader->query(u"SELECT Event, EmployeeCode, Workstation FROM Station..tbAuditEvent "
                           u"WHERE IDNum = ? AND EventID > ? ORDER BY EventID"_s,
                           {WithProfile, before.toLongLong()});
    QStringList recorded;
    for (int row = 0; row < trail.recordCount(); ++row) {
        recorded << trail.text(row, u"Event");
        QCOMPARE(trail.text(row, u"EmployeeCode"), u"N1001"_s);
        QCOMPARE(trail.text(row, u"Workstation"), components::audit::workstationName());
    }
    QCOMPARE(recorded, events);
}

namespace {

// The three admitting boxes with their markers, in the window's order.
struct Admitting
{
    QPlainTextEdit* box;
    QLabel* marker;
    QString column;        // of the nurse profile
    QString historyColumn; // of the patient history
};

QList<Admitting> admittingOf(const frmAdmissionRecord& f)
{
    return {{f.txtADMDiagnosis, f.lblDiffers[0], u"AdmDiagnosis"_s, u"AdmDiagnosis"_s},
            {f.txtChiefComplaints, f.lblDiffers[1], u"ChiefComplaint"_s, u"ChiefComplaint"_s},
            {f.txtImpression, f.lblDiffers[2], u"Impression"_s, u"AdmImpression"_s}};
}

QString plainToolTip(const QWidget* widget)
{
    QTextDocument document;
    document.setHtml(widget->toolTip());
    return document.toPlainText();
}

} // namespace

// The nurse's admitting texts come back as she saved them, marked where the patient
// history says otherwise, and a second Save without a change keeps them.
void TestAdmissionRecord::admittingTextsShowTheNursesSave()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(WithProfile);
    const db::RecordSet history = ward.reader->query(
        u"SELECT AdmDiagnosis, ChiefComplaint, AdmImpression FROM Patient_Data..tbPatientHistory WHERE IDNum = ?"_s,
        {WithProfile});
    for (const Admitting& field : admittingOf(f))
        QVERIFY2(field.marker->isHidden(), qPrintable(field.column)); // the demo saved the history's texts
    ward.fillRecord();
    f.txtImpression->setPlainText(history.text(0, u"AdmImpression")); // one left as the physician wrote it
    const auto entered = ward.snapshot();
    ward.click(f.cmdOption[0]);
    QCOMPARE(MsgBox::takeShown().size(), 0);

    ward.lookUp(WithProfile);

    for (const Admitting& field : admittingOf(f)) {
        const QString saved = ward.profile(WithProfile).text(0, field.column);
        QCOMPARE(field.box->toPlainText(), entered.value(field.box->objectName()));
        QCOMPARE(field.box->toPlainText(), saved);
        const bool differs = saved != history.text(0, field.historyColumn);
        QCOMPARE(!field.marker->isHidden(), differs);
        if (differs)
            QVERIFY2(plainToolTip(field.marker).contains(history.text(0, field.historyColumn)),
                     qPrintable(plainToolTip(field.marker)));
    }
    QVERIFY(!f.lblDiffers[0]->isHidden() && f.lblDiffers[2]->isHidden());

    ward.click(f.cmdOption[0]); // saved again, untouched
    QCOMPARE(MsgBox::takeShown().size(), 0);
    for (const Admitting& field : admittingOf(f))
        QCOMPARE(ward.profile(WithProfile).text(0, field.column), entered.value(field.box->objectName()));

    // A marker follows the box: typed back to the physician's text, it goes.
    ward.lookUp(WithProfile);
    f.txtADMDiagnosis->setPlainText(history.text(0, u"AdmDiagnosis"));
    QVERIFY(f.lblDiffers[0]->isHidden());
    f.cmdOption[2]->click();
    MsgBox::takeShown();
    for (const Admitting& field : admittingOf(f))
        QVERIFY(field.marker->isHidden());
}

// Without a nurse profile the boxes show the patient history's texts, unmarked.
void TestAdmissionRecord::admittingTextsWithoutProfileAreTheHistorys()
{
    Ward ward(db::Engine::SQLite);
    frmAdmissionRecord& f = *ward.form;
    QCOMPARE(ward.profile(WithoutProfile).recordCount(), 0);

    ward.lookUp(WithoutProfile);

    const components::HistoryData history = components::objPatientSearch->Admission().History();
    QCOMPARE(f.txtADMDiagnosis->toPlainText(), history.AdmittingDiagnosis);
    QCOMPARE(f.txtChiefComplaints->toPlainText(), history.ChiefComplaint);
    QCOMPARE(f.txtImpression->toPlainText(), history.AdmittingImpression);
    for (const Admitting& field : admittingOf(f))
        QVERIFY(field.marker->isHidden());
}

// The loaded text decides the ticks: a phrase that stands in it is ticked, any other box
// is cleared, and the text is not written to.
void TestAdmissionRecord::quickPhrasesTickedForTheLoadedText()
{
    Ward ward(db::Engine::SQLite);
    frmAdmissionRecord& f = *ward.form;
    f.chkSkin[3]->setChecked(true); // left over from the last patient
    f.chkNeuro[0]->setChecked(true);

    ward.lookUp(WithProfile);

    const db::RecordSet profile = ward.profile(WithProfile);
    QCOMPARE(f.txtSkin->toPlainText(), profile.text(0, u"PEskin"));
    QCOMPARE(f.txtThorax->toPlainText(), profile.text(0, u"PEthorax"));
    QCOMPARE(f.txtNeurological->toPlainText(), profile.text(0, u"PEneurological"));
    for (const admission::QuickPhrase& row : admission::QuickPhrases::table()) {
        const auto* box = f.findChild<QCheckBox*>(
            row.index < 0 ? row.checkBox.toString() : u"%1(%2)"_s.arg(row.checkBox).arg(row.index));
        const auto* text = f.findChild<QPlainTextEdit*>(row.target.toString());
        QVERIFY(box && text);
        QCOMPARE(box->isChecked(), text->toPlainText().contains(row.phrase));
    }
    QVERIFY(f.chkSkin[0]->isChecked() && !f.chkSkin[3]->isChecked() && f.chkNeuro[0]->isChecked());
    QVERIFY(f.chkLympNodes->isChecked());

    // Ticked by the load, a box unticks as any other: its phrase goes.
    f.chkSkin[1]->setChecked(false);
    QCOMPARE(f.txtSkin->toPlainText(), u"warm, no pallor"_s);
}

void TestAdmissionRecord::savedLineUntilTheNextPatient_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<bool>("history");
    addRows("history on", true);
    addRows("history off", false);
}

// A successful save leaves a line with its time (and revision), until another patient.
void TestAdmissionRecord::savedLineUntilTheNextPatient()
{
    QFETCH(db::Engine, engine);
    QFETCH(bool, history);
    AR_REQUIRE_ENGINE(engine);
    auto fresh = testsupport::freshDatabase(engine);
    if (!history)
        for (const QString& table : {u"tbNurseProfileRevision"_s, u"tbAuditEvent"_s})
            fresh->execute(u"DROP TABLE Station.%1%2"_s.arg(
                table, engine == db::Engine::PostgreSQL ? u" CASCADE"_s : QString()));
    Ward ward(std::move(fresh));
    frmAdmissionRecord& f = *ward.form;
    platform::Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(14, 5, 32)));
    const auto unfix = qScopeGuard([] { platform::Clock::setFixed({}); });
    ward.lookUp(WithProfile);
    QVERIFY(f.lblSaved->text().isEmpty());
    ward.fillRecord();

    ward.click(f.cmdOption[0]);

    MsgBox::takeShown(); // the history's notice, where it is off
    QVERIFY(!f.isLoaded());
    QString expected = u"Saved 14:05:32"_s;
    if (history) {
        const int revision =
            ward.reader
                ->query(u"SELECT MAX(Revision) AS n FROM Station..tbNurseProfileRevision WHERE IDNum = ?"_s,
                        {WithProfile})
                .value(0, u"n")
                .toInt();
        QVERIFY(revision > 0);
        expected += u", revision %1"_s.arg(revision);
    }
    QCOMPARE(f.lblSaved->text(), expected);
    QVERIFY(f.lblSaved->isVisible());
    ward.lookUp(WithProfile); // the same patient again: still the line of her save
    QCOMPARE(f.lblSaved->text(), expected);
    f.cmdOption[2]->click();
    QCOMPARE(f.lblSaved->text(), expected);
    ward.lookUp(WithoutProfile);
    QCOMPARE(f.lblSaved->text(), QString());
}

void TestAdmissionRecord::enterOnUnsavedEntries_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<Answer>("answer");
    addRows("save", Answer::Yes);
    addRows("discard", Answer::No);
    addRows("cancel", Answer::Cancel);
}

// Enter on the admission number of a record with unsaved entries: save (never printing)
// or discard, then the number is looked up; cancel stays with the entries.
void TestAdmissionRecord::enterOnUnsavedEntries()
{
    QFETCH(db::Engine, engine);
    QFETCH(Answer, answer);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(WithProfile);
    const QString stored = ward.profile(WithProfile).text(0, u"PEskin");
    const int takingsBefore = ward.vitalSigns(WithProfile).recordCount();
    f.chkWithPrint->setChecked(true);
    f.txtSkin->setPlainText(u"typed, not yet saved"_s);
    ModalCloser closer(&f, [](QWidget* window) { return window->windowTitle(); });
    MsgBox::queueAnswer(answer);

    QTest::keyClick(f.txtID, Qt::Key_Return);

    const auto shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().text.startsWith(u"Save the changes to "_s), qPrintable(shown.first().text));
    QCOMPARE(closer.seen, QStringList()); // no preview, whatever the answer
    QVERIFY(f.isLoaded());
    QCOMPARE(f.txtID->text(), WithProfile);
    const bool saved = answer == Answer::Yes;
    QCOMPARE(ward.vitalSigns(WithProfile).recordCount(), takingsBefore + (saved ? 1 : 0));
    QCOMPARE(ward.profile(WithProfile).text(0, u"PEskin"), saved ? u"typed, not yet saved"_s : stored);
    QCOMPARE(f.txtSkin->toPlainText(), answer == Answer::No ? stored : u"typed, not yet saved"_s);
    // Loaded afresh (or still the same entries): nothing counts as unsaved but a cancelled entry.
    MsgBox::queueAnswer(Answer::Cancel);
    f.cmdOption[2]->click();
    QCOMPARE(MsgBox::takeShown().size(), answer == Answer::Cancel ? 1 : 0);
}

// The diagram button stands clear of the tab row: a click at the row's right end chooses
// the last tab and opens nothing.
void TestAdmissionRecord::diagramButtonLeavesTheTabRow()
{
    Ward ward(db::Engine::SQLite);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(WithProfile);
    QWidget* form = f.cmdAnatomicalDiagram->parentWidget();
    QCOMPARE(f.SSTab1->parentWidget(), form);
    QTabBar* tabs = f.SSTab1->tabBar();
    // The whole row the tabs stand in, as wide as the tab control.
    const QRect row(f.SSTab1->x(), tabs->mapTo(form, QPoint()).y(), f.SSTab1->width(), tabs->height());
    const QRect button = f.cmdAnatomicalDiagram->geometry();
    QVERIFY2(!button.intersects(row),
             qPrintable(u"button %1,%2 to %3,%4 over the tab row %5 to %6"_s.arg(button.left())
                            .arg(button.top())
                            .arg(button.right())
                            .arg(button.bottom())
                            .arg(row.top())
                            .arg(row.bottom())));
    ModalCloser closer(&f, [](QWidget* window) { return window->windowTitle(); });
    const QRect last = tabs->tabRect(tabs->count() - 1);
    for (const QPoint& at : {tabs->mapTo(form, QPoint(last.right() - 4, last.center().y())),
                             QPoint(row.right() - 4, row.center().y())}) {
        QWidget* hit = form->childAt(at);
        QVERIFY(hit);
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(form, at));
    }

    QCOMPARE(f.SSTab1->currentIndex(), tabs->count() - 1);
    QCOMPARE(closer.seen, QStringList());
    QCOMPARE(MsgBox::takeShown().size(), 0);
}

// A hospital's vital-signs table without the program's EmployeeCode column: the record
// loads with its latest taking, and the takings read without a nurse's name.
void TestAdmissionRecord::vitalSignsWithoutEmployeeColumn()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto fresh = testsupport::freshDatabase(engine);
    fresh->execute(u"ALTER TABLE Station.tbNurseVitalSigns DROP COLUMN EmployeeCode"_s);
    Ward ward(std::move(fresh));
    frmAdmissionRecord& f = *ward.form;

    ward.lookUp(WithProfile);

    const auto shown = MsgBox::takeShown();
    QVERIFY2(shown.isEmpty(), qPrintable(shown.value(0).text));
    QVERIFY(f.isLoaded());
    const db::RecordSet latest = ward.vitalSigns(WithProfile);
    QVERIFY(latest.recordCount() > 0);
    QCOMPARE(f.txtTemperature->text(), latest.text(0, u"Temperature"));
    const QList<vitals::Taking> takings = vitals::loadTakings(ward.shared(), WithProfile);
    QCOMPARE(takings.size(), latest.recordCount());
    QCOMPARE(takings.first().marker, latest.text(0, u"Marker"));
    QVERIFY(takings.first().time.isValid());
    for (const vitals::Taking& taking : takings)
        QVERIFY(taking.employeeCode.isEmpty() && taking.nurse.isEmpty());
}

QTEST_MAIN(TestAdmissionRecord)
#include "tst_admissionrecord.moc"
