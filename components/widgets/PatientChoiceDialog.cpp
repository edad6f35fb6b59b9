/*
 * Shows the admissions as a four-column table behind a case-insensitive filter proxy and lets the
 * nurse pick one row. Each row stores its position in the caller's list under IndexRole, so
 * chosenIndex maps the highlighted proxy row back to the caller's list however the rows are
 * filtered. eventFilter turns key presses on the filter field and the table into highlight moves
 * or acceptance. filterChanged keeps the top remaining row highlighted, and OK enabled only while
 * rows remain. choose builds the dialog, runs it modally and returns the index, or -1.
 */
#include "components/widgets/PatientChoiceDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace components {
namespace {
// A role past Qt::UserRole, set only on each row's Name item.
constexpr int IndexRole = Qt::UserRole + 1;
}

PatientChoiceDialog::PatientChoiceDialog(const QList<AdmissionChoice>& choices, const QString& prompt,
                                         QWidget* parent)
    : QDialog(parent), m_filter(new QLineEdit(this)), m_table(new QTableView(this)),
      m_model(new QStandardItemModel(0, 4, this)), m_proxy(new QSortFilterProxyModel(this))
{
    setObjectName(u"frmPatientChoice"_s);
    setWindowTitle(u"Choose a Patient"_s);

    auto* label = new QLabel(prompt, this);
    label->setObjectName(u"lblPrompt"_s);
    m_filter->setObjectName(u"txtFilter"_s);
    m_filter->setPlaceholderText(u"Type to narrow the list"_s);
    m_filter->setClearButtonEnabled(true);
    // Both the field and the table are filtered, so Enter accepts from either. Arrows and paging
    // are taken over only in the field; the table keeps its own.
    m_filter->installEventFilter(this);

    m_model->setHorizontalHeaderLabels({u"Name"_s, u"Admission No."_s, u"Room"_s, u"Admitted"_s});
    fill(choices);
    m_proxy->setSourceModel(m_model);
    // Column -1 matches the filter text against all four columns.
    m_proxy->setFilterKeyColumn(-1);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);

    m_table->setObjectName(u"lstPatients"_s);
    m_table->setModel(m_proxy);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->resizeColumnsToContents();
    m_table->setColumnWidth(0, qMax(m_table->columnWidth(0), 220));
    m_table->installEventFilter(this);
    connect(m_table, &QTableView::doubleClicked, this, &PatientChoiceDialog::acceptIfChosen);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PatientChoiceDialog::acceptIfChosen);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_filter, &QLineEdit::textChanged, this, &PatientChoiceDialog::filterChanged);
    m_ok = buttons->button(QDialogButtonBox::Ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_filter);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);
    resize(620, 380);

    // Applies the empty filter by hand, since textChanged has not fired. This highlights the first
    // row and sets OK, which stays disabled for an empty list.
    filterChanged({});
    m_filter->setFocus();
}

void PatientChoiceDialog::fill(const QList<AdmissionChoice>& choices)
{
    for (int i = 0; i < choices.size(); ++i) {
        const AdmissionChoice& c = choices.at(i);
        QList<QStandardItem*> row;
        for (const QString& text : {c.name, c.idNum, c.room, c.admitted})
            row << new QStandardItem(text);
        // i is the row's index in the caller's list, kept on the Name item so it survives
        // filtering.
        row.first()->setData(i, IndexRole);
        m_model->appendRow(row);
    }
}

int PatientChoiceDialog::chosenIndex() const
{
    const QModelIndex current = m_table->currentIndex();
    if (!current.isValid())
        return -1;
    // Reads the role from column 0 of the current proxy row, whichever cell holds the cursor.
    return m_proxy->index(current.row(), 0).data(IndexRole).toInt();
}

void PatientChoiceDialog::filterChanged(const QString& text)
{
    m_proxy->setFilterFixedString(text.trimmed());
    // Highlight the best remaining row so that Enter always has something to take.
    if (m_proxy->rowCount() > 0)
        m_table->setCurrentIndex(m_proxy->index(0, 0));
    if (m_ok)
        m_ok->setEnabled(m_proxy->rowCount() > 0);
}

void PatientChoiceDialog::moveHighlight(int step)
{
    const int rows = m_proxy->rowCount();
    if (rows == 0)
        return;
    // Clamped to the list. From row 2 a step of -5 lands on row 0, and with no current row (-1) a
    // step of 1 also lands on row 0.
    const int row = std::clamp(m_table->currentIndex().row() + step, 0, rows - 1);
    m_table->setCurrentIndex(m_proxy->index(row, 0));
}

void PatientChoiceDialog::acceptIfChosen()
{
    if (chosenIndex() >= 0)
        accept();
}

bool PatientChoiceDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        acceptIfChosen();
        // Enter is consumed even when no row is chosen, so it never reaches the dialog's own
        // default-button handling.
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (watched == m_filter) {
            moveHighlight(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (watched == m_filter) {
            // A page is the number of rows that fit in the viewport, less one, and at least 1. A
            // 300-pixel viewport with 25-pixel rows gives 11. The inner qMax guards against a zero
            // row height.
            const int page = qMax(1, m_table->viewport()->height() / qMax(1, m_table->rowHeight(0)) - 1);
            moveHighlight(key->key() == Qt::Key_PageUp ? -page : page);
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

int PatientChoiceDialog::choose(const QList<AdmissionChoice>& choices, const QString& prompt)
{
    PatientChoiceDialog dialog(choices, prompt, QApplication::activeWindow());
    // chosenIndex is read while the dialog still exists; Cancel, Escape or closing the window give
    // -1.
    return dialog.exec() == QDialog::Accepted ? dialog.chosenIndex() : -1;
}

} // namespace components
