/*
 * Keeps the drawing's controls in a hash by id, with a separate order list and a name-to-id index
 * that keeps non-empty names unique, and builds the standard controls. control(), findControl()
 * and findBlock() return pointers into the hash, which apply() and reset() may invalidate. Changes
 * come only through apply(), which takes whole new states per id, or reset(), which replaces
 * everything; both raise m_nextId above every id they store and signal afterwards.
 */
#include "DiagramModel.h"

namespace zetan {

// Positions are fractions of the rect: index 0 is the top middle, 1 the bottom middle, 2 the left
// middle, 3 the right middle.
QList<LinkPoint> DiagramControl::defaultLinkPoints() {
    return {{LinkSide::Up, {0.5, 0.0}},
            {LinkSide::Down, {0.5, 1.0}},
            {LinkSide::Left, {0.0, 0.5}},
            {LinkSide::Right, {1.0, 0.5}}};
}

DiagramControl DiagramControl::block(const QRectF& rect, BlockShape shape) {
    DiagramControl c;
    c.kind = ControlKind::Block;
    c.rect = rect;
    c.shape = shape;
    c.linkPoints = defaultLinkPoints();
    return c;
}

// Unlike block(), this sets no link points.
DiagramControl DiagramControl::textBlock(const QRectF& rect, const QString& text) {
    DiagramControl c;
    c.kind = ControlKind::TextBlock;
    c.rect = rect;
    c.shape = BlockShape::None;
    c.brush = BrushStyle::Clear;
    c.text.text = text;
    return c;
}

DiagramControl DiagramControl::line(ControlKind kind, const LineEnd& source,
                                    const LineEnd& target) {
    DiagramControl c;
    // A kind that is not a line kind gives a plain Line.
    c.kind = isLineKind(kind) ? kind : ControlKind::Line;
    c.source = source;
    c.target = target;
    return c;
}

DiagramModel::DiagramModel(QObject* parent) : QObject(parent) {}

const DiagramControl* DiagramModel::control(int id) const {
    auto it = m_controls.constFind(id);
    return it == m_controls.constEnd() ? nullptr : &it.value();
}

const DiagramControl* DiagramModel::findControl(const QString& name) const {
    if (name.isEmpty())
        return nullptr;
    auto it = m_names.constFind(name);
    return it == m_names.constEnd() ? nullptr : control(it.value());
}

const DiagramControl* DiagramModel::findBlock(const QString& name) const {
    const DiagramControl* c = findControl(name);
    return c && isBlockKind(c->kind) ? c : nullptr;
}

QList<DiagramControl> DiagramModel::controls() const {
    QList<DiagramControl> result;
    result.reserve(m_order.size());
    for (int id : m_order)
        result.append(m_controls.value(id));
    return result;
}

int DiagramModel::blockCount() const {
    int n = 0;
    for (int id : m_order)
        if (isBlockKind(m_controls.value(id).kind))
            ++n;
    return n;
}

const DiagramControl* DiagramModel::blockAt(int index) const {
    if (index < 0)
        return nullptr;
    for (int id : m_order) {
        const DiagramControl* c = control(id);
        // Only block kinds count, and the post-decrement reaches 0 on the index-th one: blockAt(1)
        // returns the second block in order, skipping lines before it.
        if (isBlockKind(c->kind) && index-- == 0)
            return c;
    }
    return nullptr;
}

QPointF DiagramModel::endPoint(const LineEnd& end) const {
    if (const DiagramControl* b = end.anchored() ? control(end.blockId) : nullptr) {
        // Rect (10,10,100,50) with link point 3 at (1.0,0.5) gives (110,35).
        if (end.linkIndex >= 0 && end.linkIndex < b->linkPoints.size()) {
            const QPointF f = b->linkPoints[end.linkIndex].position;
            return {b->rect.left() + f.x() * b->rect.width(),
                    b->rect.top() + f.y() * b->rect.height()};
        }
        // An out-of-range link index falls back to the centre; a free end or an unknown block
        // gives the stored point.
        return b->rect.center();
    }
    return end.point;
}

std::optional<LinkSide> DiagramModel::endSide(const LineEnd& end) const {
    if (const DiagramControl* b = end.anchored() ? control(end.blockId) : nullptr)
        if (end.linkIndex >= 0 && end.linkIndex < b->linkPoints.size())
            return b->linkPoints[end.linkIndex].side;
    return std::nullopt;
}

bool DiagramModel::checkNameFree(const QString& name, int exceptId, QString* error) const {
    if (name.isEmpty())
        return true;
    // Owner 0 means no control has the name; `exceptId` lets a control keep its own name when it
    // is edited.
    const int owner = m_names.value(name, 0);
    if (owner == 0 || owner == exceptId)
        return true;
    if (error)
        *error = QStringLiteral("Le nom « %1 » est déjà utilisé dans le dessin.").arg(name);
    return false;
}

void DiagramModel::apply(const QHash<int, std::optional<DiagramControl>>& states,
                         const std::optional<QList<int>>& order) {
    // Names are released first so that two controls may swap names in one change.
    QList<int> ids;
    for (auto it = states.constBegin(); it != states.constEnd(); ++it) {
        // A name is released only while it still maps to this id, so a name another control
        // already holds is not lost.
        if (const DiagramControl* old = control(it.key()); old && !old->name.isEmpty())
            if (m_names.value(old->name) == it.key())
                m_names.remove(old->name);
        ids.append(it.key());
    }
    for (auto it = states.constBegin(); it != states.constEnd(); ++it) {
        const int id = it.key();
        if (it.value()) {
            m_controls.insert(id, *it.value());
            if (!it.value()->name.isEmpty())
                m_names.insert(it.value()->name, id);
            m_nextId = std::max(m_nextId, id + 1);
        } else {
            m_controls.remove(id);
        }
    }
    // m_order changes only through `order`: a control added or removed without it neither joins
    // nor leaves the order.
    if (order)
        m_order = *order;
    if (!ids.isEmpty())
        emit controlsChanged(ids);
    if (order)
        emit orderChanged();
}

// The order becomes the list's order and only modelReset is emitted; m_nextId is raised but never
// lowered, so ids used before stay below it.
void DiagramModel::reset(const QList<DiagramControl>& controls) {
    m_controls.clear();
    m_order.clear();
    m_names.clear();
    for (const DiagramControl& c : controls) {
        m_controls.insert(c.id, c);
        m_order.append(c.id);
        if (!c.name.isEmpty())
            m_names.insert(c.name, c.id);
        m_nextId = std::max(m_nextId, c.id + 1);
    }
    emit modelReset();
}

} // namespace zetan
