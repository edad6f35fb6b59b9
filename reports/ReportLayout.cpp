#include "reports/ReportLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>

using namespace Qt::Literals::StringLiterals;

namespace reports {
namespace {

QFont bodyFont()
{
    return QFont(u"Liberation Serif"_s, 10);
}
QFont footerFont()
{
    return QFont(u"Liberation Sans"_s, 7);
}

} // namespace

ReportLayout::ReportLayout(const QString& html, const QString& footer, QPagedPaintDevice& device)
    : m_device(device), m_footer(footer.simplified())
{
    // Fonts and lengths are measured on the device itself, so the page breaks seen in
    // the preview are those of the paper.
    m_document.documentLayout()->setPaintDevice(&device);
    m_document.setDefaultFont(bodyFont());
    m_document.setDocumentMargin(0);
    m_document.setHtml(html);
    const QRectF area = device.pageLayout().paintRectPixels(device.logicalDpiX());
    m_footerHeight = QFontMetricsF(footerFont(), &device).height() * 2.5;
    m_body = QSizeF(area.width(), area.height() - m_footerHeight);
    m_document.setPageSize(m_body);
    m_pages = std::max(1, m_document.pageCount());
}

void ReportLayout::paint(QPainter& painter, const std::function<void(int, int)>& progress) const
{
    for (int page = 0; page < m_pages; ++page) {
        if (progress)
            progress(page, m_pages);
        if (page > 0)
            m_device.newPage();
        painter.save();
        const QRectF clip(0, page * m_body.height(), m_body.width(), m_body.height());
        painter.translate(0, -clip.top());
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        m_document.documentLayout()->draw(&painter, context);
        painter.restore();
        paintFooter(painter, page);
    }
    if (progress)
        progress(m_pages, m_pages);
}

QList<ReportLayout::Heading> ReportLayout::headings() const
{
    QList<Heading> found;
    const auto* layout = m_document.documentLayout();
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level < 1 || level > 3 || block.text().trimmed().isEmpty())
            continue;
        const int page = static_cast<int>(layout->blockBoundingRect(block).top() / m_body.height());
        found.append({block.text().simplified(), std::clamp(page, 0, m_pages - 1)});
    }
    return found;
}

void ReportLayout::paintFooter(QPainter& painter, int page) const
{
    painter.save();
    painter.setFont(footerFont());
    const QFontMetricsF metrics(footerFont(), painter.device());
    const qreal top = m_body.height() + m_footerHeight - metrics.height() * 1.4;
    painter.setPen(QPen(Qt::black, metrics.height() / 20));
    painter.drawLine(QPointF(0, top - metrics.height() * 0.3),
                     QPointF(m_body.width(), top - metrics.height() * 0.3));
    const QRectF line(0, top, m_body.width(), metrics.height());
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, m_footer);
    painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, u"Page %1 of %2"_s.arg(page + 1).arg(m_pages));
    painter.restore();
}

} // namespace reports
