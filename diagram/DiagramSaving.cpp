#include "diagram/DiagramSaving.h"

#include "platform/AppError.h"
#include "platform/MsgBox.h"

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr DiagramView bothViews[] = {DiagramView::FrontBack, DiagramView::Side};
}

DiagramSaving::DiagramSaving(DiagramViews& views, DiagramStore& store) : m_views(views), m_store(store) {}

void DiagramSaving::LoadStoredViews()
{
    for (DiagramView view : bothViews)
        if (!m_store.LoadOnePictureFromDBOnly(view, DiagramStore::fileName(view)))
            m_views.showBlankDrawing(view);
    m_views.setWaitCursor(false);
}

bool DiagramSaving::saveViews()
{
    DiagramFlags& flags = m_views.flags();
    for (DiagramView view : bothViews) {
        if (!flags.cleared(view))
            continue;
        m_store.DeleteDiagramImage(DiagramStore::fileName(view));
        // Deleted once: a later save must not delete what another workstation stored since.
        flags.cleared(view) = false;
    }
    // Each view keeps its own result: a view that failed stays changed, so its
    // drawing is neither forgotten nor closed away without a question.
    bool allStored = true;
    for (DiagramView view : bothViews)
        if (flags.changed(view) && !m_store.SaveDiagramImage(view))
            allStored = false;
    return allStored;
}

void DiagramSaving::cmdSave_Click()
{
    try {
        saveViews();
    } catch (const platform::AppError& error) {
        m_views.setWaitCursor(false);
        platform::showError(error);
    }
}

void DiagramSaving::cmdExit_Click()
{
    DiagramFlags& flags = m_views.flags();
    if (!flags.unsaved()) {
        m_views.closeWindow();
        return;
    }
    const platform::Answer answer =
        platform::MsgBox::show(u"Do you want to save the changes before closing the application?"_s, {},
                               platform::Icon::Question, platform::Buttons::YesNoCancel);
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
