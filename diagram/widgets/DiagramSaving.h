#pragma once

#include "diagram/DiagramStore.h"

// The Save and Exit buttons of the diagram window and the stored views put in at
// opening. Each click handler is a boundary: a failure is shown, never thrown.
class DiagramSaving final
{
public:
    DiagramSaving(DiagramViews& views, DiagramStore& store);

    // At opening: each view shows its stored image, or the blank drawing where none
    // is stored or the stored one cannot be read. Returns the views that could not be
    // read, for tellUnreadable once the window is on the screen (a database failure is
    // shown at once).
    QList<DiagramView> LoadStoredViews();
    // Stores the view's whole image as a BMP and tells the nurse what went wrong; the outcome
    // is the result and flags().blnLastSaveOK. A success clears the view's changed flag.
    bool SaveDiagramImage(DiagramView view);
    // Loads the stored image of the file name into the view; false when none is stored
    // or it cannot be read (the reason is shown, the view keeps what it showed).
    bool LoadOnePictureFromDBOnly(DiagramView view, const QString& strFileName);

    // One message naming every view whose stored drawing could not be read.
    static void tellUnreadable(const QList<DiagramView>& views);

    // "Do you want to save the changes to the diagram before closing it?"
    static QString closeQuestion();

    void cmdSave_Click();
    void cmdExit_Click();

    // Deletes the cleared views and stores the changed ones. A view that failed to
    // store keeps its changed flag (so the window stays unsaved). Returns false when
    // any store failed. Throws AppError when a deletion fails.
    bool saveViews();

private:
    DiagramViews& m_views;
    DiagramStore& m_store;
};
