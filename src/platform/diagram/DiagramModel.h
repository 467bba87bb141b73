#pragma once

#include "DiagramTypes.h"

#include <QHash>
#include <QObject>
#include <optional>

namespace zetan {

// The controls of one drawing, back to front. Holds no graphics item: the scene
// renders it and follows its signals. Callers change it through DiagramDocument so
// that every change can be undone; the mutators here are the primitives the undo
// commands use.
class DiagramModel : public QObject {
    Q_OBJECT
public:
    explicit DiagramModel(QObject* parent = nullptr);

    // Lookup. Pointers stay valid until the next change of the model.
    const DiagramControl* control(int id) const;
    const DiagramControl* findControl(const QString& name) const; // any kind; null if none
    const DiagramControl* findBlock(const QString& name) const;   // blocks and text blocks
    bool contains(int id) const { return m_controls.contains(id); }
    bool isEmpty() const { return m_order.isEmpty(); }
    int count() const { return int(m_order.size()); }
    const QList<int>& order() const { return m_order; } // ids, back to front
    QList<DiagramControl> controls() const;             // back to front

    // Blocks and text blocks in drawing order (back to front).
    int blockCount() const;
    const DiagramControl* blockAt(int index) const;

    // Where a line end sits: its link point on the anchored block, else its free point.
    QPointF endPoint(const LineEnd& end) const;
    // The side a line leaves or enters by (anchored ends only; nullopt for free ends).
    std::optional<LinkSide> endSide(const LineEnd& end) const;

    // An id no control of this model has ever used.
    int nextId() const { return m_nextId; }

    // Primitives. `states` maps ids to their new value, or to nullopt to remove them;
    // `order`, when given, replaces the back-to-front order. The caller keeps the
    // model consistent (names unique, order listing exactly the ids present).
    void apply(const QHash<int, std::optional<DiagramControl>>& states,
               const std::optional<QList<int>>& order);
    // Replaces every control (load, clear).
    void reset(const QList<DiagramControl>& controls);

    // False, with the French reason in `error`, when `name` is used by a control other
    // than `exceptId`.
    bool checkNameFree(const QString& name, int exceptId = 0, QString* error = nullptr) const;

signals:
    // Ids added, changed or removed (check contains()).
    void controlsChanged(const QList<int>& ids);
    void orderChanged();
    void modelReset();

private:
    QHash<int, DiagramControl> m_controls;
    QList<int> m_order;
    QHash<QString, int> m_names;
    int m_nextId = 1;
};

} // namespace zetan
