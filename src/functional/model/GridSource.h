#pragma once

#include "StudyQueries.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace zetan {

class GridModel;

// What a stored grid was built from, kept beside it (CA_SOURCE, CH_SOURCE, TA_SOURCE,
// CC_SOURCE): the function behind each function column, the families and criteria behind
// the criterion rows, the sub-assemblies behind the cost groups, each by its key with the
// text the grid shows for it. Comparing it with the study says what the grid lacks or
// holds in excess; the grid itself is never read for identities, only to find the rows
// and columns the record names (by the texts recorded), so that rows and columns the
// user added by hand are left alone.
namespace GridSource {

using Kind = StudyQueries::GridKind;

// Keys below zero stand for no row of the study: a column or row of an old grid that
// matched nothing (-1, -2... so that each keeps its own place).
inline bool isUnknown(qint64 key) {
    return key < 0;
}

struct Entry {
    qint64 key = 0;
    QString text;               // function header, family, criterion or sub-assembly name
    qint64 family = 0;          // a criterion's family key
    std::optional<double> cost; // a TAF sub-assembly's cost as the grid holds it
};

struct Record {
    QList<Entry> functions;
    QList<Entry> families;
    QList<Entry> criteria;
    QList<Entry> subAssemblies;
    // The grid has criterion rows that follow the study (characterisation, and change
    // grids built on one).
    bool followsCriteria = false;
};

// The stored text (JSON); nullopt for an empty or unreadable text, to be matched again.
QString toText(const Record& record);
std::optional<Record> fromText(const QString& text);

// What the grid should hold, read from the study.
struct Study {
    QList<StudyQueries::StudyFunction> functions;      // FE_NUMERO order
    QList<StudyQueries::CriteriaFamily> families;      // with their criteria keys
    QList<StudyQueries::SubAssemblyRow> subAssemblies; // TAF or CCO side, number order
};
// Reads what grids of this kind follow; nothing for the parts that kind has not.
Study readStudy(Kind kind);

// The sub-assembly table a kind of grid follows (empty for grids without cost groups).
QString subAssemblyTable(Kind kind);

// The record of a grid stored before records were kept: its function columns matched to
// the study's functions by wording, then by code; its family and criterion rows by name;
// its cost groups by name. What matches nothing is recorded Unknown (shown as deleted).
Record match(const GridModel& grid, Kind kind, const Study& study);

// The record of a grid that holds exactly what the study holds now (after an update).
Record fromStudy(Kind kind, const Study& study, bool followsCriteria);

// What differs between a grid's record and the study.
struct Difference {
    QList<StudyQueries::StudyFunction> addedFunctions; // number order
    QList<Entry> deletedFunctions;
    // Recorded entry and the study's function; the header to show is new.
    QList<QPair<Entry, StudyQueries::StudyFunction>> renamedFunctions;
    QList<Entry> addedFamilies, deletedFamilies, renamedFamilies; // renamed: the new name
    QList<Entry> addedCriteria, deletedCriteria, renamedCriteria;
    QList<Entry> addedSubAssemblies, deletedSubAssemblies, renamedSubAssemblies;
    QList<Entry> changedCosts; // the new cost
    bool isEmpty() const;
    // "F9 ajoutée, F2 supprimée, F3 renommée, 1 critère supprimé"
    QString summary() const;
};
Difference compare(const Record& record, Kind kind, const Study& study);

// Where the record's entries are in the grid (-1 when not found).
struct Places {
    QHash<qint64, int> functionColumns;
    QHash<qint64, int> familyRows;
    QHash<qint64, int> criterionRows;
    QHash<qint64, int> subAssemblyRows; // the group's node row
};
Places locate(const GridModel& grid, const Record& record);

// The grid's function columns in order: (column, header) of every column from the first
// function column whose header row holds "F<n> : ...".
QList<QPair<int, QString>> functionColumns(const GridModel& grid);

} // namespace GridSource

} // namespace zetan
