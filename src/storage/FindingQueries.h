#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <optional>

namespace zetan {

// What the study's findings are computed from, read in one go on a connection of the
// caller's (the program's study connection, or a read-only one of a command line). Grids
// and drawings come as stored; nothing here interprets them.
namespace FindingQueries {

struct KeyName {
    qint64 key = 0;
    QString name;
};

struct FunctionRow {
    qint64 key = 0; // FE_COMPTEUR
    int number = 0; // FE_NUMERO
    QString name;   // FE_NOM
    qint64 m1 = 0;  // FE_M1, 0 for none
    qint64 m2 = 0;  // FE_M2
};

struct CriterionRow {
    qint64 key = 0;      // CR_COMPTEUR
    qint64 function = 0; // CR_FONCTION
    QString name;        // CR_NOM
};

struct FamilyLink {
    qint64 key = 0;       // FC_COMPTEUR
    qint64 family = 0;    // FC_FAMILLE
    qint64 criterion = 0; // FC_CRITERE
};

struct TreeRow {
    qint64 key = 0; // AR_COMPTEUR
    QString name;
    QString drawing; // AR_DESSIN
};

// The first TriCroise row.
struct CrossSortRow {
    qint64 key = 0;        // TC_COMPTEUR
    QByteArray comparison; // TC_GRILLE
    QByteArray result;     // TC_CALCUL
};

struct GridRow {
    qint64 key = 0;
    QString name;
    QByteArray grid;     // for characterisation and change grids, only when not recorded yet
    QString source;      // what the grid was built from; empty when not recorded yet
    bool stored = false; // false for a grid never opened, built from the study when it is
};

struct SubAssemblyRow {
    qint64 key = 0; // SE_COMPTEUR
    QString name;
    QVariant cost; // SE_COUT, null when never typed
};

struct StudyContent {
    QList<KeyName> environment;   // Milieu
    QList<FunctionRow> functions; // by FE_NUMERO
    QList<CriterionRow> criteria;
    QList<KeyName> families;
    QList<FamilyLink> familyLinks;
    QList<TreeRow> trees;
    std::optional<CrossSortRow> crossSort;
    bool manualCrossSort = false; // OB_TC_MANUEL
    QList<KeyName> characterisations;
    QList<KeyName> changes;
    QList<GridRow> characterisationGrids; // Caracterisation, with their grids
    QList<GridRow> changeGrids;           // Changement
    QList<GridRow> functionCosts;         // Taf
    QList<GridRow> costTargets;           // Cco
    QList<SubAssemblyRow> subAssemblies;  // SousEnsemble
    QList<KeyName> costSubAssemblies;     // SousEnsemble_Cco
    QList<qint64> functionCostRowOwners;  // TC_TAF of every Taf_Cout row
    QList<qint64> costTargetRowOwners;    // OC_CCO of every Cco_Cout row
};

// Everything above, in key order unless said. A table the study does not have yet (a study
// older than the table) reads as empty. nullopt, with the French reason in `error`, when a
// read fails.
std::optional<StudyContent> readStudyContent(const QSqlDatabase& db, QString* error);

} // namespace FindingQueries
} // namespace zetan
