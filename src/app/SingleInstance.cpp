#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace zetan {

namespace {
constexpr int kWaitMilliseconds = 500;
const QByteArray kShow = QByteArrayLiteral("show\n");
} // namespace

SingleInstance::SingleInstance(const QString& instanceKey, QObject* parent)
    : QObject(parent), key(instanceKey) {}

SingleInstance::~SingleInstance() {
    if (server)
        server->close();
}

QString SingleInstance::defaultKey() {
    // One instance per user: the home folder tells users apart on every platform.
    const QByteArray user = QDir::homePath().toUtf8();
    return QStringLiteral("Zetan-") +
           QString::fromLatin1(
               QCryptographicHash::hash(user, QCryptographicHash::Sha1).toHex().left(12));
}

bool SingleInstance::anotherIsRunning() {
    QLocalSocket socket;
    socket.connectToServer(key);
    if (socket.waitForConnected(kWaitMilliseconds)) {
        socket.write(kShow);
        socket.waitForBytesWritten(kWaitMilliseconds);
        socket.disconnectFromServer();
        return true;
    }
    listen();
    return false;
}

bool SingleInstance::listen() {
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(key)) {
        // A socket left by a process that crashed: nobody answered on it, so take it over.
        QLocalServer::removeServer(key);
        if (!server->listen(key))
            return false;
    }
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            auto readRequest = [this, peer] {
                if (peer->readAll().contains("show"))
                    emit activationRequested();
            };
            connect(peer, &QLocalSocket::readyRead, this, readRequest);
            if (peer->bytesAvailable() > 0)
                readRequest();
        }
    });
    return true;
}

} // namespace zetan
