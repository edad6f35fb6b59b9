#pragma once

#include <QDialog>

// The anatomical diagram window: body views on which injuries are marked, stored
// with the patient and printed. Opened modally by the admission window, which sets
// strIDNum and HospNum before showing it.
class frmAnatomicalDiagram final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAnatomicalDiagram)

public:
    explicit frmAnatomicalDiagram(QWidget* parent = nullptr);
    ~frmAnatomicalDiagram() override;

    QString strIDNum;
    QString HospNum;
};
