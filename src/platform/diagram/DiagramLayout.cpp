/*
 * Computes where blocks should go; every function only reads the model and returns rectangles or
 * changed copies of controls. freePlace walks columns of candidate rectangles and tests each
 * against every block grown by the gap. spreadAround sorts blocks by their angle around a centre
 * block, picks the rotation of evenly spaced slots that moves them least, then widens an ellipse
 * until they keep apart. treeLayout builds trees breadth first from the links, measures each
 * subtree's vertical band, places columns by depth, re-anchors tree links and finally moves text
 * blocks with freePlace. All overlap tests are strict, so shapes exactly `gap` apart count as
 * apart.
 */
#include "DiagramLayout.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace zetan::diagram {

namespace {

// Touching edges do not overlap.
bool overlaps(const QRectF& a, const QRectF& b) {
    // Strict on all four sides: (0,0,10,10) and (10,0,10,10) share the edge x=10 and give false.
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() &&
           b.top() < a.bottom();
}

// Adds `by` on every side: (10,10,100,50) grown by 10 gives (0,0,120,70).
QRectF grown(const QRectF& r, double by) {
    return r.adjusted(-by, -by, by, by);
}

// True when no two of `rects` (nor any of them and `centre`) come closer than `gap`.
bool apart(const QList<QRectF>& rects, const QRectF& centre, double gap) {
    // Each pair is tested once (j > i), with only rects[i] grown, so two rectangles pass when at
    // least `gap` separates them; the same holds against the centre, which is not grown.
    for (int i = 0; i < rects.size(); ++i) {
        if (overlaps(grown(rects[i], gap), centre))
            return false;
        for (int j = i + 1; j < rects.size(); ++j)
            if (overlaps(grown(rects[i], gap), rects[j]))
                return false;
    }
    return true;
}

} // namespace

QRectF freePlace(const DiagramModel& model, const QRectF& start, double columnBottom, double step,
                 double gap, int exceptId) {
    QList<QRectF> taken;
    // Starting at start's corner keeps the walk bounded even when the drawing has no blocks.
    double right = start.left();
    double bottom = start.top();
    for (int id : model.order()) {
        const DiagramControl* c = model.control(id);
        if (id == exceptId || !isBlockKind(c->kind))
            continue;
        // Blocks are grown by `gap` and candidates are not, so a free candidate keeps at least
        // `gap` pixels from each block; `exceptId` lets a block that is being moved ignore its own
        // present rect.
        taken.append(grown(c->rect, gap));
        right = std::max(right, taken.last().right());
        bottom = std::max(bottom, taken.last().bottom());
    }
    auto isFree = [&](const QRectF& r) {
        return std::none_of(taken.cbegin(), taken.cend(),
                            [&](const QRectF& t) { return overlaps(r, t); });
    };
    // Both steps are at least 1, so the loops advance even when given zero or negative values.
    step = std::max(1.0, step);
    // Columns lie one start width plus the gap apart: width 100 and gap 10 from x=10 give columns
    // at 10, 120, 230.
    const double across = std::max(1.0, start.width() + gap);
    // Past the last block every place is free, so both walks end.
    for (double x = start.left();; x += across) {
        for (double y = start.top(); y <= bottom + step; y += step) {
            const QRectF r(QPointF(x, y), start.size());
            // The first candidate of a column is always tested, even when it already passes
            // `columnBottom`, so a block taller than the column's room still finds a place.
            if (y > start.top() && r.bottom() > columnBottom)
                break;
            if (isFree(r))
                return r;
        }
        if (x > right)
            return QRectF(QPointF(x, start.top()), start.size());
    }
}

QHash<int, QRectF> spreadAround(const DiagramModel& model, int centreId, const QList<int>& ids,
                                double gap, double margin) {
    const DiagramControl* centre = model.control(centreId);
    // An unknown centre, or one that is not of a block kind, gives an empty hash.
    if (!centre || !isBlockKind(centre->kind))
        return {};
    QList<const DiagramControl*> ring;
    // Seeding with the centre drops the centre and any repeated id from the ring.
    QSet<int> seen{centreId};
    double widest = 0, tallest = 0;
    for (int id : ids) {
        const DiagramControl* c = model.control(id);
        if (!c || !isBlockKind(c->kind) || seen.contains(id))
            continue;
        seen.insert(id);
        ring.append(c);
        // The widest and tallest ring blocks set the first radii, so even the largest starts clear
        // of the centre along the axes.
        widest = std::max(widest, c->rect.width());
        tallest = std::max(tallest, c->rect.height());
    }
    if (ring.isEmpty())
        return {};

    // Keep the order the user sees around the centre, clockwise from the top, so that
    // lines cross as little as before.
    constexpr double turn = 2 * std::numbers::pi;
    const QPointF middle = centre->rect.center();
    auto angle = [&](const DiagramControl* c) {
        const QPointF d = c->rect.center() - middle;
        // atan2(dx, -dy) measures from straight up and turns clockwise because y grows downward: a
        // block directly right gives π/2, directly below gives π; negative results are moved into
        // [0, 2π).
        const double a = std::atan2(d.x(), -d.y());
        return a < 0 ? a + turn : a;
    };
    std::stable_sort(
        ring.begin(), ring.end(),
        [&](const DiagramControl* a, const DiagramControl* b) { return angle(a) < angle(b); });
    // Turn the ring so that the blocks move as little as possible around the centre.
    const int n = int(ring.size());
    int best = 0;
    double bestMove = -1;
    // Rotation r puts ring[k] on slot (k+r) mod n, and the cost sums circular distances. With n=2
    // and angles 3.0 and 6.0: r=0 (slots 0 and π) costs 3.0+2.86=5.86, r=1 (slots π and 0) costs
    // 0.14+0.28=0.42, so r=1 wins.
    for (int r = 0; r < n; ++r) {
        double move = 0;
        for (int k = 0; k < n; ++k) {
            const double d = std::fmod(std::abs(angle(ring[k]) - turn * ((k + r) % n) / n), turn);
            move += std::min(d, turn - d);
        }
        // The 1e-9 margin keeps the earliest rotation when two costs differ only by rounding.
        if (bestMove < 0 || move < bestMove - 1e-9) {
            bestMove = move;
            best = r;
        }
    }

    // The smallest ring, grown step by step, on which no two blocks come too close.
    double rx = centre->rect.width() / 2 + widest / 2 + gap;
    double ry = centre->rect.height() / 2 + tallest / 2 + gap;
    QList<QRectF> placed;
    // Each failed try widens both radii by 8 %; after 100 tries the last ring is returned whatever
    // its spacing.
    for (int attempt = 0; attempt < 100; ++attempt) {
        placed.clear();
        for (int k = 0; k < n; ++k) {
            const double a = turn * ((k + best) % n) / n;
            // Slot angles are measured like angle(): a=0 lies straight above the centre, π/2 to
            // its right.
            const QPointF at = middle + QPointF(rx * std::sin(a), -ry * std::cos(a));
            QRectF r(QPointF(), ring[k]->rect.size());
            r.moveCenter(at);
            placed.append(r);
        }
        if (apart(placed, centre->rect, gap))
            break;
        rx *= 1.08;
        ry *= 1.08;
    }

    QRectF all = centre->rect;
    for (const QRectF& r : std::as_const(placed))
        all = all.united(r);
    // The shift only moves right or down, by how far the union of centre and ring passes `margin`:
    // a union starting at x=-30 with margin 10 gives a shift of 40. The centre appears in the
    // result only when it moves.
    const QPointF shift(std::max(0.0, margin - all.left()), std::max(0.0, margin - all.top()));
    QHash<int, QRectF> result;
    for (int k = 0; k < ring.size(); ++k)
        result.insert(ring[k]->id, placed[k].translated(shift));
    if (!shift.isNull())
        result.insert(centreId, centre->rect.translated(shift));
    return result;
}

} // namespace zetan::diagram

namespace zetan::diagram {

namespace {

// The first link point on `side`, or -1 when the block has none.
int linkPointOn(const DiagramControl& block, LinkSide side) {
    for (int i = 0; i < block.linkPoints.size(); ++i)
        if (block.linkPoints[i].side == side)
            return i;
    return -1;
}

struct TreeNode {
    int id = 0;
    QList<int> children;
    int depth = 0;
    // The node's own height or its children's bands stacked with `down` between them, whichever is
    // larger.
    double band = 0; // height of the subtree's band
};

class TreeBuilder {
public:
    // The builder keeps per-run state in its members, so treeLayout makes a new one for each call.
    TreeBuilder(const DiagramModel& model, const TreeSpacing& spacing)
        : model(model), spacing(spacing) {}

    QList<DiagramControl> run(int rootId) {
        collect();
        if (blocks.isEmpty())
            return {};
        const DiagramControl* root = model.control(rootId);
        // Only ControlKind::Block counts here; a root of any other kind lays out as if no root
        // were given.
        const bool hasRoot = root && root->kind == ControlKind::Block;

        // Trees read from the links, the root's first, then the others by their leftmost
        // block (then the topmost).
        QList<int> seeds;
        if (hasRoot)
            seeds.append(rootId);
        QList<int> byPlace = blocks;
        std::stable_sort(byPlace.begin(), byPlace.end(), [&](int a, int b) {
            const QRectF ra = model.control(a)->rect, rb = model.control(b)->rect;
            return ra.left() != rb.left() ? ra.left() < rb.left() : ra.top() < rb.top();
        });
        QList<int> tops;
        // The root is grown first, so it claims every block reachable from it; each block still
        // unclaimed starts its own tree in byPlace order, at depth 1 under a root so its column
        // lines up with the root's children.
        for (int seed : seeds)
            grow(seed, 0);
        for (int id : byPlace) {
            if (nodes.contains(id))
                continue;
            grow(id, hasRoot ? 1 : 0);
            tops.append(id);
        }
        QList<int> stack;
        if (hasRoot) {
            // Lone trees hang under the root, after its own children.
            nodes[rootId].children.append(tops);
            stack.append(rootId);
        } else {
            stack = tops;
        }

        // Column widths by depth.
        for (auto it = nodes.cbegin(); it != nodes.cend(); ++it) {
            const double w = model.control(it.key())->rect.width();
            if (columnWidth.size() <= it->depth)
                columnWidth.resize(it->depth + 1, 0);
            columnWidth[it->depth] = std::max(columnWidth[it->depth], w);
        }
        columnLeft.resize(columnWidth.size());
        double x = spacing.origin.x();
        // Widths 100 and 80 with across 60 and origin x 10 give column lefts 10 and 170, and a
        // third column at 310.
        for (int d = 0; d < columnWidth.size(); ++d) {
            columnLeft[d] = x;
            x += columnWidth[d] + spacing.across;
        }

        double top = spacing.origin.y();
        // With a root the stack holds only the root; without one each lone tree gets its own band,
        // `down` below the previous one.
        for (int id : stack) {
            measure(id);
            place(id, top);
            top += nodes[id].band + spacing.down;
        }

        QList<DiagramControl> result;
        // Only controls whose rect really changed are returned.
        for (auto it = rects.cbegin(); it != rects.cend(); ++it) {
            DiagramControl c = *model.control(it.key());
            if (c.rect != it.value()) {
                c.rect = it.value();
                result.append(c);
            }
        }
        reanchor(result);
        moveTextBlocks(result);
        return result;
    }

private:
    // A line counts only when both ends are anchored to two different Block controls; self-loops
    // and ends on free points or other kinds are ignored. Two lines between one pair add the
    // neighbour twice, which grow() filters out.
    void collect() {
        for (int id : model.order()) {
            const DiagramControl* c = model.control(id);
            if (c->kind == ControlKind::Block) {
                blocks.append(id);
            } else if (isLineKind(c->kind) && c->source.anchored() && c->target.anchored() &&
                       c->source.blockId != c->target.blockId) {
                const DiagramControl* a = model.control(c->source.blockId);
                const DiagramControl* b = model.control(c->target.blockId);
                if (a && b && a->kind == ControlKind::Block && b->kind == ControlKind::Block) {
                    neighbours[a->id].append(b->id);
                    neighbours[b->id].append(a->id);
                    lines.append(id);
                }
            }
        }
    }

    // Breadth first, so that a block hangs under the nearest block to the root; children
    // in their order from top to bottom (then left to right).
    void grow(int seed, int depth) {
        QList<int> queue{seed};
        nodes.insert(seed, {seed, {}, depth, 0});
        // The queue grows while it is read; the nodes check lets each block join only once, so a
        // cycle's closing link ends up as no tree link.
        for (int i = 0; i < queue.size(); ++i) {
            const int id = queue[i];
            QList<int> next;
            for (int n : neighbours.value(id))
                if (!nodes.contains(n) && !next.contains(n))
                    next.append(n);
            std::stable_sort(next.begin(), next.end(), [&](int a, int b) {
                const QRectF ra = model.control(a)->rect, rb = model.control(b)->rect;
                return ra.top() != rb.top() ? ra.top() < rb.top() : ra.left() < rb.left();
            });
            for (int n : next) {
                nodes.insert(n, {n, {}, nodes[id].depth + 1, 0});
                nodes[id].children.append(n);
                parent.insert(n, id);
                queue.append(n);
            }
        }
    }

    double measure(int id) {
        TreeNode& node = nodes[id];
        double children = 0;
        for (int child : node.children)
            children += measure(child);
        if (!node.children.isEmpty())
            children += spacing.down * (node.children.size() - 1);
        node.band = std::max(model.control(id)->rect.height(), children);
        return node.band;
    }

    void place(int id, double top) {
        const TreeNode& node = nodes[id];
        const QSizeF size = model.control(id)->rect.size();
        double children = -spacing.down;
        for (int child : node.children)
            children += nodes[child].band + spacing.down;
        // The children's stack is centred in the band: a parent 50 high with one leaf child 30
        // high has band 50, the child starts 10 lower, and both centres lie at top+25, so the link
        // is straight.
        double y = top + (node.band - std::max(0.0, children)) / 2;
        for (int child : node.children) {
            place(child, y);
            y += nodes[child].band + spacing.down;
        }
        rects.insert(
            id,
            QRectF(QPointF(columnLeft[node.depth], top + (node.band - size.height()) / 2), size));
    }

    // Tree links leave the parent on its right and enter the child on its left.
    void reanchor(QList<DiagramControl>& result) {
        for (int id : std::as_const(lines)) {
            DiagramControl c = *model.control(id);
            const int s = c.source.blockId, t = c.target.blockId;
            // from is 0 when neither end is the other's parent (a cycle's closing link or a line
            // between siblings); such lines keep their link points.
            int from = 0;
            if (parent.value(t) == s)
                from = 1; // source is the parent
            else if (parent.value(s) == t)
                from = 2; // target is the parent
            if (!from)
                continue;
            LineEnd& parentEnd = from == 1 ? c.source : c.target;
            LineEnd& childEnd = from == 1 ? c.target : c.source;
            const int right = linkPointOn(*model.control(parentEnd.blockId), LinkSide::Right);
            const int left = linkPointOn(*model.control(childEnd.blockId), LinkSide::Left);
            if (right < 0 || left < 0)
                continue;
            parentEnd.linkIndex = right;
            childEnd.linkIndex = left;
            // Only lines whose link indices actually changed are reported.
            if (!(c == *model.control(id)))
                result.append(c);
        }
    }

    // Free texts stay where they are unless a laid out block now covers them.
    void moveTextBlocks(QList<DiagramControl>& result) {
        // After the new block rects are merged into a full copy of the controls, this scratch
        // model is reset before each text to the laid out blocks plus the texts already handled.
        DiagramModel after;
        QList<DiagramControl> all = model.controls();
        QHash<int, int> at;
        for (int i = 0; i < all.size(); ++i)
            at.insert(all[i].id, i);
        for (const DiagramControl& c : std::as_const(result))
            all[at.value(c.id)] = c;
        QList<DiagramControl> placed;
        for (const DiagramControl& c : std::as_const(all))
            if (c.kind == ControlKind::Block)
                placed.append(c);
        // The lowest laid out block bottom, at least origin.y, bounds each search column, so a
        // text looks down to there before trying further right.
        double bottom = spacing.origin.y();
        for (const DiagramControl& c : std::as_const(placed))
            bottom = std::max(bottom, c.rect.bottom());
        for (const DiagramControl& c : std::as_const(all)) {
            if (c.kind != ControlKind::TextBlock)
                continue;
            after.reset(placed);
            // With a gap of 10, a text lying within 10 pixels of a block also moves, not only one
            // that is covered; a text already far enough away keeps its rect.
            const QRectF free = freePlace(after, c.rect, bottom, 10, 10);
            DiagramControl moved = c;
            moved.rect = free;
            placed.append(moved);
            if (free != c.rect)
                result.append(moved);
        }
    }

    const DiagramModel& model;
    TreeSpacing spacing;
    QList<int> blocks;
    QList<int> lines;
    QHash<int, QList<int>> neighbours;
    QHash<int, TreeNode> nodes;
    QHash<int, int> parent;
    QHash<int, QRectF> rects;
    QList<double> columnWidth;
    QList<double> columnLeft;
};

} // namespace

QList<DiagramControl> treeLayout(const DiagramModel& model, int rootId,
                                 const TreeSpacing& spacing) {
    return TreeBuilder(model, spacing).run(rootId);
}

// count 5, columns 2, size 100×50, gap 20, origin (10,10): place 3 is in column 1, row 1, at
// (130,80). A count of zero or less gives an empty list.
QList<QRectF> gridPlaces(int count, const QSizeF& size, int columns, const QPointF& origin,
                         double gap) {
    QList<QRectF> places;
    columns = std::max(1, columns);
    for (int k = 0; k < count; ++k)
        places.append(QRectF(origin + QPointF((k % columns) * (size.width() + gap),
                                              (k / columns) * (size.height() + gap)),
                             size));
    return places;
}

} // namespace zetan::diagram
