#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace components {

// The log-in window: user name or employee code, password, OK and Cancel. OK hands
// both to `attempt`; the window closes only when it succeeds, otherwise the password
// is cleared for the next try. Cancel or closing the window gives up.
class LoginDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginDialog)

public:
    using Attempt = std::function<bool(const QString& user, const QString& password)>;

    // `where` names the database the nurse is logging in to (never a password).
    LoginDialog(Attempt attempt, const QString& where, QWidget* parent = nullptr);

    QLineEdit* txtUserName;
    QLineEdit* txtPassword;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QLabel* lblStatus; // a notice about the database, hidden when there is none

    void setStatus(const QString& text);

private:
    void cmdOK_Click();
    void updateOk();

    Attempt m_attempt;
};

} // namespace components
