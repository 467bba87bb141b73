#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class QSqlDatabase;

namespace zetan {

// The reads the sheets share, on the data module's connections. Values are bound, never
// written into the SQL text. A failure is reported like a dataset's (gathered by the open
// FailureScope, or shown) and gives an empty result, nullopt or false.
namespace StudyQueries {

// A row of Fonction.
struct StudyFunction {
    qint64 key = 0;  // FE_COMPTEUR
    int number = 0;  // FE_NUMERO
    QString name;    // FE_NOM
    qint64 m1 = 0;   // FE_M1
    qint64 m2 = 0;   // FE_M2
    QString milieux; // FE_MILIEUX
};

// A key and the name shown for it (environment elements, verb categories).
struct NamedKey {
    qint64 key = 0;
    QString name;
};

// One function row of the stored cross-sort result grid.
struct CrossSortWeight {
    QString code;    // column 0, "F" + FE_NUMERO
    QString name;    // column 1
    QString corrige; // column 4, "% corrigé" as shown
};

// A criterion (Critere) as the lists of criteria show it.
struct StudyCriterion {
    qint64 key = 0;       // CR_COMPTEUR
    QString name;         // CR_NOM
    QString level;        // CR_NIVEAU
    QVariant flexibility; // CR_FLEXIBILITE, null when blanked
};

// The study's functions in FE_NUMERO order.
QList<StudyFunction> functionsByNumber();
// Max(FE_NUMERO) + 1, 1 when there is no function; nullopt on failure.
std::optional<int> nextFunctionNumber();
// The function numbered `number`; nullopt when there is none (or on failure).
std::optional<StudyFunction> functionNumbered(int number);
// Named environment elements (Milieu) by name, for the new-function dialog.
QList<NamedKey> environmentElements();

// The criteria that no family link names (even a link to a deleted family), by name.
QList<StudyCriterion> criteriaWithoutFamily();

// Parameter file: named verb categories by name, and the named verbs of one by name.
QList<NamedKey> verbCategories();
QStringList verbsOfCategory(qint64 category);

// A criterion as a family lists it; null fields stay null.
struct FamilyCriterion {
    QString name;         // CR_NOM
    QVariant level;       // CR_NIVEAU
    QVariant flexibility; // CR_FLEXIBILITE
    qint64 key = 0;       // CR_COMPTEUR
};
// A family (Famille) and its criteria in the order they were linked.
struct CriteriaFamily {
    qint64 key = 0; // FA_COMPTEUR
    QString name;   // FA_NOM
    QList<FamilyCriterion> criteria;
};
// The families in FA_COMPTEUR order with their criteria, as the base grids show them.
QList<CriteriaFamily> familiesWithCriteria();
// Max(FE_COMPTEUR), 0 when there is no function; nullopt on failure.
std::optional<qint64> highestFunctionKey();

// A stored characterisation grid, as "Dupliquer" copies it (values as stored).
struct StoredCharacterisation {
    QVariant name;      // CA_NOM
    QVariant functions; // CA_NB_FONCTION
    QVariant grid;      // CA_TABLEAU
};
std::optional<StoredCharacterisation> characterisationGrid(qint64 key);
// The named characterisation grids by name, as the new-grid dialog offers them.
QList<NamedKey> characterisationChoices();

// A stored change grid, as "Dupliquer" copies it (values as stored).
struct StoredChange {
    QVariant name;             // CH_NOM
    QVariant functions;        // CH_NB_FONCTION
    QVariant grid;             // CH_TABLEAU
    QVariant characterisation; // CH_CARACTERISATION
};
std::optional<StoredChange> changeGrid(qint64 key);

// The rows 1 to N of the stored result grid (TC_CALCUL), totals row left out; empty
// when the cross-sort was never saved. A damaged grid is reported.
QList<CrossSortWeight> crossSortResult();

// Max(SE_NUMERO) + 1 of a stage's sub-assemblies (SousEnsemble or SousEnsemble_Cco), 1
// when there is none; nullopt on failure.
std::optional<int> nextSubAssemblyNumber(const QString& table = QStringLiteral("SousEnsemble"));

// The stored cross-sort result grid (TC_CALCUL) as it is; empty when never saved.
QByteArray crossSortResultGrid();

// The cost rows a cost table's generation wrote (Taf_Cout for the function-cost tables):
// the table, the field naming the owning table's key, the field holding the grid row.
struct CostRowTable {
    QString table;
    QString ownerField;
    QString rowField;
};
// The owner's grid rows in increasing order.
QList<int> costRows(const CostRowTable& rows, qint64 owner);
// Deletes the owner's rows; false on failure.
bool deleteCostRows(const CostRowTable& rows, qint64 owner);

// A stored grid table's name and grid as "Dupliquer" copies them (values as stored).
struct StoredGridRow {
    QVariant name;
    QVariant grid;
};
std::optional<StoredGridRow> storedGridRow(const QString& table, const QString& keyField,
                                           const QString& nameField, const QString& gridField,
                                           qint64 key);

// Whether another row of a grid table than `key` (none for a row not stored yet) has
// this name, compared trimmed and without regard to case; nullopt when the read failed.
std::optional<bool> gridNameTaken(const QString& table, const QString& keyField,
                                  const QString& nameField, const QString& name,
                                  std::optional<qint64> key);

// A table's automatic key column as the schema defines it (FE_COMPTEUR...); empty for a
// one-row table or a table the schema does not know.
QString keyField(const QString& table);

// The tables that hold named grids in a memo column, each with its key (from the schema),
// name, grid and function counter columns.
enum class GridKind { Characterisation, Change, FunctionCost, CostTarget };
struct GridTable {
    QString table;
    QString keyField;
    QString nameField;
    QString gridField;
    QString countField;
    QString sourceField; // what the grid was built from (GridSource)
};
const GridTable& gridTable(GridKind kind);

// A stored grid with its key and name, as stored.
struct NamedGrid {
    qint64 key = 0;
    QString name;
    QByteArray grid;
    QString source; // what it was built from, empty for a grid stored before it was kept
};
// Every grid of that kind in key order.
QList<NamedGrid> storedGrids(GridKind kind);
// The named grids of that kind in French name order (then key), keys and names only.
QList<NamedKey> namedGrids(GridKind kind);
// The stored bytes of the first grid (in key order) named `name` exactly, read on `db`
// (a connection of the caller's own, as a command-line reading is); nullopt when there is
// none or the read failed (reported).
std::optional<QByteArray> gridNamed(const QSqlDatabase& db, GridKind kind, const QString& name);

// The fields of the row whose automatic key is `key`, in the order asked; nullopt when
// there is no such row (or on failure). Field names come from the callers' constants.
std::optional<QVariantList> rowFields(const QString& table, const QStringList& fields, qint64 key);
// The fields of the first row of a one-row table (Idee, Objet, TriCroise, Produit...);
// nullopt when the table has no row.
std::optional<QVariantList> firstRow(const QString& table, const QStringList& fields);

// The criteria of one function (CR_FONCTION) in the order they were entered.
QList<StudyCriterion> criteriaOfFunction(qint64 function);

// A tree (Arbre) with its stored drawing text and description.
struct StoredTree {
    qint64 key = 0;
    QString name;
    QString drawing; // AR_DESSIN
    QByteArray rtf;  // AR_DESCRIPTIF
};
// In AR_COMPTEUR order.
QList<StoredTree> trees();

// A sub-assembly of the value stage with its costs, null when never typed.
struct SubAssemblyCost {
    QString name;
    QVariant cost, prototypeCost; // SE_COUT, SE_COUT_PROTO
};
// SousEnsemble in French name order.
QList<SubAssemblyCost> subAssemblyCosts();
// A sub-assembly as the cost tables build their groups from it; a null cost reads 0.
struct SubAssemblyRow {
    qint64 key = 0;  // SE_COMPTEUR
    QString name;    // SE_NOM
    double cost = 0; // SE_COUT
};
// Stores a grid brought in line with the study outside its sheet: the grid, what it was
// built from and its function counter, on the row of that key; false on failure.
bool storeFollowedGrid(GridKind kind, qint64 key, const QByteArray& grid, const QString& source,
                       qint64 functionCount);
// A stage's sub-assemblies (SousEnsemble or SousEnsemble_Cco) in number order, as the
// cost tables are generated from them.
QList<SubAssemblyRow> subAssemblyRows(const QString& table);
// The names of a stage's sub-assemblies (SousEnsemble or SousEnsemble_Cco), French order.
QStringList subAssemblyNames(const QString& table);

} // namespace StudyQueries

// ---- Deletions that keep references whole ----
// Each runs in one transaction on the study: everything is deleted, or nothing (the
// failure reported, false returned). The datasets showing these tables are not reread.
namespace StudyQueries {

// What goes with a deleted function's criteria.
enum class FunctionCriteria {
    Delete, // the criteria and their family links
    Detach, // the criteria stay, without function (CR_FONCTION null), in their families
};
// How many criteria the function (FE_COMPTEUR) has; nullopt on failure.
std::optional<int> criteriaCountOfFunction(qint64 function);
// Deletes the function whose FE_COMPTEUR is `function`.
bool deleteFunction(qint64 function, FunctionCriteria criteria);
// Deletes criteria (CR_COMPTEUR) with every family link naming them.
bool deleteCriteria(const QList<qint64>& criteria);
// Deletes a family (FA_COMPTEUR) with its links; its criteria stay.
bool deleteFamily(qint64 family);
// How many criteria belong to no function: kept without one (CR_FONCTION null), or, in an
// older study, still naming a function that is gone; nullopt on failure.
std::optional<int> criteriaWithoutFunctionCount();
// Gives them all to the function `function` (FE_COMPTEUR).
bool attachCriteriaWithoutFunction(qint64 function);
// Deletes a sub-assembly of a stage (SousEnsemble or SousEnsemble_Cco) by SE_COMPTEUR.
// No table of the study refers to a sub-assembly by key: the stored grids record the keys
// of their rows and tell for themselves that one went.
bool deleteSubAssembly(const QString& table, qint64 subAssembly);

} // namespace StudyQueries

// ---- Sub-assemblies taken over from one stage to the other ----
namespace StudyQueries {

// Gives the cost-target stage (SousEnsemble_Cco) the value-analysis sub-assemblies, in
// their number order, with their industrial cost (SE_COUT): a cost-target sub-assembly
// of the same name keeps its key and place and takes the cost; the others are added
// after the last number. None is deleted. One transaction; false on failure, nothing
// written.
bool takeOverValueSubAssemblies();

// ---- Several criteria put into a family at once ----
// Links each criterion (CR_COMPTEUR) to the family (FA_COMPTEUR), in the given order;
// one already in that family is not linked twice. One transaction.
bool addCriteriaToFamily(qint64 family, const QList<qint64>& criteria);

} // namespace StudyQueries

} // namespace zetan
