#pragma once

#include "DiagramScene.h"

class QGraphicsPathItem;
class QGraphicsRectItem;

namespace zetan {

class DiagramEditor;

// Mouse handling of the editor: the view hands its events, in scene coordinates, to the
// tool in use.
class DiagramTool {
public:
    explicit DiagramTool(DiagramEditor& editor) : m_editor(editor) {}
    virtual ~DiagramTool() = default;
    virtual void press(const QPointF& pos, Qt::KeyboardModifiers modifiers) = 0;
    virtual void move(const QPointF&) {}
    virtual void release(const QPointF&) {}
    virtual void doubleClick(const QPointF&) {}
    // Drops what a drag in progress shows (rubber band, line preview).
    virtual void cancel() {}

protected:
    DiagramEditor& m_editor;
};

// Selects (click, Ctrl or Shift click, rubber band), moves and resizes blocks, moves and
// reconnects line ends, and opens the text editor on double click.
class SelectTool : public DiagramTool {
public:
    using DiagramTool::DiagramTool;
    ~SelectTool() override;
    void press(const QPointF& pos, Qt::KeyboardModifiers modifiers) override;
    void move(const QPointF& pos) override;
    void release(const QPointF& pos) override;
    void doubleClick(const QPointF& pos) override;
    void cancel() override;

private:
    enum class Mode { None, Move, Resize, MoveEnd, RubberBand };
    void moveTo(const QPointF& pos);
    void resizeTo(const QPointF& pos);
    void moveEndTo(const QPointF& pos);

    Mode m_mode = Mode::None;
    QPointF m_start;
    QList<DiagramControl> m_before;
    DiagramScene::Handle m_handle = DiagramScene::NoHandle;
    bool m_adding = false;
    QGraphicsRectItem* m_band = nullptr;
};

// Places one control made after `prototype`: blocks and text blocks where the user
// clicks, lines from where the button is pressed to where it is released (ends near a
// link point are anchored to it).
class InsertTool : public DiagramTool {
public:
    InsertTool(DiagramEditor& editor, const DiagramControl& prototype);
    ~InsertTool() override;
    void press(const QPointF& pos, Qt::KeyboardModifiers modifiers) override;
    void move(const QPointF& pos) override;
    void release(const QPointF& pos) override;
    void cancel() override;

private:
    LineEnd endAt(const QPointF& pos) const;
    // Adds the control and ends the insertion; a refusal is shown.
    void place(const DiagramControl& control);
    DiagramControl m_prototype;
    std::optional<LineEnd> m_source;
    QGraphicsPathItem* m_preview = nullptr;
};

} // namespace zetan
