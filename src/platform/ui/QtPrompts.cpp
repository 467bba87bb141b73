/*
 * Implements Prompts with Qt's standard dialogs, each modal over the active window, with the
 * message boxes titled with the application name. useQtPrompts installs one lasting instance as
 * the standard prompts, which prompts() uses when no replacement is set. Each method turns the
 * dialog's cancel result into nullopt: a false ok flag, an empty name, an invalid colour or no
 * matching button.
 */
#include "QtPrompts.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace zetan {

namespace {
QWidget* parentWindow() {
    // With no active window, the dialog has no parent.
    return QApplication::activeWindow();
}

} // namespace

void useQtPrompts() {
    // Function-local static: the instance lives until exit, since setStandardPrompts does not take
    // ownership.
    static QtPrompts instance;
    setStandardPrompts(&instance);
}

void QtPrompts::message(const QString& text) {
    QMessageBox::information(parentWindow(), QApplication::applicationName(), text);
}

void QtPrompts::error(const QString& text) {
    QMessageBox::critical(parentWindow(), QApplication::applicationName(), text);
}

bool QtPrompts::question(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), text,
                    QMessageBox::Yes | QMessageBox::No, parentWindow());
    // No is the default, so Enter does not confirm a warning.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<bool> QtPrompts::questionWithCancel(const QString& text) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parentWindow());
    box.setDefaultButton(QMessageBox::Yes);
    // Escape presses Cancel, which, like any answer other than Yes or No, gives nullopt.
    box.setEscapeButton(QMessageBox::Cancel);
    const int answer = box.exec();
    if (answer == QMessageBox::Yes)
        return true;
    if (answer == QMessageBox::No)
        return false;
    return std::nullopt;
}

std::optional<int> QtPrompts::choice(const QString& text, const QStringList& buttons) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text,
                    QMessageBox::NoButton, parentWindow());
    QList<QAbstractButton*> added;
    for (const QString& caption : buttons) {
        // With custom ActionRole buttons, exec's return value does not identify the button, so the
        // answer comes from clickedButton below.
        QPushButton* button = box.addButton(caption, QMessageBox::ActionRole);
        button->setAccessibleName(caption);
        added << button;
    }
    if (!added.isEmpty())
        box.setDefaultButton(static_cast<QPushButton*>(added.first()));
    box.exec();
    // indexOf gives -1 for a null clickedButton or for a button not added here; with {"Oui",
    // "Non", "Annuler"}, a click on Non gives 1.
    const qsizetype index = added.indexOf(box.clickedButton());
    if (index < 0)
        return std::nullopt;
    return static_cast<int>(index);
}

std::optional<QString> QtPrompts::inputText(const QString& title, const QString& label,
                                            const QString& initial) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(parentWindow(), title, label, QLineEdit::Normal, initial, &ok);
    // An accepted empty line still returns an empty string; only Cancel gives nullopt.
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> QtPrompts::openFileName(const QString& title, const QString& start,
                                               const QString& filter) {
    const QString name = QFileDialog::getOpenFileName(parentWindow(), title, start, filter);
    // Qt returns an empty name on cancel.
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> QtPrompts::saveFileName(const QString& title, const QString& start,
                                               const QString& filter) {
    // The callers ask their own question before replacing a file.
    const QString name = QFileDialog::getSaveFileName(parentWindow(), title, start, filter, nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> QtPrompts::folder(const QString& title, const QString& start) {
    const QString name = QFileDialog::getExistingDirectory(parentWindow(), title, start);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QFont> QtPrompts::font(const QFont& initial) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, parentWindow());
    if (!ok)
        return std::nullopt;
    return chosen;
}

std::optional<QColor> QtPrompts::colour(const QColor& initial) {
    const QColor chosen = QColorDialog::getColor(initial, parentWindow());
    // Cancelling the dialog gives an invalid colour.
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

} // namespace zetan
