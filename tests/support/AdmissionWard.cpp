/*
 * Opens the admission-record window on the ward's current nurse session and drives it with
 * simulated keys and mouse drags. logIn closes the window, changes nurse and reopens it; lookUp
 * types into the ID field; drawOnOpenDiagram draws one stroke on the diagram dialog when it is the
 * active modal window.
 */
#include "tests/support/AdmissionWard.h"

#include "diagram/widgets/DrawingView.h"
#include "diagram/widgets/frmAnatomicalDiagram.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace testsupport {

AdmissionWard::~AdmissionWard()
{
    // The window is destroyed first, before the rest of the ward is torn down.
    form.reset();
}

void AdmissionWard::open()
{
    // The old window is gone before the new one is built, so two windows never exist at once.
    form.reset();
    form = std::make_unique<frmAdmissionRecord>(session());
    form->show();
    QApplication::setActiveWindow(form.get());
    // Only warns, so a slow window manager does not fail tests that do not depend on focus.
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("the window did not become active; focus checks may fail");
}

void AdmissionWard::logIn(const Nurse& nurse)
{
    // The window built on the old session is closed before the nurse changes, then opened again on
    // the new session.
    form.reset();
    NurseSession::logIn(nurse);
    open();
}

void AdmissionWard::lookUp(const QString& text, Qt::KeyboardModifiers modifiers)
{
    form->txtID->setFocus();
    QTest::keyClicks(form->txtID, text);
    QTest::keyClick(form->txtID, Qt::Key_Return, modifiers);
}

void AdmissionWard::click(QPushButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

frmAnatomicalDiagram* AdmissionWard::drawOnOpenDiagram()
{
    // Returns nullptr and draws nothing unless the active modal window is the anatomical diagram.
    auto* diagram = qobject_cast<frmAnatomicalDiagram*>(QApplication::activeModalWidget());
    if (!diagram)
        return nullptr;
    diagram::DrawingView& view = diagram->Picture1();
    // One stroke from (150, 100) to (180, 140) inside the drawing view.
    QTest::mousePress(&view, Qt::LeftButton, {}, {150, 100});
    QTest::mouseMove(&view, {180, 140});
    QTest::mouseRelease(&view, Qt::LeftButton, {}, {180, 140});
    return diagram;
}

} // namespace testsupport
