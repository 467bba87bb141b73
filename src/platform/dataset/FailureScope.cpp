/*
 * Gathers storage failure messages in a stack of scopes kept in a file-level pointer to the
 * innermost one; each scope links to the one it hides and restores it when destroyed, so scopes
 * must end in reverse order of creation.
 */
#include "FailureScope.h"

#include <QtDebug>

namespace zetan {

namespace {
FailureScope* innermost = nullptr;
}

FailureScope::FailureScope() : m_outer(innermost) {
    innermost = this;
}

FailureScope::~FailureScope() {
    innermost = m_outer;
}

void FailureScope::report(const QString& message) {
    if (innermost) {
        // The same message reported twice is kept once.
        if (!innermost->m_messages.contains(message))
            innermost->m_messages << message;
        return;
    }
    FailureNotifier* out = notifier();
    if (out->isHeard())
        emit out->failureReported(message);
    else
        qWarning().noquote() << message;
}

FailureNotifier* FailureScope::notifier() {
    static FailureNotifier instance;
    return &instance;
}

} // namespace zetan
