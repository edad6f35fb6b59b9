#pragma once

#include "admission/QuickPhrases.h"
#include "record/NurseRecord.h"

#include <QDialog>
#include <QSet>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace components {
class Session;
}

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace admission {
class AdmittingTexts;
class OutboxLink;
} // namespace admission
namespace db {
class RecordSet;
}
namespace platform {
class AppError;
}
namespace vitals {
class ObservationsPanel;
class VitalSignRules;
} // namespace vitals
namespace platform {
class AppError;
}
namespace workstation {
class Workstation;
struct KeptSave;
} // namespace workstation
namespace history {
class RecordHistory;
}
namespace ward {
class BoardLink;
}
namespace identification {
struct ScanWindow;
}

// The admission record window: the program's main window, shown modally by Main.
// The nurse looks up an admission, writes the nurse's admission record and saves it.
// The controls are public, as the other windows and the tests reach them by name.
class frmAdmissionRecord final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAdmissionRecord)

public:
    explicit frmAdmissionRecord(QWidget* parent = nullptr); // over the current session
    // Over this nurse's session, which becomes the current one that the shared names reach.
    explicit frmAdmissionRecord(components::Session& session, QWidget* parent = nullptr);
    ~frmAdmissionRecord() override;

    // The reset to the empty window; check boxes keep their state.
    void Form_Initialize();
    // Shows "General Survey" under the physical examination, "Remarks" under the others.
    void SSTab1_Click(int previousTab);
    // 0 Save, 1 Exit, any other Close/Next Patient. Throws platform::AppError.
    void cmdOption_Click(int Index);

    // True from a successful lookup until the next reset.
    bool isLoaded() const;
    QString patientName() const;

    // The unsaved-changes question, the drafts and the idle lock of this window.
    workstation::Workstation& workstation() const { return *m_workstation; }
    // The loaded record's revisions and the check against saves from other stations.
    history::RecordHistory& recordHistory() const { return *m_history; }
    // Saves kept on this workstation while the server could not be reached; none without a session.
    admission::OutboxLink* outbox() const { return m_outbox; }

    // What a wristband scan needs of the window: the open record, the lookup, the status line.
    identification::ScanWindow scanWindow();

    // The record the window edits: the loaded admission with the entries as the boxes show them.
    record::NurseRecord enteredRecord() const;

    // Patient frame
    QGroupBox* Frame1 = nullptr;
    QLineEdit* txtID = nullptr;
    QPushButton* cmdSearch = nullptr;
    std::array<QLabel*, 15> lblPatient{};
    QPushButton* cmdRecordHistory = nullptr;
    QPushButton* cmdWristband = nullptr; // prints the wristband or the labels

    QPushButton* cmdAnatomicalDiagram = nullptr;
    QTabWidget* SSTab1 = nullptr;

    // Tab 0, "Other Info"
    QLabel* lblLabel46 = nullptr;
    QLabel* lblLabel47 = nullptr;
    QLabel* lblLabel48 = nullptr;
    std::array<QLabel*, 6> lblLabel52{};
    std::array<QLabel*, 3> lblDiffers{}; // beside the three admitting texts
    QPlainTextEdit* txtADMDiagnosis = nullptr;
    QPlainTextEdit* txtChiefComplaints = nullptr;
    QPlainTextEdit* txtImpression = nullptr;
    QPlainTextEdit* txtBriefHistory = nullptr;
    QGroupBox* Frame2 = nullptr;
    QCheckBox* chkBP = nullptr;
    std::array<QLineEdit*, 2> txtBloodPressure{};
    std::array<QLabel*, 5> lblBp{}; // 1 to 4
    QLineEdit* txtTemperature = nullptr;
    QLineEdit* txtRespiratoryrate = nullptr;
    QLineEdit* txtPulserate = nullptr;
    QLineEdit* txtO2Sat = nullptr;
    QPushButton* cmdFlowsheet = nullptr;
    QPushButton* cmdWardBoard = nullptr;
    QPushButton* cmdObservations = nullptr; // opens the further observations
    QLabel* lblNews2 = nullptr;             // the early warning score of what is typed

    // Tab 1, "Physical Examination"
    QPlainTextEdit* txtSkin = nullptr;
    QPlainTextEdit* txtHeadNeck = nullptr;
    QPlainTextEdit* txtThorax = nullptr;
    QPlainTextEdit* txtAbdomen = nullptr;
    QPlainTextEdit* txtExtremeties = nullptr;
    QPlainTextEdit* txtLympNodes = nullptr;
    QPlainTextEdit* txtGenitalia = nullptr;
    QPlainTextEdit* txtRectal = nullptr;
    QPlainTextEdit* txtNeurological = nullptr;
    std::array<QCheckBox*, 4> chkSkin{};
    std::array<QCheckBox*, 5> chkHeadNeck{};
    std::array<QCheckBox*, 6> chkThorax{};
    std::array<QCheckBox*, 4> chkAbdomen{};
    std::array<QCheckBox*, 3> chkExtremitis{};
    std::array<QCheckBox*, 2> chkNeuro{};
    QCheckBox* chkLympNodes = nullptr;

    // Tab 2, "Course in the Ward"
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* txtCourseNurse = nullptr;
    QPushButton* cmdUpdatePatientHistory = nullptr;
    QPlainTextEdit* txtCourseHistory = nullptr;

    // Foot of the window
    QGroupBox* Frame3 = nullptr;
    QPlainTextEdit* txtRemarks = nullptr;
    QPlainTextEdit* txtGeneralSurvey = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* lblGuide = nullptr;
    std::array<QPushButton*, 3> cmdOption{};
    QPushButton* cmdPrint = nullptr;
    QCheckBox* chkWithPrint = nullptr;
    QLabel* lblSaved = nullptr;  // "Saved 14:05:32, revision 3"
    QLabel* lblOutbox = nullptr; // "Server unreachable since 10:42 · 2 saves waiting"

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls(QWidget* form);
    void applyLooks();
    void attachRules();
    void connectHandlers();
    void attachWorkstation();
    void attachOutbox();
    void placeTabCanvas(QWidget* page);

    void txtID_KeyDown(int keyCode);
    void cmdSearch_Click();
    // A lookup reads everything first and changes the window only when every read
    // succeeded: what each read found, as changes still to be made.
    using Changes = std::vector<std::function<void()>>;
    void LoadPatientRecord();
    Changes loadRecord(const QString& idNum);
    bool readEntries(record::NurseRecord& stored, const db::RecordSet& rows, record::Part part) const;
    // A field's boxes: one, or the blood pressure's two.
    QList<QWidget*> fieldWidgets(const record::Field& field) const;
    QString entered(const record::Field& field) const;
    void showEntry(const record::Field& field, const QString& text);
    void showBloodPressure(const QString& bp);
    enum class Printing
    {
        AsTicked, // "Save w Print" decides
        None      // a save on the way to another lookup
    };
    bool saveRecord(Printing printing);  // false when nothing was saved
    bool saveGuarded(Printing printing); // its failure shown
    void tellIfUnconfirmed() const;
    void showSaved(const QString& idNum);
    // The save failed: kept on the workstation when the server is away and the nurse says so.
    bool keptInstead(const platform::AppError& error, const std::function<workstation::KeptSave()>& kept);
    admission::QuickPhrases::CheckBoxLookup quickPhraseBox() const;
    admission::QuickPhrases::TextBoxLookup quickPhraseText() const;
    bool requiredFieldMissing(QPlainTextEdit* box, const QString& message);
    void cmdUpdatePatientHistory_Click();
    void cmdPrint_Click();
    void cmdAnatomicalDiagram_Click();
    void cmdRecordHistory_Click();
    void cmdFlowsheet_Click();
    void openFromBoard(const QString& idNum);
    QSet<QString> keptAdmissions() const;
    void Form_Unload();

    std::array<QWidget*, 3> m_tabCanvas{};
    bool m_openingDiagram = false; // the diagram button's handler is running
    int m_currentTab = 0;
    workstation::Workstation* m_workstation = nullptr;
    std::unique_ptr<history::RecordHistory> m_history;
    vitals::VitalSignRules* m_vitalSigns = nullptr;
    vitals::ObservationsPanel* m_observations = nullptr;
    admission::AdmittingTexts* m_admitting = nullptr;
    QString m_savedAdmission;     // whom the line of the last save is about
    record::NurseRecord m_record; // the admission loaded, without entries: the boxes hold them
    ward::BoardLink* m_board = nullptr;
    admission::OutboxLink* m_outbox = nullptr;
};
