#include "identification/IdentificationPages.h"

#include "platform/AppError.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::Literals::StringLiterals;

namespace identification {
namespace {

// The labels' sheet keeps clear of the edges every ward printer leaves unprinted.
constexpr double SheetMargin = 10;
// Inside a label or the band: room between the cut and the print.
constexpr double Padding = 2.5;
// Where the band's print starts, clear of the clasp end. The rest is two halves, each with
// the identity and its barcode, so that the band reads and scans from either side of the wrist.
constexpr double BandStart = 15;
constexpr double BandCodeWidth = 55;

class Page final
{
public:
    Page(QPainter& painter, double dotsPerInch) : m_painter(painter), m_dpi(dotsPerInch) {}

    double px(double millimetres) const { return millimetres * m_dpi / 25.4; }
    QRectF rect(double left, double top, double width, double height) const
    {
        return {px(left), px(top), px(width), px(height)};
    }

    // One line of text at the top of `area`, shortened to fit; returns the space left below it.
    QRectF line(const QRectF& area, const QString& text, double points, bool bold) const
    {
        QFont font(u"Liberation Sans"_s);
        font.setPointSizeF(points);
        font.setBold(bold);
        m_painter.setFont(font);
        const QFontMetricsF metrics(font, m_painter.device());
        m_painter.drawText(QPointF(area.left(), area.top() + metrics.ascent()),
                           metrics.elidedText(text, Qt::ElideRight, area.width()));
        return area.adjusted(0, metrics.lineSpacing(), 0, 0);
    }

    // The identity's four lines; returns the space left below them.
    QRectF identity(const QRectF& area, const Printout& printout, double points) const
    {
        const PatientIdentity& p = printout.patient;
        // A line each, so that a narrow label shortens the name before it loses a number.
        QRectF rest = line(area, p.name() + u' ' + p.middleName, points * 1.3, true);
        rest = line(rest, u"Adm. No. %1"_s.arg(p.idNum), points, false);
        rest = line(rest, u"Hosp. No. %1"_s.arg(p.hospNum), points, false);
        return line(rest, p.birthAgeSex(printout.today), points, false);
    }

    QPainter& painter() const { return m_painter; }

private:
    QPainter& m_painter;
    double m_dpi;
};

void paintWristband(const Page& page, const Printout& printout, const Barcode& code, const QSizeF& size)
{
    const double height = size.height() - 2 * Padding;
    const double half = (size.width() - BandStart) / 2;
    const double codeWidth = code.isLinear() ? BandCodeWidth : height;
    for (double left : {BandStart, BandStart + half}) {
        const double text = half - codeWidth - 2 * Padding;
        page.identity(page.rect(left, Padding, text, height), printout, 8);
        code.paint(page.painter(), page.rect(left + text + Padding, Padding, codeWidth, height));
    }
}

void paintLabels(const Page& page, const Printout& printout, const Barcode& code, const QSizeF& sheet)
{
    const int columns = std::max(1, printout.settings.columns);
    const int rows = std::max(1, printout.settings.rows);
    const QSizeF label(sheet.width() / columns, sheet.height() / rows);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const QRectF inside = page.rect(column * label.width() + Padding, row * label.height() + Padding,
                                            label.width() - 2 * Padding, label.height() - 2 * Padding);
            // The bars keep clear of the last line's descenders.
            QRectF below = page.identity(inside, printout, 7).adjusted(0, page.px(1), 0, 0);
            if (!code.isLinear())
                below.setWidth(std::min(below.width(), below.height()));
            code.paint(page.painter(), below);
        }
}

} // namespace

QPageSize defaultPaper()
{
    const bool metric = QLocale::system().measurementSystem() == QLocale::MetricSystem;
    return QPageSize(metric ? QPageSize::A4 : QPageSize::Letter);
}

QString documentTitle(Document document)
{
    return document == Document::Wristband ? u"Wristband"_s : u"Patient Labels"_s;
}

QPageLayout pageLayout(Document document, const LabelSettings& settings, const QPageSize& paper)
{
    if (document == Document::Labels)
        return QPageLayout(paper, QPageLayout::Portrait,
                           QMarginsF(SheetMargin, SheetMargin, SheetMargin, SheetMargin),
                           QPageLayout::Millimeter);
    // A band is longer than it is high: its strip, turned.
    const QSizeF band = settings.wristbandMillimetres;
    const QPageSize strip(
        QSizeF(std::min(band.width(), band.height()), std::max(band.width(), band.height())),
        QPageSize::Millimeter, u"Wristband"_s, QPageSize::ExactMatch);
    return QPageLayout(strip, QPageLayout::Landscape, QMarginsF(), QPageLayout::Millimeter);
}

void paintPrintout(QPagedPaintDevice& device, const Printout& printout)
{
    const Barcode code = Barcode::encode(printout.patient.idNum, printout.settings.symbology);
    QPainter painter;
    if (!painter.begin(&device))
        throw platform::AppError(
            u"The %1 cannot be printed: the printer is not ready."_s.arg(documentTitle(printout.document)));
    const Page page(painter, device.logicalDpiX());
    const QSizeF area = device.pageLayout().paintRect(QPageLayout::Millimeter).size();
    if (printout.document == Document::Wristband)
        paintWristband(page, printout, code, area);
    else
        paintLabels(page, printout, code, area);
    painter.end();
}

void writePdf(const QString& path, const Printout& printout, const QPageSize& paper)
{
    QPdfWriter writer(path);
    writer.setTitle(documentTitle(printout.document));
    writer.setCreator(u"Admission Record"_s);
    writer.setResolution(300);
    writer.setPageLayout(pageLayout(printout.document, printout.settings, paper));
    paintPrintout(writer, printout);
}

} // namespace identification
