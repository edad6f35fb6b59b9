#pragma once

#include "reports/FixedLayout.h"
#include "reports/ParameterField.h"
#include "reports/ReportDatabase.h"
#include "reports/ReportFile.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace reports {

// One opened report: its parameter fields, its tables and its layout. Filled once
// per run: the tables are read the first time the report is rendered, and the same
// content is then laid out for every page size asked of it.
class Report final
{
public:
    explicit Report(ReportDefinition definition);

    // The title given to printed and exported output; empty: the report file's own.
    void setDocumentTitle(const QString& title) { m_documentTitle = title; }
    QString documentTitle() const;

    ReportDatabase& Database() { return m_database; }
    std::vector<ParameterField>& ParameterFields() { return m_fields; }

    // An image a box of the report shows by this name (a barcode, a logo), painted as the
    // report file places it.
    void setImage(const QString& name, const QImage& image, ImageFit fit = ImageFit::KeepAspect);

    // Whether PrintOut shows its progress while the pages are sent.
    void setDisplayProgress(bool display) { m_displayProgress = display; }

    // Prints the whole report once on the default printer; with promptUser the print
    // dialog is asked first. Without a printer the pages go to a PDF in the user's
    // documents folder and the user is told where.
    void PrintOut(bool promptUser = true);

    // Reads the tables and fills the layout (once); throws AppError when a table
    // cannot be read or the template cannot be filled.
    void refresh();
    const QString& html();
    // The page the report is laid out on for `paper`: the paper with the report's
    // orientation and margins, or the report's own page where it has one. Fills the report.
    QPageLayout pageLayout(const QPageSize& paper);
    // Whether the report's page is its own size, whatever the paper (fills the report).
    bool hasOwnPageSize();
    // Lays the report out on the device's page and paints every page.
    void paint(QPagedPaintDevice& device, QPainter& painter);
    using PageProgress = std::function<void(int page, int pages)>;
    void paint(QPagedPaintDevice& device, const PageProgress& progress = {});
    void exportPdf(const QString& path, const QPageSize& pageSize = QPageSize(QPageSize::A4));
    int pageCount(QPagedPaintDevice& device);

    const ReportDefinition& definition() const { return m_definition; }
    // The admission the report is for: its IDNum parameter's value (empty without one).
    QString admissionNumber() const;
    // A new PDF's path in the user's documents folder, named like every printed document
    // of the program: the title, the admission number and the date and time.
    QString freshPdfPath() const;
    // Tells the audit trail the report went to paper or to a PDF: which document, which admission.
    void audit(bool toPdf) const;

    // Half an inch all round: what a ward printer can reach on both A4 and Letter.
    static QMarginsF pageMarginsMillimetres() { return {12.7, 12.7, 12.7, 12.7}; }
    // The page's orientation the report file asks for.
    QPageLayout::Orientation orientation() const
    {
        return m_definition.landscape() ? QPageLayout::Landscape : QPageLayout::Portrait;
    }

private:
    void fill();
    // Calls `use` with the report laid out on the device: flowing text or boxes.
    template <class Use> auto withLayout(QPagedPaintDevice& device, Use&& use);

    ReportDefinition m_definition;
    ReportDatabase m_database;
    std::vector<ParameterField> m_fields;
    QString m_documentTitle;
    bool m_displayProgress = true;
    std::optional<QString> m_html;
    QString m_footer;
    std::optional<FixedPage> m_fixed; // a report of boxes, filled
    QHash<QString, ReportImage> m_images;
};

} // namespace reports
