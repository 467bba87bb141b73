#pragma once

// The studies the report benchmarks are timed on, written as study files: the large study
// (20 functions, 100 criteria in 10 families, 10 trees, 5 characterisation grids, the
// cross-sort of the 20 functions) and studies of n functions as the large-study tests
// make them (6 criteria a function, 3 trees, one characterisation grid, TAF and CCO).

#include "CaracterisationGrille.h"
#include "Datas_dmd.h"
#include "GridModel.h"
#include "LargeStudy.h"
#include "StudyLifecycle.h"
#include "StudyQueries.h"

#include <QFile>
#include <QSqlQuery>

namespace zetan::bench {

// Fills the open study with the large study.
inline bool fillTwentyFunctions() {
    using testing::large::exec;
    const QString drawing = testing::large::drawing();
    bool ok = exec("Delete from Diagramme") &&
              exec("Insert into Diagramme (DI_DESSIN) values (?)", {drawing});
    for (int f = 1; f <= 20; ++f) {
        ok = ok && exec("Insert into Fonction (FE_COMPTEUR, FE_NUMERO, FE_NOM) values (?, ?, ?)",
                        {f, f, QStringLiteral("Fonction de service numéro %1 du produit").arg(f)});
        for (int c = 1; c <= 5; ++c)
            ok = ok && exec("Insert into Critere (CR_FONCTION, CR_NOM, CR_NIVEAU, CR_FLEXIBILITE) "
                            "values (?, ?, ?, ?)",
                            {f, QStringLiteral("Critère %1.%2").arg(f).arg(c), "100", c % 4});
    }
    for (int family = 1; family <= 10; ++family) {
        ok = ok && exec("Insert into Famille (FA_COMPTEUR, FA_NOM) values (?, ?)",
                        {family, QStringLiteral("Famille %1").arg(family)});
        for (int c = 1; c <= 10; ++c)
            ok = ok && exec("Insert into FamilleCritere (FC_FAMILLE, FC_CRITERE) values (?, ?)",
                            {family, (family - 1) * 10 + c});
    }
    const QByteArray description = "{\\rtf1\\ansi{\\b Description} de l'arbre\\par}";
    for (int t = 1; t <= 10; ++t)
        ok = ok && exec("Insert into Arbre (AR_NOM, AR_DESSIN, AR_DESCRIPTIF) values (?, ?, ?)",
                        {QStringLiteral("Arbre %1").arg(t), drawing, description});
    GridModel grid;
    Caracterisation::buildBaseGrid(grid, StudyQueries::functionsByNumber(),
                                   StudyQueries::familiesWithCriteria());
    grid.expandAll();
    const QByteArray stored = grid.save();
    for (int g = 1; g <= 5; ++g)
        ok = ok && exec("Insert into Caracterisation (CA_NOM, CA_TABLEAU) values (?, ?)",
                        {QStringLiteral("Grille %1").arg(g), stored});
    // The cross-sort of 20 functions: the comparison grid and the result grid.
    GridModel comparisons, results;
    comparisons.setColumnCount(21);
    comparisons.setRowCount(21);
    results.setColumnCount(5);
    results.setRowCount(22);
    for (int f = 1; f <= 20; ++f) {
        comparisons.setText(f, 0, QStringLiteral("F%1").arg(f));
        comparisons.setText(0, f, QStringLiteral("F%1").arg(f));
        for (int g = f + 1; g <= 20; ++g)
            comparisons.setText(g, f, QStringLiteral("F%1 %2").arg(f).arg((f + g) % 4));
        results.setText(0, f, QStringLiteral("F%1").arg(f));
        results.setText(1, f, QStringLiteral("Fonction de service numéro %1 du produit").arg(f));
        results.setText(2, f, QString::number(f));
        results.setText(3, f, QStringLiteral("5,00"));
        results.setText(4, f, QStringLiteral("5"));
    }
    return ok && exec("Insert into TriCroise (TC_GRILLE, TC_CALCUL) values (?, ?)",
                      {comparisons.save(), results.save()});
}

// A new study file at `path` holding the large study (functions == 0) or a study of
// `functions` functions; the study is closed again.
inline bool writeStudy(const QString& path, int functions) {
    if (!createStudy(path, nullptr))
        return false;
    const bool ok =
        functions == 0 ? fillTwentyFunctions() : testing::large::fillLargeStudy(functions);
    dmdDatas().closeStudy();
    return ok;
}

} // namespace zetan::bench
