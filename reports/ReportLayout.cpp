#include "reports/ReportLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

using namespace Qt::Literals::StringLiterals;

namespace reports {
namespace {

// Device pixels left off the foot of a page's clip when its lines are drawn.
constexpr qreal NextPageEdge = 1;

QFont bodyFont()
{
    return QFont(u"Liberation Serif"_s, 10);
}
QFont footerFont()
{
    return QFont(u"Liberation Sans"_s, 7);
}

bool isHeading(const QTextBlock& block)
{
    const int level = block.blockFormat().headingLevel();
    return level >= 1 && level <= 3 && !block.text().trimmed().isEmpty();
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
    // A split can move a heading to the foot of a page, and a heading moved can bring a
    // paragraph onto a break: until neither has anything left to do. Each heading moves
    // once and a split paragraph is never split again, so this ends.
    for (bool changed = true; changed;) {
        const bool moved = keepHeadingsWithNext();
        const bool split = splitParagraphsAtPageBreaks();
        changed = moved || split;
    }
    m_pages = std::max(1, m_document.pageCount());
}

int ReportLayout::pageAt(qreal y) const
{
    return static_cast<int>(y / m_body.height());
}

// A heading left alone at the foot of a page starts the next page instead. Moving one
// heading moves everything after it, so the pages are looked at again after each move;
// every heading moves at most once.
bool ReportLayout::keepHeadingsWithNext()
{
    bool movedAny = false;
    for (bool moved = true; moved; movedAny = movedAny || moved) {
        moved = false;
        for (QTextBlock block = m_document.begin(); block.isValid() && !moved; block = block.next()) {
            QTextBlockFormat format = block.blockFormat();
            const QTextBlock next = block.next();
            if (!isHeading(block) || !next.isValid() ||
                (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) ||
                pageOfLine(block, block.layout()->lineCount() - 1) == pageOfLine(next, 0))
                continue;
            format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(block).setBlockFormat(format);
            moved = true;
        }
    }
    return movedAny;
}

// The page a line of the block starts on (the block's own page for a block without lines).
int ReportLayout::pageOfLine(const QTextBlock& block, int line) const
{
    const QTextLayout* lines = block.layout();
    // Lines stand below the block's position: a first line moved to a new page is moved
    // within its block, which stays at the foot of the page before.
    const qreal origin = m_document.documentLayout()->blockBoundingRect(block).top();
    return pageAt(origin + (line >= 0 && line < lines->lineCount() ? lines->lineAt(line).y() : 0) + 1);
}

// Of a paragraph that runs over a page break, Qt draws on the later page also the line
// just above it: clipped away, but still in a PDF, where a search finds it twice. Split,
// each page holds whole paragraphs and draws only its own lines. The breaks of the
// document are found on one layout and split in one edit, since a split at a time laid
// the rest of a long paragraph out again (a few pages of text took seconds).
// Such a paragraph is split at every line, not only at its breaks: Qt sizes a line by
// the fonts of the whole run of text it stands in, so a part without the run's fallback
// glyph closes up, pulls the next page's lines back and needs a split again, a page per
// pass. Lines of their own keep their height whatever is split next. The parts carry no
// margin or indent between them, so the paragraph looks as it did. A split that moves
// a later paragraph onto a break is found by the next pass.
bool ReportLayout::splitParagraphsAtPageBreaks()
{
    bool splitAny = false;
    for (QList<int> splits = linesToSplit(); !splits.isEmpty(); splits = linesToSplit()) {
        splitAny = true;
        QTextCursor cursor(&m_document);
        cursor.beginEditBlock();
        // From the end, so the positions still to split stay where they were found.
        for (auto it = splits.crbegin(); it != splits.crend(); ++it) {
            cursor.setPosition(*it);
            // A typed line break becomes the paragraph break; a wrapped line breaks as it is.
            if (m_document.characterAt(cursor.position() - 1) == QChar::LineSeparator)
                cursor.deletePreviousChar();
            QTextBlockFormat first = cursor.blockFormat();
            QTextBlockFormat second = first;
            first.setBottomMargin(0);
            cursor.setBlockFormat(first);
            second.setTopMargin(0);
            second.setTextIndent(0);
            cursor.insertBlock(second);
        }
        cursor.endEditBlock();
    }
    return splitAny;
}

// The document positions where the paragraphs that run over a page break are split, in
// order: every line's start, or in a justified paragraph (whose last line a split would
// leave unjustified) the lines that start a new page.
QList<int> ReportLayout::linesToSplit() const
{
    QList<int> splits;
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* lines = block.layout();
        const bool justified = block.blockFormat().alignment() & Qt::AlignJustify;
        QList<int> starts;
        bool broken = false;
        for (int i = 1, page = pageOfLine(block, 0); i < lines->lineCount(); ++i) {
            const int next = pageOfLine(block, i);
            const bool newPage = next != page;
            broken = broken || newPage;
            if (newPage || !justified)
                starts << block.position() + lines->lineAt(i).textStart();
            page = next;
        }
        if (broken)
            splits << starts;
    }
    return splits;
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
        // A line that starts exactly at the foot of the page is the next page's first.
        context.clip = clip.adjusted(0, 0, 0, -NextPageEdge);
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
        if (!isHeading(block))
            continue;
        const int page = pageAt(layout->blockBoundingRect(block).top());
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
    const QString pageText = u"Page %1 of %2"_s.arg(page + 1).arg(m_pages);
    painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, pageText);
    // A long left text ends in an ellipsis, well clear of the page number.
    const qreal room = line.width() - metrics.horizontalAdvance(pageText) - metrics.height() * 2;
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(m_footer, Qt::ElideRight, room));
    painter.restore();
}

} // namespace reports
