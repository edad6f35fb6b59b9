#pragma once

#include "tests/support/PdfWords.h"

#include <QStringList>
#include <algorithm>

// A printed PDF read back as one list of words, for tests that check where text landed.
namespace testsupport {

using Word = PdfWord;

// A printed PDF read back: its page count and width and every word with its position.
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
    const PdfWords read = readPdfWords(path);
    PrintedPage page;
    page.width = read.width;
    page.pages = static_cast<int>(read.pages.size());
    for (const QList<Word>& words : read.pages)
        page.words.append(words);
    return page;
}

} // namespace testsupport
