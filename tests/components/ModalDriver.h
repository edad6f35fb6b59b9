#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace testsupport {

// Runs `steps` on the modal window once it is open, then closes it if the steps did
// not, so a failing check cannot leave the test waiting on the window.
template <class Steps> void whenModalOpens(QObject* context, Steps steps)
{
    QTimer::singleShot(0, context, [steps] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        steps(dialog);
        if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget()); open == dialog)
            open->reject();
    });
}

} // namespace testsupport
