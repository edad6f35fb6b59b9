#pragma once

#include "identification/IdentificationSettings.h"
#include "identification/PatientIdentity.h"

#include <QDate>
#include <QString>
#include <QVariantList>

// The two printed documents that name the patient: the wristband, a strip of the size the
// settings give, and a sheet of specimen and chart labels in the settings' grid. Each shows
// the name, both numbers, the date of birth with the age, the sex and a barcode of the
// admission number. Their report files place these; this is what the files are given.
namespace identification {

enum class Document
{
    Wristband,
    Labels
};

struct Printout
{
    Document document = Document::Wristband;
    PatientIdentity patient;
    LabelSettings settings;
    QDate today; // the age printed is the patient's on this day
};

// The name of the document's report file: "Wristband.rpt", "Patient Labels.rpt".
QString reportFileName(Document document);

// The name the report files give the barcode's image.
inline constexpr auto BarcodeImage = u"Barcode";

// The values of the report files' parameters, in their order: IDNum, HospNum, Name,
// BirthAgeSex, BandLength and BandWidth (millimetres, the longer side first), Columns, Rows.
QVariantList reportValues(const Printout& printout);

} // namespace identification
