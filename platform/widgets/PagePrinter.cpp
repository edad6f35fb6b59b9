/*
 * Draws pages in twips on either the default printer or a PDF file. openDefault falls back to a
 * new PDF in the documents folder when no printer is installed. The painter is started on the
 * first drawing call. Positions are converted through the printer's resolution, and print() moves
 * a cursor down one line each time. endDoc() finishes the job, and after the fallback it tells the
 * user where the PDF went.
 */
#include "platform/widgets/PagePrinter.h"

#include "platform/AppError.h"
#include "platform/SystemDirs.h"
#include "platform/widgets/MsgBox.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

using namespace Qt::Literals::StringLiterals;

namespace platform {
namespace {

constexpr double twipsPerInch = 1440.0;

// Letter with the whole sheet printable: the pages are laid out for a sheet 8.5 inches
// wide, and a PDF has no unprintable edge.
std::unique_ptr<QPrinter> pdfPrinter(const QString& path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageSize(QPageSize(QPageSize::Letter));
    // A full page with zero margins puts twip 0 at the sheet's edge, so a page 8.5 inches wide
    // measures 12240 twips.
    printer->setFullPage(true);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0));
    return printer;
}

} // namespace

std::unique_ptr<PagePrinter> PagePrinter::openDefault(const QString& documentName)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (!info.isNull()) {
        auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        printer->setDocName(documentName);
        return std::unique_ptr<PagePrinter>(new PagePrinter(std::move(printer), false));
    }
    // The fallback PDF gets tellWhere set so endDoc() names the file; freshDocumentPath throws
    // AppError when the documents folder cannot be made.
    auto printer = pdfPrinter(SystemDirs::freshDocumentPath(documentName, u".pdf"_s));
    printer->setDocName(documentName);
    return std::unique_ptr<PagePrinter>(new PagePrinter(std::move(printer), true));
}

std::unique_ptr<PagePrinter> PagePrinter::openPdf(const QString& path)
{
    // The caller chose the path, so no message names it.
    return std::unique_ptr<PagePrinter>(new PagePrinter(pdfPrinter(path), false));
}

PagePrinter::PagePrinter(std::unique_ptr<QPrinter> printer, bool tellWhere)
    : m_printer(std::move(printer)), m_tellWhere(tellWhere)
{}

PagePrinter::~PagePrinter()
{
    // A page left unfinished by a failure is not sent half-drawn.
    if (m_painter && m_painter->isActive()) {
        // Aborting before end() discards the job instead of sending the unfinished page.
        m_printer->abort();
        m_painter->end();
    }
}

double PagePrinter::toDevice(double twips) const
{
    // At 1200 dpi, 1440 twips (one inch) become 1200 device units.
    return twips * m_printer->resolution() / twipsPerInch;
}

double PagePrinter::fromDevice(double device) const
{
    return device * twipsPerInch / m_printer->resolution();
}

QPainter& PagePrinter::painter()
{
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>();
        // The painter starts on the first drawing call, not when the printer opens; a failed start
        // throws AppError.
        if (!m_painter->begin(m_printer.get()))
            throw AppError(u"The printer cannot be opened."_s);
    }
    return *m_painter;
}

void PagePrinter::setFontName(const QString& name)
{
    m_font.setFamily(name);
}

void PagePrinter::setFontSize(double points)
{
    m_font.setPointSizeF(points);
}

double PagePrinter::scaleWidth() const
{
    // The page rect in device pixels converted to twips gives the drawable width in twips.
    return fromDevice(m_printer->pageRect(QPrinter::DevicePixel).width());
}

double PagePrinter::scaleHeight() const
{
    return fromDevice(m_printer->pageRect(QPrinter::DevicePixel).height());
}

double PagePrinter::textWidth(const QString& text) const
{
    return fromDevice(QFontMetricsF(m_font, m_printer.get()).horizontalAdvance(text));
}

double PagePrinter::textHeight() const
{
    return fromDevice(QFontMetricsF(m_font, m_printer.get()).height());
}

void PagePrinter::print(const QString& text)
{
    QPainter& p = painter();
    p.setFont(m_font);
    const QFontMetricsF metrics(m_font, m_printer.get());
    // drawText places text by its baseline, so adding the ascent puts the top of the line at m_y.
    p.drawText(QPointF(toDevice(m_x), toDevice(m_y) + metrics.ascent()), text);
    m_x = 0;
    // Each print() starts the next line at the left edge, one font height lower.
    m_y += textHeight();
}

void PagePrinter::paintPicture(const QImage& picture, double left, double top, double width, double height)
{
    painter().drawImage(QRectF(toDevice(left), toDevice(top), toDevice(width), toDevice(height)), picture);
}

QString PagePrinter::endDoc()
{
    // Going through painter() means a document with nothing drawn is still started and ended
    // before the path is returned.
    painter().end();
    // A real printer has no file to report, so an empty string is returned.
    if (m_printer->outputFormat() != QPrinter::PdfFormat)
        return {};
    const QString path = m_printer->outputFileName();
    if (m_tellWhere)
        MsgBox::show(
            u"No printer is installed. The page was saved as %1"_s.arg(QDir::toNativeSeparators(path)),
            u"Message"_s, Icon::Information, Buttons::Ok);
    return path;
}

} // namespace platform
