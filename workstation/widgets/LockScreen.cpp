/*
 * The lock screen's own window: frameless, kept on top and application-modal, in dark colours,
 * with the nurse's name, a password box, Unlock and Switch User. Unlock, or Return in the password
 * box, hands the typed text to the `unlock` callback given at construction and either shows the
 * refusal it returns or emits unlocked(). Switch User is passed straight on as
 * switchUserRequested(). Each time the window is shown it starts with an empty box and message and
 * takes the keyboard focus.
 */
#include "workstation/widgets/LockScreen.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace workstation {

// No parent: the lock screen is a top-level window of its own, not a child of any window it sits
// over.
LockScreen::LockScreen(const QString& nurseName, Unlock unlock)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      txtPassword(new QLineEdit(this)), cmdUnlock(new QPushButton(u"&Unlock"_s, this)),
      cmdSwitchUser(new QPushButton(u"&Switch User"_s, this)), lblMessage(new QLabel(this)),
      m_unlock(std::move(unlock))
{
    setObjectName(u"frmLockScreen"_s);
    setWindowTitle(u"Admission Record - Locked"_s);
    // Above every window of the program, modal dialogs included.
    setWindowModality(Qt::ApplicationModal);
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(32, 48, 64));
    dark.setColor(QPalette::WindowText, Qt::white);
    setPalette(dark);

    txtPassword->setObjectName(u"txtPassword"_s);
    txtPassword->setEchoMode(QLineEdit::Password);
    // Bounds the text handed to the check at 128 characters.
    txtPassword->setMaxLength(128);
    txtPassword->setFixedWidth(280);
    cmdUnlock->setObjectName(u"cmdUnlock"_s);
    cmdSwitchUser->setObjectName(u"cmdSwitchUser"_s);
    lblMessage->setObjectName(u"lblMessage"_s);
    lblMessage->setWordWrap(true);
    lblMessage->setFixedWidth(420);
    lblMessage->setAlignment(Qt::AlignCenter);
    // Plain text, so a refusal containing markup characters is shown as written.
    lblMessage->setTextFormat(Qt::PlainText);

    auto* title = new QLabel(u"This workstation is locked"_s, this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    title->setFont(big);
    auto* who = new QLabel(
        u"Enter the password for %1 to go on, or switch user; unsaved entries are kept."_s.arg(nurseName),
        this);
    // Plain text also keeps the nurse's name from being read as markup.
    who->setTextFormat(Qt::PlainText);
    who->setWordWrap(true);
    who->setFixedWidth(420);
    who->setMinimumHeight(who->heightForWidth(420)); // two lines, never clipped
    who->setAlignment(Qt::AlignCenter);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdUnlock);
    buttons->addWidget(cmdSwitchUser);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    for (QWidget* row : std::initializer_list<QWidget*>{title, who, txtPassword, lblMessage})
        layout->addWidget(row, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);
    layout->addStretch(2);

    connect(cmdUnlock, &QPushButton::clicked, this, &LockScreen::cmdUnlock_Click);
    connect(txtPassword, &QLineEdit::returnPressed, this, &LockScreen::cmdUnlock_Click);
    connect(cmdSwitchUser, &QPushButton::clicked, this, &LockScreen::switchUserRequested);
}

void LockScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A new lock always starts with an empty box and no refusal left over from the last one.
    txtPassword->clear();
    lblMessage->clear();
    // Brings this window to the front for input, so typing goes to the password box rather than to
    // a covered window.
    activateWindow();
    txtPassword->setFocus();
}

void LockScreen::keyPressEvent(QKeyEvent* event)
{
    // Escape and the like never dismiss the lock.
    event->accept();
}

void LockScreen::cmdUnlock_Click()
{
    // An empty result means the password was right. The box is cleared after every attempt, right
    // or wrong, so the password never stays in the widget.
    const QString refusal = m_unlock(txtPassword->text());
    txtPassword->clear();
    if (!refusal.isEmpty()) {
        lblMessage->setText(refusal);
        // A lock-out takes two lines or more: the row grows to hold them all.
        lblMessage->setMinimumHeight(lblMessage->heightForWidth(lblMessage->width()));
        return;
    }
    // Reached only for an empty refusal; whoever listens takes the lock away.
    emit unlocked();
}

} // namespace workstation
