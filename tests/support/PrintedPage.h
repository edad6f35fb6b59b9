#pragma once

#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>

// A printed PDF read back with pdftotext -bbox, for tests that check where text landed.
namespace testsupport {

struct Word
{
    QString text;
    QRectF box; // points, from the top left corner of the page
};

// A printed PDF read back: its page width and every word with its position.
struct PrintedPage
{
    int pages = 0;
    double width = 0;
    QList<Word> words;

    // The printed line (words sharing one top) whose first word is `first`.
    QList<Word> lineStartingWith(const QString& first) const
    {
        for (const Word& start : words) {
            if (start.text != first)
                continue;
            QList<Word> line;
            for (const Word& w : words)
                if (qAbs(w.box.top() - start.box.top()) < 0.5)
                    line.append(w);
            std::sort(line.begin(), line.end(),
                      [](const Word& a, const Word& b) { return a.box.left() < b.box.left(); });
            if (line.first().text == first)
                return line;
        }
        return {};
    }
    static QString text(const QList<Word>& line)
    {
        QStringList parts;
        for (const Word& w : line)
            parts << w.text;
        return parts.join(u' ');
    }
    static QRectF box(const QList<Word>& line)
    {
        QRectF r;
        for (const Word& w : line)
            r = r.isNull() ? w.box : r.united(w.box);
        return r;
    }
};

inline PrintedPage readPdf(const QString& path)
{
    using namespace Qt::Literals::StringLiterals;
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    PrintedPage page;
    static const QRegularExpression pageRe(uR"re(<page width="([\d.]+)")re"_s);
    page.width = pageRe.match(html).captured(1).toDouble();
    page.pages = static_cast<int>(html.count(u"<page "_s));
    static const QRegularExpression wordRe(
        uR"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"_s);
    for (auto it = wordRe.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString t = m.captured(5);
        t.replace(u"&amp;"_s, u"&"_s).replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s);
        page.words.append({t, QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                     QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return page;
}

} // namespace testsupport
