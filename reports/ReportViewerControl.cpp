/*
 * A report viewer: a toolbar over a splitter holding a tree of headings and a print preview that
 * renders through the member printer. setReportSource comes first, then ViewReport, which reads
 * the report before anything is shown, fits the printer's page layout to the report, and then
 * refreshes the preview, tree and page label. The preview asks for its pages through
 * paintRequested, which reaches paintPages. Printing and PDF export work from the same report and
 * paper, and both end with an audit. Failures in toolbar slots are caught by guarded and shown.
 */
#include "reports/ReportViewerControl.h"

#include "platform/AppError.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/PrintDialogs.h"
#include "reports/Report.h"
#include "reports/ReportLayout.h"

#include <QComboBox>
#include <QGraphicsView>
#include <QLabel>
#include <QPalette>
#include <QPrintPreviewWidget>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace reports {
namespace {

// Zoom percentages offered in the box; showZoom selects the item whose data equals the current
// zoom.
constexpr int zoomSteps[] = {25, 50, 75, 100, 125, 150, 200, 300};

// Used for both the printer's first paper and the paper box's first selection, so the two agree.
QPageSize::PageSizeId defaultPaper()
{
    return QLocale::system().measurementSystem() == QLocale::MetricSystem ? QPageSize::A4 : QPageSize::Letter;
}

// Slots run inside the event loop: a failure is shown there and goes no further.
template <class F> void guarded(F&& work)
{
    try {
        work();
    } catch (const platform::AppError& e) {
        // Only AppError is caught; any other exception is not handled here.
        platform::showError(e);
    }
}

} // namespace

// The preview is handed m_printer, so every change to that printer's layout shows on the next
// updatePreview.
ReportViewerControl::ReportViewerControl(QWidget* parent)
    : QWidget(parent), m_printer(QPrinter::HighResolution), m_toolBar(new QToolBar(this)),
      m_splitter(new QSplitter(this)), m_groupTree(new QTreeWidget(m_splitter)),
      m_preview(new QPrintPreviewWidget(&m_printer, m_splitter))
{
    m_printer.setPageSize(QPageSize(defaultPaper()));
    m_printer.setPageMargins(Report::pageMarginsMillimetres(), QPageLayout::Millimeter);
    m_groupTree->setHeaderHidden(true);
    m_groupTree->hide();
    // The tree is added to the splitter first, so index 1 is the preview, and it takes the extra
    // width.
    m_splitter->setStretchFactor(1, 1);
    buildToolBar();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_splitter, 1);

    // previewChanged also fires after the preview's own re-renders, so the page label and the zoom
    // box follow those too.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &ReportViewerControl::paintPages);
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &ReportViewerControl::updatePageLabel);
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &ReportViewerControl::showZoom);
    // Heading pages are stored 0-based while the preview counts from 1, hence the +1.
    connect(m_groupTree, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { setCurrentPage(item->data(0, Qt::UserRole).toInt() + 1); });
}

void ReportViewerControl::buildToolBar()
{
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_print = m_toolBar->addAction(u"&Print..."_s, this, [this] { guarded([this] { PrintReport(); }); });
    m_toolBar->addAction(u"Save as &PDF..."_s, this, [this] { guarded([this] { askSavePdf(); }); });
    m_toolBar->addSeparator();
    m_toolBar->addAction(u"|<"_s, this, [this] { setCurrentPage(1); })->setToolTip(u"First page"_s);
    // Navigation goes through setCurrentPage, which clamps: "<" on page 1 asks for page 0 and
    // stays on 1.
    m_toolBar->addAction(u"<"_s, this, [this] { setCurrentPage(currentPage() - 1); })
        ->setToolTip(u"Previous page"_s);
    m_pageLabel = new QLabel(m_toolBar);
    m_pageLabel->setMinimumWidth(90);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_toolBar->addWidget(m_pageLabel);
    m_toolBar->addAction(u">"_s, this, [this] { setCurrentPage(currentPage() + 1); })
        ->setToolTip(u"Next page"_s);
    m_toolBar->addAction(u">|"_s, this, [this] { setCurrentPage(pageCount()); })->setToolTip(u"Last page"_s);
    m_toolBar->addSeparator();
    m_zoom = new QComboBox(m_toolBar);
    for (int step : zoomSteps)
        m_zoom->addItem(u"%1 %"_s.arg(step), step);
    m_zoom->setToolTip(u"Zoom"_s);
    // A zoom between the steps (a page fitted to the width) is shown as the box's placeholder: in
    // the text's own colour, not greyed as if there were none.
    QPalette zoomColours = m_zoom->palette();
    zoomColours.setColor(QPalette::PlaceholderText, zoomColours.color(QPalette::Text));
    m_zoom->setPalette(zoomColours);
    // activated fires only on a user's choice, so showZoom's setCurrentIndex does not call Zoom
    // again.
    connect(m_zoom, &QComboBox::activated, this,
            [this](int index) { Zoom(m_zoom->itemData(index).toInt()); });
    m_toolBar->addWidget(m_zoom);
    // Fitting changes the zoom factor to something like 0.87, which showZoom then shows as "87 %"
    // in the placeholder.
    m_toolBar->addAction(u"Fit width"_s, this, [this] {
        m_preview->fitToWidth();
        showZoom();
    });
    // The separator and the paper box are kept together so ViewReport can hide or show both at
    // once.
    m_paperActions << m_toolBar->addSeparator();
    m_paper = new QComboBox(m_toolBar);
    m_paper->addItem(u"A4"_s, int(QPageSize::A4));
    m_paper->addItem(u"Letter"_s, int(QPageSize::Letter));
    m_paper->setCurrentIndex(m_paper->findData(int(defaultPaper())));
    m_paper->setToolTip(u"Paper"_s);
    connect(m_paper, &QComboBox::activated, this,
            [this](int index) { setPaperSize(QPageSize::PageSizeId(m_paper->itemData(index).toInt())); });
    m_paperActions << m_toolBar->addWidget(m_paper);
}

void ReportViewerControl::setReportSource(Report* report)
{
    m_report = report;
    // Only the orientation is set here; ViewReport sets the full page layout.
    if (m_report)
        m_printer.setPageOrientation(m_report->orientation());
}

void ReportViewerControl::setDisplayGroupTree(bool display)
{
    m_groupTree->setVisible(display);
}

void ReportViewerControl::setEnableGroupTree(bool enable)
{
    // refreshGroupTree checks this flag, so a disabled tree is left empty.
    m_groupTreeEnabled = enable;
    m_groupTree->setEnabled(enable);
}

void ReportViewerControl::setEnablePrintButton(bool enable)
{
    m_print->setEnabled(enable);
}

void ReportViewerControl::ViewReport()
{
    if (!m_report)
        throw platform::AppError(u"The viewer has no report to show."_s, 91);
    m_report->html(); // reads the tables now, so a failure stops the preview before it opens
    m_printer.setDocName(m_report->documentTitle());
    // The report builds its layout from the paper now chosen on the viewer's printer, so a paper
    // picked earlier carries over.
    m_printer.setPageLayout(m_report->pageLayout(m_printer.pageLayout().pageSize()));
    // A strip or a label of its own size prints on no other paper.
    for (QAction* action : std::as_const(m_paperActions))
        action->setVisible(!m_report->hasOwnPageSize());
    // The preview is updated before the tree and the label, which read the new layout and the new
    // page count.
    m_preview->updatePreview();
    refreshGroupTree();
    updatePageLabel();
}

void ReportViewerControl::paintPages(QPrinter* printer)
{
    // A paint failure is shown by guarded instead of escaping the preview's signal.
    if (m_report)
        guarded([this, printer] { m_report->paint(*printer); });
}

void ReportViewerControl::refreshGroupTree()
{
    m_groupTree->clear();
    if (!m_report || !m_groupTreeEnabled)
        return;
    // This is a throwaway layout on the same printer, used only for its headings. An empty footer
    // still reserves the footer's height, so its pages break where the preview's do.
    const ReportLayout layout(m_report->html(), QString(), m_printer);
    for (const auto& heading : layout.headings()) {
        auto* item = new QTreeWidgetItem(m_groupTree, {heading.text});
        // The 0-based page is read back by the itemActivated handler in the constructor.
        item->setData(0, Qt::UserRole, heading.page);
    }
}

void ReportViewerControl::Zoom(int percent)
{
    // Custom mode is set first so the preview leaves any fit mode before the factor applies.
    m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_preview->setZoomFactor(percent / 100.0);
    showZoom();
}

// The box says the zoom the page is shown at, one of its steps or not (a page fitted to the width).
void ReportViewerControl::showZoom()
{
    const int percent = zoomPercent();
    m_zoom->setPlaceholderText(u"%1 %"_s.arg(percent));
    // For example, a fitted 87 matches no item, findData gives -1, and the placeholder "87 %"
    // shows; 100 selects the "100 %" item.
    m_zoom->setCurrentIndex(m_zoom->findData(percent)); // none: the placeholder shows
}

void ReportViewerControl::scrollToTop()
{
    // The scrolling view is a child of the preview widget; if none is found, nothing happens.
    if (auto* view = m_preview->findChild<QGraphicsView*>())
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
}

void ReportViewerControl::fitWidePage()
{
    const auto* view = m_preview->findChild<QGraphicsView*>();
    // Only reports with their own page size are fitted, and only when the page is wider than the
    // view, which is when the horizontal scroll bar has a range.
    if (m_report && m_report->hasOwnPageSize() && view && view->horizontalScrollBar()->maximum() > 0) {
        m_preview->fitToWidth();
        showZoom();
    }
}

int ReportViewerControl::zoomPercent() const
{
    // For example, a factor of 0.874 gives 87.
    return qRound(m_preview->zoomFactor() * 100);
}

void ReportViewerControl::PrintReport()
{
    if (!m_report)
        return;
    // A separate printer is used, so choices made in the dialog leave the preview's printer alone;
    // only the paper size is carried over from it.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_report->documentTitle());
    printer.setPageLayout(m_report->pageLayout(m_printer.pageLayout().pageSize()));
    // If the dialog is cancelled, nothing is painted and nothing is audited.
    if (!platform::PrintDialogs::askPrint(printer, this))
        return;
    m_report->paint(printer);
    // The audit is told whether the output went to a PDF file rather than a printer.
    m_report->audit(printer.outputFormat() == QPrinter::PdfFormat);
}

void ReportViewerControl::askSavePdf()
{
    if (!m_report)
        return;
    // The report's fresh path is offered as the default name; an empty path means the user
    // cancelled.
    const QString path = platform::PrintDialogs::askSavePdf(this, m_report->freshPdfPath());
    if (!path.isEmpty())
        savePdf(path);
}

void ReportViewerControl::savePdf(const QString& path)
{
    if (!m_report)
        return;
    // The PDF takes the preview's paper, and the audit records it as a PDF.
    m_report->exportPdf(path, m_printer.pageLayout().pageSize());
    m_report->audit(true);
}

int ReportViewerControl::pageCount() const
{
    return m_preview->pageCount();
}
int ReportViewerControl::currentPage() const
{
    return m_preview->currentPage();
}

void ReportViewerControl::setCurrentPage(int page)
{
    // The upper bound is at least 1, so with no pages any request lands on page 1.
    m_preview->setCurrentPage(std::clamp(page, 1, std::max(1, pageCount())));
    updatePageLabel();
}

void ReportViewerControl::updatePageLabel()
{
    m_pageLabel->setText(u"Page %1 of %2"_s.arg(currentPage()).arg(pageCount()));
}

bool ReportViewerControl::groupTreeVisible() const
{
    // isVisibleTo reports the choice made by setDisplayGroupTree even while the viewer itself is
    // hidden.
    return m_groupTree->isVisibleTo(this);
}
bool ReportViewerControl::printButtonEnabled() const
{
    return m_print->isEnabled();
}

QPageSize::PageSizeId ReportViewerControl::paperSize() const
{
    return m_printer.pageLayout().pageSize().id();
}

void ReportViewerControl::setPaperSize(QPageSize::PageSizeId size)
{
    // With a report, the paper goes through the report's own page layout; without one, only the
    // size changes.
    if (m_report)
        m_printer.setPageLayout(m_report->pageLayout(QPageSize(size)));
    else
        m_printer.setPageSize(QPageSize(size));
    // This keeps the box in step when the paper is set from code rather than from the box.
    m_paper->setCurrentIndex(m_paper->findData(int(size)));
    m_preview->updatePreview();
    refreshGroupTree();
    updatePageLabel();
}

} // namespace reports
