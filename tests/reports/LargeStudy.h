/*
 * Fills the project database behind dmdDatas() with a synthetic study whose size is set by the
 * function count, then stores grids built from it. Every statement goes through exec and is
 * chained on a single ok flag, so the first failed statement stops all later inserts and
 * fillLargeStudy returns false. The tables are written in a set order: the drawing and object,
 * then functions with their criteria, families, trees, and finally the grids. The grids come last
 * because StudyQueries reads the function and family rows back from the database, both for the
 * characterisation grid and for each costGrid.
 */
#pragma once

// A large study on the open test study: functions with their criteria in families, trees,
// a characterisation grid over every function and criterion, the cross-sort of the
// functions, a TAF and a CCO over every function column.

#include "CaracterisationGrille.h"
#include "GridModel.h"
#include "NewGridBuilder.h"
#include "SheetFixture.h"
#include "StudyQueries.h"
#include "StudySql.h"
#include "TafGrille.h"

#include <QFile>

namespace zetan::testing::large {

// With f functions there are f × 6 criterion rows. For example, 5 functions give 30 criteria.
constexpr int CriteriaPerFunction = 6;
// Families take whole blocks of ten consecutive criterion ids. For example, 7 functions give 42
// criteria, which make 4 families, and criteria 41 and 42 belong to no family.
constexpr int CriteriaPerFamily = 10;

// Returns runSql's result so callers can chain statements with && and stop at the first failure.
inline bool exec(const QString& sql, const QVariantList& values = {}) {
    return runSql(dmdDatas().projectDb(), sql, values);
}

// An unreadable file yields an empty string. The inserts that use it then store an empty drawing
// instead of failing.
inline QString drawing() {
    QFile file(QStringLiteral(ZETAN_TEST_DATA "/diagram/interaction.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A function-cost grid over every function, as the generator lays it out without model.
inline QByteArray costGrid(int functions, const QString& header) {
    // The grid is built over the functions read back from the database, so the Fonction rows must
    // already exist when this runs. The serialised grid is returned for storage in a blob column.
    GridModel grid;
    NewGrid::initWorkGrid(grid);
    NewGrid::startWithoutModel(grid, StudyQueries::functionsByNumber());
    QList<Taf::SubAssembly> parts;
    // These eight names and costs are the same as the SousEnsemble rows inserted later. For
    // example, s = 3 gives "Sous-ensemble 3" at 3000.25.
    for (int s = 1; s <= 8; ++s)
        parts.append({QStringLiteral("Sous-ensemble %1").arg(s), 1000.0 * s + 0.25});
    Taf::generate(grid, false, functions, parts, header);
    return grid.save();
}

// Functions numbered 1 to `functions`, named "Fonction de service numéro <n> du distributeur".
inline bool fillLargeStudy(int functions) {
    const QString d = drawing();
    // Diagramme and Objet are emptied first, so after the fill each holds exactly the one row
    // inserted here.
    bool ok = exec("Delete from Diagramme") &&
              exec("Insert into Diagramme (DI_DESSIN) values (?)", {d}) &&
              exec("Delete from Objet") &&
              exec("Insert into Objet (OB_TEXTE, OB_DESSIN) values ('Distributeur', ?)", {d});
    for (int f = 1; f <= functions && ok; ++f) {
        // FE_COMPTEUR and FE_NUMERO are both f, so a function's counter and its number are equal.
        ok = exec("Insert into Fonction (FE_COMPTEUR, FE_NUMERO, FE_NOM) values (?, ?, ?)",
                  {f, f, QStringLiteral("Fonction de service numéro %1 du distributeur").arg(f)});
        for (int c = 1; c <= CriteriaPerFunction && ok; ++c)
            ok = exec("Insert into Critere (CR_FONCTION, CR_NOM, CR_NIVEAU, CR_FLEXIBILITE) "
                      "values (?, ?, ?, ?)",
                      {f, QStringLiteral("Critère %1.%2").arg(f).arg(c), "100", c % 4});
    }
    const int criteria = functions * CriteriaPerFunction;
    for (int family = 1; family <= criteria / CriteriaPerFamily && ok; ++family) {
        ok = exec("Insert into Famille (FA_COMPTEUR, FA_NOM) values (?, ?)",
                  {family, QStringLiteral("Famille %1").arg(family)});
        for (int c = 1; c <= CriteriaPerFamily && ok; ++c)
            ok = exec("Insert into FamilleCritere (FC_FAMILLE, FC_CRITERE) values (?, ?)",
                      {family, (family - 1) * CriteriaPerFamily + c});
    }
    for (int t = 1; t <= 3 && ok; ++t)
        ok = exec("Insert into Arbre (AR_NOM, AR_DESSIN, AR_DESCRIPTIF) values (?, ?, ?)",
                  {QStringLiteral("Arbre %1").arg(t), d,
                   QByteArray("{\\rtf1\\ansi Description de l'arbre\\par}")});
    // Stops before any grid is built, so no query reads a partly written study.
    if (!ok)
        return false;

    GridModel characterisation;
    Caracterisation::buildBaseGrid(characterisation, StudyQueries::functionsByNumber(),
                                   StudyQueries::familiesWithCriteria());
    characterisation.expandAll();
    GridModel comparisons, results;
    // The comparison grid is square with one extra header line. Only cells (g, f) with g > f are
    // filled, so one triangle holds values. For example, f = 1 and g = 2 gives "F1 3".
    comparisons.setColumnCount(functions + 1);
    comparisons.setRowCount(functions + 1);
    results.setColumnCount(5);
    results.setRowCount(functions + 2);
    for (int f = 1; f <= functions; ++f) {
        comparisons.setText(f, 0, QStringLiteral("F%1").arg(f));
        comparisons.setText(0, f, QStringLiteral("F%1").arg(f));
        for (int g = f + 1; g <= functions; ++g)
            comparisons.setText(g, f, QStringLiteral("F%1 %2").arg(f).arg((f + g) % 4));
        results.setText(0, f, QStringLiteral("F%1").arg(f));
        results.setText(1, f, QStringLiteral("Fonction de service numéro %1").arg(f));
        results.setText(2, f, QString::number(f));
        results.setText(3, f, QStringLiteral("1,67"));
        results.setText(4, f, QStringLiteral("2"));
    }
    ok = exec("Insert into Caracterisation (CA_NOM, CA_TABLEAU) values (?, ?)",
              {QStringLiteral("Caractérisation du distributeur"), characterisation.save()}) &&
         exec("Insert into TriCroise (TC_GRILLE, TC_CALCUL) values (?, ?)",
              {comparisons.save(), results.save()});
    // Each sub-assembly is written to both tables under the same name and number. For example, s =
    // 8 gives a cost of 8000.25 and a proto cost of 7200.
    for (int s = 1; s <= 8 && ok; ++s)
        ok = exec("Insert into SousEnsemble (SE_NOM, SE_COUT, SE_COUT_PROTO, SE_NUMERO) values "
                  "(?, ?, ?, ?)",
                  {QStringLiteral("Sous-ensemble %1").arg(s), 1000.0 * s + 0.25, 900.0 * s, s}) &&
             exec("Insert into SousEnsemble_Cco (SE_NOM, SE_NUMERO) values (?, ?)",
                  {QStringLiteral("Sous-ensemble %1").arg(s), s});
    // The TAF and CCO grids differ only in their header text. Because of &&, they are built only
    // when every earlier insert succeeded.
    return ok &&
           exec("Insert into Taf (TA_NOM, TA_TABLEAU) values ('TAF du distributeur', ?)",
                {costGrid(functions, Taf::tafConfig().header)}) &&
           exec("Insert into Cco (CC_NOM, CC_TABLEAU) values ('CCO du distributeur', ?)",
                {costGrid(functions, QStringLiteral("CCO"))});
}

} // namespace zetan::testing::large
