#include "identification/widgets/IdentificationPrinting.h"

#include "components/Audit.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/SystemDirs.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/PrintDialogs.h"

#include <QPrinter>
#include <QPrinterInfo>

using namespace Qt::Literals::StringLiterals;

namespace identification {
namespace {

void audit(const Printout& printout, bool toPdf)
{
    namespace audit = components::audit;
    audit::record({toPdf ? audit::Event::DocumentSaved : audit::Event::DocumentPrinted,
                   {},
                   printout.patient.idNum,
                   documentTitle(printout.document)});
}

void saveAsPdf(QWidget* parent, const Printout& printout)
{
    const QString suggested = platform::SystemDirs::freshDocumentPath(
        documentTitle(printout.document) + u' ' + printout.patient.idNum, u".pdf"_s);
    const QString path = platform::PrintDialogs::askSavePdf(parent, suggested);
    if (path.isEmpty())
        return;
    writePdf(path, printout, defaultPaper());
    audit(printout, true);
}

} // namespace

void printIdentification(QWidget* parent, db::Connection& connection, const QString& idNum)
{
    const std::optional<PatientIdentity> patient = PatientIdentity::read(connection, idNum);
    if (!patient)
        throw platform::AppError(u"No admission %1 was found."_s.arg(idNum.trimmed()));
    enum Choice
    {
        Wristband,
        Labels,
        Cancel
    };
    const int choice = platform::MsgBox::choose(
        u"Print a wristband or a sheet of labels for %1?"_s.arg(patient->nameAndNumber()), u"Message"_s,
        platform::Icon::Question, {u"&Wristband"_s, u"&Labels"_s, u"Cancel"_s}, Cancel);
    if (choice == Cancel)
        return;
    print(parent, {.document = choice == Wristband ? Document::Wristband : Document::Labels,
                   .patient = *patient,
                   .settings = LabelSettings::read(),
                   .today = platform::Clock::today()});
}

void print(QWidget* parent, const Printout& printout)
{
    const QPrinterInfo installed = QPrinterInfo::defaultPrinter();
    if (installed.isNull()) {
        saveAsPdf(parent, printout);
        return;
    }
    QPrinter printer(installed, QPrinter::HighResolution);
    printer.setDocName(documentTitle(printout.document));
    printer.setPageLayout(pageLayout(printout.document, printout.settings, printer.pageLayout().pageSize()));
    if (!platform::PrintDialogs::askPrint(printer, parent))
        return;
    paintPrintout(printer, printout);
    audit(printout, printer.outputFormat() == QPrinter::PdfFormat);
}

} // namespace identification
