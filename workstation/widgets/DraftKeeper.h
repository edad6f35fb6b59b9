#pragma once

#include "workstation/Draft.h"
#include "workstation/widgets/RecordWindow.h"

#include <QDateTime>
#include <QObject>
#include <QSet>

#include <memory>

namespace workstation {

class DraftStore;
class RecordEntries;

// Keeps the open record's unsaved entries as the logged-in nurse's draft: about two
// seconds after the last change (by the injectable clock, checked on tick()) and
// whenever keepNow() is called (the focus left the window, the workstation locks).
// The draft goes when the record is saved or its changes are discarded. At log-in it
// offers the nurse her drafts; unreadable or orphaned ones are reported and set aside.
class DraftKeeper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DraftKeeper)

public:
    static constexpr int QuietSeconds = 2;

    DraftKeeper(RecordWindow window, RecordEntries& entries, QObject* parent = nullptr);
    ~DraftKeeper() override;

    // Something may have changed: the draft is due QuietSeconds from now.
    void noteChange();
    void tick();
    // Writes the draft now when anything is unsaved (removes it when nothing is).
    void keepNow();

    // Unsaved entries or diagram strokes in the open record.
    bool hasUnsaved() const;
    QString recordTitle() const;

    void recordLoaded(); // baseline taken by the window's load
    void recordSaved();  // the entries are stored: the baseline moves, the draft goes
    void discard();      // the nurse said No: the draft goes
    void recordClosed(); // the window was emptied

    // The diagram window opened: `unsaved` gives its views with unstored strokes.
    // Returns the restored views it should show (and mark unsaved).
    DiagramViewImages diagramOpened(std::function<DiagramViewImages()> unsaved);
    void diagramClosed();

    // Asks about each of the nurse's drafts; restores at most one record. A No sets the draft
    // aside for the rest of the day; a question left unanswered keeps it.
    void offerDrafts();

    // The admissions the nurse has a readable draft of at this station.
    QSet<QString> draftAdmissions() const;

private:
    std::unique_ptr<DraftStore> store() const;
    DiagramViewImages unsavedViews() const;
    Draft currentDraft() const;
    void removeDraft();
    bool admissionExists(const QString& admission) const;
    enum class Offer
    {
        Restored,
        NotRestored, // No, or the record could not be shown
        Unanswered   // the question was closed without an answer
    };
    Offer offer(const Draft& draft, const DraftStore& store);
    void restore(const Draft& draft);
    void reportSetAside(const QString& what, const QString& where) const;
    void reportFailure(const QString& description);

    RecordWindow m_window;
    RecordEntries& m_entries;
    QString m_admission; // of the open record, kept: the window clears its boxes first
    QString m_patient;
    QDateTime m_dueAt;
    DiagramViewImages m_restoredViews;
    std::function<DiagramViewImages()> m_diagram;
    bool m_failureShown = false;
};

} // namespace workstation
