#pragma once

#include <QDialog>

// The admission record window: the program's main window, shown modally by Main.
class frmAdmissionRecord final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAdmissionRecord)

public:
    explicit frmAdmissionRecord(QWidget* parent = nullptr);
    ~frmAdmissionRecord() override;
};
