#pragma once

#include <QObject>

class QCheckBox;
class QEvent;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace admission {

// The rules of the "Vital Signs" frame while the nurse types: which keys each box
// takes, the plausibility question and the move to the next control on Enter, and
// the two blood-pressure modes chosen by chkBP.
//
// How the window attaches them (once, after building its controls, with chkBP
// already in its starting state):
//     m_vitalSigns = new admission::VitalSignRules({.systolic = txtBloodPressure0,
//         .diastolic = txtBloodPressure1, .temperature = txtTemperature,
//         .pulseRate = txtPulserate, .respiratoryRate = txtRespiratoryrate,
//         .chkBP = chkBP, .slash = lblBp1}, this);
// It installs an event filter on the five filtered boxes and follows chkBP's state
// changes (chkBP_Click). In one-box mode it hides the diastolic box and the slash
// label; a window that shows and hides tab contents itself should leave those two to
// this class. txtO2Sat needs nothing: it takes every key up to its length limit.
// Enter moves on with the window's focus chain, as a Tab would.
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
        QWidget* slash = nullptr; // lblBp(1), the "/" between the two boxes; optional
    };

    // Sets the length limits and the current blood-pressure mode (texts untouched).
    VitalSignRules(const Boxes& boxes, QObject* parent);
    ~VitalSignRules() override;

    bool twoBoxMode() const;

    // Switches the blood-pressure mode to chkBP's state, emptying the boxes that the
    // new mode starts afresh. Runs on every state change of chkBP, by the nurse or by
    // code (a loader that sets chkBP fills the boxes afterwards).
    void chkBP_Click();

    // True when the box holds nothing but blanks and line breaks; such a box is
    // emptied. A blank standing between two line breaks counts as content.
    static bool Validate_Text_IsNull(QPlainTextEdit* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyMode();
    bool keyPress(QLineEdit* box, QKeyEvent* key);
    void enterPressed(QLineEdit* box);

    Boxes m_boxes;
};

} // namespace admission
