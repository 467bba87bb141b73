/*
 * Keeps a Qt graphics scene in step with a DiagramModel: each control id in the model's order gets
 * one ControlItem, which stores only the id and reads its control from the model whenever it
 * refreshes or paints. The model's controlsChanged, orderChanged and modelReset signals drive the
 * item updates, z-values and scene rect, with modelReset rebuilding every item. Z-values,
 * selection lists and hit tests all follow the model's back-to-front order. Selection frames,
 * resize and end handles and link-point crosses are drawn over the items in drawForeground. The
 * scene does not change the model itself.
 */
#include "DiagramScene.h"

#include "DiagramPainter.h"

#include <QPainter>
#include <QSet>

namespace zetan {

namespace {
// Side of the square selection handles. Each item's bounds are also grown by this amount on every
// side.
constexpr double handleSize = 6;
// Half the arm length of the cross that marks a link point, so each arm spans 6 units.
constexpr double linkMarker = 3;
const QColor selectionColour(0, 90, 200);
const QColor linkPointColour(0, 0, 255);
// The drawing area is at least this big, so that there is room to place new controls.
const QRectF minimumArea(0, 0, 2000, 1400);

// Indexes match the Handle enum: a block's four corners sit at TopLeft..BottomRight (0–3). A line
// gets four empty placeholders so that its source and target land at Source (4) and Target (5).
// Callers start their loops past the placeholders.
QList<QPointF> handlePoints(const DiagramModel& model, const DiagramControl& c) {
    if (isBlockKind(c.kind))
        return {c.rect.topLeft(), c.rect.topRight(), c.rect.bottomLeft(), c.rect.bottomRight()};
    return {{}, {}, {}, {}, model.endPoint(c.source), model.endPoint(c.target)};
}
} // namespace

// Refreshing here sets the bounds before the scene adds the item.
ControlItem::ControlItem(DiagramScene* scene, int id) : m_scene(scene), m_id(id) {
    setFlag(ItemIsSelectable);
    refresh();
}

// If the id has no control in the model, the old bounds and tooltip stay.
void ControlItem::refresh() {
    const DiagramControl* c = m_scene->model().control(m_id);
    if (!c)
        return;
    // The bounds are grown so that repaints of sceneBoundingRect, as in setHoveredBlock, also
    // cover the handles and crosses drawn around the outline. Example: 100×50 control bounds
    // become 112×62.
    const double grow = handleSize;
    // Qt requires this call before boundingRect() changes, so that the scene drops the old area.
    prepareGeometryChange();
    m_bounds = diagram::controlBounds(m_scene->model(), *c).adjusted(-grow, -grow, grow, grow);
    setToolTip(c->hint);
    update();
}

// Nothing is cached: each paint reads the control from the model again, so it shows the model's
// current state.
void ControlItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const DiagramControl* c = m_scene->model().control(m_id);
    if (!c)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    diagram::paintControl(*painter, m_scene->model(), *c);
}

// The connections are made before rebuild(), so no model change after construction is missed.
DiagramScene::DiagramScene(DiagramModel* model, QObject* parent)
    : QGraphicsScene(parent), m_model(model) {
    // The whole scene changes on every drag of a line; an index would only cost.
    setItemIndexMethod(NoIndex);
    connect(model, &DiagramModel::controlsChanged, this, &DiagramScene::onControlsChanged);
    connect(model, &DiagramModel::orderChanged, this, &DiagramScene::onOrderChanged);
    connect(model, &DiagramModel::modelReset, this, &DiagramScene::rebuild);
    rebuild();
}

// Selection and hover are cleared before the items are deleted, so neither refers to an item that
// no longer exists. Deleting an item also removes it from the scene. Items are made in model
// order, and onOrderChanged then sets their z-values and the scene rect.
void DiagramScene::rebuild() {
    clearSelection();
    m_hovered = 0;
    for (ControlItem* item : std::as_const(m_items))
        delete item;
    m_items.clear();
    for (int id : m_model->order()) {
        auto* item = new ControlItem(this, id);
        m_items.insert(id, item);
        addItem(item);
    }
    onOrderChanged();
}

// Each id in `ids` was removed (the model no longer has it), added (no item yet) or changed.
// Example: when block 3 moves, its item is refreshed in the first loop. A line whose source is
// anchored to block 3 is then refreshed in the second pass, even if the line's own id was not in
// `ids`.
void DiagramScene::onControlsChanged(const QList<int>& ids) {
    QSet<int> blocks;
    QList<int> added;
    for (int id : ids) {
        ControlItem* item = m_items.value(id);
        const DiagramControl* c = m_model->control(id);
        if (!c) {
            delete item;
            m_items.remove(id);
            if (m_hovered == id)
                m_hovered = 0;
            continue;
        }
        if (!item) {
            item = new ControlItem(this, id);
            m_items.insert(id, item);
            addItem(item);
            added.append(id);
        } else {
            item->refresh();
        }
        if (isBlockKind(c->kind))
            blocks.insert(id);
    }
    // Lines anchored to a changed block follow it (one pass, however many blocks moved).
    if (!blocks.isEmpty()) {
        // One walk over the whole order covers every line anchored to any of the changed blocks.
        for (int id : m_model->order()) {
            const DiagramControl* c = m_model->control(id);
            if (isLineKind(c->kind) &&
                (blocks.contains(c->source.blockId) || blocks.contains(c->target.blockId)))
                if (ControlItem* item = m_items.value(id))
                    item->refresh();
        }
    }
    // Bounds may have grown or shrunk, so the scroll area is recomputed.
    updateSceneRect();
    // Only ids that got a new item are reported; rebuild() creates its items without this signal.
    if (!added.isEmpty())
        emit controlsAdded(added);
}

// The z-value is the position in the order. Example: order [5, 2, 9] gives z-values 0, 1 and 2, so
// control 9 is drawn on top.
void DiagramScene::onOrderChanged() {
    const QList<int>& order = m_model->order();
    for (int i = 0; i < order.size(); ++i)
        if (ControlItem* item = m_items.value(order[i]))
            item->setZValue(i);
    updateSceneRect();
}

// The bounds of all items get a 100-unit margin right and below, and are then united with the
// minimum area. Example: items spanning (0,0)–(2500,800) become 2600×900, and the union gives a
// 2600×1400 scene.
void DiagramScene::updateSceneRect() {
    setSceneRect(minimumArea.united(itemsBoundingRect().adjusted(0, 0, 100, 100)));
}

// Walking the model order, not the hash, keeps the result back to front.
QList<int> DiagramScene::selectedIds() const {
    QList<int> ids;
    for (int id : m_model->order())
        if (ControlItem* item = m_items.value(id); item && item->isSelected())
            ids.append(id);
    return ids;
}

// Ids that have no item are ignored. Signals are restored to their previous blocked state, not
// forced back on. selectionChanged is emitted only if at least one item's state actually flipped.
void DiagramScene::select(const QList<int>& ids) {
    // One signal for the whole change, not one per item.
    const QSet<int> wanted(ids.begin(), ids.end());
    bool changed = false;
    const bool wasBlocked = blockSignals(true);
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
        const bool on = wanted.contains(it.key());
        if (it.value()->isSelected() != on) {
            it.value()->setSelected(on);
            changed = true;
        }
    }
    blockSignals(wasBlocked);
    if (changed)
        emit selectionChanged();
}

void DiagramScene::selectAll() {
    select(m_model->order());
}

// Searches from the end of the order, so the front-most control that hits the point wins. 0 means
// nothing is there.
int DiagramScene::controlAt(const QPointF& point) const {
    const QList<int>& order = m_model->order();
    for (auto it = order.crbegin(); it != order.crend(); ++it)
        if (diagram::hits(*m_model, *m_model->control(*it), point))
            return *it;
    return 0;
}

// Lines start at Source, which skips the placeholder corners. The radius test is inclusive. When
// several handles are in range, as on a very small block, the lowest index wins (TopLeft first).
DiagramScene::Handle DiagramScene::handleAt(int id, const QPointF& point, double radius) const {
    const DiagramControl* c = m_model->control(id);
    if (!c)
        return NoHandle;
    const QList<QPointF> points = handlePoints(*m_model, *c);
    const int first = isBlockKind(c->kind) ? int(TopLeft) : int(Source);
    for (int h = first; h < points.size(); ++h)
        if (QLineF(points[h], point).length() <= radius)
            return Handle(h);
    return NoHandle;
}

// The best distance starts at the radius, so points farther away are never chosen. Because the
// test is `<=`, an equal distance later in the order replaces an earlier one, so ties go to the
// block nearer the front.
std::optional<LineEnd> DiagramScene::linkPointNear(const QPointF& point, double radius,
                                                   int exceptId) const {
    std::optional<LineEnd> best;
    double bestDistance = radius;
    for (int id : m_model->order()) {
        const DiagramControl* c = m_model->control(id);
        if (id == exceptId || !isBlockKind(c->kind))
            continue;
        for (int i = 0; i < c->linkPoints.size(); ++i) {
            const LineEnd end{id, i, {}};
            const double d = QLineF(m_model->endPoint(end), point).length();
            if (d <= bestDistance) {
                bestDistance = d;
                best = end;
            }
        }
    }
    return best;
}

// Searches from the front of the order. The outline grows by the radius on every side, so points
// just outside a block still find it.
int DiagramScene::blockNear(const QPointF& point, double radius) const {
    const QList<int>& order = m_model->order();
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        const DiagramControl* c = m_model->control(*it);
        if (isBlockKind(c->kind) &&
            c->rect.adjusted(-radius, -radius, radius, radius).contains(point))
            return *it;
    }
    return 0;
}

// The whole scene is repainted, because the crosses of any selected or hovered block may appear or
// disappear.
void DiagramScene::setShowLinkPoints(bool show) {
    m_showLinkPoints = show;
    update();
}

// Both the old and the new block's areas are repainted. Id 0 has no item, so it just means no
// hovered block and adds no repaint.
void DiagramScene::setHoveredBlock(int id) {
    if (id == m_hovered)
        return;
    for (int old : {m_hovered, id})
        if (ControlItem* item = m_items.value(old))
            update(item->sceneBoundingRect());
    m_hovered = id;
}

// The early return skips drawing when there is nothing to draw: no selection, and no hovered block
// with link points shown. Pens have width 0, which Qt draws one device pixel wide at any zoom.
// Antialiasing is off for the marks.
void DiagramScene::drawForeground(QPainter* painter, const QRectF&) {
    const QList<int> selected = selectedIds();
    if (selected.isEmpty() && (!m_showLinkPoints || !m_hovered))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (m_showLinkPoints) {
        // Link points are marked on the selected blocks plus the hovered one, added only once.
        // Controls that are not blocks are skipped below.
        QList<int> marked = selected;
        if (m_hovered && !marked.contains(m_hovered))
            marked.append(m_hovered);
        painter->setPen(QPen(linkPointColour, 0));
        for (int id : std::as_const(marked)) {
            const DiagramControl* c = m_model->control(id);
            if (!c || !isBlockKind(c->kind))
                continue;
            for (int i = 0; i < c->linkPoints.size(); ++i) {
                const QPointF at = m_model->endPoint(LineEnd{id, i, {}});
                painter->drawLine(at - QPointF(linkMarker, linkMarker),
                                  at + QPointF(linkMarker, linkMarker));
                painter->drawLine(at - QPointF(linkMarker, -linkMarker),
                                  at + QPointF(linkMarker, -linkMarker));
            }
        }
    }
    for (int id : selected) {
        const DiagramControl* c = m_model->control(id);
        if (!c)
            continue;
        painter->setBrush(Qt::NoBrush);
        if (isBlockKind(c->kind)) {
            painter->setPen(QPen(selectionColour, 0, Qt::DashLine));
            painter->drawRect(c->rect);
        }
        painter->setPen(QPen(selectionColour, 0));
        painter->setBrush(Qt::white);
        const QList<QPointF> points = handlePoints(*m_model, *c);
        // For lines the loop starts at index 4, so only the two end handles are drawn.
        for (int h = isBlockKind(c->kind) ? 0 : 4; h < points.size(); ++h)
            painter->drawRect(QRectF(points[h] - QPointF(handleSize / 2, handleSize / 2),
                                     QSizeF(handleSize, handleSize)));
    }
    painter->restore();
}

} // namespace zetan
