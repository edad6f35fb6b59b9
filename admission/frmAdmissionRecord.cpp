#include "admission/frmAdmissionRecord.h"

using namespace Qt::Literals::StringLiterals;

frmAdmissionRecord::frmAdmissionRecord(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(u"Visual Halvex - Admission Record (History & P.E. Entry)"_s);
}

frmAdmissionRecord::~frmAdmissionRecord() = default;
