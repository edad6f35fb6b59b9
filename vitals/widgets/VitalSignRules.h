#pragma once

#include "vitals/Confirmation.h"
#include "vitals/Taking.h"

#include <QList>
#include <QObject>

#include <optional>

class QCheckBox;
class QEvent;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace vitals {

// The rules of the "Vital Signs" frame while the nurse types: which keys each box
// takes, the range question, the question about a change from the previous taking
// and the move to the next control on Enter, and the two blood-pressure modes chosen
// by chkBP. Every Yes to a question is kept as a confirmation for the save to record.
//
// How the window attaches them (once, after building its controls, with chkBP
// already in its starting state):
//     m_vitalSigns = new vitals::VitalSignRules({.systolic = txtBloodPressure0,
//         .diastolic = txtBloodPressure1, .temperature = txtTemperature,
//         .pulseRate = txtPulserate, .respiratoryRate = txtRespiratoryrate,
//         .chkBP = chkBP, .slash = lblBp1, .o2Sat = txtO2Sat}, this);
// It installs an event filter on the five filtered boxes and follows chkBP's state
// changes (chkBP_Click). In one-box mode it hides the diastolic box and the slash
// label; a window that shows and hides tab contents itself should leave those two to
// this class. txtO2Sat takes every key up to its length limit; Enter there asks only
// the delta question. Enter moves on with the window's focus chain, as a Tab would,
// so the window's focus order is the Enter order. Focusing a box by Enter, Tab, a
// click or after a question selects its whole text, so typing replaces the old value.
class VitalSignRules final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VitalSignRules)

public:
    struct Boxes
    {
        QLineEdit* systolic = nullptr;  // txtBloodPressure(0)
        QLineEdit* diastolic = nullptr; // txtBloodPressure(1)
        QLineEdit* temperature = nullptr;
        QLineEdit* pulseRate = nullptr;
        QLineEdit* respiratoryRate = nullptr;
        QCheckBox* chkBP = nullptr;
        QWidget* slash = nullptr;   // lblBp(1), the "/" between the two boxes; optional
        QLineEdit* o2Sat = nullptr; // optional: without it O2 saturation is never asked about
    };

    // Sets the length limits and the current blood-pressure mode (texts untouched).
    VitalSignRules(const Boxes& boxes, QObject* parent);
    ~VitalSignRules() override;

    bool twoBoxMode() const;

    // The taking a typed value is compared with (the latest stored one of the record
    // loaded; none for a new record). Forgets the confirmations kept so far.
    void setPreviousTaking(const std::optional<Taking>& previous);
    // The confirmations of the values still in their boxes: a value typed over after
    // its Yes is no longer confirmed.
    QList<Confirmation> confirmations() const;

    // Switches the blood-pressure mode to chkBP's state, emptying the boxes that the
    // new mode starts afresh. Runs on every state change of chkBP, by the nurse or by
    // code (a loader that sets chkBP fills the boxes afterwards).
    void chkBP_Click();

    // Save's turn of the checks that Enter makes: every one not yet answered for the
    // values now in the boxes, in Enter order, each Yes kept as a confirmation. False at
    // the first one refused, with the focus there. An empty box asks nothing.
    bool checkBeforeSave();

    // True when the box holds nothing but blanks and line breaks; such a box is
    // emptied. A blank standing between two line breaks counts as content.
    static bool Validate_Text_IsNull(QPlainTextEdit* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyMode();
    void focusedIn(QLineEdit* box, Qt::FocusReason reason);
    bool keyPress(QLineEdit* box, QKeyEvent* key);
    bool inUse(const QLineEdit* box) const;
    // The checks of one box, as Enter makes them; false when the nurse refused.
    bool passes(QLineEdit* box);
    bool rangePasses(QLineEdit* box, Sign sign, Sign backTo);
    bool deltaPasses(QLineEdit* box, Sign sign);
    bool pairPasses(); // the systolic value not below the diastolic
    bool answered(const QLineEdit* box, Confirmation::Rule rule) const;
    void keep(QLineEdit* box, Sign sign, Confirmation::Rule rule, const QString& bound,
              const QString& previous);

    Boxes m_boxes;
    std::optional<Taking> m_previous;
    struct Kept
    {
        QLineEdit* box;
        Confirmation confirmation;
    };
    QList<Kept> m_kept;
};

} // namespace vitals
