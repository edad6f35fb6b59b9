/*
 * Builds a fixed-size dialog from a layout table of four checklist rows, each an image beside a
 * label, plus one button, and marks each row from one result row of a named query. Form_Load
 * strips the admission number of spaces, reads the result on the current user's connection and
 * hands it to applyCounts. applyCounts resets every row to a frame and the button to "OK", then
 * sets a tick or a cross for each count. The button's text carries the outcome into cmdOk_Click:
 * only when it reads "Print" is the discharge summary printed before the dialog closes. Each mark
 * is kept in m_marks beside its picture, so it can be read back without the pixmap.
 */
#include "reports/frmCheckList.h"

#include "components/Session.h"
#include "components/WindowCall.h"
#include "db/Connection.h"
#include "platform/AppError.h"
#include "platform/Twips.h"
#include "platform/widgets/FormTable.h"
#include "platform/widgets/MsgBox.h"
#include "reports/AdmissionPrinting.h"
#include "resources/ResourcesInit.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>

using namespace Qt::Literals::StringLiterals;

namespace reports {
namespace {

using platform::ControlKind;
using platform::ControlSpec;
using platform::FontSpec;

constexpr FontSpec rowFont{u"Tahoma", 8.25, true};

constexpr ControlSpec layoutTable[] = {
    {u"Label5",
     u"",
     ControlKind::Label,
     u"List below are the checklist of entries to be filled-up first in order to print the Clinical "
     u"Abstract/Discharge Summary.",
     120,
     60,
     5925,
     1065,
     -1,
     {u"Tahoma", 14.25, false}},
    {u"Picture1", u"", ControlKind::Frame, u"", 30, 1200, 6045, 1335},
    {u"imgDefault0", u"Picture1", ControlKind::Image, u"", 90, 90, 315, 255},
    {u"Label1", u"Picture1", ControlKind::Label, u"Final Diagnosis", 450, 120, 1695, 225, -1, rowFont},
    {u"imgDefault1", u"Picture1", ControlKind::Image, u"", 90, 360, 315, 255},
    {u"Label2", u"Picture1", ControlKind::Label, u"Course in the Ward", 450, 390, 1695, 225, -1, rowFont},
    {u"imgDefault2", u"Picture1", ControlKind::Image, u"", 90, 630, 315, 255},
    {u"Label3", u"Picture1", ControlKind::Label, u"Operation Done", 450, 660, 1695, 225, -1, rowFont},
    {u"imgDefault3", u"Picture1", ControlKind::Image, u"", 90, 900, 315, 255},
    {u"Label4", u"Picture1", ControlKind::Label, u"Discharge Instructions and Medications", 450, 930, 3465,
     225, -1, rowFont},
    {u"cmdOk", u"", ControlKind::Button, u"OK", 2250, 2640, 1425, 435, 0},
};

// The result columns of the rows, top to bottom.
constexpr QStringView countColumns[] = {u"FinalDiagnosisCount", u"CourseCount", u"ProceduresCount", u"Meds"};

// Draws the mark's SVG into a transparent pixmap of the label's size; the files array is indexed
// by the enum's value, so its order must follow Frame, Tick, Cross.
QPixmap picture(frmCheckList::Mark mark, QSize size)
{
    static const QString files[] = {u":/icons/frame.svg"_s, u":/icons/tick.svg"_s, u":/icons/cross.svg"_s};
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(files[static_cast<int>(mark)]);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

// A count as the window holds it: a 16-bit number, NULL read as 0 (nothing entered).
qint16 count(const db::RecordSet& rs, QStringView column)
{
    // A missing column throws rather than reading as 0, so a result without it never shows a cross
    // for an entry that may exist.
    if (rs.columnIndex(column) < 0)
        throw platform::AppError(u"The checklist result has no column %1."_s.arg(column), 3265);
    // Only the first result row is read; blanks around the text are dropped, so "  " counts as 0,
    // the same as no entry.
    const QString text = rs.text(0, column).trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int value = text.toInt(&ok);
    // Both failures throw: "abc" fails toInt, and "40000" parses but lies above the 16-bit maximum
    // of 32767.
    if (!ok || value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        throw platform::AppError(u"The checklist count %1 is not a number: %2."_s.arg(column, text), 13);
    return static_cast<qint16>(value);
}

} // namespace

frmCheckList::frmCheckList(const QString& txtID, QWidget* parent) : QDialog(parent), m_txtID(txtID)
{
    // Registers the artwork before the first :/icons path is loaded by picture.
    resources::init();
    setObjectName(u"frmCheckList"_s);
    setWindowTitle(u"Checklist "_s);
    setFixedSize(platform::twips::size(6135, 3150));
    const auto controls = platform::FormTable::build(this, layoutTable);
    platform::FormTable::get<QLabel>(controls, u"Label5"_s)->setWordWrap(true);
    // Where Tahoma is missing the fallback font runs wider; let a row label grow
    // rather than cut its text.
    for (const QString& name : {u"Label1"_s, u"Label2"_s, u"Label3"_s, u"Label4"_s}) {
        QLabel* label = platform::FormTable::get<QLabel>(controls, name);
        // The width only grows, to at least the size hint; the height stays as the table gives it.
        label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
    }
    // The table's image names run imgDefault0 to imgDefault3, matching the row index.
    for (int row = 0; row < 4; ++row)
        m_imgDefault[row] = platform::FormTable::get<QLabel>(controls, u"imgDefault%1"_s.arg(row));
    m_cmdOk = platform::FormTable::get<QPushButton>(controls, u"cmdOk"_s);
    m_cmdOk->setDefault(true);
    for (int row = 0; row < 4; ++row)
        setMark(row, Mark::Frame);
    connect(m_cmdOk, &QPushButton::clicked, this, &frmCheckList::cmdOk_Click);
}

void frmCheckList::setMark(int row, Mark mark)
{
    // The row must be 0 to 3: unlike mark(), this write is not bounds-checked.
    m_marks[row] = mark;
    m_imgDefault[row]->setPixmap(picture(mark, m_imgDefault[row]->size()));
}

void frmCheckList::Form_Load()
{
    if (!components::objCurrentUser)
        throw platform::AppError(u"Nobody is logged in."_s, 91);
    // Only plain spaces are stripped from either end; tabs or other blanks stay in the id.
    QString id = m_txtID;
    while (id.startsWith(u' '))
        id.remove(0, 1);
    while (id.endsWith(u' '))
        id.chop(1);
    applyCounts(
        components::WindowCall::read(components::objCurrentUser->sqlconnection(), [&id](db::Connection& c) {
            return c.queryNamed(u"GetForm3Discharge", {id});
        }));
}

void frmCheckList::applyCounts(const db::RecordSet& rs)
{
    m_cmdOk->setText(u"OK"_s);
    for (int row = 0; row < 4; ++row)
        setMark(row, Mark::Frame);
    // An empty result leaves every row framed and the button reading "OK", so OK only closes.
    if (rs.isEmpty())
        return;
    std::array<qint16, 4> counts{};
    for (int row = 0; row < 4; ++row)
        counts[row] = count(rs, countColumns[row]);
    // Every row says what was found, also when all four are there and the button prints.
    const auto present = [](qint16 c) { return c >= 1; };
    // Example: counts 2, 1, 0, 3 give tick, tick, cross, tick; a zero or negative count is a
    // cross.
    for (int row = 0; row < 4; ++row)
        setMark(row, present(counts[row]) ? Mark::Tick : Mark::Cross);
    // With counts 2, 1, 0, 3 the button stays "OK"; only four counts of at least 1 turn it to
    // "Print".
    if (std::all_of(counts.begin(), counts.end(), present))
        m_cmdOk->setText(u"Print"_s);
}

void frmCheckList::cmdOk_Click()
{
    if (m_cmdOk->text() == u"Print") {
        try {
            // A failed print shows its error and returns, leaving the dialog open for another try.
            PrintDischargeSummary(this, m_txtID);
        } catch (const platform::AppError& e) {
            platform::showError(e);
            return;
        }
    }
    // Reached after a successful print or when the button reads "OK".
    accept();
}

} // namespace reports
