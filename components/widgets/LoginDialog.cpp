/*
 * Builds the log-in window and runs its single OK path. The user name and password go to the
 * Attempt callback, which decides success. An accepted attempt closes the window. A refusal or an
 * AppError clears the password and returns focus to it for another try. OK stays disabled while
 * the trimmed user name is empty, and setStatus shows its notice line only when that line has
 * text.
 */
#include "components/widgets/LoginDialog.h"

#include "platform/AppError.h"
#include "platform/widgets/MsgBox.h"

#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace components {
namespace {

// Top-aligned so the 48×48 image sits beside the title text rather than centred on the form.
QLabel* headerIcon(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // The artwork is linked by the program; a test without it shows no icon.
    const QString artwork = u":/icons/admission.svg"_s;
    if (QFile::exists(artwork))
        label->setPixmap(QIcon(artwork).pixmap(48, 48));
    label->setAlignment(Qt::AlignTop);
    return label;
}

} // namespace

LoginDialog::LoginDialog(Attempt attempt, const QString& where, QWidget* parent)
    : QDialog(parent), txtUserName(new QLineEdit(this)), txtPassword(new QLineEdit(this)),
      cmdOK(new QPushButton(u"OK"_s, this)), cmdCancel(new QPushButton(u"Cancel"_s, this)),
      lblStatus(new QLabel(this)), m_attempt(std::move(attempt))
{
    setObjectName(u"frmLogin"_s);
    setWindowTitle(u"Log In - Admission Record"_s);
    txtUserName->setObjectName(u"txtUserName"_s);
    txtPassword->setObjectName(u"txtPassword"_s);
    cmdOK->setObjectName(u"cmdOK"_s);
    cmdCancel->setObjectName(u"cmdCancel"_s);
    // Typing stops at 60 characters for the user name and 128 for the password.
    txtUserName->setMaxLength(60);
    txtPassword->setMaxLength(128);
    txtPassword->setEchoMode(QLineEdit::Password);
    // As the default button, Enter in either field clicks OK and runs cmdOK_Click, but only while
    // OK is enabled.
    cmdOK->setDefault(true);

    auto* title = new QLabel(u"Nurse's Admission Record"_s, this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    title->setFont(big);
    auto* hint = new QLabel(u"Log in with your user name or employee code."_s, this);
    auto* database = new QLabel(where, this);
    database->setObjectName(u"lblDatabase"_s);
    database->setEnabled(false); // greyed: for reference, not for reading every day
    database->setWordWrap(true);

    auto* fields = new QFormLayout;
    fields->addRow(u"&User name:"_s, txtUserName);
    fields->addRow(u"&Password:"_s, txtPassword);

    auto* text = new QVBoxLayout;
    text->addWidget(title);
    text->addWidget(hint);
    text->addSpacing(8);
    text->addLayout(fields);
    text->addWidget(database);
    lblStatus->setObjectName(u"lblStatus"_s);
    lblStatus->setWordWrap(true);
    lblStatus->hide();
    text->addWidget(lblStatus);

    auto* top = new QHBoxLayout;
    top->addWidget(headerIcon(this));
    top->addLayout(text, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // The window takes its layout's size hint and cannot be resized; it grows when setStatus shows
    // the status label.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    txtUserName->setMinimumWidth(240);

    connect(cmdOK, &QPushButton::clicked, this, &LoginDialog::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(txtUserName, &QLineEdit::textChanged, this, &LoginDialog::updateOk);
    // Run once here so OK starts disabled for the empty user name; after that it follows every
    // textChanged.
    updateOk();
    txtUserName->setFocus();
}

void LoginDialog::setStatus(const QString& text)
{
    lblStatus->setText(text);
    lblStatus->setVisible(!text.isEmpty());
}

void LoginDialog::updateOk()
{
    cmdOK->setEnabled(!txtUserName->text().trimmed().isEmpty());
}

void LoginDialog::cmdOK_Click()
{
    // Repeats updateOk's trimmed check, so a blank or whitespace-only name never reaches the
    // attempt.
    if (txtUserName->text().trimmed().isEmpty())
        return;
    bool accepted = false;
    try {
        accepted = m_attempt(txtUserName->text(), txtPassword->text());
    } catch (const platform::AppError& error) {
        // A lost database is told and the nurse may try again; it never leaves the slot.
        platform::showError(error);
    }
    // Cleared whether the attempt succeeded, refused or threw, so the password never stays in the
    // field.
    txtPassword->clear();
    if (accepted) {
        accept();
        return;
    }
    // After a refusal or error the window stays open, with the cursor in the emptied password
    // field.
    txtPassword->setFocus();
}

} // namespace components
