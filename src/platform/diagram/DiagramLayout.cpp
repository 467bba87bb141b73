#include "DiagramLayout.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace zetan::diagram {

namespace {

// Touching edges do not overlap.
bool overlaps(const QRectF& a, const QRectF& b) {
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() &&
           b.top() < a.bottom();
}

QRectF grown(const QRectF& r, double by) {
    return r.adjusted(-by, -by, by, by);
}

// True when no two of `rects` (nor any of them and `centre`) come closer than `gap`.
bool apart(const QList<QRectF>& rects, const QRectF& centre, double gap) {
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
    double right = start.left();
    double bottom = start.top();
    for (int id : model.order()) {
        const DiagramControl* c = model.control(id);
        if (id == exceptId || !isBlockKind(c->kind))
            continue;
        taken.append(grown(c->rect, gap));
        right = std::max(right, taken.last().right());
        bottom = std::max(bottom, taken.last().bottom());
    }
    auto isFree = [&](const QRectF& r) {
        return std::none_of(taken.cbegin(), taken.cend(),
                            [&](const QRectF& t) { return overlaps(r, t); });
    };
    step = std::max(1.0, step);
    const double across = std::max(1.0, start.width() + gap);
    // Past the last block every place is free, so both walks end.
    for (double x = start.left();; x += across) {
        for (double y = start.top(); y <= bottom + step; y += step) {
            const QRectF r(QPointF(x, y), start.size());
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
    if (!centre || !isBlockKind(centre->kind))
        return {};
    QList<const DiagramControl*> ring;
    QSet<int> seen{centreId};
    double widest = 0, tallest = 0;
    for (int id : ids) {
        const DiagramControl* c = model.control(id);
        if (!c || !isBlockKind(c->kind) || seen.contains(id))
            continue;
        seen.insert(id);
        ring.append(c);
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
    for (int r = 0; r < n; ++r) {
        double move = 0;
        for (int k = 0; k < n; ++k) {
            const double d = std::fmod(std::abs(angle(ring[k]) - turn * ((k + r) % n) / n), turn);
            move += std::min(d, turn - d);
        }
        if (bestMove < 0 || move < bestMove - 1e-9) {
            bestMove = move;
            best = r;
        }
    }

    // The smallest ring, grown step by step, on which no two blocks come too close.
    double rx = centre->rect.width() / 2 + widest / 2 + gap;
    double ry = centre->rect.height() / 2 + tallest / 2 + gap;
    QList<QRectF> placed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        placed.clear();
        for (int k = 0; k < n; ++k) {
            const double a = turn * ((k + best) % n) / n;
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
    const QPointF shift(std::max(0.0, margin - all.left()), std::max(0.0, margin - all.top()));
    QHash<int, QRectF> result;
    for (int k = 0; k < ring.size(); ++k)
        result.insert(ring[k]->id, placed[k].translated(shift));
    if (!shift.isNull())
        result.insert(centreId, centre->rect.translated(shift));
    return result;
}

} // namespace zetan::diagram
