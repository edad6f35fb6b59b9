#include "diagram/widgets/DiagramPrinter.h"

#include "components/Audit.h"
#include "diagram/widgets/DiagramSaving.h"
#include "platform/AppError.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/PagePrinter.h"

#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double pictureTop = 4440;
constexpr double pictureWidth = 12000;
constexpr double pictureHeight = 10000;
constexpr double footerY = 14500;
constexpr double centredMargin = 1440;
constexpr int centred = -1;
constexpr int vitalSignsX = 9000;
constexpr double gapBeforeVitalSigns = 240;

// The page header, top to bottom; every line is placed by its top.
struct HeaderLine
{
    double fontSize; // 0 keeps the current size
    int y;
    int x;
    QStringView text;
    QString DiagramPrintData::*value;
};

constexpr HeaderLine headerLines[] = {
    {20, 1000, centred, u"TREVA MEDICAL CENTER", nullptr},
    {12, 1400, centred, u"Qarvel, Ostrane", nullptr},
    {14, 1650, centred, u"MEDICAL EXAMINATION REPORT", nullptr},
    // A line's space below the title, so that the patient block stands apart from it.
    {10, 2340, 500, u"NAME:  ", &DiagramPrintData::strPatientName},
    // The vital signs share the lines of the entries beside them.
    {0, 2640, 500, u"ADDRESS:  ", &DiagramPrintData::strAddress},
    {0, 2640, vitalSignsX, u"BP:  ", &DiagramPrintData::strBP},
    {0, 2940, 500, u"ALLEGED CASE:  ", &DiagramPrintData::strAllegedCase},
    {0, 2940, vitalSignsX, u"HR:  ", &DiagramPrintData::strPulseRate},
    {0, 3240, 500, u"DATE & TIME OF EXAMINATION:  ", &DiagramPrintData::strExamDateTime},
    {0, 3240, vitalSignsX, u"RR:  ", &DiagramPrintData::strRespRate},
    {0, 3740, centred, u"ANATOMICAL DIAGRAM", nullptr},
    {0, 4040, centred, u"(For Medico-Legal Injuries Only)", nullptr},
};

// Page measures are kept as 16-bit integers, rounded half to even; a page too wide
// for that stops the print.
qint16 toInt16(double value)
{
    const double rounded = std::nearbyint(value);
    if (rounded < std::numeric_limits<qint16>::min() || rounded > std::numeric_limits<qint16>::max())
        throw platform::AppError(u"Overflow"_s, 6);
    return static_cast<qint16>(rounded);
}

// Whether a vital sign shares the line at y, so that the entry on its left must end before it.
bool sharesLineWithVitalSign(int y)
{
    return std::any_of(std::begin(headerLines), std::end(headerLines),
                       [y](const HeaderLine& line) { return line.y == y && line.x == vitalSignsX; });
}

// The text cut to `room` twips in the page's current font, an ellipsis marking the cut.
QString cutTo(const platform::PagePrinter& page, QString text, double room)
{
    if (page.textWidth(text) <= room)
        return text;
    const QString ellipsis = QString(QChar(0x2026));
    while (!text.isEmpty() && page.textWidth(text + ellipsis) > room)
        text.chop(1);
    return text + ellipsis;
}

QString missingText(DiagramView view)
{
    return view == DiagramView::FrontBack ? u"Front or Back View doesn't exist."_s
                                          : u"Side View doesn't exist."_s;
}

void showMissing(DiagramView view)
{
    platform::MsgBox::show(missingText(view), u"Message"_s, platform::Icon::Information,
                           platform::Buttons::Ok);
}

void showFailure(const platform::AppError& error)
{
    platform::showError(error);
}

} // namespace

DiagramPrinter::DiagramPrinter(DiagramViews& views, DiagramStore& store, DiagramSaving& saving,
                               PageFactory factory)
    : m_views(views), m_store(store), m_saving(saving),
      m_factory(factory ? std::move(factory) : PageFactory(&platform::PagePrinter::openDefault))
{}

void DiagramPrinter::cmdPrintFrontBack_Click()
{
    printButton(DiagramView::FrontBack);
}

void DiagramPrinter::cmdPrintSide_Click()
{
    printButton(DiagramView::Side);
}

void DiagramPrinter::printButton(DiagramView view)
{
    DiagramFlags& flags = m_views.flags();
    flags.printOnly(view) = true;
    if (flags.cleared(view)) {
        showMissing(view);
        return;
    }
    try {
        printView(view);
    } catch (const platform::AppError& error) {
        showFailure(error);
    }
}

bool DiagramPrinter::PrintFrontBackView()
{
    return printView(DiagramView::FrontBack);
}

bool DiagramPrinter::PrintSideView()
{
    return printView(DiagramView::Side);
}

bool DiagramPrinter::printView(DiagramView view)
{
    DiagramFlags& flags = m_views.flags();
    const QString name = DiagramStore::fileName(view);
    m_views.setWaitCursor(true);
    const auto restoreCursor = qScopeGuard([this] { m_views.setWaitCursor(false); });
    if (flags.printOnly(view) && flags.changed(view)) {
        // A drawing that could not be stored is neither replaced by the old stored
        // image nor printed as it: the store's message is the answer.
        if (!m_saving.SaveDiagramImage(view))
            return false;
    }
    if (!m_store.LoadPrintData(name)) {
        showMissing(view);
        return false;
    }
    std::optional<QImage> picture;
    try {
        picture = m_store.storedImage(name);
    } catch (const platform::AppError& error) {
        // Stored data that is not a picture: the loader's message, and no page.
        platform::MsgBox::show(error.summary(), {}, platform::Icon::None, platform::Buttons::Ok);
        return false;
    }
    if (!picture) {
        showMissing(view);
        return false;
    }
    if (flags.printOnly(view))
        m_views.setViewImage(view, *picture);
    printPage(view, *picture);
    return true;
}

void DiagramPrinter::printPage(DiagramView view, const QImage& picture)
{
    const std::unique_ptr<platform::PagePrinter> page =
        m_factory(u"Anatomical Diagram %1 %2"_s.arg(m_views.admissionNumber(), DiagramStore::fileName(view)));
    PrintReportHeader(*page);
    // The drawing keeps its proportions: as large as its place allows, at the place's top.
    const QSizeF fitted = QSizeF(picture.size()).scaled(pictureWidth, pictureHeight, Qt::KeepAspectRatio);
    page->paintPicture(picture, page->currentX() + (pictureWidth - fitted.width()) / 2, page->currentY(),
                       fitted.width(), fitted.height());
    page->setCurrentY(footerY);
    page->setCurrentX(4000);
    page->print(u"PREPARED BY:"_s);
    page->setCurrentY(footerY);
    page->setCurrentX(8000);
    page->print(m_store.printData.strPreparedBy);
    const QString pdf = page->endDoc();
    namespace audit = components::audit;
    audit::record({pdf.isEmpty() ? audit::Event::DocumentPrinted : audit::Event::DocumentSaved,
                   {},
                   m_views.admissionNumber(),
                   u"Anatomical Diagram %1"_s.arg(DiagramStore::fileName(view))});
}

void DiagramPrinter::PrintReportHeader(platform::PagePrinter& page)
{
    const qint16 w = toInt16(page.scaleWidth() - 2 * centredMargin);
    page.setFontName(u"Arial"_s);
    for (const HeaderLine& line : headerLines) {
        if (line.fontSize > 0)
            page.setFontSize(line.fontSize);
        page.setCurrentY(line.y);
        QString text = line.text.toString();
        if (line.value)
            text += m_store.printData.*line.value;
        if (line.x == centred)
            page.setCurrentX((w - toInt16(page.textWidth(text))) / 2.0 + centredMargin);
        else
            page.setCurrentX(line.x);
        if (line.x < vitalSignsX && sharesLineWithVitalSign(line.y))
            text = cutTo(page, text, vitalSignsX - gapBeforeVitalSigns - line.x);
        page.print(text);
    }
    page.setCurrentY(pictureTop);
}

void DiagramPrinter::PrintAllViews()
{
    if (m_store.LoadPrintData(DiagramStore::fileName(DiagramView::FrontBack))) {
        PrintFrontBackView();
        if (m_store.LoadPrintData(DiagramStore::fileName(DiagramView::Side))) {
            const platform::Answer answer = platform::MsgBox::show(
                u"Click OK to print next page. Click CANCEL to cancel printing."_s,
                u"Anatomical Diagram Printing"_s, platform::Icon::None, platform::Buttons::OkCancel);
            if (answer == platform::Answer::Ok)
                PrintSideView();
        }
    } else if (m_store.LoadPrintData(DiagramStore::fileName(DiagramView::Side))) {
        PrintSideView();
    }
}

void DiagramPrinter::cmdSavePrintClose_Click()
{
    m_views.setWaitCursor(true);
    const auto restoreCursor = qScopeGuard([this] { m_views.setWaitCursor(false); });
    try {
        // A view that could not be stored stays on screen, unprinted, in an open window.
        if (!m_saving.saveViews())
            return;
        for (DiagramView view : {DiagramView::FrontBack, DiagramView::Side})
            m_saving.LoadOnePictureFromDBOnly(view, DiagramStore::fileName(view));
        PrintAllViews();
    } catch (const platform::AppError& error) {
        showFailure(error);
        return;
    }
    m_views.setWaitCursor(false);
    m_views.closeWindow();
}
