/*
 * Picks the Prompts in use from an installed replacement, then the standard prompts, then a
 * built-in stream fallback, in that order. The fallback prints notices to stdout and errors and
 * questions to stderr. It answers each question with a refusal or nullopt, so nothing blocks.
 */
#include "Prompts.h"

#include <cstdio>

namespace zetan {

namespace {
// A program without windows (zetan-cli, the generator) cannot ask: notices go to the
// standard streams and every question is refused, so nothing waits for an answer.
class StreamPrompts : public Prompts {
public:
    void message(const QString& text) override { write(stdout, text); }
    void error(const QString& text) override { write(stderr, text); }
    bool question(const QString& text) override {
        write(stderr, text);
        // The question is answered No without waiting.
        return false;
    }
    std::optional<bool> questionWithCancel(const QString& text) override {
        write(stderr, text);
        return std::nullopt;
    }
    // Input and dialog requests print nothing and answer as if cancelled.
    std::optional<QString> inputText(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> openFileName(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> saveFileName(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> folder(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QFont> font(const QFont&) override { return std::nullopt; }
    std::optional<QColor> colour(const QColor&) override { return std::nullopt; }
    std::optional<int> choice(const QString& text, const QStringList&) override {
        write(stderr, text);
        return std::nullopt;
    }

private:
    static void write(FILE* stream, const QString& text) {
        // Each text gets a newline and the stream is flushed, so every line appears at once, in
        // order with the other stream.
        std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stream);
        std::fflush(stream);
    }
};

Prompts* replacement = nullptr;
Prompts* standardPrompts = nullptr;
} // namespace

// Default for subclasses without button choices: no button pressed.
std::optional<int> Prompts::choice(const QString&, const QStringList&) {
    return std::nullopt;
}

Prompts& prompts() {
    static StreamPrompts streams;
    if (replacement)
        return *replacement;
    return standardPrompts ? *standardPrompts : streams;
}

void setPrompts(Prompts* prompts) {
    replacement = prompts;
}

void setStandardPrompts(Prompts* standard) {
    standardPrompts = standard;
}

} // namespace zetan
