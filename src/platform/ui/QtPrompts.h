#pragma once

#include "Prompts.h"

namespace zetan {

// Production prompts: Qt's standard dialogs, parented to the active window.
class QtPrompts : public Prompts {
public:
    void message(const QString& text) override;
    void error(const QString& text) override;
    bool question(const QString& text) override;
    std::optional<bool> questionWithCancel(const QString& text) override;
    std::optional<QString> inputText(const QString& title, const QString& label,
                                     const QString& initial) override;
    std::optional<QString> openFileName(const QString& title, const QString& start,
                                        const QString& filter) override;
    std::optional<QString> saveFileName(const QString& title, const QString& start,
                                        const QString& filter) override;
    std::optional<QString> folder(const QString& title, const QString& start) override;
    std::optional<QFont> font(const QFont& initial) override;
    std::optional<QColor> colour(const QColor& initial) override;
    std::optional<int> choice(const QString& text, const QStringList& buttons) override;
};

// Makes the Qt dialogs the standard prompts (the program calls it at start).
void useQtPrompts();

} // namespace zetan
