/*
 * Builds the four text-format actions, connects each to the edit held in `target`, and gathers
 * them into an accessible tool bar. Every action works on whatever edit setEditor last gave, and
 * does nothing when there is none or the edit is read-only. The font command reads the selection's
 * format, asks through prompts(), and applies the answer only if the edit still exists once the
 * dialog closes.
 */
#include "TextFormatCommands.h"

#include "Prompts.h"
#include "RichTextEdit.h"

#include <QAction>
#include <QIcon>
#include <QTextCursor>
#include <QToolBar>

namespace zetan {

namespace {
// The hint becomes both the tool tip and the status tip; an empty icon name leaves the action
// without an icon, as with the font command.
QAction* makeAction(QObject* parent, const QString& text, const QString& hint,
                    const QString& iconName) {
    auto* action = new QAction(text, parent);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    if (!iconName.isEmpty())
        action->setIcon(QIcon::fromTheme(iconName));
    return action;
}
} // namespace

TextFormatCommands::TextFormatCommands(QObject* parent)
    : QObject(parent),
      font(makeAction(this, QStringLiteral("Texte..."),
                      QStringLiteral("Affiche la fenêtre de mise en forme du texte"), QString())),
      left(makeAction(this, QStringLiteral("Aligner à gauche"),
                      QStringLiteral("Aligne le paragraphe à gauche"),
                      QStringLiteral("format-justify-left"))),
      center(makeAction(this, QStringLiteral("Centrer"), QStringLiteral("Centre le paragraphe"),
                        QStringLiteral("format-justify-center"))),
      right(makeAction(this, QStringLiteral("Aligner à droite"),
                       QStringLiteral("Aligne le paragraphe à droite"),
                       QStringLiteral("format-justify-right"))) {
    connect(font, &QAction::triggered, this, &TextFormatCommands::chooseFont);
    connect(left, &QAction::triggered, this, [this] { alignParagraph(Qt::AlignLeft); });
    connect(center, &QAction::triggered, this, [this] { alignParagraph(Qt::AlignHCenter); });
    connect(right, &QAction::triggered, this, [this] { alignParagraph(Qt::AlignRight); });
}

void TextFormatCommands::setEditor(RichTextEdit* editor) {
    target = editor;
}

QToolBar* TextFormatCommands::createToolBar(QWidget* parent) const {
    auto* bar = new QToolBar(parent);
    bar->setAccessibleName(QStringLiteral("Mise en forme du texte"));
    // The buttons follow this list's order. widgetForAction gives the tool button Qt made for each
    // action, and that button takes the action's text as its accessible name for screen readers.
    for (QAction* action : {font, left, center, right}) {
        bar->addAction(action);
        if (QWidget* button = bar->widgetForAction(action)) {
            button->setAccessibleName(action->text());
            button->setToolTip(action->toolTip());
        }
    }
    return bar;
}

void TextFormatCommands::chooseFont() {
    // The dialog runs its own event loop: the edit may be gone when it closes.
    const QPointer<RichTextEdit> edit = target;
    if (!edit || edit->isReadOnly())
        return;
    const QTextCursor cursor = edit->textCursor();
    QTextCharFormat current = edit->currentCharFormat();
    if (cursor.hasSelection()) {
        // The format of the first selected character, wherever the cursor ended.
        QTextCursor first(edit->document());
        // QTextCursor::charFormat returns the format of the character before the position, so
        // selectionStart()+1 reads the first selected character: with a selection from 4 to 9,
        // position 5 gives character 4.
        first.setPosition(cursor.selectionStart() + 1);
        current = first.charFormat();
    }
    // The document's default font fills any attribute the format leaves unset, so the dialog opens
    // on a complete font.
    const QFont initial = current.font().resolve(edit->document()->defaultFont());
    const std::optional<QFont> chosen = prompts().font(initial);
    // QPointer turns null if the edit was destroyed while the dialog was open.
    if (!edit)
        return;
    if (chosen) {
        if (cursor.hasSelection()) {
            QTextCharFormat format;
            format.setFont(*chosen);
            // Only the font is merged, through a copy of the cursor taken before the dialog, so
            // the selection keeps its other character attributes.
            QTextCursor selection = cursor;
            selection.mergeCharFormat(format);
        } else {
            edit->setDefaultFont(*chosen);
        }
    }
    edit->setFocus();
}

void TextFormatCommands::alignParagraph(Qt::Alignment alignment) {
    // The QPointer converts to null once the edit is gone.
    RichTextEdit* edit = target;
    if (!edit || edit->isReadOnly())
        return;
    edit->setAlignment(alignment);
    edit->setFocus();
}

} // namespace zetan
