#pragma once

#include "vitals/Escalation.h"

#include <QDialog>

#include <optional>

class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace vitals {

// Asked on a save whose score calls for a response (medium, high, or a single 3): whom the
// nurse escalated to, or why she did not, with her own words. The answers come from the
// hospital's setting; one must be picked, and a "because …" one needs its reason. Cancel
// goes back to the record unsaved. Keys alone: the arrows pick, Tab reaches the words.
class EscalationQuestion final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EscalationQuestion)

public:
    EscalationQuestion(const EarlyWarning& score, QWidget* parent);
    ~EscalationQuestion() override;

    // Shows the question; none when the nurse went back to the record.
    static std::optional<EscalationAnswer> ask(const EarlyWarning& score, QWidget* parent);

    EscalationAnswer answer() const;
    QButtonGroup* responses() const { return m_responses; }
    QLineEdit* detail() const { return m_detail; }
    QPushButton* recordButton() const { return m_record; }

private:
    void updateRecordButton();

    EarlyWarning m_score;
    QButtonGroup* m_responses = nullptr;
    QLineEdit* m_detail = nullptr;
    QPushButton* m_record = nullptr;
};

} // namespace vitals
