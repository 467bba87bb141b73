#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

namespace zetan {

// Keeps one running instance per user: the first process listens on a local socket; a
// later one finds it, asks it to come to the front (and to open the studies it was given)
// and ends. Plain Unix-domain sockets:
// Qt Network would cost the start its own libraries (Kerberos, proxy, crypto) for this.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& key = defaultKey(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another instance answered (it has been asked to come to the front and to
    // open `files`, absolute paths); otherwise this process starts listening and becomes
    // the running instance.
    bool anotherIsRunning(const QStringList& files = {});

    static QString defaultKey();
    // The socket file of a key, in the temporary folder.
    static QString socketPath(const QString& key);

signals:
    // A later start asked this instance to come to the front.
    void activationRequested();
    // A later start was given this file to open (after activationRequested).
    void openRequested(const QString& path);

private:
    bool listen();
    void acceptPeers();

    QString key;
    int serverFd = -1;
    QSocketNotifier* server = nullptr;
};

} // namespace zetan
