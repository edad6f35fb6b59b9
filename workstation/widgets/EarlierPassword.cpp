/*
 * Asks for the password the nurse had before it changed, in a modal dialog that hides the typed
 * text and says how many saves wait under it. Returns the text, or nothing when the dialog is not
 * accepted.
 */
#include "workstation/widgets/EarlierPassword.h"

#include "platform/widgets/MsgBox.h"

#include <QInputDialog>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

namespace workstation {

std::optional<QString> askEarlierPassword(QWidget* parent, int saves)
{
    QInputDialog dialog(parent);
    dialog.setObjectName(u"dlgEarlierPassword"_s);
    dialog.setWindowTitle(platform::MsgBox::applicationTitle());
    dialog.setLabelText(
        (saves == 1 ? u"You kept 1 save on this workstation before your password changed."_s
                    : u"You kept %1 saves on this workstation before your password changed."_s.arg(saves)) +
        u"\nType your earlier password to send them. Without it they stay kept here."_s);
    dialog.setTextEchoMode(QLineEdit::Password);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // An accepted dialog with an empty field returns an empty string, not nullopt.
    return dialog.textValue();
}

} // namespace workstation
