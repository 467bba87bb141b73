/*
 * A test double that records each prompt as a Shown entry and answers it by popping the next
 * scripted answer from the front of a queue. Answers come out strictly in the order they were
 * pushed, whatever prompt asks. An empty queue, or an answer of the wrong type, raises
 * `unexpected`. RecordingDesktop likewise stands in for desktop services and keeps every URL it is
 * asked to open.
 */
#include "ScriptedPrompts.h"

namespace zetan {

ScriptedPrompts::ScriptedPrompts() {
    setPrompts(this);
}
ScriptedPrompts::~ScriptedPrompts() {
    setPrompts(nullptr);
}

QStringList ScriptedPrompts::notices() const {
    QStringList texts;
    for (const Shown& s : shown)
        if (s.kind == "message" || s.kind == "error")
            texts << s.text;
    return texts;
}

QString ScriptedPrompts::lastNotice() const {
    const QStringList all = notices();
    return all.isEmpty() ? QString() : all.last();
}

void ScriptedPrompts::clear() {
    shown.clear();
    answers.clear();
    // Resets the recorded prompts, the unused answers and the count together, so one object can
    // serve several scripted runs.
    unexpected = 0;
}

// An empty queue is an unscripted prompt: it is counted and the caller receives no answer.
std::optional<ScriptedPrompts::Answer> ScriptedPrompts::take() {
    if (answers.empty()) {
        ++unexpected;
        return std::nullopt;
    }
    Answer a = std::move(answers.front());
    answers.pop_front();
    return a;
}

// Example: after text("a"), question() pops a QString instead of a bool, so `unexpected` rises by
// one and the question answers false. A scripted Cancel yields nothing without being counted.
template <typename T> std::optional<T> ScriptedPrompts::takeAs() {
    std::optional<Answer> a = take();
    if (!a)
        return std::nullopt;
    if (const T* value = std::get_if<T>(&*a))
        return *value;
    if (!std::holds_alternative<Cancel>(*a))
        ++unexpected; // scripted the wrong kind of answer
    return std::nullopt;
}

void ScriptedPrompts::message(const QString& text) {
    shown.push_back({"message", text});
}
void ScriptedPrompts::error(const QString& text) {
    shown.push_back({"error", text});
}

bool ScriptedPrompts::question(const QString& text) {
    shown.push_back({"question", text});
    // Both an unscripted question and a cancelled one come out as No.
    return takeAs<bool>().value_or(false);
}

std::optional<bool> ScriptedPrompts::questionWithCancel(const QString& text) {
    shown.push_back({"question", text});
    return takeAs<bool>();
}

std::optional<QString> ScriptedPrompts::inputText(const QString& title, const QString& label,
                                                  const QString&) {
    shown.push_back({"input", title + "\n" + label});
    return takeAs<QString>();
}

std::optional<QString> ScriptedPrompts::openFileName(const QString& title, const QString& start,
                                                     const QString&) {
    shown.push_back({"open", title + "\n" + start});
    return takeAs<QString>();
}

std::optional<QString> ScriptedPrompts::saveFileName(const QString& title, const QString& start,
                                                     const QString&) {
    shown.push_back({"save", title + "\n" + start});
    return takeAs<QString>();
}

std::optional<QString> ScriptedPrompts::folder(const QString& title, const QString& start) {
    shown.push_back({"folder", title + "\n" + start});
    return takeAs<QString>();
}

std::optional<QFont> ScriptedPrompts::font(const QFont& initial) {
    shown.push_back({"font", initial.family()});
    return takeAs<QFont>();
}

std::optional<QColor> ScriptedPrompts::colour(const QColor& initial) {
    shown.push_back({"colour", initial.name()});
    return takeAs<QColor>();
}

// The scripted caption is looked up among `buttons`: with {"Oui", "Non"}, press("Non") returns 1.
std::optional<int> ScriptedPrompts::choice(const QString& text, const QStringList& buttons) {
    shown.push_back({"choice", text});
    const std::optional<QString> caption = takeAs<QString>();
    if (!caption)
        return std::nullopt;
    const qsizetype index = buttons.indexOf(*caption);
    if (index < 0) {
        ++unexpected;
        return std::nullopt;
    }
    return static_cast<int>(index);
}

RecordingDesktop::RecordingDesktop() {
    setDesktopServices(this);
}
RecordingDesktop::~RecordingDesktop() {
    setDesktopServices(nullptr);
}

// Always reports success without opening anything.
bool RecordingDesktop::openUrl(const QUrl& url) {
    opened.push_back(url);
    return true;
}

} // namespace zetan
