#pragma once

#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <functional>

class QPagedPaintDevice;
class QPainter;

namespace reports {

// A filled report laid out on one device's printable area: the body flows over as
// many pages as it needs, a heading never ends a page, and every page carries the
// footer and "Page n of m".
class ReportLayout final
{
public:
    ReportLayout(const QString& html, const QString& footer, QPagedPaintDevice& device);

    int pageCount() const { return m_pages; }
    struct Heading
    {
        QString text;
        int page; // 0-based
    };
    // The report's headings (h1 to h3) with the page each starts on.
    QList<Heading> headings() const;
    const QTextDocument& document() const { return m_document; }

    // Paints every page with `painter` (active on the device), starting a new page
    // between them; `progress` hears of each page before it is painted.
    void paint(QPainter& painter, const std::function<void(int page, int pages)>& progress = {}) const;

private:
    void paintFooter(QPainter& painter, int page) const;
    bool keepHeadingsWithNext();        // true when a heading moved
    bool splitParagraphsAtPageBreaks(); // true when a paragraph was split
    QList<int> linesToSplit() const;
    int pageAt(qreal y) const; // 0-based page of a document position
    int pageOfLine(const QTextBlock& block, int line) const;

    QPagedPaintDevice& m_device;
    QTextDocument m_document;
    QString m_footer;
    QSizeF m_body;
    qreal m_footerHeight = 0;
    int m_pages = 0;
};

} // namespace reports
