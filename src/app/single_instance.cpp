#include "app/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

namespace lasmira {

namespace {

// A path is far shorter; a peer sending more is not one of ours.
constexpr qint64 MaxMessageBytes = 64 * 1024;
constexpr qint64 LengthBytes = 4;

QByteArray lengthPrefix(quint32 n) {
    QByteArray b(LengthBytes, '\0');
    for (int i = 0; i < LengthBytes; ++i)
        b[i] = static_cast<char>((n >> (8 * (LengthBytes - 1 - i))) & 0xFF);
    return b;
}

quint32 readLength(const QByteArray& b) {
    quint32 n = 0;
    for (int i = 0; i < LengthBytes; ++i) n = (n << 8) | static_cast<unsigned char>(b[i]);
    return n;
}

}  // namespace

bool SingleInstance::acceptsHandOver(const QString& path) {
    if (path.isEmpty()) return true;
    if (!path.endsWith(QLatin1String(".qxl"), Qt::CaseInsensitive)) return false;
    const QFileInfo info(path);
    return info.isFile();
}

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
                if (peer->bytesAvailable() < LengthBytes) return;
                const quint32 length = readLength(peer->peek(LengthBytes));
                if (length > MaxMessageBytes) {
                    peer->abort();
                    return;
                }
                if (peer->bytesAvailable() < LengthBytes + length) return;
                peer->skip(LengthBytes);
                const QString path = QFile::decodeName(peer->read(length));
                // The peer is any program of this user: only a native
                // drawing that is there is opened.
                const bool accepted = acceptsHandOver(path);
                peer->write(accepted ? "ok\n" : "refused\n");
                peer->flush();
                peer->disconnectFromServer();
                if (accepted) (*handler)(path);
            });
        }
    });
    return true;
}

bool SingleInstance::handOver(const QString& lockPath, const QString& path, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath(lockPath));
    if (!socket.waitForConnected(timeoutMs)) return false;
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() > MaxMessageBytes) return false;
    socket.write(lengthPrefix(static_cast<quint32>(bytes.size())) + bytes);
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
