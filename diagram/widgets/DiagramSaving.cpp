/*
 * Puts the stored views into the window at opening, and stores or deletes them for the Save and
 * Exit buttons, turning every failure into a message box rather than an exception. The two views
 * share their state through m_views.flags(): a cleared flag asks for the stored image to be
 * deleted, and a changed flag asks for the drawing to be stored. saveViews always deletes before
 * it stores, and it lets a failed deletion escape. Its two callers, cmdSave_Click and
 * cmdExit_Click, catch that failure and show it.
 */
#include "diagram/widgets/DiagramSaving.h"

#include "components/WindowCall.h"
#include "platform/AppError.h"
#include "platform/widgets/MsgBox.h"

#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

namespace {
// The fixed order, FrontBack then Side, that every loop below walks.
constexpr DiagramView bothViews[] = {DiagramView::FrontBack, DiagramView::Side};
}

DiagramSaving::DiagramSaving(DiagramViews& views, DiagramStore& store) : m_views(views), m_store(store) {}

QList<DiagramView> DiagramSaving::LoadStoredViews()
{
    QList<DiagramView> unreadable;
    // Turns the wait cursor off on every way out of the function, whether by return or by
    // exception.
    const auto restoreCursor = qScopeGuard([this] { m_views.setWaitCursor(false); });
    try {
        for (DiagramView view : bothViews) {
            const DiagramStore::Loaded loaded = m_store.loadStoredView(view);
            // An unreadable view is both reported and, like a view with nothing stored, given the
            // blank drawing by the next test.
            if (loaded == DiagramStore::Loaded::Unreadable)
                unreadable.append(view);
            if (loaded != DiagramStore::Loaded::Picture)
                m_views.showBlankDrawing(view);
        }
    } catch (const platform::AppError& error) {
        // The cursor goes off before the modal error box, because the guard would only run after
        // the box is closed.
        m_views.setWaitCursor(false);
        platform::showError(
            error, u"The stored drawings could not be loaded. Close the diagram and open it again before "
                   u"drawing, or what you save may replace them."_s);
    }
    // After a database failure the list holds only the unreadable views found before it, and the
    // later views keep whatever they showed.
    return unreadable;
}

bool DiagramSaving::SaveDiagramImage(DiagramView view)
{
    try {
        // NoPicture and Unconfirmed each get their own box. Unconfirmed still counts as stored,
        // and any other outcome apart from Stored returns false without a message.
        const DiagramStore::Stored stored = m_store.storeView(view);
        if (stored == DiagramStore::Stored::NoPicture)
            platform::MsgBox::show(u"Invalid Picture File!"_s, u"Oops!"_s, platform::Icon::None,
                                   platform::Buttons::Ok);
        // Stored: only the standby's word is missing.
        if (stored == DiagramStore::Stored::Unconfirmed)
            platform::MsgBox::show(components::WindowCall::SavedUnconfirmedText.toString(), u"Message"_s,
                                   platform::Icon::Warning, platform::Buttons::Ok);
        return stored == DiagramStore::Stored::Stored || stored == DiagramStore::Stored::Unconfirmed;
    } catch (const platform::AppError& error) {
        // The failure becomes a not-saved message and false, so saveViews counts this view as
        // failed.
        platform::showError(error, platform::notSaved(error, u"drawing", u"It is still on the screen"));
        return false;
    }
}

bool DiagramSaving::LoadOnePictureFromDBOnly(DiagramView view, const QString& strFileName)
{
    QString problem;
    try {
        // Only Unreadable falls through to the message below; Picture gives true, and every other
        // outcome gives false silently.
        const DiagramStore::Loaded loaded = m_store.loadStoredView(view, strFileName);
        if (loaded != DiagramStore::Loaded::Unreadable)
            return loaded == DiagramStore::Loaded::Picture;
        problem = DiagramStore::unreadableText({view});
    } catch (const platform::AppError& error) {
        problem = error.summary(); // the engine's own line stays in the log
    }
    // Both the unreadable text and the error summary end up in this one untitled box.
    platform::MsgBox::show(problem, {}, platform::Icon::None, platform::Buttons::Ok);
    return false;
}

void DiagramSaving::tellUnreadable(const QList<DiagramView>& views)
{
    // An empty list shows nothing, so the result of LoadStoredViews can always be passed here.
    if (!views.isEmpty())
        platform::MsgBox::show(DiagramStore::unreadableText(views), u"Anatomical Diagram"_s,
                               platform::Icon::Warning, platform::Buttons::Ok);
}

QString DiagramSaving::closeQuestion()
{
    return u"Do you want to save the changes to the diagram before closing it?"_s;
}

bool DiagramSaving::saveViews()
{
    DiagramFlags& flags = m_views.flags();
    for (DiagramView view : bothViews) {
        if (!flags.cleared(view))
            continue;
        // If this throws, the flag below is never reset and the later views are not touched. The
        // view therefore stays cleared, and the next save tries the deletion again.
        m_store.DeleteDiagramImage(DiagramStore::fileName(view));
        // Deleted once: a later save must not delete what another workstation stored since.
        flags.cleared(view) = false;
    }
    // Each view keeps its own result: a view that failed stays changed, so its
    // drawing is neither forgotten nor closed away without a question.
    bool allStored = true;
    // For example, if both views are changed, Front stores and Side fails: the result is false and
    // only Side stays changed.
    for (DiagramView view : bothViews)
        if (flags.changed(view) && !SaveDiagramImage(view))
            allStored = false;
    return allStored;
}

void DiagramSaving::cmdSave_Click()
{
    try {
        // The result is not needed here, because every failed store has already shown its own
        // message; only a failed deletion reaches the catch.
        saveViews();
    } catch (const platform::AppError& error) {
        m_views.setWaitCursor(false);
        platform::showError(error);
    }
}

void DiagramSaving::cmdExit_Click()
{
    DiagramFlags& flags = m_views.flags();
    // With nothing unsaved, the window closes without asking.
    if (!flags.unsaved()) {
        m_views.closeWindow();
        return;
    }
    const platform::Answer answer =
        platform::MsgBox::show(closeQuestion(), {}, platform::Icon::Question, platform::Buttons::YesNoCancel);
    // Yes closes only when every view was stored, No drops all pending work and closes, and Cancel
    // or any other answer leaves the window open.
    switch (answer) {
    case platform::Answer::Yes:
        try {
            // A view that could not be stored keeps the window open with its drawing.
            if (saveViews())
                m_views.closeWindow();
        } catch (const platform::AppError& error) {
            m_views.setWaitCursor(false);
            platform::showError(error);
        }
        break;
    case platform::Answer::No:
        // The drawing is given up: nothing is pending any more.
        for (DiagramView view : bothViews)
            flags.changed(view) = flags.cleared(view) = false;
        m_views.closeWindow();
        break;
    default:
        break;
    }
}
