/*
 * Keeps the open record's unsaved entries and unstored diagram views as a draft in the logged-in
 * user's DraftStore, keyed by admission, and offers those drafts back at log-in. Edits reported by
 * RecordEntries set a due time, which tick() checks. keepNow() then writes the draft, or removes
 * it when nothing differs. The window's lifecycle calls (recordLoaded, recordSaved, discard,
 * recordClosed) move the baseline and the admission the draft depends on, so recordLoaded must
 * come before any keep for a record. Restored diagram views wait in m_restoredViews until the
 * diagram window takes them.
 */
#include "workstation/widgets/DraftKeeper.h"

#include "components/Session.h"
#include "components/WindowCall.h"
#include "db/Connection.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/widgets/MsgBox.h"
#include "workstation/DraftKeyring.h"
#include "workstation/DraftStore.h"
#include "workstation/widgets/RecordEntries.h"

#include <QDir>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace workstation {
namespace {

// A draft from today shows only its time, for example "14:05". An older draft puts its ISO date
// before the time. Both the draft's day and today are taken in local time.
QString whenText(const QDateTime& savedAt)
{
    const QDateTime local = savedAt.toLocalTime();
    const QString time = local.time().toString(u"HH:mm"_s);
    if (local.date() == platform::Clock::now().toLocalTime().date())
        return time;
    return local.date().toString(Qt::ISODate) + u' ' + time;
}

} // namespace

DraftKeeper::DraftKeeper(RecordWindow window, RecordEntries& entries, QObject* parent)
    : QObject(parent), m_window(std::move(window)), m_entries(entries)
{
    connect(&m_entries, &RecordEntries::edited, this, &DraftKeeper::noteChange);
}

DraftKeeper::~DraftKeeper() = default;

// Each call gets a new store for whoever is logged in now. There is none without a user, and every
// caller treats that as nothing to do.
std::unique_ptr<DraftStore> DraftKeeper::store() const
{
    if (!components::objCurrentUser)
        return nullptr;
    return DraftKeyring::storeFor(components::objCurrentUser->EmployeeCode());
}

QSet<QString> DraftKeeper::draftAdmissions() const
{
    QSet<QString> admissions;
    // Unreadable drafts are left out, because their admission cannot be read.
    if (const std::unique_ptr<DraftStore> drafts = store())
        for (const DraftStore::Found& found : drafts->list())
            if (found.readable)
                admissions.insert(found.draft.admission);
    return admissions;
}

void DraftKeeper::noteChange()
{
    // Without a baseline there is nothing to compare against, so edits made while a record loads
    // schedule no draft.
    if (m_entries.hasBaseline())
        m_dueAt = platform::Clock::now().addSecs(QuietSeconds);
}

void DraftKeeper::tick()
{
    if (m_dueAt.isValid() && platform::Clock::now() >= m_dueAt)
        keepNow();
}

DiagramViewImages DraftKeeper::unsavedViews() const
{
    // Restored views not yet handed over are merged with the open diagram's own views. For the
    // same view name, the diagram's image replaces the restored one.
    DiagramViewImages views = m_restoredViews;
    if (m_diagram)
        views.insert(m_diagram());
    return views;
}

bool DraftKeeper::hasUnsaved() const
{
    return m_entries.differs() || !unsavedViews().isEmpty();
}

QString DraftKeeper::recordTitle() const
{
    return Draft{m_admission, m_patient, {}, {}, {}}.title();
}

Draft DraftKeeper::currentDraft() const
{
    // Besides the entries from m_entries.changed(), the draft carries the whole loaded baseline,
    // which restore() applies when the record has moved on since.
    Draft draft{m_admission, m_patient, platform::Clock::now(), m_entries.changed(), unsavedViews()};
    // basedOn stays unset when the window has no revision function or reports a negative revision.
    if (const int revision = m_window.revision ? m_window.revision() : -1; revision >= 0)
        draft.basedOn = revision;
    draft.loaded = m_entries.baseline();
    return draft;
}

void DraftKeeper::keepNow()
{
    m_dueAt = {};
    // Without an admission there is no key for the draft, as in an empty window.
    if (m_admission.isEmpty())
        return;
    const auto drafts = store();
    if (!drafts)
        return;
    try {
        const Draft draft = currentDraft();
        // A draft with no entries and no views is removed instead of written, so undoing or saving
        // every change clears it from disk.
        if (draft.entries.isEmpty() && draft.views.isEmpty())
            drafts->remove(m_admission);
        else
            drafts->write(draft);
    } catch (const platform::AppError& error) {
        // A failure is reported to the nurse and not thrown, so the edit or focus change that
        // triggered the keep goes on.
        reportFailure(error.description());
    }
}

void DraftKeeper::removeDraft()
{
    m_dueAt = {};
    if (const auto drafts = store(); drafts && !m_admission.isEmpty()) {
        try {
            drafts->remove(m_admission);
        } catch (const platform::AppError& error) {
            reportFailure(error.description());
        }
    }
}

void DraftKeeper::recordLoaded()
{
    m_admission = m_window.admission();
    m_patient = m_window.patient();
    m_entries.takeBaseline();
}

void DraftKeeper::recordSaved()
{
    m_entries.takeBaseline();
    keepNow(); // only restored diagram views not yet stored can remain
}

void DraftKeeper::discard()
{
    m_restoredViews.clear();
    removeDraft();
}

void DraftKeeper::recordClosed()
{
    // Every way to an empty window passed the guard: nothing unsaved remains.
    removeDraft();
    // These are cleared only after removeDraft, which needs m_admission to know which draft to
    // delete.
    m_restoredViews.clear();
    m_entries.clearBaseline();
    m_admission.clear();
    m_patient.clear();
}

DiagramViewImages DraftKeeper::diagramOpened(std::function<DiagramViewImages()> unsaved)
{
    m_diagram = std::move(unsaved);
    // The restored views are handed over once. From then on, the diagram's own callback reports
    // them as unsaved.
    return std::exchange(m_restoredViews, {});
}

void DraftKeeper::diagramClosed()
{
    m_diagram = nullptr;
    // With m_diagram gone, unsavedViews holds only restored views not yet handed over, so the
    // draft is rewritten without the closed diagram's images.
    keepNow();
}

// A failing disk must not stop the nurse's work: she is told once per window.
void DraftKeeper::reportFailure(const QString& description)
{
    qWarning("Unsaved entries could not be kept: %s", qPrintable(description));
    // The warning goes to the log on every failure, but the message box appears only on this
    // keeper's first failure.
    if (std::exchange(m_failureShown, true))
        return;
    platform::MsgBox::show(u"Your unsaved entries could not be kept on this computer; save the record "
                           u"to keep them.\n\n%1"_s.arg(description),
                           u"Message"_s, platform::Icon::Warning);
}

bool DraftKeeper::admissionExists(const QString& admission) const
{
    // Asks the server whether any row of the patient table has this admission number.
    return components::WindowCall::read(components::objCurrentUser->sqlconnection(), [&](db::Connection& c) {
        return !c.query(u"SELECT IDNum FROM Patient_Data..tbpatient WHERE IDNum = ?"_s, {admission})
                    .isEmpty();
    });
}

void DraftKeeper::reportSetAside(const QString& what, const QString& where) const
{
    platform::MsgBox::show(u"%1 They were set aside in %2."_s.arg(what, QDir::toNativeSeparators(where)),
                           u"Message"_s, platform::Icon::Warning);
}

void DraftKeeper::offerDrafts()
{
    const auto drafts = store();
    if (!drafts)
        return;
    try {
        // Today's local date is passed here, the same date that offer() records when the nurse
        // answers No.
        drafts->forgetDeclinedBefore(platform::Clock::now().toLocalTime().date());
        bool restored = false;
        for (const DraftStore::Found& found : drafts->list()) {
            // Switch User or the end of the session during a question: the rest waits for her.
            if (!components::objCurrentUser || !store())
                return;
            // Unreadable and orphaned drafts are still set aside after one record was restored;
            // only readable drafts are skipped from then on.
            if (!found.readable) {
                reportSetAside(u"Unsaved entries kept on this computer cannot be read with your password "
                               u"(they were kept under an earlier password, or the file is damaged)."_s,
                               drafts->setAside(found.path));
            } else if (!admissionExists(found.draft.admission)) {
                reportSetAside(
                    u"Unsaved entries for %1 from %2 belong to an admission that no longer exists."_s.arg(
                        found.draft.title(), whenText(found.draft.savedAt)),
                    drafts->setAside(found.path));
            } else if (!restored) {
                // One record at a time: the others are offered at the next log-in.
                const Offer outcome = offer(found.draft, *drafts);
                // An unanswered question ends the loop, so the remaining drafts are not asked
                // about in this session.
                if (outcome == Offer::Unanswered)
                    return;
                restored = outcome == Offer::Restored;
            }
        }
    } catch (const platform::AppError& error) {
        // A store failure ends the offering and is shown to the nurse; the drafts not reached stay
        // on disk.
        platform::showError(error);
    }
}

DraftKeeper::Offer DraftKeeper::offer(const Draft& draft, const DraftStore& store)
{
    const platform::Answer answer =
        platform::MsgBox::show(u"Unsaved entries for %1 from %2 were kept. Restore them?"_s.arg(
                                   draft.title(), whenText(draft.savedAt)),
                               u"Message"_s, platform::Icon::Question, platform::Buttons::YesNo);
    // Only a No gives the draft up; a question closed by Switch User or the end of the session
    // leaves it for the next log-in.
    if (answer == platform::Answer::No) {
        store.decline(draft.admission, platform::Clock::now().toLocalTime().date());
        return Offer::NotRestored;
    }
    if (answer != platform::Answer::Yes)
        return Offer::Unanswered;
    if (!m_window.load(draft.admission))
        return Offer::NotRestored; // the draft stays for the next log-in
    restore(draft);
    return Offer::Restored;
}

// Over the record as loaded now. Where another station saved since the draft's revision, the
// window shows the record as the nurse had it and asks at Save, as if it had stayed open; a
// draft that does not know its revision is asked about whenever the record has one.
void DraftKeeper::restore(const Draft& draft)
{
    const int latest = m_window.revision ? m_window.revision() : -1;
    // Example: a draft based on revision 3 with the record now at 5 gives known true. The baseline
    // becomes the values loaded at revision 3, the window is told it shows revision 3, and the
    // nurse's entries go on top. With basedOn unset, known is false, the current record stays the
    // baseline, and the window is told revision 0.
    if (latest >= 0 && draft.basedOn != latest) {
        const bool known = draft.basedOn && *draft.basedOn < latest;
        if (known && !draft.loaded.isEmpty()) {
            m_entries.apply(draft.loaded);
            m_entries.takeBaseline();
        }
        if (m_window.showsRevision)
            m_window.showsRevision(known ? *draft.basedOn : 0);
    }
    m_entries.apply(draft.entries);
    m_restoredViews = draft.views;
    // Clears any due time that applying the entries may have set through edited, so the restored
    // draft is not written back straight away.
    m_dueAt = {};
}

} // namespace workstation
