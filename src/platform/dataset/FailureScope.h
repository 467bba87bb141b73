#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <QStringList>

namespace zetan {

// Carries the failures no FailureScope gathers. The data module turns them into the
// message the user sees; model code never shows anything itself.
class FailureNotifier : public QObject {
    Q_OBJECT
public:
    bool isHeard() const {
        return isSignalConnected(QMetaMethod::fromSignal(&FailureNotifier::failureReported));
    }

signals:
    void failureReported(const QString& message);
};

// While a FailureScope is alive, storage failures are gathered instead of shown one by
// one, so that a command that stops on a failure tells the user once, with every reason.
// Scopes nest; the innermost one gathers.
class FailureScope {
public:
    FailureScope();
    ~FailureScope();
    FailureScope(const FailureScope&) = delete;
    FailureScope& operator=(const FailureScope&) = delete;

    bool empty() const { return m_messages.isEmpty(); }
    QString text() const { return m_messages.join(QStringLiteral("\n")); }

    // Gathers `message` in the innermost scope; when no scope is open, emits it through
    // notifier() (or writes it as a warning when nothing listens).
    static void report(const QString& message);
    static FailureNotifier* notifier();

private:
    QStringList m_messages;
    FailureScope* m_outer = nullptr;
};

} // namespace zetan
