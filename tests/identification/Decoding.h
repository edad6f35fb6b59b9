#pragma once

#include "identification/Barcode.h"

#include <QImage>
#include <QMarginsF>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

// A printed PDF read back as a scanner would: each page rendered by pdftoppm, its barcodes
// read by a real decoder (zbarimg for Code 128, dmtxread for DataMatrix, which zbar does not read).
namespace testsupport {

using namespace Qt::Literals::StringLiterals;

inline QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline QStringList decode(const QString& png, identification::Symbology symbology)
{
    const QString read =
        symbology == identification::Symbology::DataMatrix
            ? run(u"dmtxread"_s, {u"-n"_s, png})
            : run(u"zbarimg"_s, {u"-q"_s, u"--raw"_s, u"-Sdisable"_s, u"-Scode128.enable"_s, png});
    return read.split(u'\n', Qt::SkipEmptyParts);
}

// Where the codes are printed: a grid of cells (millimetres) on the page, each read on its
// own, since a decoder reports a code it sees many times on one picture once.
struct PrintedGrid
{
    QMarginsF margins;
    int columns = 1;
    int rows = 1;
};

// Every code read in every cell of the first page, in the grid's order.
inline QStringList decodedCodes(const QString& pdf, identification::Symbology symbology,
                                const PrintedGrid& grid)
{
    QTemporaryDir work;
    const int dpi = symbology == identification::Symbology::DataMatrix ? 150 : 300;
    run(u"pdftoppm"_s, {u"-r"_s, QString::number(dpi), u"-gray"_s, u"-png"_s, u"-singlefile"_s, pdf,
                        work.filePath(u"page"_s)});
    const QImage page(work.filePath(u"page.png"_s));
    const double px = dpi / 25.4;
    const QRectF area = QRectF(QPointF(), QSizeF(page.size()) / px).marginsRemoved(grid.margins);
    const QSizeF cell(area.width() / grid.columns, area.height() / grid.rows);
    QStringList codes;
    for (int row = 0; row < grid.rows; ++row)
        for (int column = 0; column < grid.columns; ++column) {
            const QRectF mm(area.topLeft() + QPointF(column * cell.width(), row * cell.height()), cell);
            const QString png = work.filePath(u"cell.png"_s);
            page.copy(QRect(QPoint(qRound(mm.left() * px), qRound(mm.top() * px)), (mm.size() * px).toSize()))
                .save(png);
            codes += decode(png, symbology);
        }
    return codes;
}

// The first page's size in millimetres, as pdfinfo reads it.
inline QSizeF pageSizeMillimetres(const QString& pdf)
{
    const QString info = run(u"pdfinfo"_s, {pdf});
    static const QRegularExpression size(u"Page size:\\s+([\\d.]+) x ([\\d.]+) pts"_s);
    const QRegularExpressionMatch m = size.match(info);
    constexpr double MillimetresPerPoint = 25.4 / 72;
    return {m.captured(1).toDouble() * MillimetresPerPoint, m.captured(2).toDouble() * MillimetresPerPoint};
}

} // namespace testsupport
