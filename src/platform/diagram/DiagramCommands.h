#pragma once

#include "DiagramModel.h"

#include <QUndoCommand>

namespace zetan {

// What a change touches: the new value of each control (nullopt: absent) and, when it
// moves, the whole back-to-front order.
struct DiagramState {
    QHash<int, std::optional<DiagramControl>> controls;
    std::optional<QList<int>> order;
};

// Base of the canvas's undo commands: each keeps the state before and after, and undo
// and redo share one swap.
class DiagramCommand : public QUndoCommand {
public:
    void undo() override { swap(); }
    void redo() override { swap(); }

protected:
    DiagramCommand(DiagramModel* model, const QString& text);
    // Call last in the subclass constructor: records `after` as the state redo brings,
    // and the model's present values of the same ids as the state undo brings back.
    void record(DiagramState after);
    // Ends anchored to blocks that `after` removes, or to link points they lose, become
    // free ends where they were, so that no line points at nothing.
    void detachBrokenLines(DiagramState& after) const;

private:
    void swap();
    DiagramModel* m_model;
    DiagramState m_other; // the state the next swap applies
};

// Adds controls (ids already given) in front of all others.
class InsertControlsCommand : public DiagramCommand {
public:
    InsertControlsCommand(DiagramModel* model, const QList<DiagramControl>& controls);
};

// Removes controls; lines anchored to removed blocks keep their place as free ends.
class RemoveControlsCommand : public DiagramCommand {
public:
    RemoveControlsCommand(DiagramModel* model, const QList<int>& ids);
};

// Replaces existing controls by new values (move, resize, text, looks, name).
class ChangeControlsCommand : public DiagramCommand {
public:
    ChangeControlsCommand(DiagramModel* model, const QList<DiagramControl>& values,
                          const QString& text);
    // For changes already shown live (mouse drags): `before` holds the values at the
    // start; the model's present values are the result.
    ChangeControlsCommand(DiagramModel* model, const QList<DiagramControl>& before,
                          const QString& text, bool alreadyApplied);
};

// Brings controls to the front or sends them to the back, keeping their own order.
class ReorderControlsCommand : public DiagramCommand {
public:
    ReorderControlsCommand(DiagramModel* model, const QList<int>& ids, bool toFront);
};

} // namespace zetan
