#include "DiagramDocument.h"

#include "DiagramCommands.h"
#include "DiagramLayout.h"
#include "DiagramText.h"

#include <QUndoStack>

namespace zetan {

DiagramDocument::DiagramDocument(QObject* parent) : QObject(parent), m_undo(new QUndoStack(this)) {}

void DiagramDocument::checkAnchors(const DiagramControl& line) const {
    for (const LineEnd* end : {&line.source, &line.target}) {
        if (!end->anchored())
            continue;
        const DiagramControl* block = m_model.control(end->blockId);
        if (!block || !isBlockKind(block->kind))
            throw DiagramError(QStringLiteral("Le lien ne peut pas être attaché : bloc absent."));
        if (end->linkIndex < 0 || end->linkIndex >= block->linkPoints.size())
            throw DiagramError(
                QStringLiteral("Le lien ne peut pas être attaché : point de liaison %1 absent.")
                    .arg(end->linkIndex));
    }
}

int DiagramDocument::insert(DiagramControl control) {
    m_model.checkNameFree(control.name);
    if (isLineKind(control.kind))
        checkAnchors(control);
    control.id = m_model.nextId();
    m_undo->push(new InsertControlsCommand(&m_model, {control}));
    return control.id;
}

void DiagramDocument::change(const QList<DiagramControl>& values, const QString& label) {
    QList<DiagramControl> changed;
    for (const DiagramControl& v : values) {
        const DiagramControl* now = m_model.control(v.id);
        if (!now || *now == v)
            continue;
        m_model.checkNameFree(v.name, v.id);
        if (isLineKind(v.kind))
            checkAnchors(v);
        changed.append(v);
    }
    if (!changed.isEmpty())
        m_undo->push(new ChangeControlsCommand(&m_model, changed, label));
}

void DiagramDocument::setText(int id, const QString& text) {
    if (const DiagramControl* c = m_model.control(id)) {
        DiagramControl v = *c;
        v.text.text = text;
        change(v, QStringLiteral("Modifier le texte"));
    }
}

void DiagramDocument::setName(int id, const QString& name) {
    if (const DiagramControl* c = m_model.control(id)) {
        DiagramControl v = *c;
        v.name = name;
        change(v, QStringLiteral("Renommer"));
    }
}

void DiagramDocument::commitLive(const QList<DiagramControl>& before, const QString& label) {
    bool moved = false;
    for (const DiagramControl& b : before)
        if (const DiagramControl* now = m_model.control(b.id); now && !(*now == b))
            moved = true;
    if (moved)
        m_undo->push(new ChangeControlsCommand(&m_model, before, label, true));
}

void DiagramDocument::spreadAround(int centreId, const QList<int>& ids, const QString& label) {
    const QHash<int, QRectF> places = diagram::spreadAround(m_model, centreId, ids);
    QList<DiagramControl> values;
    for (auto it = places.constBegin(); it != places.constEnd(); ++it) {
        DiagramControl c = *m_model.control(it.key());
        c.rect = it.value();
        values.append(c);
    }
    change(values, label);
}

void DiagramDocument::remove(const QList<int>& ids) {
    QList<int> present;
    for (int id : ids)
        if (m_model.contains(id))
            present.append(id);
    if (!present.isEmpty())
        m_undo->push(new RemoveControlsCommand(&m_model, present));
}

void DiagramDocument::bringToFront(const QList<int>& ids) {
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

void DiagramDocument::loadText(const QString& text) {
    const QList<DiagramControl> controls = diagramFromText(text); // throws before any change
    m_undo->clear();
    m_model.reset(controls);
}

void DiagramDocument::clear() {
    m_undo->clear();
    m_model.reset({});
}

} // namespace zetan
