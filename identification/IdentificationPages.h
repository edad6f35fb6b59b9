#pragma once

#include "identification/IdentificationSettings.h"
#include "identification/PatientIdentity.h"

#include <QDate>
#include <QPageLayout>
#include <QString>

class QPagedPaintDevice;

// The two printed documents that name the patient: the wristband, a strip of the size the
// settings give, and a sheet of specimen and chart labels in the settings' grid. Each shows
// the name, both numbers, the date of birth with the age, the sex and a barcode of the
// admission number.
namespace identification {

enum class Document
{
    Wristband,
    Labels
};

// The paper a sheet goes on where nothing else is chosen: A4, or Letter where the
// system's measures are not metric.
QPageSize defaultPaper();

// "Wristband", "Patient Labels": the title of the print job and of a saved PDF.
QString documentTitle(Document document);

// The wristband's own strip, whatever the paper; the labels on `paper` (A4, Letter...).
QPageLayout pageLayout(Document document, const LabelSettings& settings, const QPageSize& paper);

struct Printout
{
    Document document = Document::Wristband;
    PatientIdentity patient;
    LabelSettings settings;
    QDate today; // the age printed is the patient's on this day
};

// Paints the document on the device, whose page layout pageLayout() gave. Throws
// platform::AppError when the device cannot be painted on or the barcode cannot be made.
void paintPrintout(QPagedPaintDevice& device, const Printout& printout);

// Writes the document as a PDF file at `path`.
void writePdf(const QString& path, const Printout& printout, const QPageSize& paper);

} // namespace identification
