#pragma once

#include "DiagramModel.h"

#include <QGraphicsItem>
#include <QGraphicsScene>

namespace zetan {

class DiagramScene;

// Renders one control of the model. Holds only the control's id: the model is the
// single source of truth.
class ControlItem : public QGraphicsItem {
public:
    ControlItem(DiagramScene* scene, int id);
    int id() const { return m_id; }
    // Re-reads the model after a change of the control or of a block it is anchored to.
    void refresh();
    QRectF boundingRect() const override { return m_bounds; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    DiagramScene* m_scene;
    int m_id;
    QRectF m_bounds;
};

// The scene of one drawing: keeps one item per control in step with the model, and
// knows the editor's selection, handles and link points.
class DiagramScene : public QGraphicsScene {
    Q_OBJECT
public:
    enum Handle { NoHandle = -1, TopLeft, TopRight, BottomLeft, BottomRight, Source, Target };

    explicit DiagramScene(DiagramModel* model, QObject* parent = nullptr);
    const DiagramModel& model() const { return *m_model; }

    ControlItem* item(int id) const { return m_items.value(id); }
    // Selected controls, back to front.
    QList<int> selectedIds() const;
    void select(const QList<int>& ids); // replaces the selection
    void selectAll();

    // The topmost control under `point`, or 0.
    int controlAt(const QPointF& point) const;
    // A handle of a selected control under `point` (resize corners, line ends).
    Handle handleAt(int id, const QPointF& point, double radius) const;
    // The nearest link point within `radius` of `point`, blocks in `exceptIds` ignored.
    std::optional<LineEnd> linkPointNear(const QPointF& point, double radius,
                                         int exceptId = 0) const;

    // The topmost block whose outline, grown by `radius`, holds `point`; 0 if none.
    int blockNear(const QPointF& point, double radius) const;
    // Link points show on the selected blocks and on the block under the mouse only, so
    // that their marks never cross the other labels.
    bool showLinkPoints() const { return m_showLinkPoints; }
    void setShowLinkPoints(bool show);
    void setHoveredBlock(int id);

signals:
    // Controls that joined the drawing (insertion, undone removal); not sent on a reload.
    void controlsAdded(const QList<int>& ids);

protected:
    // Selection handles and link points, above every control.
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    void rebuild();
    void onControlsChanged(const QList<int>& ids);
    void onOrderChanged();
    void updateSceneRect();

    DiagramModel* m_model;
    QHash<int, ControlItem*> m_items;
    bool m_showLinkPoints = true;
    int m_hovered = 0;
};

} // namespace zetan
