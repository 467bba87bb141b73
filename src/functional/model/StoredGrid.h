#pragma once

#include "CaracterisationGrille.h"
#include "GridSource.h"
#include "GridUpdate.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace zetan {

class Dataset;
class GridModel;

// A grid stored whole in a memo column of its table's current row, with in a count column
// the highest function key (FE_COMPTEUR) the grid has a column for. The characterisation
// and change grids and the cost tables open, widen and store their grid through it.
//
// Failures come back as false (or nullopt) with a French message in `error`; the dataset's
// own reports are gathered into that message.
class StoredGrid {
public:
    StoredGrid(Dataset& table, QString gridField, QString countField);

    // The column keeping what the grid was built from, and the kind of grid: with it the
    // opening gives every function created since its column (with the sums and totals of
    // its neighbours) and the sheet can compare the grid with the study and update it.
    void setSource(QString field, GridSource::Kind kind);

    // What the open grid was built from (set by open(), update() and buildBase()).
    const std::optional<GridSource::Record>& record() const { return current; }
    // What differs between the open grid and the study; empty without a record.
    GridSource::Difference difference() const;
    // Brings the grid in line with the study ("Mettre à jour"); the row goes into edit
    // with the new record and counter, stored with the grid by save().
    bool update(GridModel& grid, const GridUpdate::CostGroups* groups, QString* error);
    // Puts back a record (an update undone or redone); the row goes into edit.
    bool setRecord(const GridSource::Record& record, QString* error);

    // The message of a damaged stream; "%1" stands for the stream's own reason.
    void setDamagedMessage(const QString& message) { damaged = message; }

    // The row holds no grid (null or no bytes): the base grid is to be built.
    bool isEmpty() const;
    // Loads the row's grid into `grid`, recalculated. On a damaged stream `grid` is left
    // as it was, false, and the bytes stay in the row until another grid is saved.
    bool load(GridModel& grid, QString* error);
    // The opening step of a grid sheet: the stored grid or, when there is none or it is
    // damaged, the base grid in `base` (none: `grid` is left as it is); then the newest
    // function's column. False when anything went wrong on the way, every reason in
    // `error`; the grid is usable all the same.
    bool open(GridModel& grid, std::optional<Caracterisation::Variant> base, QString* error);
    // Lays out the base grid from the study's functions and families and records its
    // counter in the row (left alone when it already holds it).
    bool buildBase(GridModel& grid, Caracterisation::Variant variant, QString* error);

    // The recorded counter. Empty reads as 0, as the column's default: no function has a
    // column yet, and keys start at 1.
    qint64 functionCount() const;
    // Records the counter; the row goes into edit only when it changes.
    bool setFunctionCount(qint64 count, QString* error);
    // Adds the column of the function created since the counter was recorded and records
    // the new counter. True when the counter moved, false when the grid was up to date;
    // nullopt (with `error`) when the study could not be read or the row refused it.
    std::optional<bool> addNewestFunctionColumn(GridModel& grid, QString* error);

    // A digest of the grid's saved form.
    static QByteArray checksum(const GridModel& grid);
    // Whether `grid` differs from what was last loaded or saved, or was marked changed.
    bool changed(const GridModel& grid) const;
    // The grid is the user's to save whatever it holds (rebuilt on request, recovered).
    void markChanged() { baseline.clear(); }
    // The grid is as stored (after a load the caller finished, or a save).
    // The grid's undo stack is marked clean there too.
    void markStored(GridModel& grid);

    // Writes the grid, all groups expanded, into the row and posts it with the counter.
    bool save(GridModel& grid, QString* error);

private:
    Dataset& table;
    QString gridField;
    QString countField;
    QString damaged = QStringLiteral("La grille enregistrée n'a pas pu être lue : %1");
    // Empty: no stored state to compare with.
    QByteArray baseline;
    QString sourceField;
    GridSource::Kind kind = GridSource::Kind::Characterisation;
    std::optional<GridSource::Record> current;

    // Reads or matches the record of the grid just opened and adds the new functions'
    // columns; `built`: the grid was just laid out from the study.
    bool followStudy(GridModel& grid, bool built, QString* error);
    // What grids of this kind follow, read with the failures gathered into `error`.
    std::optional<GridSource::Study> readFollowed(QString* error) const;
    static qint64 highestKey(const GridSource::Study& study);
};

} // namespace zetan
