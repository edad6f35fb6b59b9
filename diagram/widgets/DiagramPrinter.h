#pragma once

#include "diagram/DiagramStore.h"

#include <functional>
#include <memory>

namespace platform {
class PagePrinter;
}

class DiagramSaving;

// Prints each stored view as a medical examination report page, every page a
// document of its own. The page always shows the view as stored in the database,
// never drawing that is not saved. Click handlers are boundaries: a failure is shown,
// never thrown.
class DiagramPrinter final
{
public:
    // Opens the printer for one document; the default is the system's default printer
    // (or a PDF in the user's documents folder where there is none).
    using PageFactory = std::function<std::unique_ptr<platform::PagePrinter>(const QString& documentName)>;

    DiagramPrinter(DiagramViews& views, DiagramStore& store, DiagramSaving& saving, PageFactory factory = {});

    void cmdPrintFrontBack_Click();
    void cmdPrintSide_Click();
    void cmdSavePrintClose_Click();

    // One page; false when nothing was printed (its reason has been shown).
    bool PrintFrontBackView();
    bool PrintSideView();
    // Both stored pages, asking before the second.
    void PrintAllViews();

    // The heading, patient block and titles; leaves the position at X 0, Y 4440.
    void PrintReportHeader(platform::PagePrinter& page);

private:
    void printButton(DiagramView view);
    bool printView(DiagramView view);
    void printPage(DiagramView view, const QImage& picture);

    DiagramViews& m_views;
    DiagramStore& m_store;
    DiagramSaving& m_saving;
    PageFactory m_factory;
};
