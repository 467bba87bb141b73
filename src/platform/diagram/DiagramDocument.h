#pragma once

#include "DiagramModel.h"

#include <QObject>

class QUndoStack;

namespace zetan {

// A drawing and its undo history. Every change goes through here as one undo step,
// whether a sheet or the user makes it. Loading and clearing start a new history.
class DiagramDocument : public QObject {
    Q_OBJECT
public:
    explicit DiagramDocument(QObject* parent = nullptr);

    const DiagramModel& model() const { return m_model; }
    DiagramModel* modelForView() { return &m_model; } // for the scene and the tools
    QUndoStack* undoStack() const { return m_undo; }

    // Adds a control in front of all others and returns its new id (the given id is
    // ignored). Throws DiagramError when its name is already used, or when a line end is
    // anchored to a missing block or link point; nothing is added then.
    int insert(DiagramControl control);

    // Replaces controls by new values (matched by id; unknown ids are skipped, unchanged
    // values make no undo step). Throws DiagramError on a name already used.
    void change(const QList<DiagramControl>& values, const QString& label);
    void change(const DiagramControl& value, const QString& label) {
        change(QList<DiagramControl>{value}, label);
    }
    void setText(int id, const QString& text);
    void setName(int id, const QString& name); // throws DiagramError when used

    // Records a change the user already sees (a mouse drag): `before` holds the values
    // when it started; the model holds the result.
    void commitLive(const QList<DiagramControl>& before, const QString& label);

    // Spreads blocks `ids` evenly around block `centreId` (DiagramLayout.h) as one undo
    // step; anchored lines follow their blocks.
    void spreadAround(int centreId, const QList<int>& ids,
                      const QString& label = QStringLiteral("Disposer"));

    void remove(const QList<int>& ids);
    void bringToFront(const QList<int>& ids);
    void sendToBack(const QList<int>& ids);

    // Text form (see DiagramText.h). Loading replaces the whole drawing; a damaged text
    // throws DiagramError and leaves the drawing and its history as they were.
    QString saveText() const;
    void loadText(const QString& text);
    void clear();

private:
    void checkAnchors(const DiagramControl& line) const;
    DiagramModel m_model;
    QUndoStack* m_undo;
};

} // namespace zetan
