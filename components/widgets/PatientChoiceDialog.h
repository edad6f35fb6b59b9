#pragma once

#include "components/PatientSearch.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace components {

// Lets the nurse pick one admission when the typed text does not name exactly one.
// Typing narrows the list (any column, ignoring case); Up/Down move, Enter takes the
// highlighted row, Escape gives up.
class PatientChoiceDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PatientChoiceDialog)

public:
    PatientChoiceDialog(const QList<AdmissionChoice>& choices, const QString& prompt,
                        QWidget* parent = nullptr);

    // Index into the choices of the highlighted row, -1 when none is shown.
    int chosenIndex() const;

    // Runs the window modally over the active window; -1 when the nurse gave up.
    static int choose(const QList<AdmissionChoice>& choices, const QString& prompt);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(const QList<AdmissionChoice>& choices);
    void filterChanged(const QString& text);
    void moveHighlight(int step);
    void acceptIfChosen();

    QLineEdit* m_filter;
    QTableView* m_table;
    QStandardItemModel* m_model;
    QSortFilterProxyModel* m_proxy;
    QPushButton* m_ok = nullptr;
};

} // namespace components
