/*
 * Guarantees one running instance per name and folder. Acquire tries a lock file there. The holder
 * listens on a local socket beside it and is Primary. A start that finds the lock taken keeps
 * trying that socket for a few seconds, sends the activate line and is Secondary. Failing to make
 * the folder, or any lock error other than contention, gives Unguarded. OnNewConnection reads each
 * connection's bytes through ReadInstanceRequest and emits activationRequested for an activate
 * line. lock_ keeps the lock held for the guard's whole life.
 */
#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include "InstanceRequest.h"

namespace ambrel {
namespace {

constexpr int kConnectTimeoutMs = 3000;

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(QString name, QString directory, QObject* parent)
    : QObject(parent), name_(std::move(name)), directory_(std::move(directory)) {
    // When the runtime location is empty too, Acquire returns Unguarded.
    if (directory_.isEmpty()) {
        directory_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

QString SingleInstanceGuard::SocketPath() const {
    return QDir(directory_).filePath(name_);
}

SingleInstanceGuard::Role SingleInstanceGuard::Acquire() {
    if (directory_.isEmpty() || !QDir().mkpath(directory_))
        return Role::Unguarded;
    lock_ = std::make_unique<QLockFile>(QDir(directory_).filePath(name_ + ".lock"));
    // Only a dead owner makes the lock stale, never its age.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        // Holding the lock means no live instance listens here, so a socket file a dead owner left
        // is removed first; listen would fail on it.
        QLocalServer::removeServer(SocketPath());
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, &SingleInstanceGuard::OnNewConnection);
        server_->listen(SocketPath());  // unreachable if this fails, but still the instance
        return Role::Primary;
    }
    // Only contention with a live owner means another instance; other errors run the program
    // without a guard.
    if (lock_->error() != QLockFile::LockFailedError)
        return Role::Unguarded;

    // The first instance may be starting and not listen yet: retry a while.
    QDeadlineTimer deadline(kConnectTimeoutMs);
    QLocalSocket socket;
    // Each try waits up to 200 ms and then sleeps 50 ms. The deadline is checked only after a
    // failed try, so at least one try is always made.
    while (true) {
        socket.connectToServer(SocketPath());
        if (socket.waitForConnected(200))
            break;
        if (deadline.hasExpired())
            return Role::Secondary;
        QThread::msleep(50);
    }
    socket.write(kActivateRequest);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return Role::Secondary;
}

void SingleInstanceGuard::OnNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto handle = [this, socket] {
            // peek leaves the bytes buffered, so every readyRead sees the request from its first
            // byte. For example, "acti" followed later by "vate\n" reads as the whole line.
            const QByteArray received = socket->peek(socket->bytesAvailable());
            switch (ReadInstanceRequest(
                std::string_view(received.constData(), static_cast<size_t>(received.size())))) {
                case InstanceRequest::Incomplete:
                    return;
                case InstanceRequest::Activate:
                    emit activationRequested();
                    break;
                case InstanceRequest::Refused:
                    break;
            }
            socket->disconnectFromServer();
        };
        // With `this` as context, the connection ends when the guard is destroyed.
        connect(socket, &QLocalSocket::readyRead, this, handle);
        handle();  // the request may have arrived with the connection
    }
}

}  // namespace ambrel
