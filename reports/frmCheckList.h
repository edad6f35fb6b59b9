#pragma once

#include <QDialog>
#include <array>

namespace db {
class RecordSet;
}

class QLabel;
class QPushButton;

namespace reports {

// Before the discharge summary is printed: shows whether the final diagnosis, the
// course in the ward, the operations done and the discharge medications have been
// entered, each row with a tick or a cross. Only when all four exist does its button
// read "Print".
class frmCheckList final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmCheckList)

public:
    enum class Mark
    {
        Frame,
        Tick,
        Cross
    };

    explicit frmCheckList(const QString& txtID, QWidget* parent = nullptr);

    // Asks the database for the four counts; call before each showing. Failures
    // (the query, a count that is not a number) propagate as AppError.
    void Form_Load();
    // Shows the outcome of one result of the checklist query (no row: nothing known).
    void applyCounts(const db::RecordSet& counts);

    QPushButton* cmdOk() const { return m_cmdOk; }
    Mark mark(int row) const { return m_marks.at(row); }

private:
    void cmdOk_Click();
    void setMark(int row, Mark mark);

    QString m_txtID;
    QPushButton* m_cmdOk = nullptr;
    std::array<QLabel*, 4> m_imgDefault{};
    std::array<Mark, 4> m_marks{Mark::Frame, Mark::Frame, Mark::Frame, Mark::Frame};
};

} // namespace reports
