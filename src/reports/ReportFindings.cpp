/*
 * Picks out, from the study's findings, those still to fix in the stages a given report shows, and
 * brings stored grids that no longer follow the study back in line. concerning() filters the
 * findings; gridsToUpdate() turns those saying a grid no longer matches into grid references;
 * lossQuestion() and updateGrids() then each reload those grids through load(), the first only to
 * list the values an update would drop, the second to apply the update and store the result.
 */
#include "ReportFindings.h"

#include "CcoGrille.h"
#include "Datas_dmd.h"
#include "FailureScope.h"
#include "GridModel.h"
#include "GridSource.h"
#include "GridUpdate.h"
#include "StudyQueries.h"
#include "TafGrille.h"

namespace zetan::ReportFindings {

namespace {

using Findings::Stage;
using Findings::Subject;
using Kind = StudyQueries::GridKind;

// Objet shows only the context; the value and cost-target reports leave the context out but add
// their sub-assembly and table stages, so a finding of a stage outside the list never reaches the
// user.
QList<Stage> stagesOf(ReportKind kind) {
    switch (kind) {
    case ReportKind::Objet:
        return {Stage::Context};
    case ReportKind::Cdfc:
        return {Stage::Context,  Stage::Functions,        Stage::Trees,  Stage::CrossSort,
                Stage::Criteria, Stage::Characterisation, Stage::Change, Stage::Families};
    case ReportKind::Av:
        return {Stage::Functions, Stage::Trees, Stage::CrossSort, Stage::SubAssemblies,
                Stage::FunctionCost};
    case ReportKind::Cco:
        return {Stage::Functions, Stage::Trees, Stage::CrossSort, Stage::CostSubAssemblies,
                Stage::CostTarget};
    }
    return {};
}

// Subjects other than these four give nullopt, so gridsToUpdate() never takes their findings.
std::optional<Kind> gridKind(Subject subject) {
    switch (subject) {
    case Subject::Characterisation:
        return Kind::Characterisation;
    case Subject::Change:
        return Kind::Change;
    case Subject::FunctionCost:
        return Kind::FunctionCost;
    case Subject::CostTarget:
        return Kind::CostTarget;
    default:
        return std::nullopt;
    }
}

const GridUpdate::CostGroups* groupsOf(Kind kind) {
    if (kind == Kind::FunctionCost)
        return &Taf::costGroups();
    if (kind == Kind::CostTarget)
        return &Cco::costGroups();
    return nullptr;
}

// A stored grid, its record (matched when it has none) and the study it follows.
struct Loaded {
    GridModel grid;
    GridSource::Record record;
    GridSource::Study study;
};

// Scans the stored grids of the kind for the grid's key. The record comes from the stored source
// text when it parses, otherwise from matching the loaded grid against the study. A grid that
// fails to load, or whose key is no longer stored, gives false with a French message naming it.
bool load(const GridToUpdate& g, Loaded& into, QString* error) {
    for (const StudyQueries::NamedGrid& stored : StudyQueries::storedGrids(g.kind)) {
        if (stored.key != g.key)
            continue;
        QString reason;
        if (!into.grid.load(stored.grid, &reason)) {
            if (error)
                *error =
                    QStringLiteral("La grille « %1 » n'a pas pu être lue : %2").arg(g.name, reason);
            return false;
        }
        into.study = GridSource::readStudy(g.kind);
        into.record = GridSource::fromText(stored.source)
                          .value_or(GridSource::match(into.grid, g.kind, into.study));
        return true;
    }
    if (error)
        *error = QStringLiteral("La grille « %1 » n'est plus dans l'étude.").arg(g.name);
    return false;
}

} // namespace

std::optional<QList<Findings::Finding>> concerning(ReportKind kind, qint64 costTableKey,
                                                   QString* error) {
    const std::optional<QList<Findings::Finding>> all =
        Findings::studyFindings(dmdDatas().projectDb(), error);
    if (!all)
        return std::nullopt;
    const QList<Stage> stages = stagesOf(kind);
    QList<Findings::Finding> found;
    for (const Findings::Finding& f : *all) {
        if (f.severity != Findings::Severity::ToFix || !stages.contains(f.stage))
            continue;
        // A cost-table finding is dropped only when it names a table (key not 0) other than the
        // chosen one: with costTableKey 5, findings keyed 5 or 0 stay and one keyed 8 goes.
        const bool otherTable = (f.stage == Stage::FunctionCost || f.stage == Stage::CostTarget) &&
                                f.concern.key != 0 && f.concern.key != costTableKey;
        if (!otherTable)
            found << f;
    }
    return found;
}

QList<GridToUpdate> gridsToUpdate(const QList<Findings::Finding>& findings) {
    QList<GridToUpdate> grids;
    for (const Findings::Finding& f : findings) {
        const std::optional<Kind> kind = gridKind(f.concern.subject);
        if (!kind || !f.text.contains(QStringLiteral("ne correspond plus à l'étude")))
            continue;
        // The name is the text before the first " »" minus its first two characters: "« TAF A » ne
        // correspond plus à l'étude" gives "TAF A".
        const QString name = f.text.section(QStringLiteral(" »"), 0, 0).mid(2);
        grids.append({*kind, f.concern.key, name});
    }
    return grids;
}

QString lossQuestion(const QList<GridToUpdate>& grids) {
    QList<GridUpdate::Loss> losses;
    for (const GridToUpdate& g : grids) {
        Loaded l;
        // A grid that cannot be loaded adds no loss and no message here; updateGrids() would meet
        // the same failure and report it.
        if (!load(g, l, nullptr))
            continue;
        const GridSource::Difference d = GridSource::compare(l.record, g.kind, l.study);
        for (GridUpdate::Loss loss : GridUpdate::valuesLost(l.grid, l.record, d)) {
            loss.what = QStringLiteral("« %1 », %2").arg(g.name, loss.what);
            losses << loss;
        }
    }
    return GridUpdate::lossQuestion(losses);
}

bool updateGrids(const QList<GridToUpdate>& grids, QString* error) {
    for (const GridToUpdate& g : grids) {
        Loaded l;
        QString said;
        bool ok = false;
        {
            FailureScope scope;
            // A failed load() has already filled `error`; the scope's text, read before the scope
            // closes, is the reason for a failed update or store, and the generic message is used
            // only when the scope said nothing.
            ok = load(g, l, error);
            if (ok) {
                const GridSource::Record record =
                    GridUpdate::apply(l.grid, g.kind, l.record, l.study, groupsOf(g.kind));
                l.grid.expandAll();
                // Storing needs the study's highest function key; when it cannot be read nothing
                // is stored and the grid fails.
                const std::optional<qint64> highest = StudyQueries::highestFunctionKey();
                ok = highest &&
                     StudyQueries::storeFollowedGrid(g.kind, g.key, l.grid.save(),
                                                     GridSource::toText(record), *highest);
            }
            said = scope.text();
        }
        if (!ok) {
            if (error && error->isEmpty())
                *error = said.isEmpty() ? QStringLiteral("La grille « %1 » n'a pas pu être "
                                                         "mise à jour.")
                                              .arg(g.name)
                                        : said;
            // The first failure stops the loop; grids handled before it stay stored in their
            // updated form.
            return false;
        }
    }
    return true;
}

} // namespace zetan::ReportFindings
