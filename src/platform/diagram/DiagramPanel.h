#pragma once

#include "DiagramEditor.h"

#include <QWidget>

class QAction;
class QMenu;

namespace zetan {

class DiagramToolbar;

// A drawing as sheets show it: the toolbar above the canvas, the pop-up menu of the
// drawing ("Copier la couleur du fond" and the six text alignments, acting on the block
// selected last) and picture export; print preview is the toolbar's printAction(). Sheets add their
// own commands to toolbar()->commandBar() and menu().
class DiagramPanel : public QWidget {
    Q_OBJECT
public:
    enum class Alignment { Left, Centre, Right, Top, Middle, Bottom };

    explicit DiagramPanel(QWidget* parent = nullptr);

    DiagramEditor* editor() const { return m_editor; }
    DiagramToolbar* toolbar() const { return m_toolbar; }

    // Adds a command of the sheet to the toolbar's command row, named `objectName`, with
    // `hint` as tooltip and accessible name: before `before`, or by default after the
    // sheet's other commands, ahead of the toolbar's own (a narrow window still shows it).
    QAction* addCommand(const QString& objectName, const QString& text, const QString& hint,
                        QAction* before = nullptr);

    // The pop-up menu; it opens over a block or text block selected last, never on a
    // line or on nothing. A sheet without it turns it off.
    QMenu* menu() const { return m_menu; }
    void setMenuEnabled(bool enabled);
    int menuTarget() const { return m_target; } // 0 when none
    QAction* copyFillAction() const { return m_copyFill; }
    QAction* alignAction(Alignment alignment) const;

    // Asks where to write the picture (proposing `proposedPath`) and writes it as `format`
    // ("BMP" or "PNG"); a failure is shown. False when nothing was written.
    bool exportPicture(const QString& title, const QString& proposedPath,
                       DiagramEditor::Placement placement, int margin = 0,
                       const char* format = "BMP");

private:
    void targetSelected(int id);
    void copyFill();
    void align(Alignment alignment);

    DiagramEditor* m_editor;
    DiagramToolbar* m_toolbar;
    QMenu* m_menu;
    QAction* m_copyFill;
    QAction* m_commandsEnd = nullptr; // the separator after the sheet's commands
    QList<QAction*> m_alignments;     // in Alignment order
    bool m_menuEnabled = true;
    int m_target = 0;
};

} // namespace zetan
