#include "app/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

namespace lasmira {

namespace {

// A path is far shorter; a peer sending more is not one of ours.
constexpr qint64 MaxMessageBytes = 64 * 1024;

}  // namespace

SingleInstance::SingleInstance(const QString& lockPath)
    : lockPath_(lockPath), lock_(std::make_unique<QLockFile>(lockPath)) {
    // The lock of a running program never goes stale by age, however long it
    // runs; only a lock whose owner process is gone is taken over.
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryAcquire() {
    if (held_) return true;
    held_ = lock_->tryLock(0);
    return held_;
}

QString SingleInstance::socketPath(const QString& lockPath) {
    return lockPath + QStringLiteral(".sock");
}

bool SingleInstance::listen(std::function<void(const QString& path)> onHandOver) {
    if (!held_) return false;
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = socketPath(lockPath_);
    // We hold the lock, so a socket file left there belongs to a program
    // that died.
    QLocalServer::removeServer(name);
    if (!server_->listen(name)) {
        server_.reset();
        return false;
    }
    auto handler = std::make_shared<std::function<void(const QString&)>>(std::move(onHandOver));
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this, handler] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer, handler] {
                if (peer->bytesAvailable() > MaxMessageBytes) {
                    peer->abort();
                    return;
                }
                if (!peer->canReadLine()) return;
                const QByteArray line = peer->readLine(MaxMessageBytes).trimmed();
                peer->write("ok\n");
                peer->flush();
                peer->disconnectFromServer();
                (*handler)(QString::fromUtf8(line));
            });
        }
    });
    return true;
}

bool SingleInstance::handOver(const QString& lockPath, const QString& path, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath(lockPath));
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray message = path.toUtf8();
    message.replace('\n', ' ');
    message.append('\n');
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The answer says the first instance took the message.
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    return socket.readLine().trimmed() == "ok";
}

QString SingleInstance::defaultLockPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    QDir().mkpath(dir);
    return QDir(dir).filePath(QStringLiteral("lasmira.lock"));
}

}  // namespace lasmira
