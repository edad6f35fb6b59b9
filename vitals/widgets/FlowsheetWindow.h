#pragma once

#include "vitals/Confirmation.h"
#include "vitals/Escalation.h"
#include "vitals/Observations.h"
#include "vitals/Taking.h"
#include "vitals/widgets/ScoreChart.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace db {
class Connection;
}

namespace vitals {

class TrendChart;

// Every taking of an admission, newest first, beside one trend chart per sign. A value
// outside the range table is marked; a confirmed value carries a mark whose tooltip
// says who confirmed it and when. The admission window hands over what it needs.
class FlowsheetWindow final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlowsheetWindow)

public:
    struct Patient
    {
        QString idNum;
        QString name; // "Last, First Middle"
        QString room;
    };

    // Reads the takings and confirmations (three statements: the confirmations' table is
    // looked for first). Throws platform::AppError.
    FlowsheetWindow(db::Connection& connection, const Patient& patient, QWidget* parent = nullptr);
    ~FlowsheetWindow() override;

    // Whether a cell shows a value outside its range, and its confirmation mark.
    static constexpr int OutsideRangeRole = Qt::UserRole + 1;
    static constexpr int ConfirmedRole = Qt::UserRole + 2;
    // Who confirmed the cell's value and when, one line per confirmation.
    static constexpr int ConfirmationsRole = Qt::UserRole + 3;
    // The score cell's risk (vitals::Risk as a number); none without a whole score.
    static constexpr int RiskRole = Qt::UserRole + 4;
    // The nurse's recorded responses to the score cell's taking, one line each.
    static constexpr int ResponsesRole = Qt::UserRole + 5;

    const QList<Taking>& takings() const { return m_takings; }
    const QList<TrendChart*>& charts() const { return m_charts; }
    ScoreChart* scoreChart() const { return m_scoreChart; }
    QTableWidget* table() const { return m_table; }
    QPushButton* printButton() const { return m_print; }
    // The charts as one picture, as printed.
    QImage chartsPicture(const QSize& size) const;
    // The table as printed: a row per taking, marked as the window marks it (HTML, escaped).
    QString takingsHtml() const;

private:
    void fillTable();
    QString cellHtml(int row, int column) const;
    QTableWidgetItem* cellItem(const Taking& taking, int column) const;
    QTableWidgetItem* scoreItem(const Taking& taking, const Observations& observed) const;
    static QTableWidgetItem* centred(const QString& text, const QString& tip);
    QList<ScoreChart::Point> scorePoints() const;
    Bands spo2Bands() const;
    QTableWidgetItem* valueItem(const Taking& taking, const QList<Sign>& signs, const QString& text) const;
    QWidget* buildCharts();
    void print();

    Patient m_patient;
    QList<Taking> m_takings;
    bool m_observationsRecorded = false;
    QHash<QString, Observations> m_observations;         // by Marker
    QHash<QString, QList<EscalationAnswer>> m_responses; // by Marker
    bool m_confirmationsRecorded = false;
    QList<Confirmation> m_confirmations;
    QTableWidget* m_table = nullptr;
    QWidget* m_chartArea = nullptr;
    QList<TrendChart*> m_charts;
    ScoreChart* m_scoreChart = nullptr;
    QPushButton* m_print = nullptr;
};

} // namespace vitals
