#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

namespace zetan {

// Every message box, question, input box and file/font/colour/folder dialog goes
// through this interface, so that tests can answer them from a script.
class Prompts {
public:
    virtual ~Prompts() = default;

    // Plain notice ("information" box with OK).
    virtual void message(const QString& text) = 0;
    // A failure shown to the user (the application's error display).
    virtual void error(const QString& text) = 0;
    // Warning box with Yes and No; true only on Yes.
    virtual bool question(const QString& text) = 0;
    // Question box with Yes, No and Cancel: true on Yes, false on No, nullopt on Cancel.
    virtual std::optional<bool> questionWithCancel(const QString& text) = 0;
    // One-line input box; nullopt when cancelled.
    virtual std::optional<QString> inputText(const QString& title, const QString& label,
                                             const QString& initial = {}) = 0;
    // File dialogs: `start` is a folder or a proposed file path; `filter` uses Qt's
    // syntax ("Projet Zetan (*.abs)"). nullopt when cancelled.
    virtual std::optional<QString> openFileName(const QString& title, const QString& start,
                                                const QString& filter) = 0;
    virtual std::optional<QString> saveFileName(const QString& title, const QString& start,
                                                const QString& filter) = 0;
    virtual std::optional<QString> folder(const QString& title, const QString& start) = 0;
    virtual std::optional<QFont> font(const QFont& initial) = 0;
    virtual std::optional<QColor> colour(const QColor& initial) = 0;
    // Question box with a button per caption of `buttons`, the first being the default:
    // the index of the button pressed, nullopt when the box is closed without one. A
    // program without windows answers nullopt.
    virtual std::optional<int> choice(const QString& text, const QStringList& buttons);
};

// The prompts in use: the replacement when one is installed (tests install a
// ScriptedPrompts), else the standard prompts of the program (the Qt dialogs, see
// QtPrompts.h), else, in a program without windows, notices on the standard streams and
// every question refused.
Prompts& prompts();
// Replaces the prompts in use (not owned); nullptr restores the standard ones.
void setPrompts(Prompts* replacement);
// The prompts used when no replacement is installed (not owned); the program installs
// the Qt dialogs at start.
void setStandardPrompts(Prompts* standard);

} // namespace zetan
