#pragma once

#include <QString>
#include <QStringList>

namespace zetan {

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

    // Gathers `message` in the innermost scope, or shows it when no scope is open.
    static void report(const QString& message);

private:
    QStringList m_messages;
    FailureScope* m_outer = nullptr;
};

} // namespace zetan
