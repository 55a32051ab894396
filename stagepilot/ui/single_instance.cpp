#include "ui/single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace stagepilot {

namespace {
QString runtimeDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}
} // namespace

SingleInstance::SingleInstance(QString instanceName, QString message, QObject *parent)
    : QObject(parent), name_(std::move(instanceName)), message_(std::move(message))
{
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockPath() const { return runtimeDir() + QStringLiteral("/stagepilot-%1.lock").arg(name_); }

QString SingleInstance::socketPath() const
{
    return runtimeDir() + QStringLiteral("/stagepilot-%1").arg(message_);
}

bool SingleInstance::acquire()
{
    lock_ = std::make_unique<QLockFile>(lockPath());
    // A lock left by a crashed instance is taken over (its process is gone).
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(100)) {
        lock_.reset();
        return false;
    }
    QLocalServer::removeServer(socketPath());
    if (!server_.listen(socketPath()))
        qWarning("stagepilot: cannot listen on %s: %s", qPrintable(socketPath()),
                 qPrintable(server_.errorString()));
    return true;
}

bool SingleInstance::notifyFirst(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(message_.toUtf8() + '\n');
    socket.flush();
    const bool written = socket.bytesToWrite() == 0 || socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return written;
}

void SingleInstance::onConnection()
{
    while (QLocalSocket *socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Only the hand-over message counts; anything else is ignored.
            bool asked = false;
            while (socket->canReadLine())
                asked |= socket->readLine().trimmed() == message_.toUtf8();
            if (socket->bytesAvailable() > 4096)
                socket->abort();
            // Announced from the event loop, not from inside this handler:
            // the window shows a message box whose loop may delete the
            // socket under us.
            if (asked)
                QMetaObject::invokeMethod(this, &SingleInstance::anotherStart, Qt::QueuedConnection);
        });
    }
}

} // namespace stagepilot
