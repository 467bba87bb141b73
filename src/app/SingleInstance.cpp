#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zetan {

namespace {
constexpr int kWaitMilliseconds = 500;
constexpr char kShow[] = "show\n";
// Then one line per file: "open " and the path in UTF-8.
constexpr char kOpen[] = "open ";
// More than any list of paths a start is given: a peer sending more is cut off.
constexpr qsizetype kMaxMessage = 64 * 1024;

// Writes all of `data`, waiting at most kWaitMilliseconds each time the socket is full.
bool sendAll(int fd, const QByteArray& data) {
    qsizetype sent = 0;
    while (sent < data.size()) {
        pollfd writable{fd, POLLOUT, 0};
        if (::poll(&writable, 1, kWaitMilliseconds) != 1)
            return false;
        const ssize_t n =
            ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (n > 0)
            sent += n;
    }
    return true;
}

bool fillAddress(const QString& path, sockaddr_un& address) {
    const QByteArray encoded = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (encoded.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    return true;
}

int newSocket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// Connects without waiting more than kWaitMilliseconds on a listener that does not accept.
bool connectTo(int fd, const sockaddr_un& address) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return true;
    if (errno != EINPROGRESS && errno != EAGAIN)
        return false;
    pollfd waiting{fd, POLLOUT, 0};
    if (::poll(&waiting, 1, kWaitMilliseconds) != 1)
        return false;
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}
} // namespace

SingleInstance::SingleInstance(const QString& instanceKey, QObject* parent)
    : QObject(parent), key(instanceKey) {}

SingleInstance::~SingleInstance() {
    if (serverFd >= 0) {
        delete server;
        ::close(serverFd);
        QFile::remove(socketPath(key));
    }
}

QString SingleInstance::defaultKey() {
    // One instance per user: the home folder tells users apart on every platform.
    const QByteArray user = QDir::homePath().toUtf8();
    return QStringLiteral("Zetan-") +
           QString::fromLatin1(
               QCryptographicHash::hash(user, QCryptographicHash::Sha1).toHex().left(12));
}

QString SingleInstance::socketPath(const QString& key) {
    return QDir(QDir::tempPath()).filePath(key);
}

bool SingleInstance::anotherIsRunning(const QStringList& files) {
    sockaddr_un address;
    if (fillAddress(socketPath(key), address)) {
        const int fd = newSocket();
        if (fd >= 0 && connectTo(fd, address)) {
            QByteArray message(kShow);
            for (const QString& file : files)
                // A line break in a path would split it: such a path is not sent.
                if (!file.contains('\n') && !file.contains('\r'))
                    message += kOpen + file.toUtf8() + '\n';
            (void)sendAll(fd, message);
            ::close(fd);
            return true;
        }
        if (fd >= 0)
            ::close(fd);
    }
    listen();
    return false;
}

bool SingleInstance::listen() {
    const QString path = socketPath(key);
    sockaddr_un address;
    if (!fillAddress(path, address))
        return false;
    const int fd = newSocket();
    if (fd < 0)
        return false;
    auto bindTo = [&] {
        return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    };
    // A socket left by a process that crashed: nobody answered on it, so take it over.
    if (!bindTo() && !(errno == EADDRINUSE && QFile::remove(path) && bindTo())) {
        ::close(fd);
        return false;
    }
    // Only this user may ask the window to come to the front.
    ::chmod(address.sun_path, S_IRUSR | S_IWUSR);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (::listen(fd, 8) != 0) {
        ::close(fd);
        QFile::remove(path);
        return false;
    }
    serverFd = fd;
    server = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(server, &QSocketNotifier::activated, this, &SingleInstance::acceptPeers);
    return true;
}

void SingleInstance::acceptPeers() {
    for (;;) {
        const int peer = ::accept4(serverFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0)
            return;
        // Each peer is read until it closes: its first line "show" asks for the window,
        // each "open" line after it for a file.
        auto* notifier = new QSocketNotifier(peer, QSocketNotifier::Read, this);
        auto received = std::make_shared<QByteArray>();
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier, peer, received] {
            char buffer[512];
            ssize_t count = 0;
            while (received->size() <= kMaxMessage &&
                   (count = ::read(peer, buffer, sizeof buffer)) > 0)
                received->append(buffer, count);
            if (received->size() <= kMaxMessage && count < 0 &&
                (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            notifier->setEnabled(false);
            notifier->deleteLater();
            ::close(peer);
            if (received->size() > kMaxMessage)
                return;
            const QList<QByteArray> lines = received->split('\n');
            if (!lines.contains("show"))
                return;
            emit activationRequested();
            for (const QByteArray& line : lines)
                if (line.startsWith(kOpen) && line.size() > qsizetype(sizeof kOpen - 1))
                    emit openRequested(QString::fromUtf8(line.mid(sizeof kOpen - 1)));
        });
    }
}

} // namespace zetan
