#include "platform/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace platform {
namespace {

// Two desktop sessions of one user (two X displays) may each run the program.
QString desktopSession()
{
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    static const QRegularExpression unsafe(u"[^A-Za-z0-9_-]"_s);
    return display.replace(unsafe, u"_"_s);
}

QString runtimeDir()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return dir.isEmpty() ? QDir::tempPath() : dir;
}

} // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent)
{
    const QString session = desktopSession();
    m_name = session.isEmpty() ? key : key + u'-' + session;
    m_lockPath = QDir(runtimeDir()).filePath(m_name + u".lock"_s);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultKey()
{
    return u"admission-record"_s;
}

bool SingleInstance::anotherIsRunning()
{
    if (m_lock)
        return false;
    auto lock = std::make_unique<QLockFile>(m_lockPath);
    // Staleness is decided by whether the writer still runs, not by the lock's age.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) {
            notifyRunning();
            return true;
        }
        // The runtime folder is unusable; refusing to start would lock the nurse out.
        return false;
    }
    m_lock = std::move(lock);
    listen();
    return false;
}

void SingleInstance::listen()
{
    // We hold the lock, so any socket of that name is left over from a crash.
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            socket->deleteLater();
            emit activationRequested();
        }
    });
    m_server->listen(m_name);
}

void SingleInstance::notifyRunning() const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (socket.waitForConnected(500))
        socket.disconnectFromServer();
}

} // namespace platform
