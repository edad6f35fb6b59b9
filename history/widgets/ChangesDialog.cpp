/*
 * Builds a comparison window from a saved revision and the nurse's unsaved field values.
 * RecordFields::differing picks the keys that differ, and each key becomes one read-only table row
 * holding the field's label, the saved value and the nurse's value. Both the intro label and the
 * second column header name the employee who saved the revision.
 */
#include "history/widgets/ChangesDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace history {

ChangesDialog::ChangesDialog(const Revision& theirs, const Fields& mine, QWidget* parent)
    : QDialog(parent), tblChanges(new QTableWidget(this))
{
    setObjectName(u"frmChanges"_s);
    setWindowTitle(u"Changes - Admission Record"_s);
    tblChanges->setObjectName(u"tblChanges"_s);
    // Rows keep the order differing returns. An empty list leaves the table with no rows and
    // switches the intro to the same-entries text.
    const QStringList keys = RecordFields::differing(theirs.fields, mine);
    auto* intro = new QLabel(
        keys.isEmpty()
            ? u"Your entries are the same as the saved version."_s
            : u"The fields that differ between the version %1 saved and yours:"_s.arg(theirs.employeeName),
        this);
    // Plain text, so an employee name holding markup-like characters is shown as typed.
    intro->setTextFormat(Qt::PlainText);
    tblChanges->setColumnCount(3);
    tblChanges->setHorizontalHeaderLabels(
        {u"Field"_s, u"Saved by %1"_s.arg(theirs.employeeName), u"Yours"_s});
    tblChanges->setRowCount(static_cast<int>(keys.size()));
    for (int row = 0; row < keys.size(); ++row) {
        const QString& key = keys[row];
        const QStringList cells{RecordFields::label(key), theirs.fields.value(key), mine.value(key)};
        for (int column = 0; column < 3; ++column)
            tblChanges->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    tblChanges->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblChanges->setWordWrap(true);
    tblChanges->verticalHeader()->hide();
    tblChanges->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tblChanges->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    tblChanges->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // Rows follow their wrapped text as the columns get their widths.
    tblChanges->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(tblChanges, 1);
    layout->addWidget(buttons);
    // Never beyond the screen at any scale: the table scrolls.
    const QRect available = screen()->availableGeometry();
    // A 1280×680 available area opens the window at 760×420, while a 700-pixel-wide area cuts the
    // width to 660.
    resize(std::min(760, available.width() - 40), std::min(420, available.height() - 60));
}

} // namespace history
