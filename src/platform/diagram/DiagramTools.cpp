/*
 * Implements the editor's two mouse tools, which the view drives with press, move and release in
 * scene coordinates. SelectTool copies the controls a drag touches into m_before on press. Each
 * move rebuilds their state from that copy plus the pointer offset and pushes it to the live model
 * without an undo label. Release hands m_before to the document's commitLive as the state before
 * the drag. InsertTool copies a prototype and passes it to the document's insert: a block on
 * press, a line on release. Both tools own a temporary graphics item (rubber band or line
 * preview), deleted on release, cancel or destruction.
 */
#include "DiagramTools.h"

#include "DiagramEditor.h"
#include "DiagramPainter.h"
#include "Prompts.h"

#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QPen>

namespace zetan {

namespace {
// Distances in screen pixels, turned into drawing pixels by the zoom.
constexpr double grabRadius = 6;
// Wider than grabRadius, so a line end anchors to a link point from farther away than a handle can
// be grabbed.
constexpr double linkRadius = 12;
// A resized block never gets smaller than one grid step on either side.
constexpr double minimumSide = DiagramEditor::gridSize;

// Keys each control by id for the live model's apply; a later control with the same id replaces an
// earlier one.
QHash<int, std::optional<DiagramControl>> states(const QList<DiagramControl>& controls) {
    QHash<int, std::optional<DiagramControl>> result;
    for (const DiagramControl& c : controls)
        result.insert(c.id, c);
    return result;
}
} // namespace

// A drag still in progress when the tool is destroyed leaves its rubber band in the scene; this
// removes it.
SelectTool::~SelectTool() {
    delete m_band;
}

void SelectTool::press(const QPointF& pos, Qt::KeyboardModifiers modifiers) {
    DiagramScene* scene = m_editor.scene();
    const DiagramModel& model = scene->model();
    // Keeps the grab area constant on screen: at 200 % zoom, 6 * 100 / 200 = 3 drawing pixels,
    // which is still 6 screen pixels.
    const double radius = grabRadius * 100 / m_editor.zoom();
    m_start = pos;
    m_before.clear();
    m_mode = Mode::None;

    const QList<int> selected = scene->selectedIds();
    // Handles are tried from the end of the selection list, so where handles overlap the last
    // selected control wins.
    for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
        const DiagramScene::Handle h = scene->handleAt(*it, pos, radius);
        if (h == DiagramScene::NoHandle)
            continue;
        m_handle = h;
        // A handle drag works on that one control only, even when several are selected.
        m_before = {*model.control(*it)};
        m_mode =
            (h == DiagramScene::Source || h == DiagramScene::Target) ? Mode::MoveEnd : Mode::Resize;
        return;
    }

    // Ctrl or Shift toggles the clicked control instead of replacing the selection, and makes a
    // rubber band add to it.
    m_adding = modifiers & (Qt::ControlModifier | Qt::ShiftModifier);
    const int id = scene->controlAt(pos);
    // Id 0 means empty space: a plain click clears the selection, and the drag that follows draws
    // a band.
    if (id == 0) {
        if (!m_adding)
            m_editor.selectNone();
        m_mode = Mode::RubberBand;
        return;
    }
    QList<int> now = selected;
    if (m_adding) {
        // A modified click on a selected control only deselects it; m_mode stays None, so no drag
        // follows.
        if (now.contains(id)) {
            now.removeAll(id);
            m_editor.select(now);
            return;
        }
        now.append(id);
        m_editor.select(now);
    } else if (!now.contains(id)) {
        m_editor.select(id);
    }
    // The copy is taken after the selection changed, so it holds exactly what is now selected.
    for (int sel : scene->selectedIds())
        m_before.append(*model.control(sel));
    m_mode = Mode::Move;
}

void SelectTool::move(const QPointF& pos) {
    switch (m_mode) {
    case Mode::Move:
        moveTo(pos);
        break;
    case Mode::Resize:
        resizeTo(pos);
        break;
    case Mode::MoveEnd:
        moveEndTo(pos);
        break;
    case Mode::RubberBand:
        // The band is created on the first move, so a click without a drag draws nothing; z 1e9
        // keeps it above every control.
        if (!m_band) {
            m_band = new QGraphicsRectItem;
            m_band->setPen(QPen(QColor(0, 90, 200), 0, Qt::DotLine));
            m_band->setZValue(1e9);
            m_editor.scene()->addItem(m_band);
        }
        m_band->setRect(QRectF(m_start, pos).normalized());
        break;
    case Mode::None:
        break;
    }
}

void SelectTool::moveTo(const QPointF& pos) {
    // The first selected block lands on the grid; everything else keeps its distance.
    QPointF delta = pos - m_start;
    for (const DiagramControl& c : std::as_const(m_before)) {
        if (isBlockKind(c.kind)) {
            // Only the first block's top-left corner is snapped; the same corrected delta is then
            // used for all controls, so their relative positions are kept.
            delta = m_editor.snapped(c.rect.topLeft() + delta) - c.rect.topLeft();
            break;
        }
    }
    QList<DiagramControl> moved = m_before;
    for (DiagramControl& c : moved) {
        if (isBlockKind(c.kind)) {
            c.rect.translate(delta);
        } else {
            // Anchored ends follow their block through the model, so only free ends are moved
            // here.
            if (!c.source.anchored())
                c.source.point += delta;
            if (!c.target.anchored())
                c.target.point += delta;
        }
    }
    // Each call starts again from m_before, so the offset is never added twice and rounding does
    // not pile up over a drag.
    m_editor.liveModel()->apply(states(moved), std::nullopt);
}

void SelectTool::resizeTo(const QPointF& pos) {
    DiagramControl c = m_before.first();
    const QPointF p = m_editor.snapped(pos);
    QRectF r = c.rect;
    switch (m_handle) {
    case DiagramScene::TopLeft:
        r.setTopLeft(p);
        break;
    case DiagramScene::TopRight:
        r.setTopRight(p);
        break;
    case DiagramScene::BottomLeft:
        r.setBottomLeft(p);
        break;
    // Any handle other than the three above is treated as the bottom-right corner.
    default:
        r.setBottomRight(p);
        break;
    }
    // Dragging a corner past the opposite one flips the rectangle instead of giving it a negative
    // size; the two sides are then raised to minimumSide.
    r = r.normalized();
    r.setWidth(std::max(r.width(), minimumSide));
    r.setHeight(std::max(r.height(), minimumSide));
    c.rect = r;
    m_editor.liveModel()->apply(states({c}), std::nullopt);
}

void SelectTool::moveEndTo(const QPointF& pos) {
    DiagramControl c = m_before.first();
    const double radius = linkRadius * 100 / m_editor.zoom();
    const std::optional<LineEnd> link = m_editor.scene()->linkPointNear(pos, radius);
    LineEnd& end = m_handle == DiagramScene::Source ? c.source : c.target;
    // Near a link point the end anchors to it; otherwise it is left free at the raw pointer
    // position, which is not snapped to the grid.
    end = link ? *link : LineEnd{0, 0, pos};
    m_editor.liveModel()->apply(states({c}), std::nullopt);
}

void SelectTool::release(const QPointF& pos) {
    DiagramDocument* document = m_editor.document();
    switch (m_mode) {
    case Mode::Move:
        document->commitLive(m_before, QStringLiteral("Déplacer"));
        break;
    case Mode::Resize:
        document->commitLive(m_before, QStringLiteral("Redimensionner"));
        break;
    case Mode::MoveEnd: {
        // Reads the live state the drag produced, which may differ from m_before.
        const DiagramControl* now = m_editor.model().control(m_before.first().id);
        const bool loose =
            now && now->requiresConnection && (!now->source.anchored() || !now->target.anchored());
        if (loose) // a connector must stay connected: put it back
            m_editor.liveModel()->apply(states(m_before), std::nullopt);
        else
            document->commitLive(m_before, QStringLiteral("Relier"));
        break;
    }
    case Mode::RubberBand: {
        const QRectF band = QRectF(m_start, pos).normalized();
        // With a modifier the band adds to the current selection; otherwise it replaces it.
        QList<int> chosen = m_adding ? m_editor.selection() : QList<int>{};
        const DiagramModel& model = m_editor.model();
        // A band of at most 1 pixel in both directions counts as a click, and the selection set by
        // press is kept.
        if (band.width() > 1 || band.height() > 1) {
            // Walks the controls in drawing order and adds each one whose bounds touch the band,
            // once only.
            for (int id : model.order())
                if (band.intersects(diagram::controlBounds(model, *model.control(id))) &&
                    !chosen.contains(id))
                    chosen.append(id);
            m_editor.select(chosen);
        }
        delete m_band;
        m_band = nullptr;
        break;
    }
    case Mode::None:
        break;
    }
    // Resets the mode, so moves after the release do nothing until the next press.
    m_mode = Mode::None;
    m_before.clear();
}

void SelectTool::cancel() {
    delete m_band;
    m_band = nullptr;
    m_mode = Mode::None;
    m_before.clear();
}

// A double click on empty space does nothing.
void SelectTool::doubleClick(const QPointF& pos) {
    if (const int id = m_editor.scene()->controlAt(pos))
        m_editor.editText(id);
}

InsertTool::InsertTool(DiagramEditor& editor, const DiagramControl& prototype)
    : DiagramTool(editor), m_prototype(prototype) {}

InsertTool::~InsertTool() {
    delete m_preview;
}

LineEnd InsertTool::endAt(const QPointF& pos) const {
    // Same screen-constant radius as in SelectTool; unlike a dragged end there, a free end is
    // snapped to the grid here.
    const double radius = linkRadius * 100 / m_editor.zoom();
    if (const std::optional<LineEnd> link = m_editor.scene()->linkPointNear(pos, radius))
        return *link;
    return LineEnd{0, 0, m_editor.snapped(pos)};
}

void InsertTool::place(const DiagramControl& control) {
    QString error;
    // insert gives the new id, or nullopt and a message in `error`; on refusal the insertion is
    // ended and the message shown.
    if (const std::optional<int> id = m_editor.document()->insert(control, &error)) {
        m_editor.finishInsert(*id);
    } else {
        m_editor.cancelInsert();
        prompts().error(error);
    }
}

void InsertTool::press(const QPointF& pos, Qt::KeyboardModifiers) {
    // A line only records where it starts on press; it is built on release.
    if (isLineKind(m_prototype.kind)) {
        m_source = endAt(pos);
        return;
    }
    DiagramControl c = m_prototype;
    QSizeF size = c.rect.size();
    // A prototype with no size gets 120 by 32 for a text block and 120 by 64 otherwise, its
    // top-left corner at the snapped click.
    if (size.isEmpty())
        size = c.kind == ControlKind::TextBlock ? QSizeF(120, 32) : QSizeF(120, 64);
    c.rect = QRectF(m_editor.snapped(pos), size);
    place(c);
}

void InsertTool::cancel() {
    delete m_preview;
    m_preview = nullptr;
    m_source.reset();
}

void InsertTool::move(const QPointF& pos) {
    // Move does nothing unless a line press is in progress, so blocks show no preview.
    if (!m_source)
        return;
    if (!m_preview) {
        m_preview = new QGraphicsPathItem;
        m_preview->setPen(QPen(QColor(0, 90, 200), 0, Qt::DashLine));
        m_preview->setZValue(1e9);
        m_editor.scene()->addItem(m_preview);
    }
    // Starts at the source's actual point, which for an anchored end is its link point and not the
    // press position.
    QPainterPath path(m_editor.model().endPoint(*m_source));
    path.lineTo(pos);
    m_preview->setPath(path);
}

void InsertTool::release(const QPointF& pos) {
    if (!m_source)
        return;
    const LineEnd source = *m_source;
    const LineEnd target = endAt(pos);
    // The drag state is cleared before the checks, so whatever happens next the preview is gone.
    m_source.reset();
    delete m_preview;
    m_preview = nullptr;
    const DiagramModel& model = m_editor.model();
    // Ends less than 4 drawing pixels apart count as a click, not a line.
    const bool tooShort = QLineF(model.endPoint(source), model.endPoint(target)).length() < 4;
    const bool loose = m_prototype.requiresConnection && (!source.anchored() || !target.anchored());
    if (tooShort || loose || source == target)
        return; // keep waiting for a proper line
    DiagramControl c = m_prototype;
    c.source = source;
    c.target = target;
    place(c);
}

} // namespace zetan
