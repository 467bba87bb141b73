/*
 * Wraps a DiagramModel and a QUndoStack so that each public edit is checked first and then pushed
 * as a single command, whose redo on push changes the model. The checks cover name uniqueness and
 * line anchors. A refusal writes its reason into `error` when one is given and pushes nothing. The
 * layout helpers compute new rectangles and then go through change, so they share its checks and
 * its single undo step. Loading and clearing drop the history before resetting the model, so no
 * stored command refers to the controls of a replaced drawing.
 */
#include "DiagramDocument.h"

#include "DiagramCommands.h"
#include "DiagramLayout.h"
#include "DiagramPainter.h"
#include "DiagramText.h"

#include <QHash>
#include <QUndoStack>

namespace zetan {

DiagramDocument::DiagramDocument(QObject* parent) : QObject(parent), m_undo(new QUndoStack(this)) {}

// An end passes if it is free, or if it names a control of block kind with a link index inside
// that block's list. The first failing end decides the message.
bool DiagramDocument::checkAnchors(const DiagramControl& line, QString* error) const {
    for (const LineEnd* end : {&line.source, &line.target}) {
        if (!end->anchored())
            continue;
        const DiagramControl* block = m_model.control(end->blockId);
        QString why;
        if (!block || !isBlockKind(block->kind))
            why = QStringLiteral("Le lien ne peut pas être attaché : bloc absent.");
        else if (end->linkIndex < 0 || end->linkIndex >= block->linkPoints.size())
            why = QStringLiteral("Le lien ne peut pas être attaché : point de liaison %1 absent.")
                      .arg(end->linkIndex);
        if (!why.isEmpty()) {
            if (error)
                *error = why;
            return false;
        }
    }
    return true;
}

std::optional<int> DiagramDocument::insert(DiagramControl control, QString* error) {
    if (!m_model.checkNameFree(control.name, 0, error))
        return std::nullopt;
    if (isLineKind(control.kind) && !checkAnchors(control, error))
        return std::nullopt;
    // The id is taken only after both checks pass, so a refused insert consumes none.
    control.id = m_model.nextId();
    m_undo->push(new InsertControlsCommand(&m_model, {control}));
    return control.id;
}

bool DiagramDocument::change(const QList<DiagramControl>& values, const QString& label,
                             QString* error) {
    QList<DiagramControl> changed;
    QHash<int, QString> newName;
    for (const DiagramControl& v : values) {
        const DiagramControl* now = m_model.control(v.id);
        // Ids unknown to the model and values equal to the present ones are dropped. An
        // all-unchanged call therefore returns true and pushes nothing.
        if (!now || *now == v)
            continue;
        // A bad anchor refuses the whole call before any name is looked at.
        if (isLineKind(v.kind) && !checkAnchors(v, error))
            return false;
        changed.append(v);
        newName.insert(v.id, v.name);
    }
    // Names are checked against the drawing after the change, so that two controls may
    // swap their names in one step.
    QHash<QString, int> taken;
    // Example: A is "x" and B is "y", and the call sets A to "y" and B to "x". The owner of "y" is
    // B, whose new name "x" differs, so B does not keep it, and the same holds the other way, so
    // the call is accepted. Renaming only A to "y" is refused: B is absent from newName, so its
    // own name "y" is used. Two changed values both named "z" are caught by `taken`. Empty names
    // are skipped, so any number of controls may be unnamed.
    for (const DiagramControl& v : std::as_const(changed)) {
        if (v.name.isEmpty())
            continue;
        const DiagramControl* owner = m_model.findControl(v.name);
        const bool ownerKeeps =
            owner && owner->id != v.id && newName.value(owner->id, owner->name) == owner->name;
        if (ownerKeeps || taken.contains(v.name)) {
            if (error)
                *error =
                    QStringLiteral("Le nom « %1 » est déjà utilisé dans le dessin.").arg(v.name);
            return false;
        }
        taken.insert(v.name, v.id);
    }
    if (!changed.isEmpty())
        m_undo->push(new ChangeControlsCommand(&m_model, changed, label));
    return true;
}

bool DiagramDocument::setText(int id, const QString& text, QString* error) {
    const DiagramControl* c = m_model.control(id);
    // An unknown id has nothing to edit and counts as success.
    if (!c)
        return true;
    DiagramControl v = *c;
    v.text.text = text;
    // setHeight keeps the top edge, so the block resizes downwards. Since this happens inside the
    // same change, text and size make one undo step.
    if (m_growToText && isBlockKind(v.kind))
        v.rect.setHeight(diagram::heightForText(v));
    return change(v, QStringLiteral("Modifier le texte"), error);
}

bool DiagramDocument::setName(int id, const QString& name, QString* error) {
    const DiagramControl* c = m_model.control(id);
    if (!c)
        return true;
    DiagramControl v = *c;
    v.name = name;
    return change(v, QStringLiteral("Renommer"), error);
}

void DiagramDocument::commitLive(const QList<DiagramControl>& before, const QString& label) {
    // Compares each start value with the model. Ids removed in the meantime are ignored, and a
    // press without a real drag pushes no step.
    bool moved = false;
    for (const DiagramControl& b : before)
        if (const DiagramControl* now = m_model.control(b.id); now && !(*now == b))
            moved = true;
    if (moved)
        m_undo->push(new ChangeControlsCommand(&m_model, before, label, true));
}

bool DiagramDocument::spreadAround(int centreId, const QList<int>& ids, const QString& label,
                                   QString* error) {
    const QHash<int, QRectF> places = diagram::spreadAround(m_model, centreId, ids);
    QList<DiagramControl> values;
    // Each placed control is copied with only its rectangle replaced, then goes through change for
    // the checks and one undo step.
    for (auto it = places.constBegin(); it != places.constEnd(); ++it) {
        DiagramControl c = *m_model.control(it.key());
        c.rect = it.value();
        values.append(c);
    }
    return change(values, label, error);
}

bool DiagramDocument::layOutTree(int rootId, const QString& label, QString* error) {
    return change(diagram::treeLayout(m_model, rootId), label, error);
}

void DiagramDocument::remove(const QList<int>& ids) {
    // Unknown ids are filtered out so the command covers only present controls; if none remain, no
    // step is pushed.
    QList<int> present;
    for (int id : ids)
        if (m_model.contains(id))
            present.append(id);
    if (!present.isEmpty())
        m_undo->push(new RemoveControlsCommand(&m_model, present));
}

void DiagramDocument::bringToFront(const QList<int>& ids) {
    // A non-empty list always pushes a step, even when the order would not change.
    if (!ids.isEmpty())
        m_undo->push(new ReorderControlsCommand(&m_model, ids, true));
}

void DiagramDocument::sendToBack(const QList<int>& ids) {
    if (!ids.isEmpty())
        m_undo->push(new ReorderControlsCommand(&m_model, ids, false));
}

QString DiagramDocument::saveText() const {
    return diagramToText(m_model.controls());
}

bool DiagramDocument::loadText(const QString& text, QString* error) {
    // The text is parsed first; a failure returns before the history or drawing is touched.
    const std::optional<QList<DiagramControl>> controls = diagramFromText(text, error);
    if (!controls)
        return false;
    // The history goes before the reset, since its commands name ids of the old drawing.
    m_undo->clear();
    m_model.reset(*controls);
    return true;
}

void DiagramDocument::clear() {
    m_undo->clear();
    m_model.reset({});
}

} // namespace zetan
