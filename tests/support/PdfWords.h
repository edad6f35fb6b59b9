/*
 * Runs pdftotext with bounding boxes on a PDF and parses its XHTML output with regular expressions
 * into a list of pages, each a list of words with their boxes in points. The first page's width is
 * read separately. Entities pdftotext writes in word text are turned back into characters.
 */
#pragma once

#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>

namespace testsupport {

struct PdfWord
{
    QString text;
    QRectF box; // points, from the top left corner of the page
};

// A PDF read back word by word with pdftotext: each page's words and its width.
struct PdfWords
{
    double width = 0; // of the first page, in points
    QList<QList<PdfWord>> pages;
};

// Waits up to 30 seconds; if pdftotext is missing or fails, the output is empty and the result has
// no pages and width 0.
inline PdfWords readPdfWords(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression pageRe(QStringLiteral(R"re(<page width="([\d.]+)")re"));
    static const QRegularExpression wordRe(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    PdfWords read;
    // The first match is the first page's tag, so only that page's width is kept.
    read.width = pageRe.match(html).captured(1).toDouble();
    // The piece before the first "<page " is the document header and is dropped by mid(1).
    for (const QString& page : html.split(QStringLiteral("<page "), Qt::SkipEmptyParts).mid(1)) {
        QList<PdfWord> words;
        for (auto it = wordRe.globalMatch(page); it.hasNext();) {
            const auto m = it.next();
            QString t = m.captured(5);
            // "&amp;" goes last so that text written as "&amp;lt;" comes out as "&lt;", not "<".
            t.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
                .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            // The box runs from (xMin, yMin) to (xMax, yMax).
            words.append({t, QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                    QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
        }
        // A page without words is still appended, so pages.size() is the page count.
        read.pages.append(words);
    }
    return read;
}

} // namespace testsupport
