#pragma once

#include "DesktopServices.h"
#include "Prompts.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <variant>

namespace zetan {

// Test double: answers prompts in the order they were scripted and records what was
// shown. Installs itself while alive. An unscripted question answers No and an
// unscripted dialog is cancelled; `unexpected` counts those.
class ScriptedPrompts : public Prompts {
public:
    struct Cancel {};
    using Answer = std::variant<bool, QString, QFont, QColor, Cancel>;
    struct Shown {
        QString kind; // message, error, question, choice, input, open, save, folder, font,
                      // colour
        QString text; // the text, label or title shown
    };

    ScriptedPrompts();
    ~ScriptedPrompts() override;

    ScriptedPrompts& yes() { return push(true); }
    ScriptedPrompts& no() { return push(false); }
    ScriptedPrompts& text(const QString& value) { return push(value); }
    ScriptedPrompts& file(const QString& path) { return push(path); }
    ScriptedPrompts& chooseFont(const QFont& value) { return push(value); }
    ScriptedPrompts& chooseColour(const QColor& value) { return push(value); }
    ScriptedPrompts& cancel() { return push(Cancel{}); }
    // Presses the button of that caption in the next choice().
    ScriptedPrompts& press(const QString& caption) { return push(caption); }

    QList<Shown> shown;
    int unexpected = 0;

    bool allAnswersUsed() const { return answers.empty(); }
    // Texts of the messages and errors shown, in order.
    QStringList notices() const;
    QString lastNotice() const;
    void clear();

    void message(const QString& text) override;
    void error(const QString& text) override;
    bool question(const QString& text) override;
    // Scripted yes(), no() or cancel(); unscripted, it cancels.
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
    // Scripted press(caption) or cancel(); a caption not among the buttons counts as
    // unexpected and closes the box.
    std::optional<int> choice(const QString& text, const QStringList& buttons) override;

private:
    ScriptedPrompts& push(Answer a) {
        answers.push_back(std::move(a));
        return *this;
    }
    std::optional<Answer> take();
    template <typename T> std::optional<T> takeAs();
    std::deque<Answer> answers;
};

// Test double for the desktop: records what would have been opened.
class RecordingDesktop : public DesktopServices {
public:
    RecordingDesktop();
    ~RecordingDesktop() override;
    QList<QUrl> opened;
    bool openUrl(const QUrl& url) override;
};

} // namespace zetan
