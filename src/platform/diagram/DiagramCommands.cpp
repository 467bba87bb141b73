/*
 * Builds undo commands for the diagram model as partial states: each subclass constructor works
 * out the state redo should bring and passes it to record, which first detaches line ends that
 * this state would leave hanging. swap applies the stored state to the model and keeps in its
 * place the model's present values for the same ids, plus the order if the state carries one. Undo
 * and redo are therefore one operation run alternately. QUndoStack calls redo on push, so the
 * recorded state takes effect at once.
 */
#include "DiagramCommands.h"

#include <QSet>

namespace zetan {

DiagramCommand::DiagramCommand(DiagramModel* model, const QString& text)
    : QUndoCommand(text), m_model(model) {}

// The "before" values are not stored here: the first swap reads them from the model. record must
// therefore run while the model still holds them.
void DiagramCommand::record(DiagramState after) {
    detachBrokenLines(after);
    m_other = std::move(after);
}

void DiagramCommand::detachBrokenLines(DiagramState& after) const {
    // The value a control will have after the command. An entry in `after` wins, and an entry
    // holding nullopt means the control is removed. Otherwise the model's present value is used,
    // and an unknown id gives nullopt.
    auto valueAfter = [&](int id) -> std::optional<DiagramControl> {
        auto it = after.controls.constFind(id);
        if (it != after.controls.constEnd())
            return it.value();
        if (const DiagramControl* c = m_model->control(id))
            return *c;
        return std::nullopt;
    };
    // Walks the model's present order, so only lines already in the model are visited.
    for (int id : m_model->order()) {
        std::optional<DiagramControl> line = valueAfter(id);
        if (!line || !isLineKind(line->kind))
            continue;
        bool changed = false;
        for (LineEnd* end : {&line->source, &line->target}) {
            if (!end->anchored())
                continue;
            const std::optional<DiagramControl> block = valueAfter(end->blockId);
            // An end stays anchored only if its block survives and still has that link point. For
            // example, linkIndex 3 on a block left with three link points (0 to 2) is detached.
            if (block && end->linkIndex < block->linkPoints.size())
                continue;
            // The free end takes the position the model computes now, from the block as it is
            // before the change, so the line does not visibly move.
            end->point = m_model->endPoint(*end);
            end->blockId = 0;
            end->linkIndex = 0;
            changed = true;
        }
        // The copy already carries any change `after` held for this line, so writing it back loses
        // nothing.
        if (changed)
            after.controls.insert(id, line);
    }
}

void DiagramCommand::swap() {
    DiagramState current;
    // Snapshots exactly the ids the pending state touches; an id absent now is stored as nullopt,
    // so the reverse swap removes it again (undoing an insert).
    for (auto it = m_other.controls.constBegin(); it != m_other.controls.constEnd(); ++it) {
        const DiagramControl* c = m_model->control(it.key());
        current.controls.insert(it.key(), c ? std::optional<DiagramControl>(*c) : std::nullopt);
    }
    // The order is saved only when the applied state replaces it, so a pure value change never
    // touches the order in either direction.
    if (m_other.order)
        current.order = m_model->order();
    m_model->apply(m_other.controls, m_other.order);
    m_other = std::move(current);
}

InsertControlsCommand::InsertControlsCommand(DiagramModel* model,
                                             const QList<DiagramControl>& controls)
    : DiagramCommand(model, QStringLiteral("Insérer")) {
    DiagramState after;
    // Order runs back to front, so appending puts the new controls in front.
    QList<int> order = model->order();
    for (const DiagramControl& c : controls) {
        after.controls.insert(c.id, c);
        order.append(c.id);
    }
    after.order = order;
    record(after);
}

RemoveControlsCommand::RemoveControlsCommand(DiagramModel* model, const QList<int>& ids)
    : DiagramCommand(model, QStringLiteral("Supprimer")) {
    DiagramState after;
    // Ids not in the model are ignored. Survivors keep their relative order.
    const QSet<int> removed(ids.begin(), ids.end());
    QList<int> order;
    for (int id : model->order()) {
        if (removed.contains(id))
            after.controls.insert(id, std::nullopt);
        else
            order.append(id);
    }
    after.order = order;
    record(after);
}

ChangeControlsCommand::ChangeControlsCommand(DiagramModel* model,
                                             const QList<DiagramControl>& values,
                                             const QString& text)
    : DiagramCommand(model, text) {
    DiagramState after;
    for (const DiagramControl& c : values)
        after.controls.insert(c.id, c);
    record(after);
}

ChangeControlsCommand::ChangeControlsCommand(DiagramModel* model,
                                             const QList<DiagramControl>& before,
                                             const QString& text, bool)
    : DiagramCommand(model, text) {
    // Put the start values back for a moment so that the recorded "before" is right,
    // then let the first redo bring the result again.
    DiagramState after;
    // Only ids still in the model get a result value in `after`. `start` is applied without an
    // order, then record lets the first redo swap the results back in.
    QHash<int, std::optional<DiagramControl>> start;
    for (const DiagramControl& c : before) {
        if (const DiagramControl* now = model->control(c.id))
            after.controls.insert(c.id, *now);
        start.insert(c.id, c);
    }
    model->apply(start, std::nullopt);
    record(after);
}

ReorderControlsCommand::ReorderControlsCommand(DiagramModel* model, const QList<int>& ids,
                                               bool toFront)
    : DiagramCommand(model, toFront ? QStringLiteral("Mettre au premier plan")
                                    : QStringLiteral("Mettre en arrière-plan")) {
    // A stable split of the order. With order [1,2,3,4] and ids {3,1}, to front gives [2,4,1,3]
    // and to back gives [1,3,2,4].
    const QSet<int> moving(ids.begin(), ids.end());
    QList<int> moved, others;
    for (int id : model->order())
        (moving.contains(id) ? moved : others).append(id);
    DiagramState after;
    after.order = toFront ? others + moved : moved + others;
    record(after);
}

} // namespace zetan
