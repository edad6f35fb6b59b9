// Reports of boxes: the page is the report's own size or the paper chosen, the boxes land
// where the file places them in every cell of the grid, images take their boxes as asked,
// and a file that places a box ambiguously, or a value that is not a length, is refused.
#include "platform/AppError.h"
#include "reports/Report.h"
#include "reports/ReportFile.h"
#include "tests/support/PdfWords.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// 72 points to the inch over 25.4 millimetres to the inch, about 2.835 points per millimetre.
constexpr double PointsPerMillimetre = 72 / 25.4;

// A report of boxes from the text of its [report] keys and its boxes, with the parameters
// Length and Width given those values.
std::unique_ptr<reports::Report> boxReport(const QString& reportKeys, const QString& boxes,
                                           const QVariantList& values = {u"100"_s, u"40"_s})
{
    // The two parameters are always declared in this order, so values[0] fills Length and
    // values[1] fills Width.
    const QString text = u"[report]\ntitle = Boxes\n"_s + reportKeys +
                         u"\n[parameter]\nname = Length\n\n[parameter]\nname = Width\n\n"_s + boxes;
    auto report = std::make_unique<reports::Report>(reports::ReportFile::parse(text, u"boxes.rpt"_s));
    // Value i goes to the i-th parameter field.
    for (qsizetype i = 0; i < values.size(); ++i)
        report->ParameterFields()[i].AddCurrentValue(values.at(i));
    return report;
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waits up to sixty seconds; only standard output is returned, so a tool that fails yields an
    // empty or partial text.
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The first page's size in millimetres, as pdfinfo reads it.
QSizeF pageMillimetres(const QString& pdf)
{
    static const QRegularExpression size(u"Page size:\\s+([\\d.]+) x ([\\d.]+) pts"_s);
    const QRegularExpressionMatch m = size.match(run(u"pdfinfo"_s, {pdf}));
    // An A4 page read as 595.28 x 841.89 pts gives 210 x 297 mm; no match gives 0 x 0.
    return QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) / PointsPerMillimetre;
}

// The PDF's first page rendered at ten pixels a millimetre, in grey.
QImage rendered(const QString& pdf, const QTemporaryDir& dir)
{
    // 254 dots per inch is exactly ten pixels per millimetre; -singlefile writes page.png without
    // a page number in the name.
    run(u"pdftoppm"_s,
        {u"-r"_s, u"254"_s, u"-gray"_s, u"-png"_s, u"-singlefile"_s, pdf, dir.filePath(u"page"_s)});
    return QImage(dir.filePath(u"page.png"_s));
}

bool darkAt(const QImage& page, double xMm, double yMm)
{
    // Millimetres become pixels at ten per millimetre; grey below 128 counts as dark.
    return qGray(page.pixel(qRound(xMm * 10), qRound(yMm * 10))) < 128;
}

QImage twoColours(const QList<QList<int>>& rows)
{
    // Every row must be as long as the first; index 0 is white and 1 is black, so 1 in a row
    // paints a black pixel.
    QImage image(int(rows.first().size()), int(rows.size()), QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, rows[y][x]);
    return image;
}

} // namespace

class TestFixedPage final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void boxesLandInEveryCell_data()
    {
        QTest::addColumn<QString>("reportKeys");
        QTest::addColumn<QString>("placement"); // of the box, within its cell
        QTest::addColumn<QPageSize::PageSizeId>("paper");
        QTest::addColumn<QSizeF>("page");       // mm, as printed
        QTest::addColumn<QMarginsF>("margins"); // mm
        QTest::addColumn<QSize>("cells");
        QTest::addColumn<QPointF>("inCell"); // where the box starts in its cell, mm
        // Margins read top, right, bottom, left: "0 0 0 15" is a 15 mm left margin; the parameters
        // set the page to 100 x 40 mm, overriding the A4 paper.
        QTest::newRow("a strip of its own size from the parameters, two cells")
            << u"page = {{Length}} x {{Width}} mm\nmargins = 0 0 0 15\ncells = 2 x 1"_s
            << u"left = 4\ntop = 6"_s << QPageSize::A4 << QSizeF(100, 40) << QMarginsF(15, 0, 0, 0)
            << QSize(2, 1) << QPointF(4, 6);
        // Cells are (210 − 20) / 3 ≈ 63.33 mm wide, and a 30 mm box 5 mm from the right starts
        // 63.33 − 35 ≈ 28.33 mm into its cell.
        QTest::newRow("A4, 3 x 4 labels, box from the right")
            << u"margins = 10\ncells = 3 x 4"_s << u"right = 5\nwidth = 30\ntop = 2"_s << QPageSize::A4
            << QSizeF(210, 297) << QMarginsF(10, 10, 10, 10) << QSize(3, 4) << QPointF((190.0 / 3) - 35, 2);
        // Cells are (279.4 − 24) / 5 = 51.08 mm high, and a 10 mm box 4 mm from the bottom starts
        // 51.08 − 14 = 37.08 mm down its cell.
        QTest::newRow("Letter, 2 x 5 labels, box from the bottom")
            << u"margins = 12 8 12 8\ncells = 2 x 5"_s << u"left = 3\nbottom = 4\nheight = 10"_s
            << QPageSize::Letter << QSizeF(215.9, 279.4) << QMarginsF(8, 12, 8, 12) << QSize(2, 5)
            << QPointF(3, (279.4 - 24) / 5 - 14);
    }
    void boxesLandInEveryCell()
    {
        QFETCH(QString, reportKeys);
        QFETCH(QString, placement);
        QFETCH(QPageSize::PageSizeId, paper);
        QFETCH(QSizeF, page);
        QFETCH(QMarginsF, margins);
        QFETCH(QSize, cells);
        QFETCH(QPointF, inCell);
        const auto report =
            boxReport(reportKeys, u"[box]\n"_s + placement + u"\nsize = 9\ntext = Alpha {{Length}}\n"_s);
        const QString pdf = m_dir.filePath(u"boxes.pdf"_s);

        report->exportPdf(pdf, QPageSize(paper));

        const QSizeF printed = pageMillimetres(pdf);
        // Half a millimetre of tolerance covers the rounding of points in pdfinfo's output.
        QVERIFY2(qAbs(printed.width() - page.width()) < 0.5 && qAbs(printed.height() - page.height()) < 0.5,
                 qPrintable(u"%1 x %2 mm"_s.arg(printed.width()).arg(printed.height())));
        const QList<testsupport::PdfWord> words = testsupport::readPdfWords(pdf).pages.value(0);
        QList<QPointF> found;
        for (const testsupport::PdfWord& word : words)
            if (word.text == u"Alpha")
                found << word.box.topLeft() / PointsPerMillimetre;
        // Every cell's box, and nothing else: no footer, no page number.
        QCOMPARE(found.size(), cells.width() * cells.height());
        // Each box prints two words, "Alpha" and the Length value, so any further word on the page
        // fails the count.
        QCOMPARE(words.size(), 2 * found.size());
        const QSizeF cell((page.width() - margins.left() - margins.right()) / cells.width(),
                          (page.height() - margins.top() - margins.bottom()) / cells.height());
        for (int row = 0; row < cells.height(); ++row)
            for (int column = 0; column < cells.width(); ++column) {
                // Cell origin is the margin plus whole cells before it, then the box's offset
                // within the cell.
                const QPointF expected(margins.left() + column * cell.width() + inCell.x(),
                                       margins.top() + row * cell.height() + inCell.y());
                const bool there = std::any_of(found.cbegin(), found.cend(), [&](const QPointF& at) {
                    // A box counts as found within 1 mm across and 1.5 mm down of its expected
                    // corner.
                    return qAbs(at.x() - expected.x()) < 1 && qAbs(at.y() - expected.y()) < 1.5;
                });
                QVERIFY2(there, qPrintable(u"no box at %1, %2 mm"_s.arg(expected.x()).arg(expected.y())));
            }
    }

    // A long line is shortened to its box, not run over the next one.
    void longLineIsShortenedToItsBox()
    {
        // The box ends at 2 + 30 = 32 mm on a 60 mm page, leaving room where an overrun would
        // show.
        const auto report = boxReport(
            u"page = 60 x 20 mm"_s, u"[box]\nleft = 2\nwidth = 30\nsize = 9\ntext = Wolfeschlegelsteinhausen "
                                    "Bergerdorff Johann Gambolputty\n"_s);
        const QString pdf = m_dir.filePath(u"long.pdf"_s);

        report->exportPdf(pdf, QPageSize(QPageSize::A4));

        const QList<testsupport::PdfWord> words = testsupport::readPdfWords(pdf).pages.value(0);
        QVERIFY(!words.isEmpty());
        for (const testsupport::PdfWord& word : words)
            QVERIFY2(word.box.right() / PointsPerMillimetre < 32.2, qPrintable(word.text));
        // The shortened text ends with an ellipsis.
        QVERIFY2(words.last().text.endsWith(u"\u2026"_s), qPrintable(words.last().text));
    }

    void imagesTakeTheirBoxes_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<reports::ImageFit>("fit");
        QTest::addColumn<QList<bool>>("darkAcross"); // every 5 mm across the box's middle
        // The box: 10 mm from the left, 40 mm wide and 10 mm high.
        QTest::newRow("bars stretched to the box")
            << twoColours({{1, 0, 1, 0}}) << reports::ImageFit::Stretch
            << QList<bool>{true, true, false, false, true, true, false, false};
        // Kept square within a 10 mm high box, the image is 10 x 10 mm at the box's left, so only
        // the samples at 12.5 and 17.5 mm are dark.
        QTest::newRow("a square kept square, at the left")
            << twoColours({{1, 1}, {1, 1}}) << reports::ImageFit::KeepAspect
            << QList<bool>{true, true, false, false, false, false, false, false};
        // Two pixels stretched over 40 mm are 20 mm each, so the first four samples are dark.
        QTest::newRow("a picture of more colours, stretched")
            << twoColours({{1, 0}}).convertToFormat(QImage::Format_RGB32) << reports::ImageFit::Stretch
            << QList<bool>{true, true, true, true, false, false, false, false};
    }
    void imagesTakeTheirBoxes()
    {
        QFETCH(QImage, image);
        QFETCH(reports::ImageFit, fit);
        QFETCH(QList<bool>, darkAcross);
        const auto report = boxReport(
            u"page = 60 x 30 mm"_s, u"[box]\nleft = 10\ntop = 10\nwidth = 40\nheight = 10\nimage = Code\n"_s);
        report->setImage(u"Code"_s, image, fit);
        const QString pdf = m_dir.filePath(u"image.pdf"_s);

        report->exportPdf(pdf, QPageSize(QPageSize::A4));

        const QImage page = rendered(pdf, m_dir);
        // 60 x 30 mm at ten pixels a millimetre; the A4 paper passed in does not replace the
        // report's own page.
        QCOMPARE(page.size(), QSize(600, 300));
        QList<bool> dark;
        // Samples run along the box's vertical middle, 15 mm down, every 5 mm from 12.5 mm.
        for (int i = 0; i < darkAcross.size(); ++i)
            dark << darkAt(page, 12.5 + 5 * i, 15);
        QCOMPARE(dark, darkAcross);
        // 8 mm and 22 mm lie just outside the box's 10 to 20 mm band.
        QVERIFY(!darkAt(page, 30, 8) && !darkAt(page, 30, 22)); // nothing above or below the box
    }

    void badReportOfBoxesIsRefused_data()
    {
        QTest::addColumn<QString>("reportKeys");
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<QString>("reason");
        const QString text = u"[box]\ntext = A\n"_s;
        // Each row holds what the parse is expected to reject and a phrase its error must contain.
        QTest::newRow("placed three ways across")
            << QString() << u"[box]\nleft = 1\nright = 1\nwidth = 5\ntext = A\n"_s << u"at most two"_s;
        QTest::newRow("placed three ways down")
            << QString() << u"[box]\ntop = 1\nbottom = 1\nheight = 5\ntext = A\n"_s << u"at most two"_s;
        QTest::newRow("a text and an image")
            << QString() << u"[box]\ntext = A\nimage = Code\n"_s << u"either a text or an image"_s;
        QTest::newRow("boxes and a layout") << QString() << text + u"\n[layout]\n<p>A</p>"_s << u"both"_s;
        QTest::newRow("a footer on boxes") << u"footer = Page"_s << text << u"no footer"_s;
        QTest::newRow("a page on flowing text")
            << u"page = 10 x 10 mm"_s << u"[layout]\n<p>A</p>"_s << u"for a report of boxes"_s;
        QTest::newRow("unknown key in a box")
            << QString() << u"[box]\ncolour = red\ntext = A\n"_s << u"unknown key colour"_s;
    }
    void badReportOfBoxesIsRefused()
    {
        QFETCH(QString, reportKeys);
        QFETCH(QString, boxes);
        QFETCH(QString, reason);
        // The refusal comes from parsing in boxReport(), before anything is printed.
        try {
            boxReport(reportKeys, boxes);
            QFAIL("the report file was accepted");
        } catch (const platform::AppError& e) {
            // The error names the reason and the report file's name.
            QVERIFY2(e.description().contains(reason) && e.description().contains(u"boxes.rpt"_s),
                     qPrintable(e.description()));
        }
    }

    void badValueIsRefusedWhenFilled_data()
    {
        QTest::addColumn<QString>("reportKeys");
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("reason");
        const QString text = u"[box]\ntext = A\n"_s;
        // These files parse; each fails only when its values are filled in at export.
        QTest::newRow("a page from a parameter that is no number")
            << u"page = {{Length}} x {{Width}} mm"_s << text << QVariantList{u"long"_s, u"40"_s}
            << u"its page is \"long x 40 mm\""_s;
        QTest::newRow("cells of nought")
            << u"cells = {{Length}} x 2"_s << text << QVariantList{u"0"_s, u"1"_s} << u"its cells"_s;
        QTest::newRow("three margins") << u"margins = 1 2 3"_s << text << QVariantList{} << u"its margins"_s;
        // Width is 2, so the left is filled as "-2", which the error quotes.
        QTest::newRow("a negative length") << QString() << u"[box]\nleft = -{{Width}}\ntext = A\n"_s
                                           << QVariantList{u"1"_s, u"2"_s} << u"its left is \"-2\""_s;
        QTest::newRow("an image not handed in")
            << QString() << u"[box]\nimage = Code\n"_s << QVariantList{} << u"no image Code"_s;
    }
    void badValueIsRefusedWhenFilled()
    {
        QFETCH(QString, reportKeys);
        QFETCH(QString, boxes);
        QFETCH(QVariantList, values);
        QFETCH(QString, reason);
        // Parsing must succeed here; only the export is expected to throw.
        const auto report = boxReport(reportKeys, boxes, values);
        try {
            report->exportPdf(m_dir.filePath(u"bad.pdf"_s));
            QFAIL("the report was printed");
        } catch (const platform::AppError& e) {
            QVERIFY2(e.description().contains(reason), qPrintable(e.description()));
        }
    }

private:
    // One temporary folder for all cases; each case overwrites its own file names in it.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestFixedPage)
#include "tst_fixedpage.moc"
