#include "StoredGrid.h"

#include "Dataset.h"
#include "FailureScope.h"
#include "GridModel.h"
#include "StudyQueries.h"

#include <QCryptographicHash>
#include <algorithm>

namespace zetan {

namespace {

// Runs a dataset or study step with its reports gathered: on failure they become
// `error`; on success anything said along the way still reaches the user.
template <typename Step> bool gathered(QString* error, Step&& step) {
    QString said;
    bool ok = false;
    {
        FailureScope scope;
        ok = step();
        said = scope.text();
    }
    if (!ok && error)
        *error = said.isEmpty()
                     ? QStringLiteral("La grille n'a pas pu être enregistrée dans l'étude.")
                     : said;
    else if (ok && !said.isEmpty())
        FailureScope::report(said);
    return ok;
}

} // namespace

StoredGrid::StoredGrid(Dataset& table, QString gridField, QString countField)
    : table(table), gridField(std::move(gridField)), countField(std::move(countField)) {}

bool StoredGrid::isEmpty() const {
    return table.value(gridField).toByteArray().isEmpty();
}

bool StoredGrid::load(GridModel& grid, QString* error) {
    QString reason;
    if (!grid.load(table.value(gridField).toByteArray(), &reason)) {
        if (error)
            *error = damaged.arg(reason);
        return false;
    }
    grid.setAutoRecalculate(true);
    grid.recalculate();
    markStored(grid);
    return true;
}

bool StoredGrid::open(GridModel& grid, std::optional<Caracterisation::Variant> base,
                      QString* error) {
    QStringList reasons;
    QString reason;
    bool build = isEmpty();
    if (!build && !load(grid, &reason)) {
        reasons << reason +
                       QStringLiteral("\nUne grille de base est créée à partir des familles de "
                                      "critères.");
        build = true;
    }
    if (build && base && !buildBase(grid, *base, &reason))
        reasons << reason;
    if (!sourceField.isEmpty()) {
        if (!followStudy(grid, build, &reason))
            reasons << reason;
    } else if (!addNewestFunctionColumn(grid, &reason)) {
        reasons << reason;
    }
    if (error)
        *error = reasons.join(QLatin1Char('\n'));
    return reasons.isEmpty();
}

bool StoredGrid::buildBase(GridModel& grid, Caracterisation::Variant variant, QString* error) {
    const qint64 count = Caracterisation::buildBaseGrid(
        grid, StudyQueries::functionsByNumber(), StudyQueries::familiesWithCriteria(), variant);
    // Kept with the grid and stored with it, so that the counter never runs ahead of the
    // columns a stored grid has.
    if (!setFunctionCount(count, error))
        return false;
    if (sourceField.isEmpty())
        return true;
    current = GridSource::match(grid, kind, GridSource::readStudy(kind));
    return setRecord(*current, error);
}

void StoredGrid::setSource(QString field, GridSource::Kind gridKind) {
    sourceField = std::move(field);
    kind = gridKind;
}

std::optional<GridSource::Study> StoredGrid::readFollowed(QString* error) const {
    // A failed read gives empty lists: only the gathered reports tell it from an empty study.
    FailureScope scope;
    GridSource::Study study = GridSource::readStudy(kind);
    if (scope.empty())
        return study;
    if (error)
        *error = scope.text();
    return std::nullopt;
}

// The counter recorded with a grid that has every function's column: the highest key.
qint64 StoredGrid::highestKey(const GridSource::Study& study) {
    qint64 highest = 0;
    for (const StudyQueries::StudyFunction& f : study.functions)
        highest = std::max(highest, f.key);
    return highest;
}

bool StoredGrid::followStudy(GridModel& grid, bool built, QString* error) {
    current.reset();
    if (!table.isActive() || table.isEmpty())
        return true; // no row to follow a study for
    const std::optional<GridSource::Study> study = readFollowed(error);
    if (!study)
        return false;
    std::optional<GridSource::Record> record =
        built ? std::nullopt : GridSource::fromText(table.value(sourceField).toString());
    // A grid stored before records were kept is matched once, then stored with its record.
    const bool matched = !record.has_value();
    if (matched)
        record = GridSource::match(grid, kind, *study);
    if (!GridSource::compare(*record, kind, *study).addedFunctions.isEmpty())
        return setRecord(GridUpdate::apply(grid, kind, *record, *study, nullptr, true), error) &&
               setFunctionCount(highestKey(*study), error);
    current = record;
    if (!matched)
        return true;
    const bool wasEditing = table.isEditing();
    return setRecord(*record, error) &&
           (wasEditing || built || gathered(error, [&] { return table.post(); }));
}

GridSource::Difference StoredGrid::difference() const {
    if (!current)
        return {};
    return GridSource::compare(*current, kind, GridSource::readStudy(kind));
}

bool StoredGrid::update(GridModel& grid, const GridUpdate::CostGroups* groups, QString* error) {
    if (!current)
        return true;
    const std::optional<GridSource::Study> study = readFollowed(error);
    return study && setRecord(GridUpdate::apply(grid, kind, *current, *study, groups), error) &&
           setFunctionCount(highestKey(*study), error);
}

bool StoredGrid::setRecord(const GridSource::Record& record, QString* error) {
    current = record;
    return gathered(error, [&] { return table.setValue(sourceField, GridSource::toText(record)); });
}

qint64 StoredGrid::functionCount() const {
    return table.value(countField).toLongLong();
}

bool StoredGrid::setFunctionCount(qint64 count, QString* error) {
    const QVariant recorded = table.value(countField);
    if (!recorded.isNull() && recorded.toLongLong() == count)
        return true;
    return gathered(error, [&] { return table.setValue(countField, count); });
}

std::optional<bool> StoredGrid::addNewestFunctionColumn(GridModel& grid, QString* error) {
    if (!table.isActive() || table.isEmpty())
        return false; // no row to hold a counter
    std::optional<qint64> highest;
    QList<StudyQueries::StudyFunction> functions;
    if (!gathered(error, [&] {
            highest = StudyQueries::highestFunctionKey();
            if (highest && *highest != functionCount())
                functions = StudyQueries::functionsByNumber();
            return highest.has_value();
        }))
        return std::nullopt; // the grid stays as loaded
    const std::optional<qint64> count =
        Caracterisation::addNewFunctionColumn(grid, functions, *highest, functionCount());
    if (!count)
        return false;
    // The counter is posted with the grid that has the column, never ahead of it.
    if (!setFunctionCount(*count, error))
        return std::nullopt;
    return true;
}

QByteArray StoredGrid::checksum(const GridModel& grid) {
    return QCryptographicHash::hash(grid.save(), QCryptographicHash::Sha256);
}

void StoredGrid::markStored(GridModel& grid) {
    baseline = checksum(grid);
    grid.setClean();
}

bool StoredGrid::changed(const GridModel& grid) const {
    return baseline.isEmpty() || checksum(grid) != baseline;
}

bool StoredGrid::save(GridModel& grid, QString* error) {
    grid.expandAll();
    // Grid and counter in one post: neither is stored without the other.
    if (!gathered(error, [&] { return table.setValue(gridField, grid.save()) && table.post(); }))
        return false;
    markStored(grid);
    return true;
}

} // namespace zetan
