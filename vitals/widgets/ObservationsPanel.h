#pragma once

#include "vitals/Escalation.h"
#include "vitals/Observations.h"
#include "vitals/widgets/VitalSignRules.h"

#include <QDialog>
#include <functional>

#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace db {
class Connection;
}

namespace vitals {

// The rest of a taking's observations, beside the vital-sign boxes: air or oxygen,
// consciousness, the SpO2 scale, pain, weight and height (BMI shown), capillary glucose;
// and the early warning score of what is typed, parameter by parameter, in the chart's
// colours. A small window the admission window opens by a key; what it holds stays until
// the record is saved or emptied, so closing it loses nothing. Enter moves on as in the
// vital-sign boxes, asking about a value outside its range; Enter on Close closes.
//
// The window passes its vital-sign boxes and a label of its own (the badge) that shows
// the score while the panel is shut; both follow every keystroke.
class ObservationsPanel final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ObservationsPanel)

public:
    ObservationsPanel(const VitalSignRules::Boxes& boxes, QLabel* badge, QWidget* parent);
    ~ObservationsPanel() override;

    // The observations as typed, glucose in mmol/L, the scale with who set it and when:
    // the nurse logged in (`employeeCode`) when she changed it here, otherwise as it came.
    Observations observations(const QString& employeeCode) const;
    // A record loaded: the scale in force carries over from the patient's latest taking
    // (none: scale 1); every box empties.
    void startTaking(const std::optional<Observations>& latest);
    // Whether the hospital database records observations; without, the badge says the
    // score is off.
    void setRecorded(bool recorded);

    // The score of the taking as the boxes hold it now.
    EarlyWarning score() const;

    // Before a save: where the score calls for a response, asks the nurse for it. False
    // when she went back to the record instead.
    bool askEscalation();
    // The nurse's response to the score, once askEscalation had her give one.
    std::optional<EscalationAnswer> answer() const { return m_answer; }

    // What the nurse enters here, named, for the record's entries: the unsaved-changes check
    // and the draft keep them as they keep the vital-sign boxes.
    QList<QWidget*> entries() const;

    // The controls, for the window's focus chain and for tests.
    QComboBox* oxygen() const { return m_oxygen; }
    QLineEdit* oxygenRate() const { return m_rate; }
    QComboBox* oxygenUnit() const { return m_unit; }
    QLineEdit* oxygenDevice() const { return m_device; }
    QComboBox* consciousness() const { return m_consciousness; }
    QComboBox* scale() const { return m_scale; }
    QLineEdit* pain() const { return m_pain; }
    QLineEdit* weight() const { return m_weight; }
    QLineEdit* height() const { return m_height; }
    QLineEdit* glucose() const { return m_glucose; }
    QLabel* bmi() const { return m_bmi; }
    QLabel* total() const { return m_total; }
    QLabel* parameterScore(Parameter parameter) const { return m_scores[static_cast<size_t>(parameter)]; }
    QPushButton* closeButton() const { return m_close; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QLineEdit* numberBox(const QString& name, int maxLength);
    void refresh();
    void tintBoxes(const EarlyWarning& result) const;
    void showScore(QLabel* label, const QString& text, const QColor& colour) const;
    bool passes(QLineEdit* box);
    void moveOn(QWidget* from);

    VitalSignRules::Boxes m_boxes;
    QLabel* m_badge;
    bool m_recorded = true;
    Observations m_carried; // the scale as loaded, and who set it
    std::optional<EscalationAnswer> m_answer;
    GlucoseUnit m_glucoseUnit;

    QComboBox* m_oxygen = nullptr;
    QLineEdit* m_rate = nullptr;
    QComboBox* m_unit = nullptr;
    QLineEdit* m_device = nullptr;
    QComboBox* m_consciousness = nullptr;
    QComboBox* m_scale = nullptr;
    QLabel* m_scaleSet = nullptr;
    QLineEdit* m_pain = nullptr;
    QLineEdit* m_weight = nullptr;
    QLineEdit* m_height = nullptr;
    QLabel* m_bmi = nullptr;
    QLineEdit* m_glucose = nullptr;
    std::array<QLabel*, AllParameters.size()> m_scores{};
    QLabel* m_total = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace vitals
