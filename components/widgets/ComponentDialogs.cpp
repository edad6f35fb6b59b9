/*
 * Fills the two components' Asking bundles with callbacks backed by windows. A log-in runs a modal
 * LoginDialog over the active window, and patient choice goes to PatientChoiceDialog::choose.
 * Every message goes through platform::MsgBox with its own title and icon.
 */
#include "components/widgets/ComponentDialogs.h"

#include "components/widgets/LoginDialog.h"
#include "components/widgets/PatientChoiceDialog.h"
#include "platform/AppError.h"
#include "platform/widgets/MsgBox.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

namespace components {
namespace {

void runLogIn(const CurrentUser::Attempt& attempt, const QString& where, const QString& notice)
{
    // exec() is modal, so runLogIn returns only once the window closes, by success, Cancel or
    // closing.
    LoginDialog dialog(attempt, where, QApplication::activeWindow());
    dialog.setStatus(notice);
    dialog.exec();
}

// The components' own messages carry the title "Message"; the first start's none.
void tellAs(const QString& text, const QString& title, platform::Icon icon)
{
    platform::MsgBox::show(text, title, icon);
}

} // namespace

CurrentUser::Asking logInDialogs()
{
    return {
        .logIn = &runLogIn,
        .explainFirstStart = [](const QString& text) { tellAs(text, {}, platform::Icon::Information); },
        .refuseAttempt = [](const QString& text) { tellAs(text, u"Message"_s, platform::Icon::Warning); },
        .showFailure = [](const platform::AppError& error,
                          const QString& whatHappened) { platform::showError(error, whatHappened); },
    };
}

PatientSearch::Asking searchDialogs()
{
    return {
        .choose = &PatientChoiceDialog::choose,
        .tell = [](const QString& text) { tellAs(text, u"Message"_s, platform::Icon::Information); },
    };
}

} // namespace components
