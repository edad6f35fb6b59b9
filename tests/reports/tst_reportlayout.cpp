// The page breaking of a laid-out report, read back from the PDF it paints.
#include "reports/ReportLayout.h"
#include "tests/support/PdfWords.h"

#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The pages of `html` laid out and painted on an A5 PDF, word by word.
QList<QList<testsupport::PdfWord>> paintedPages(const QString& html)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(u"layout.pdf"_s);
    {
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A5));
        writer.setResolution(72);
        const reports::ReportLayout layout(html, u"footer"_s, writer);
        QPainter painter(&writer);
        layout.paint(painter);
    }
    return testsupport::readPdfWords(path).pages;
}

// The number of words the body's text holds, and the number painted without the
// footers ("footer", "Page n of m" on each page).
int wordsIn(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return int(document.toPlainText().split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts).size());
}
int bodyWordsPainted(const QList<QList<testsupport::PdfWord>>& pages)
{
    int words = 0;
    for (const auto& page : pages)
        words += int(page.size()) - 5;
    return words;
}

// The page of each word that starts with `prefix`, in the order painted.
QList<int> pagesOf(const QList<QList<testsupport::PdfWord>>& pages, const QString& prefix)
{
    QList<int> found;
    for (int p = 0; p < pages.size(); ++p)
        for (const testsupport::PdfWord& w : pages[p])
            if (w.text.startsWith(prefix))
                found << p;
    return found;
}

} // namespace

class TestReportLayout : public QObject
{
    Q_OBJECT

private slots:
    void headingStaysWithTheParagraphAfterIt_data();
    void headingStaysWithTheParagraphAfterIt();
};

void TestReportLayout::headingStaysWithTheParagraphAfterIt_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // A smaller first line than the heading's leaves room for the heading alone at
    // some filler length; a long paragraph also runs over the break.
    QTest::newRow("short paragraph") << QString() << u"<p>Follow-mark text.</p>"_s;
    QTest::newRow("long paragraph") << QString() << u"<p>Follow-mark "_s + u"words of the paragraph "_s.repeated(300) + u"</p>"_s;
    QTest::newRow("no margins") << QString() << u"<p style=\"margin-top:0\">Follow-mark text.</p>"_s;
    // A glyph only a fallback font has, late in the paragraph, makes every line of it
    // taller than the lines of a part without it.
    QTest::newRow("fallback glyph late") << QString() << u"<p>Follow-mark "_s + u"words of the paragraph "_s.repeated(250) +
                                                u"\u2603 snow "_s + u"more words "_s.repeated(40) + u"</p>"_s;
    // Split over the first page break, this paragraph's first part closes up (its
    // fallback glyph is in the second) and moves everything after it up.
    QTest::newRow("closing up above") << u"<p>"_s + u"words of the paragraph "_s.repeated(300) +
                                               u"\u2603 snow</p>"_s
                                       << u"<p>Follow-mark text.</p>"_s;
    QTest::newRow("small print") << QString() << u"<p style=\"font-size:6pt\">Follow-mark "_s +
                                        u"small print "_s.repeated(200) + u"</p>"_s;
}

// One filler line more each time moves the heading down until it meets the foot of
// the first page: at every length it starts the page its paragraph starts on, and
// every word is painted once.
void TestReportLayout::headingStaysWithTheParagraphAfterIt()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QString filler = before;
    for (int lines = 1; lines <= 60; ++lines) {
        filler += u"<p>Filler line %1.</p>"_s.arg(lines);
        const QString html = filler + u"<h2 style=\"margin-bottom:0\">Heading-mark</h2>"_s + after;
        const auto pages = paintedPages(html);
        // Nothing painted twice where a paragraph runs over a page break, nothing lost.
        QCOMPARE(bodyWordsPainted(pages), wordsIn(html));
        const QList<int> heading = pagesOf(pages, u"Heading-mark"_s);
        const QList<int> follow = pagesOf(pages, u"Follow-mark"_s);
        QVERIFY2(heading.size() == 1 && follow.size() == 1, qPrintable(u"%1 filler lines"_s.arg(lines)));
        QVERIFY2(heading.first() == follow.first(),
                 qPrintable(u"%1 filler lines: heading on page %2, paragraph on page %3"_s.arg(lines)
                                .arg(heading.first() + 1)
                                .arg(follow.first() + 1)));
    }
}

QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
