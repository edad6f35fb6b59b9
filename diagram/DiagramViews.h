#pragma once

#include <QImage>
#include <QString>

// The two body views of the diagram window and their stored names.
enum class DiagramView
{
    FrontBack,
    Side
};

// The window's flags that storing and printing read and change. The window owns one
// set, fresh at every opening; drawing sets the changed flags, Clear the cleared ones
// (a deletion still to be made). Storing a view clears its changed flag, deleting it
// its cleared flag.
struct DiagramFlags
{
    bool blnFrontBackChanged = false;
    bool blnSideChanged = false;
    bool blnFrontBackCleared = false;
    bool blnSideCleared = false;
    bool blnLastSaveOK = false;
    bool blnPrintFrontBackOnly = false;
    bool blnPrintSideOnly = false;

    // Something drawn or cleared on either view is not yet in the database.
    bool unsaved() const
    {
        return blnFrontBackChanged || blnSideChanged || blnFrontBackCleared || blnSideCleared;
    }

    bool& changed(DiagramView view)
    {
        return view == DiagramView::FrontBack ? blnFrontBackChanged : blnSideChanged;
    }
    bool& cleared(DiagramView view)
    {
        return view == DiagramView::FrontBack ? blnFrontBackCleared : blnSideCleared;
    }
    bool& printOnly(DiagramView view)
    {
        return view == DiagramView::FrontBack ? blnPrintFrontBackOnly : blnPrintSideOnly;
    }
};

// What storing and printing need of the diagram window; the window implements it.
// Storage and printing never reach the widgets themselves, so they run in tests
// against a small fake.
class DiagramViews
{
public:
    virtual ~DiagramViews() = default;

    virtual QString admissionNumber() const = 0; // strIDNum
    virtual QString hospitalNumber() const = 0;  // HospNum
    virtual DiagramFlags& flags() = 0;

    // Everything the view shows (body drawing, strokes, typed text) at its inner size.
    virtual QImage viewImage(DiagramView view) const = 0;
    // Replaces everything the view shows with a stored image.
    virtual void setViewImage(DiagramView view, const QImage& image) = 0;
    // Puts the blank body drawing into the view, as Clear does (flags untouched).
    virtual void showBlankDrawing(DiagramView view) = 0;

    // The hourglass pointer while storing or printing; false restores the default.
    virtual void setWaitCursor(bool on) = 0;
    virtual void closeWindow() = 0;

protected:
    DiagramViews() = default;
    DiagramViews(const DiagramViews&) = default;
    DiagramViews& operator=(const DiagramViews&) = default;
};
