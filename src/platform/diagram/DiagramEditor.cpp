/*
 * Puts together a drawing editor: a DiagramDocument holds the model and its history, a
 * DiagramScene shows that model in a DiagramView, and two rulers frame the view. Left-button mouse
 * events go from the view to the current tool (select or insert), while keys and focus changes
 * come back to the editor. Switching tools keeps the outgoing one in m_retiredTool instead of
 * destroying it at once. A QPlainTextEdit laid over the viewport edits a control's text, and it is
 * committed or dropped before a press, zoom, insert, delete or model reset. Zoom is a percentage,
 * set as the view transform and read by the rulers, the hover radius and the text editor's font.
 */
#include "DiagramEditor.h"

#include "DiagramPainter.h"
#include "DiagramPrint.h"
#include "DiagramTools.h"
#include "Prompts.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsView>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>
#include <cmath>

namespace zetan {

namespace {
// At 96 pixels per inch and 2.54 cm per inch, about 37.8 pixels per centimetre at 100%.
constexpr double pixelsPerCm = 96 / 2.54;
constexpr int rulerThickness = 20;
// How near a block the mouse shows its link points, in screen pixels.
constexpr double hoverRadius = 12;
// Room kept around a new control brought into view, in screen pixels.
constexpr int viewMargin = 20;
} // namespace

// A ruler in centimetres along one side of the view.
class DiagramRuler : public QWidget {
public:
    DiagramRuler(Qt::Orientation orientation, DiagramEditor* editor)
        : QWidget(editor), m_orientation(orientation), m_editor(editor) {
        if (orientation == Qt::Horizontal)
            setFixedHeight(rulerThickness);
        else
            setFixedWidth(rulerThickness);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(240, 240, 240));
        p.setPen(QColor(90, 90, 90));
        QFont font = p.font();
        font.setPixelSize(9);
        p.setFont(font);
        QGraphicsView* view = m_editor->view();
        // Scene point (0,0) is carried through view, viewport and global coordinates into this
        // ruler's own, so scrolling and zooming shift the ticks.
        const QPoint origin =
            mapFromGlobal(view->viewport()->mapToGlobal(view->mapFromScene(QPointF(0, 0))));
        const bool across = m_orientation == Qt::Horizontal;
        const double start = across ? origin.x() : origin.y();
        // At 100% this is about 3.78 pixels per millimetre; at 200%, about 7.56.
        const double step = pixelsPerCm / 10 * m_editor->zoom() / 100; // one millimetre
        const int length = across ? width() : height();
        // At 100% (3.78 px) a tick is drawn every 5 mm, and at 200% every mm. Below 1 px per mm,
        // which means zoom under about 26.5%, ticks fall every 10 mm.
        const int every = step >= 4 ? 1 : step >= 1 ? 5 : 10;
        // The first multiple of `every` at or left of the ruler's edge. With start at -100 px,
        // step 3.78 and every 5, this gives floor(5.29)·5 = 25 mm. The max(0) keeps ticks off
        // negative scene coordinates.
        const int first = int(std::floor(-start / step / every)) * every;
        for (int mm = std::max(0, first); start + mm * step < length; mm += every) {
            const double at = start + mm * step;
            // Ticks are half the ruler thick at whole centimetres, 6 px at half centimetres and 3
            // px elsewhere.
            const int tick = mm % 10 == 0 ? rulerThickness / 2 : mm % 5 == 0 ? 6 : 3;
            if (across)
                p.drawLine(QPointF(at, rulerThickness), QPointF(at, rulerThickness - tick));
            else
                p.drawLine(QPointF(rulerThickness, at), QPointF(rulerThickness - tick, at));
            // Labels are in whole centimetres. When ticks fall only every 10 mm, only every fifth
            // centimetre is labelled.
            if (mm % 10 == 0 && (every < 10 || mm % 50 == 0)) {
                const QString label = QString::number(mm / 10);
                if (across)
                    p.drawText(QPointF(at + 2, 9), label);
                else
                    p.drawText(QPointF(2, at + 10), label);
            }
        }
    }

private:
    Qt::Orientation m_orientation;
    DiagramEditor* m_editor;
};

// The view hands mouse events to the editor's tool and keys to the editor.
class DiagramView : public QGraphicsView {
public:
    DiagramView(DiagramScene* scene, DiagramEditor* editor)
        : QGraphicsView(scene, editor), m_editor(editor) {
        setObjectName(QStringLiteral("vueDessin"));
        setAccessibleName(QStringLiteral("Dessin"));
        setFocusPolicy(Qt::StrongFocus);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setRenderHint(QPainter::Antialiasing);
        setBackgroundBrush(Qt::white);
        setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
        // Moves without a button show the link points of the block under the mouse.
        viewport()->setMouseTracking(true);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // Other buttons are swallowed, not passed to QGraphicsView.
        if (e->button() != Qt::LeftButton)
            return;
        // An open text edit is committed first, so the tool works on the stored text.
        m_editor->commitTextEdit();
        m_editor->m_tool->press(mapToScene(e->position().toPoint()), e->modifiers());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const QPointF at = mapToScene(e->position().toPoint());
        // The radius is divided by zoom so it stays 12 screen pixels: at 200% it is 6 scene units.
        m_editor->m_scene->setHoveredBlock(
            m_editor->m_scene->blockNear(at, hoverRadius * 100 / m_editor->zoom()));
        // Without a button held, a move only updates the hover highlight.
        if (e->buttons() & Qt::LeftButton)
            m_editor->m_tool->move(at);
    }
    void leaveEvent(QEvent* e) override {
        QGraphicsView::leaveEvent(e);
        // 0 clears the hovered block.
        m_editor->m_scene->setHoveredBlock(0);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            m_editor->m_tool->release(mapToScene(e->position().toPoint()));
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            m_editor->m_tool->doubleClick(mapToScene(e->position().toPoint()));
    }
    void keyPressEvent(QKeyEvent* e) override {
        // Only Delete and Escape are taken here; every other key reaches QGraphicsView's own
        // handling.
        if (e->key() == Qt::Key_Delete) {
            m_editor->deleteSelection();
        } else if (e->key() == Qt::Key_Escape) {
            m_editor->cancelInsert();
        } else {
            QGraphicsView::keyPressEvent(e);
        }
    }
    void focusOutEvent(QFocusEvent* e) override {
        QGraphicsView::focusOutEvent(e);
        // The editor decides whether focus left it entirely or only moved within it.
        m_editor->viewLostFocus();
    }
    // The rulers paint from the scroll position, so they must repaint on every scroll.
    void scrollContentsBy(int dx, int dy) override {
        QGraphicsView::scrollContentsBy(dx, dy);
        m_editor->m_hRuler->update();
        m_editor->m_vRuler->update();
    }

private:
    DiagramEditor* m_editor;
};

DiagramEditor::DiagramEditor(QWidget* parent)
    : QWidget(parent), m_document(new DiagramDocument(this)),
      m_scene(new DiagramScene(m_document->modelForView(), this)),
      m_hRuler(new DiagramRuler(Qt::Horizontal, this)),
      m_vRuler(new DiagramRuler(Qt::Vertical, this)), m_view(new DiagramView(m_scene, this)),
      m_tool(new SelectTool(*this)) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_hRuler, 0, 1);
    layout->addWidget(m_vRuler, 1, 0);
    layout->addWidget(m_view, 1, 1);

    connect(m_scene, &QGraphicsScene::selectionChanged, this, &DiagramEditor::onSelectionChanged);
    // Newly added controls are scrolled into view.
    connect(m_scene, &DiagramScene::controlsAdded, this, &DiagramEditor::bringIntoView);
    // A drawing replaced under an open text edit would have it write to a lost control.
    connect(&m_document->model(), &DiagramModel::modelReset, this, &DiagramEditor::cancelTextEdit);

    // WidgetWithChildrenShortcut makes these keys work only while focus is inside this editor.
    // Undo and redo go straight to the document's stack.
    auto addShortcut = [this](const QKeySequence& keys, auto slot) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    addShortcut(QKeySequence::Undo, [this] { m_document->undoStack()->undo(); });
    addShortcut(QKeySequence::Redo, [this] { m_document->undoStack()->redo(); });
    addShortcut(QKeySequence::SelectAll, [this] { selectAll(); });
}

DiagramEditor::~DiagramEditor() {
    // The tools may hold scene items; let them go while the scene exists.
    m_tool.reset();
    m_retiredTool.reset();
    // The scene reports its items' removal (and the selection change) while it dies: no
    // listener, this editor or a toolbar beside it, may hear it. It goes before the model.
    m_scene->blockSignals(true);
    // The view shows the scene, so it is deleted first.
    delete m_view;
    delete m_scene;
}

QGraphicsView* DiagramEditor::view() const {
    return m_view;
}

QList<int> DiagramEditor::selection() const {
    return m_scene->selectedIds();
}

void DiagramEditor::select(int id) {
    select(QList<int>{id});
}

void DiagramEditor::select(const QList<int>& ids) {
    m_scene->select(ids);
}

void DiagramEditor::selectAll() {
    m_scene->selectAll();
}

void DiagramEditor::selectNone() {
    m_scene->select({});
}

void DiagramEditor::deleteSelection() {
    const QList<int> ids = selection();
    if (ids.isEmpty())
        return;
    // The open text is dropped, not committed, so it cannot be written to a control being removed.
    cancelTextEdit();
    m_document->remove(ids);
}

void DiagramEditor::bringSelectionToFront() {
    m_document->bringToFront(selection());
}

void DiagramEditor::sendSelectionToBack() {
    m_document->sendToBack(selection());
}

// All selected controls are copied, edited and sent as one change, giving one undo step. A refusal
// changes nothing and is shown to the user.
void DiagramEditor::applyToSelection(const std::function<void(DiagramControl&)>& edit,
                                     const QString& label) {
    QList<DiagramControl> values;
    for (int id : selection()) {
        DiagramControl c = *model().control(id);
        edit(c);
        values.append(c);
    }
    QString error;
    if (!m_document->change(values, label, &error))
        prompts().error(error);
}

void DiagramEditor::chooseFont() {
    const QList<int> ids = selection();
    if (ids.isEmpty())
        return;
    // The dialog starts from the first selected control's font; the choice is applied to all.
    const DiagramFont& current = model().control(ids.first())->font;
    QFont initial(current.name);
    initial.setPointSize(current.size);
    initial.setBold(current.bold);
    const std::optional<QFont> chosen = prompts().font(initial);
    if (!chosen)
        return;
    applyToSelection(
        [&](DiagramControl& c) {
            c.font.name = chosen->family();
            // QFont::pointSize is -1 for a font sized in pixels; the old size is kept then.
            if (chosen->pointSize() > 0)
                c.font.size = chosen->pointSize();
            c.font.bold = chosen->bold();
        },
        QStringLiteral("Police"));
}

// The running gesture is cancelled and the old tool moved to m_retiredTool, which destroys any
// tool retired earlier. Calling this again while inserting replaces the insert tool.
void DiagramEditor::beginInsert(const DiagramControl& prototype) {
    cancelTextEdit();
    m_tool->cancel();
    m_retiredTool = std::move(m_tool);
    m_tool = std::make_unique<InsertTool>(*this, prototype);
    m_inserting = true;
    m_view->viewport()->setCursor(Qt::CrossCursor);
}

void DiagramEditor::cancelInsert() {
    // Not inserting: Escape has nothing to undo in select mode.
    if (!m_inserting)
        return;
    m_tool->cancel();
    m_retiredTool = std::move(m_tool);
    m_tool = std::make_unique<SelectTool>(*this);
    m_inserting = false;
    m_view->viewport()->unsetCursor();
}

void DiagramEditor::finishInsert(int id) {
    // The select tool returns first, so selecting the new control goes through normal selection
    // and its signal comes before controlInserted.
    cancelInsert();
    select(id);
    emit controlInserted(id);
}

void DiagramEditor::editText(int id) {
    const DiagramControl* c = model().control(id);
    if (!c)
        return;
    cancelTextEdit();
    QRectF area = c->rect;
    // Lines have no useful rectangle, so a 160×40 box is centred on the path's midpoint. On screen
    // the box is at least 80×28 pixels.
    if (isLineKind(c->kind)) {
        const QPointF middle = diagram::linePath(model(), *c).pointAtPercent(0.5);
        area = QRectF(middle - QPointF(80, 20), QSizeF(160, 40));
    }
    QRect onScreen = m_view->mapFromScene(area).boundingRect();
    onScreen.setWidth(std::max(onScreen.width(), 80));
    onScreen.setHeight(std::max(onScreen.height(), 28));

    m_textEdit = new QPlainTextEdit(m_view->viewport());
    m_textEdit->setObjectName(QStringLiteral("editeurTexte"));
    m_textEdit->setAccessibleName(QStringLiteral("Texte de l'élément"));
    // Points on the drawing's 96-dpi grid, as the canvas paints them.
    QFont font(c->font.name);
    // Point size is scaled by zoom and converted from the 96-dpi grid to the screen's dpi. For
    // example, 10 pt at 150% on a 120-dpi screen gives 10·1.5·96/120 = 12 pt. dpi is at least 1
    // and the result at least 1 pt.
    const int dpi = std::max(1, m_view->logicalDpiY());
    font.setPointSizeF(std::max(1.0, c->font.size * m_zoom / 100 * 96 / dpi));
    font.setBold(c->font.bold);
    m_textEdit->setFont(font);
    m_textEdit->setPlainText(c->text.text);
    m_textEdit->setGeometry(onScreen);
    // The filter catches Escape, Ctrl+Enter and focus-out on the edit.
    m_textEdit->installEventFilter(this);
    m_editedId = id;
    m_textEdit->show();
    m_textEdit->setFocus();
    m_textEdit->selectAll();
}

void DiagramEditor::commitTextEdit() {
    if (!m_textEdit)
        return;
    // Text and id are read before cancelTextEdit clears them.
    const QString text = m_textEdit->toPlainText();
    const int id = m_editedId;
    cancelTextEdit();
    m_document->setText(id, text);
}

void DiagramEditor::cancelTextEdit() {
    if (!m_textEdit)
        return;
    // Fields are cleared and the filter removed before hiding, so a focus-out from hiding finds no
    // edit to commit. deleteLater is used because this can run inside the edit's own key event.
    QPlainTextEdit* edit = m_textEdit;
    m_textEdit = nullptr;
    m_editedId = 0;
    // Give the keys back to the canvas, unless the user has moved on to another widget.
    const bool hadFocus = edit->hasFocus();
    edit->removeEventFilter(this);
    edit->hide();
    edit->deleteLater();
    if (hadFocus)
        m_view->setFocus();
}

bool DiagramEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_textEdit) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Escape and Ctrl+Enter are consumed; plain Enter falls through and adds a new line.
            if (key->key() == Qt::Key_Escape) {
                cancelTextEdit();
                return true;
            }
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & Qt::ControlModifier)) {
                commitTextEdit();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the edit commits it, then checks whether focus left the editor too.
            commitTextEdit();
            viewLostFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DiagramEditor::viewLostFocus() {
    QWidget* now = QApplication::focusWidget();
    // Moving focus between the view and the text edit stays silent; focusLost fires only when
    // focus goes outside or nowhere.
    if (now && isAncestorOf(now))
        return;
    emit focusLost();
}

void DiagramEditor::onSelectionChanged() {
    const QList<int> ids = selection();
    // Example: selection [2,5] growing to [2,5,7] reports 7. Shrinking from [2,5,7] to [2,5]
    // reports 5, the last. If several join, the last of them in ids wins.
    const QList<int> before = std::exchange(m_previousSelection, ids);
    if (ids.isEmpty()) {
        // controlUnselected fires only on the change to an empty selection.
        if (!before.isEmpty())
            emit controlUnselected();
        return;
    }
    // Report the control that joined the selection, else the topmost one left.
    int id = ids.last();
    for (int candidate : ids)
        if (!before.contains(candidate))
            id = candidate;
    emit controlSelected(id);
}

void DiagramEditor::bringIntoView(const QList<int>& ids) {
    QRectF area;
    // Unknown ids are skipped; with no known id the area stays null and nothing scrolls.
    for (int id : ids)
        if (const DiagramControl* c = model().control(id))
            area = area.united(diagram::controlBounds(model(), *c));
    if (area.isNull())
        return;
    // The first call shows the whole area if it fits.
    m_view->ensureVisible(area, viewMargin, viewMargin);
    // Larger than the view: its top left shows, where a reader starts.
    m_view->ensureVisible(QRectF(area.topLeft(), QSizeF(1, 1)), viewMargin, viewMargin);
}

QPointF DiagramEditor::snapped(const QPointF& point) const {
    // Rounds each coordinate to the nearest grid multiple. With a grid of 10, 14.9 becomes 10 and
    // 15 becomes 20, since std::round rounds halves away from zero.
    return {std::round(point.x() / gridSize) * gridSize,
            std::round(point.y() / gridSize) * gridSize};
}

void DiagramEditor::setZoom(double percent) {
    // The range is 5% to 1000%. The text edit is closed because its place and font were computed
    // for the old zoom.
    percent = std::clamp(percent, 5.0, 1000.0);
    if (qFuzzyCompare(percent, m_zoom))
        return;
    cancelTextEdit();
    m_zoom = percent;
    m_view->setTransform(QTransform::fromScale(percent / 100, percent / 100));
    m_hRuler->update();
    m_vRuler->update();
    emit zoomChanged(percent);
}

QSizeF DiagramEditor::canvasSize() const {
    // The viewport in scene units: 800 pixels at 200% is 400.
    return QSizeF(m_view->viewport()->size()) * (100 / m_zoom);
}

void DiagramEditor::fitToContent(int margin) {
    const QSizeF visible = m_view->viewport()->size();
    // fitScale gives a factor, hence ×100. The view then centres on the content, if there is any.
    setZoom(diagram::fitScale(model(), visible, margin) * 100);
    const QRectF content = diagram::contentBounds(model());
    if (!content.isNull())
        m_view->centerOn(content.center());
}

QImage DiagramEditor::picture(Placement placement, int margin) const {
    // Pictures use the current zoom. Trimmed crops to the content plus margin; otherwise the
    // picture has the viewport's size with the drawing centred.
    const double scale = m_zoom / 100;
    if (placement == Placement::Trimmed)
        return diagram::renderTrimmed(model(), margin, scale);
    return diagram::renderCentred(model(), m_view->viewport()->size(), scale);
}

bool DiagramEditor::exportPicture(const QString& path, const char* format, Placement placement,
                                  int margin, QString* error) const {
    return diagram::savePicture(picture(placement, margin), path, format, error);
}

void DiagramEditor::printPreview() {
    QPrinter printer(QPrinter::HighResolution);
    diagram::setA4Page(printer);
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Aperçu avant impression"));
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { diagram::printDiagram(*target, model()); });
    // The PDF button goes on the dialog's first toolbar if one is found. It writes the model
    // directly rather than the preview pages.
    if (auto* bar = dialog.findChild<QToolBar*>()) {
        QAction* pdf = bar->addAction(QStringLiteral("Exporter en PDF"));
        pdf->setToolTip(QStringLiteral("Enregistre l'aperçu dans un fichier PDF"));
        connect(pdf, &QAction::triggered, &dialog, [this] {
            const std::optional<QString> path = prompts().saveFileName(
                QStringLiteral("Exporter en PDF"), QStringLiteral("Dessin.pdf"),
                QStringLiteral("Documents PDF (*.pdf)"));
            if (!path)
                return;
            QString error;
            if (!diagram::writePdf(model(), *path, {}, &error))
                prompts().error(error);
        });
    }
    dialog.exec();
}

void DiagramEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Only on the first show, deferred by a zero timer so the layout has set the scroll ranges,
    // the view is scrolled to its top left.
    QTimer::singleShot(0, this, [this] {
        QGraphicsView* shown = view();
        shown->horizontalScrollBar()->setValue(shown->horizontalScrollBar()->minimum());
        shown->verticalScrollBar()->setValue(shown->verticalScrollBar()->minimum());
    });
}

} // namespace zetan
