#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace workstation {

// The screen over a locked workstation: who is logged in, her password, Unlock and
// Switch User. It shows no patient data. `unlock` checks a password and returns an
// empty text when it is right, otherwise what the nurse is told.
class LockScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LockScreen)

public:
    using Unlock = std::function<QString(const QString& password)>;

    LockScreen(const QString& nurseName, Unlock unlock);

    QLineEdit* txtPassword;
    QPushButton* cmdUnlock;
    QPushButton* cmdSwitchUser;
    QLabel* lblMessage;

signals:
    void unlocked();
    void switchUserRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cmdUnlock_Click();

    Unlock m_unlock;
};

} // namespace workstation
