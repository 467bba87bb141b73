#pragma once

#include "DiagramDocument.h"
#include "DiagramScene.h"

#include <QWidget>
#include <functional>
#include <memory>

class QGraphicsView;
class QPlainTextEdit;

namespace zetan {

class DiagramTool;
class DiagramRuler;
class DiagramView;

// The canvas a sheet shows: the view of one drawing with rulers in centimetres, a snap
// grid of 8 pixels, link points shown, zoom 100 %, multiple selection, mouse editing,
// in-place text editing and undo/redo. Sheets build and read the drawing through
// document() and model(); the DiagramToolbar acts on the selection through the methods
// below. A sheet's use, in short:
//
//   auto* canvas = new DiagramEditor;
//   auto* bar = new DiagramToolbar(canvas);          // placed above the canvas
//   QString error;
//   if (!canvas->document()->loadText(storedText, &error)) ... // damaged: error says why
//   DiagramControl box = DiagramControl::block({10, 10, 250, 100});
//   box.name = "Qui";                                // unique, or insert() refuses it
//   box.text = {"QUI\nSaisissez votre texte...", HAlign::Left, VAlign::Top, true};
//   int id = canvas->document()->insert(box).value_or(0);
//   LineEnd from{id, 0, {}};                         // anchored to link point 0
//   if (const DiagramControl* b = canvas->model().findBlock("Quoi")) ...
//   canvas->selectNone();
//   QString text = canvas->document()->saveText();  // store unchanged
//
// Pictures without a widget (report work canvases, zetan-cli) use DiagramPainter.h.
class DiagramEditor : public QWidget {
    Q_OBJECT
public:
    enum class Placement { Centred, Trimmed };
    static constexpr int gridSize = 8;

    explicit DiagramEditor(QWidget* parent = nullptr);
    ~DiagramEditor() override;

    DiagramDocument* document() const { return m_document; }
    const DiagramModel& model() const { return m_document->model(); }
    DiagramScene* scene() const { return m_scene; }
    QGraphicsView* view() const;

    // Selection (ids back to front).
    QList<int> selection() const;
    void select(int id);
    void select(const QList<int>& ids);
    void selectAll();
    void selectNone();
    void deleteSelection();
    void bringSelectionToFront();
    void sendSelectionToBack();
    // Changes every selected control with `edit` as one undo step.
    void applyToSelection(const std::function<void(DiagramControl&)>& edit, const QString& label);
    // Font dialog (through zetan::prompts()) for the selection.
    void chooseFont();

    // The next click places a control made after `prototype` (its kind, looks, name,
    // text and size; a line is drawn from one link point to another). Escape cancels.
    void beginInsert(const DiagramControl& prototype);
    bool isInserting() const { return m_inserting; }
    void cancelInsert();

    // In-place text editing of a block's text or a line's label. The edit is kept when
    // the editor loses the focus or on Ctrl+Return, dropped on Escape.
    void editText(int id);
    QPlainTextEdit* textEditor() const { return m_textEdit; }
    void commitTextEdit();
    void cancelTextEdit();

    // `point` on the snap grid.
    QPointF snapped(const QPointF& point) const;
    void setShowLinkPoints(bool show) { m_scene->setShowLinkPoints(show); }

    // Scrolls so that the controls show (a new control is brought into view at once).
    void bringIntoView(const QList<int>& ids);

    // Zoom in percent (100 by default).
    double zoom() const { return m_zoom; }
    void setZoom(double percent);
    // The visible area in drawing pixels (zoom 100 %): where sheets centre new blocks.
    QSizeF canvasSize() const;

    // Zooms and scrolls so that the whole content shows, `margin` pixels around it.
    void fitToContent(int margin = 2);
    // The picture an export writes, at the present zoom: centred in the visible area, or
    // trimmed to the content with `margin` pixels around it.
    QImage picture(Placement placement, int margin = 0) const;
    // Writes picture() as "BMP" or "PNG"; false, with a French message in `error`, when
    // the file cannot be written.
    bool exportPicture(const QString& path, const char* format, Placement placement, int margin = 0,
                       QString* error = nullptr) const;
    // Print preview on A4 portrait with 10 mm margins, offering print and PDF export.
    void printPreview();

signals:
    void controlSelected(int id); // the selection became this one control or grew to it
    void controlUnselected();     // the selection became empty
    void focusLost();             // the canvas lost the keyboard focus to another widget
    void zoomChanged(double percent);
    void controlInserted(int id); // interactive insertion finished

protected:
    // The view opens on the middle of its scene; a drawing starts at its top left.
    void showEvent(QShowEvent* event) override;

private:
    bool m_shownOnce = false;
    friend class DiagramView;
    friend class SelectTool;
    friend class InsertTool;
    DiagramModel* liveModel() { return m_document->modelForView(); }
    void finishInsert(int id);
    void onSelectionChanged();
    void viewLostFocus();
    bool eventFilter(QObject* watched, QEvent* event) override;

    DiagramDocument* m_document;
    DiagramScene* m_scene;
    // Rulers first: the view updates them from its first scroll.
    DiagramRuler* m_hRuler;
    DiagramRuler* m_vRuler;
    DiagramView* m_view;
    std::unique_ptr<DiagramTool> m_tool;
    std::unique_ptr<DiagramTool> m_retiredTool; // a tool may end itself from its handler
    bool m_inserting = false;
    double m_zoom = 100;
    QPlainTextEdit* m_textEdit = nullptr;
    int m_editedId = 0;
    QList<int> m_previousSelection;
};

} // namespace zetan
