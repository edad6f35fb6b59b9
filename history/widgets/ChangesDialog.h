#pragma once

#include "history/Revisions.h"

#include <QDialog>

class QTableWidget;

namespace history {

// Their version beside the nurse's, field by field, only the fields that differ.
class ChangesDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChangesDialog)

public:
    ChangesDialog(const Revision& theirs, const Fields& mine, QWidget* parent = nullptr);

    QTableWidget* tblChanges;
};

} // namespace history
