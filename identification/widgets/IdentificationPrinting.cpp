#include "identification/widgets/IdentificationPrinting.h"

#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/widgets/MsgBox.h"
#include "reports/ReportAccess.h"

using namespace Qt::Literals::StringLiterals;

namespace identification {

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

void prepareReport(const Printout& printout)
{
    // The code first: a number the symbology cannot hold stops before anything is opened.
    const Barcode code = Barcode::encode(printout.patient.idNum, printout.settings.symbology);
    reports::PrepareReport(reports::programFolder() + u'/' + reportFileName(printout.document),
                           reportValues(printout));
    // A linear code's bars take the box's height; a matrix stays square.
    reports::objReport->setImage(QString::fromUtf16(BarcodeImage), code.image(),
                                 code.isLinear() ? reports::ImageFit::Stretch
                                                 : reports::ImageFit::KeepAspect);
}

void print(QWidget* parent, const Printout& printout)
{
    Q_UNUSED(parent) // the viewer has no owner: it is modal over the whole program
    prepareReport(printout);
    reports::ShowReport(false, reports::objReport->documentTitle(), false);
}

} // namespace identification
