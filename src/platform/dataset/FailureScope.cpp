#include "FailureScope.h"

#include "Prompts.h"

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
        if (!innermost->m_messages.contains(message))
            innermost->m_messages << message;
        return;
    }
    prompts().error(message);
}

} // namespace zetan
