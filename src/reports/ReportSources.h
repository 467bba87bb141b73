#pragma once

#include "StudyQueries.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace zetan {

// What the reports read from the open study, assembled from the study's named reads. A
// failed read is reported like a dataset's and gives an empty result.
namespace ReportSources {

// The cross-sort's comparison and result grids (as the sheet would show them after the
// functions changed: placed by their keys, recomputed) and its stored chart; nullopt when
// the study has no cross-sort row.
struct CrossSort {
    QByteArray comparisons, results, chart;
};
std::optional<CrossSort> crossSort();

// The fields of the first row of a one-row table (Idee, Objet, TriCroise, Produit...);
// nullopt when the table has no row.
std::optional<QVariantList> singleRow(const QString& table, const QStringList& fields);

struct Criterion {
    QString name, level;  // CR_NOM, CR_NIVEAU as texts
    QVariant flexibility; // CR_FLEXIBILITE, null when blank
};
// The criteria of one function (CR_FONCTION), in the order they were entered.
QList<Criterion> criteriaOfFunction(qint64 functionKey);

struct Family {
    qint64 key = 0;
    QString name;
    QList<Criterion> criteria; // its linked criteria
};
QList<Family> families();

using Tree = StudyQueries::StoredTree;
QList<Tree> trees();

// A stored grid with its key and name (characterisation and change grids).
using StoredGrid = StudyQueries::NamedGrid;
QList<StoredGrid> characterisationGrids();
QList<StoredGrid> changeGrids();

using SubAssembly = StudyQueries::SubAssemblyCost;
// In name order (French order: accents and case do not split the list).
QList<SubAssembly> valueSubAssemblies(); // SousEnsemble
QStringList costTargetSubAssemblies();   // SousEnsemble_Cco, names only

// Function-cost tables (TAF) and cost-target tables (CCO): the key and name of each, in
// name order, and one table's stored grid, pictures and analysis text.
using NamedTable = StudyQueries::NamedKey;
QList<NamedTable> tafTables();
QList<NamedTable> ccoTables();
struct CostTable {
    QString name; // TA_NOM / CC_NOM
    QByteArray grid;
    QList<QByteArray> pictures; // TA_HISTO_1, TA_HISTO_2 (CC_HISTO_1 to 3)
    QByteArray text;            // TA_TEXTE / CC_TEXTE, RTF
};
std::optional<CostTable> tafTable(qint64 key);
std::optional<CostTable> ccoTable(qint64 key);

} // namespace ReportSources
} // namespace zetan
