#pragma once

#include "DiagramModel.h"

#include <QObject>
#include <optional>

class QUndoStack;

namespace zetan {

// A drawing and its undo history. Every change goes through here as one undo step,
// whether a sheet or the user makes it. Loading and clearing start a new history.
// A refused change leaves the drawing as it was and puts its French reason in `error`.
class DiagramDocument : public QObject {
    Q_OBJECT
public:
    explicit DiagramDocument(QObject* parent = nullptr);

    const DiagramModel& model() const { return m_model; }
    DiagramModel* modelForView() { return &m_model; } // for the scene and the tools
    QUndoStack* undoStack() const { return m_undo; }

    // Adds a control in front of all others and returns its new id (the given id is
    // ignored). Refused when its name is already used, or when a line end is anchored to
    // a missing block or link point; nothing is added then.
    std::optional<int> insert(DiagramControl control, QString* error = nullptr);

    // Replaces controls by new values (matched by id; unknown ids are skipped, unchanged
    // values make no undo step). Refused, with nothing changed, on a name already used.
    bool change(const QList<DiagramControl>& values, const QString& label,
                QString* error = nullptr);
    bool change(const DiagramControl& value, const QString& label, QString* error = nullptr) {
        return change(QList<DiagramControl>{value}, label, error);
    }
    // With growToText on, a block whose new text needs more room grows downwards in the
    // same undo step.
    bool setText(int id, const QString& text, QString* error = nullptr);
    void setGrowToText(bool on) { m_growToText = on; }
    bool setName(int id, const QString& name, QString* error = nullptr);

    // Records a change the user already sees (a mouse drag): `before` holds the values
    // when it started; the model holds the result.
    void commitLive(const QList<DiagramControl>& before, const QString& label);

    // Spreads blocks `ids` evenly around block `centreId` (DiagramLayout.h) as one undo
    // step; anchored lines follow their blocks.
    bool spreadAround(int centreId, const QList<int>& ids,
                      const QString& label = QStringLiteral("Disposer"), QString* error = nullptr);

    // Lays the drawing out as a tree from its links, `rootId` at the left
    // (DiagramLayout.h treeLayout), as one undo step.
    bool layOutTree(int rootId, const QString& label = QStringLiteral("Disposer"),
                    QString* error = nullptr);

    void remove(const QList<int>& ids);
    void bringToFront(const QList<int>& ids);
    void sendToBack(const QList<int>& ids);

    // Text form (see DiagramText.h). Loading replaces the whole drawing; a damaged text
    // is refused and leaves the drawing and its history as they were.
    QString saveText() const;
    [[nodiscard]] bool loadText(const QString& text, QString* error = nullptr);
    void clear();

private:
    bool checkAnchors(const DiagramControl& line, QString* error) const;
    DiagramModel m_model;
    QUndoStack* m_undo;
    bool m_growToText = false;
};

} // namespace zetan
