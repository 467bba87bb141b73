#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QToolBar;
class QWidget;

namespace zetan {

class RichTextEdit;

// The "Texte..." command and the three paragraph alignments, acting on one rich-text
// edit (a tabbed sheet points them at its active tab's edit). They do nothing on a
// read-only edit.
class TextFormatCommands : public QObject {
    Q_OBJECT
public:
    explicit TextFormatCommands(QObject* parent = nullptr);

    void setEditor(RichTextEdit* editor);
    RichTextEdit* editor() const { return target; }

    QAction* fontAction() const { return font; }
    QAction* alignLeftAction() const { return left; }
    QAction* alignCenterAction() const { return center; }
    QAction* alignRightAction() const { return right; }

    // A tool bar holding the four commands, each button with its accessible name.
    QToolBar* createToolBar(QWidget* parent) const;

    // Font dialog preset from the selection's format; the chosen font goes to the
    // selection or, with nothing selected, to the edit's default font. Focus returns
    // to the edit.
    void chooseFont();
    // Alignment of the paragraphs under the cursor or the selection.
    void alignParagraph(Qt::Alignment alignment);

private:
    QPointer<RichTextEdit> target;
    QAction* font;
    QAction* left;
    QAction* center;
    QAction* right;
};

} // namespace zetan
