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
    for (DiagramView view : bothViews)
        if (flags.cleared(view))
            m_store.DeleteDiagramImage(DiagramStore::fileName(view));
    // Each view keeps its own result: a view that failed stays changed, so its
    // drawing is neither forgotten nor closed away without a question.
    bool allStored = true;
    for (DiagramView view : bothViews) {
        if (!flags.changed(view))
            continue;
        if (m_store.SaveDiagramImage(view))
            flags.changed(view) = false;
        else
            allStored = false;
    }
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
    if (!flags.blnUnsaved) {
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
        flags.blnFrontBackCleared = false;
        flags.blnSideCleared = false;
        flags.blnUnsaved = false;
        m_views.closeWindow();
        break;
    default:
        break;
    }
}
