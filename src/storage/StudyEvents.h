#pragma once

#include <QObject>
#include <QString>

namespace zetan {

// Notices between sheets, owned by the data module: a sheet that changes what others
// show emits one, the open sheets that show it listen. Sheets never call each other.
class StudyEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // Functions were added, deleted, renumbered or reworded and stored.
    void functionsChanged();
    // The object of the study has a new designation.
    void objectRenamed(const QString& name);
    // Criteria (or the families that group them) were added, deleted or changed and stored.
    void criteriaChanged();
    // Sub-assemblies of a stage (`table`: SousEnsemble or SousEnsemble_Cco) were added,
    // deleted, moved or changed and stored.
    void subAssembliesChanged(const QString& table);
};

} // namespace zetan
