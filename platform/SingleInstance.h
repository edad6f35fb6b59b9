#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

namespace platform {

// One running program per user and desktop session. The first instance holds a lock
// file in the user's runtime folder and listens on a local socket; a later start finds
// the lock taken and asks the first one to come to the front. A lock left by a crashed
// instance is taken over, since the process that wrote it no longer runs.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    // `key` names the program; the desktop session is added to it.
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another instance holds the lock; that instance is asked to show itself.
    // False when this instance now holds it (until destroyed).
    bool anotherIsRunning();

    QString lockFilePath() const { return m_lockPath; }
    static QString defaultKey();

signals:
    // A later start asked this instance to come to the front.
    void activationRequested();

private:
    void listen();
    void notifyRunning() const;

    QString m_name;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace platform
