#pragma once

#include <QColor>
#include <QWidget>

class QAction;
class QComboBox;
class QFontComboBox;
class QToolBar;
class QToolButton;

namespace zetan {

class DiagramEditor;

// The toolbar a sheet places above its canvas, on two rows so that every tool shows at
// the usual window width. The command row holds the actions on the selection (delete,
// bring to front, send to back, font dialog Ctrl+F, undo, redo) and the print preview;
// sheets add their own commands to it (commandBar()->insertAction). The style row holds
// the selectors that apply to the selection (font, size, text colour, fill colour,
// gradient, brush, shadow, pen style, colour and width, transparency) and the zoom; they
// are enabled while something they apply to is selected, and show the looks of the
// control selected last.
class DiagramToolbar : public QWidget {
    Q_OBJECT
public:
    explicit DiagramToolbar(DiagramEditor* editor, QWidget* parent = nullptr);

    QToolBar* commandBar() const { return m_commands; }
    QToolBar* styleBar() const { return m_styles; }
    QToolBar* lineBar() const { return m_lines; }

    // Sets the colour the fill selector applies (used by "Copier la couleur du fond").
    void setFillColour(const QColor& colour);
    QColor fillColour() const { return m_fill; }

    QAction* deleteAction() const { return m_delete; }
    QAction* printAction() const { return m_print; } // print preview; hide it if unwanted
    QAction* bringToFrontAction() const { return m_front; }
    QAction* sendToBackAction() const { return m_back; }
    QAction* fontAction() const { return m_fontDialog; }
    QAction* undoAction() const { return m_undo; }
    QAction* redoAction() const { return m_redo; }

private:
    void showControl(int id);
    void enableForSelection();
    void showZoom(double percent);
    QComboBox* addCombo(const QString& name, const QString& hint, const QStringList& items);
    QToolButton* addColourButton(const QString& name, const QString& hint, QColor* colour,
                                 void (DiagramToolbar::*apply)());
    void applyTextColour();
    void applyFillColour();
    void applyPenColour();
    void refreshSwatches();

    DiagramEditor* m_editor;
    QToolBar* m_commands;
    QToolBar* m_styles;
    // Line selectors and zoom: a row of their own, so that every selector shows in a
    // sheet beside the main window's button bar at the default window size.
    QToolBar* m_lines;
    QToolBar* m_row; // the row addCombo and addColourButton fill
    QAction* m_delete;
    QAction* m_print;
    QAction* m_front;
    QAction* m_back;
    QAction* m_fontDialog;
    QAction* m_undo;
    QAction* m_redo;
    QAction* m_shadow;
    QFontComboBox* m_font;
    QComboBox* m_size;
    QComboBox* m_gradient;
    QComboBox* m_brush;
    QComboBox* m_penStyle;
    QComboBox* m_penWidth;
    QComboBox* m_transparency;
    QComboBox* m_zoom;
    QToolButton* m_textColourButton;
    QToolButton* m_fillButton;
    QToolButton* m_penColourButton;
    QColor m_text = Qt::black;
    QColor m_fill = Qt::white;
    QColor m_pen = Qt::black;
};

} // namespace zetan
