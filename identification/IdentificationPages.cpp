#include "identification/IdentificationPages.h"

using namespace Qt::Literals::StringLiterals;

namespace identification {

QString reportFileName(Document document)
{
    return document == Document::Wristband ? u"Wristband.rpt"_s : u"Patient Labels.rpt"_s;
}

QVariantList reportValues(const Printout& printout)
{
    const PatientIdentity& p = printout.patient;
    const QSizeF band = printout.settings.wristbandMillimetres;
    // A band is longer than it is wide, whichever way round a site wrote its size.
    return {p.idNum,
            p.hospNum,
            QString(p.name() + u' ' + p.middleName).trimmed(),
            p.birthAgeSex(printout.today),
            QString::number(std::max(band.width(), band.height())),
            QString::number(std::min(band.width(), band.height())),
            QString::number(std::max(1, printout.settings.columns)),
            QString::number(std::max(1, printout.settings.rows))};
}

} // namespace identification
