#pragma once

#include "ward/BoardPatient.h"

#include <QDialog>
#include <QSet>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace ward {

// Every admitted patient of the station's rooms: the latest early warning score in its risk's
// colour and its trend, the last taking and when the next is due; overdue rows first, then by
// risk. It reads through the functions it is given (the admission window runs them as its
// other database calls), refreshes every minute and when told a save was made, and keeps the
// nurse's selection and scroll across refreshes. Enter or a double click asks for the patient.
class WardBoardWindow final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WardBoardWindow)

public:
    using Reader = std::function<QList<BoardPatient>()>;
    // The admissions with a draft or a kept save at this station.
    using KeptReader = std::function<QSet<QString>()>;
    using Clock = std::function<QDateTime()>;

    enum Column
    {
        Room,
        Patient,
        Admission,
        Score,
        Risk,
        TrendArrow,
        LastTaking,
        NextDue,
        Kept,
        ColumnCount
    };
    static constexpr int IdNumRole = Qt::UserRole + 1;
    static constexpr int OverdueRole = Qt::UserRole + 2;

    WardBoardWindow(QString rooms, Reader read, KeptReader kept, Clock clock, QWidget* parent = nullptr);

    // Reads the board again; a failure leaves the rows as they were and says so in the window.
    void refresh();
    QTableWidget* table() const { return m_table; }
    QPushButton* printButton() const { return m_print; }
    QTimer* refreshTimer() const { return m_timer; }
    const QList<BoardPatient>& patients() const { return m_patients; }
    // The rows as printed on the handover sheet (HTML, escaped), in the board's order.
    QString rowsHtml() const;

signals:
    void openAdmission(const QString& idNum);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();
    QStringList cellTexts(const BoardPatient& patient, bool printed) const;
    QString selectedIdNum() const;
    void openSelected();
    void print();

    QString m_rooms;
    Reader m_read;
    KeptReader m_kept;
    Clock m_clock;
    QList<BoardPatient> m_patients;
    QDateTime m_readAt;
    QTableWidget* m_table = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_print = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace ward
