#pragma once

#include "admission/frmAdmissionRecord.h"
#include "tests/support/NurseSession.h"

#include <QPushButton>

class frmAnatomicalDiagram;

namespace testsupport {

// The admission window over a logged-in nurse's session, driven as she drives it.
class AdmissionWard : public NurseSession
{
public:
    using NurseSession::NurseSession;
    ~AdmissionWard() override; // the window goes before the session
    AdmissionWard(const AdmissionWard&) = delete;
    AdmissionWard& operator=(const AdmissionWard&) = delete;

    // A new window over the session, shown and active (as after a restart of the program).
    void open();
    // Another nurse logs in (after Switch User), and a new window opens over her session.
    void logIn(const Nurse& nurse);

    // Types the text into the admission box and confirms it with Enter.
    void lookUp(const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void click(QPushButton* button);
    // The diagram the window opened, with one stroke drawn on its first view; null when none is up.
    static frmAnatomicalDiagram* drawOnOpenDiagram();

    std::unique_ptr<frmAdmissionRecord> form;
};

} // namespace testsupport
