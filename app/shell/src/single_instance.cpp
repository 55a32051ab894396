/*
 * Lets one process hold a lock file and listen on a local socket, while a later start that fails
 * to get the lock sends a short text there. Both paths come from the same name, so the two
 * processes must use the same one. Call acquire first and notifyFirst only after it returned
 * false.
 */
#include "single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
constexpr char kActivate[] = "activate\n";

QString runtimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return dir;
}
} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent) : QObject(parent)
{
    const QString base = QDir(runtimeFolder()).filePath(QStringLiteral("vireon-") + name);
    lockPath_ = base + QStringLiteral(".lock");
    socketPath_ = base + QStringLiteral(".sock");
}

SingleInstance::~SingleInstance()
{
    release();
}

bool SingleInstance::acquire()
{
    lock_ = std::make_unique<QLockFile>(lockPath_);
    // Never stale by age: a lock whose process is gone is taken over anyway.
    lock_->setStaleLockTime(0);
    // Waits no time: a held lock means another instance at once.
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    // We hold the lock, so a socket left there is from a run that crashed.
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (server_->listen(socketPath_)) {
        connect(server_, &QLocalServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied.
            while (QLocalSocket *s = server_->nextPendingConnection()) {
                connect(s, &QLocalSocket::readyRead, this, [this, s] {
                    if (s->readAll().startsWith("activate"))
                        emit activationRequested();
                    s->disconnectFromServer();
                });
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    // Also true when listen failed: the lock alone decides who is first.
    return true;
}

bool SingleInstance::notifyFirst(int timeoutMs)
{
    // Blocking waits, so this works before the event loop runs.
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kActivate);
    bool ok = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return ok;
}

void SingleInstance::release()
{
    // The server goes before the lock: closing it later could remove the socket of a process that
    // has just taken over.
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    if (lock_) {
        lock_->unlock();
        lock_.reset();
    }
}
