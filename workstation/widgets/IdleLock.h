#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace workstation {

class LockScreen;

// Locks the workstation after `minutes` without keyboard or mouse input (0: never):
// every window of the program, modal dialogs included, is covered and its title
// hidden, and the lock screen asks for the logged-in nurse's password, checked like
// the log-in (Argon2id, wrong passwords counted toward the lock-out). Unlocking takes
// the covers away and leaves every window as it was. The nurse's draft key is wiped
// while the lock lasts and derived again from the password that unlocks. Time is read from the injectable
// clock on tick().
class IdleLock final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IdleLock)

public:
    explicit IdleLock(int minutes, QObject* parent = nullptr);
    ~IdleLock() override;

    void noteActivity();
    void tick();
    void lock();
    // Takes the covers and the lock screen away without a password (Switch User).
    void release();
    bool isLocked() const;
    LockScreen* screen() const { return m_screen.get(); }

signals:
    void locking();
    void switchUserRequested();

private:
    QString checkPassword(const QString& password) const;
    void cover(QWidget* window);

    struct Covered
    {
        QPointer<QWidget> window;
        QPointer<QWidget> cover;
        QString title;
    };

    int m_minutes;
    QDateTime m_lastActivity;
    std::unique_ptr<LockScreen> m_screen;
    QList<Covered> m_covered;
    QPointer<QWidget> m_active;
};

} // namespace workstation
