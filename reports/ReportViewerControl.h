#pragma once

#include <QPrinter>
#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QPrintPreviewWidget;
class QSplitter;
class QToolBar;
class QTreeWidget;

namespace reports {

class Report;

// The report viewer: a toolbar (print, save as PDF, pages, zoom, paper) over the
// pages of one report, with an optional tree of the report's headings.
class ReportViewerControl final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportViewerControl)

public:
    explicit ReportViewerControl(QWidget* parent = nullptr);

    // The report shown; the viewer does not own it.
    void setReportSource(Report* report);
    void setDisplayGroupTree(bool display);
    void setEnableGroupTree(bool enable);
    void setEnablePrintButton(bool enable);
    // Reads the report and shows its first page; throws AppError when it cannot be read.
    void ViewReport();
    void Zoom(int percent);
    // Shows the top of the first page: the preview keeps its centre when zoomed.
    void scrollToTop();
    // A page of its own size wider than the view (a wristband's strip) is shown whole across.
    void fitWidePage();
    // Prints through the system's print dialog.
    void PrintReport();
    // Saves every page as a PDF on the paper chosen in the viewer.
    void savePdf(const QString& path);

    int pageCount() const;
    int currentPage() const;
    void setCurrentPage(int page);
    int zoomPercent() const;
    bool groupTreeVisible() const;
    bool printButtonEnabled() const;
    QPageSize::PageSizeId paperSize() const;
    void setPaperSize(QPageSize::PageSizeId size);
    QPrintPreviewWidget* preview() const { return m_preview; }

private:
    void showZoom();
    void buildToolBar();
    void paintPages(QPrinter* printer);
    void refreshGroupTree();
    void updatePageLabel();
    void askSavePdf();

    QPrinter m_printer;
    Report* m_report = nullptr;
    bool m_groupTreeEnabled = false;
    QToolBar* m_toolBar;
    QSplitter* m_splitter;
    QTreeWidget* m_groupTree;
    QPrintPreviewWidget* m_preview;
    QAction* m_print = nullptr;
    QLabel* m_pageLabel = nullptr;
    QComboBox* m_zoom = nullptr;
    QComboBox* m_paper = nullptr;
    QList<QAction*> m_paperActions; // the paper's box and its separator
};

} // namespace reports
