// The study's findings on real study files: a small consistent study (three functions with
// their criteria, a tree, a complete cross-sort, a TAF and a CCO whose percentages total
// 100 %) says there is nothing to fix; each case spoils one thing in a copy of it and gets
// exactly its lines. zetan-cli etat prints the same lines, with its exit codes.
#include "ArbreDessin.h"
#include "CaracterisationGrille.h"
#include "CcoGrille.h"
#include "CliRun.h"
#include "DiagramText.h"
#include "GridModel.h"
#include "GridSource.h"
#include "NewGridBuilder.h"
#include "StudyFindings.h"
#include "StudyFixtures.h"
#include "StudySql.h"
#include "StudyUpgrade.h"
#include "TafGrille.h"
#include "TriCroiseCalcul.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace zetan;
using namespace zetan::testing;
using Findings::Subject;

namespace {

// One SQL text and the values bound to its `?` placeholders, in order; `apply` runs a list of
// these one after another on a study file.
struct Statement {
    QString sql;
    QVariantList values;
};
using Statements = QList<Statement>;

// Each function's key equals its number (1 to 3), and `treeDrawing` and `consistentStudy` index
// this list with them. The fourth field becomes FE_M1, a Milieu key: F3 alone has 2, so deleting
// Milieu 2 affects only F3.
const QList<StudyQueries::StudyFunction> functions{
    {1, 1, QStringLiteral("Servir une boisson chaude"), 1, 0, {}},
    {2, 2, QStringLiteral("Accepter le paiement"), 1, 0, {}},
    {3, 3, QStringLiteral("Se raccorder au réseau"), 2, 0, {}},
};

// Draws a tree with the root block and one block per function number given. `numbers` must lie in
// 1..3, because each number indexes `functions` for the block's wording.
QString treeDrawing(const QList<int>& numbers) {
    QList<DiagramControl> controls{ArbreDessin::blocRacine(QStringLiteral("Arbre principal"))};
    // The root takes id 1 so that the function blocks, which take ids n + 1, never share an id
    // with it; for {1, 2, 3} the ids are 1, 2, 3, 4.
    controls.first().id = 1;
    for (int n : numbers) {
        DiagramControl block = ArbreDessin::blocFonction(
            n, functions[n - 1].name,
            QRectF(ArbreDessin::cascade(n), ArbreDessin::tailleOuverture));
        block.id = n + 1;
        controls << block;
    }
    return diagramToText(controls);
}

// The three functions' blocks and one that keeps the key of a function deleted since, and
// F2's block drawn from a former wording and number (it holds the key of F2).
QString treeDrawingWithADeletedFunction() {
    // The base drawing has F1 and F3 but no block numbered 2. The expected single finding shows
    // that F2 counts as drawn through `moved`'s reference, not its number 7 or its wording. `gone`
    // is reported under the name drawn on it, because key 42 matches no function.
    auto controls = diagramFromText(treeDrawing({1, 3}));
    DiagramControl moved = ArbreDessin::blocFonction(7, QStringLiteral("Accepter les pièces"),
                                                     QRectF(300, 10, 250, 80));
    moved.ref = ArbreDessin::reference(2);
    moved.id = 10;
    DiagramControl gone = ArbreDessin::blocFonction(4, QStringLiteral("Rendre la monnaie"),
                                                    QRectF(300, 110, 250, 80));
    gone.ref = ArbreDessin::reference(42);
    gone.id = 11;
    *controls << moved << gone;
    return diagramToText(*controls);
}

// The comparison grid of the three functions; `emptied` leaves (column, row) blank.
QByteArray comparisonGrid(QPoint emptied = {-1, -1}) {
    QList<TriCroise::FunctionRow> rows;
    for (const auto& f : functions)
        rows.append({f.number, f.name});
    GridModel grid;
    TriCroise::buildComparisonGrid(grid, rows);
    grid.setText(1, 1, QStringLiteral("H2"));
    grid.setText(2, 1, QStringLiteral("V1"));
    grid.setText(2, 2, QStringLiteral("H3"));
    if (emptied.x() >= 0)
        grid.setText(emptied.x(), emptied.y(), {});
    return grid.save();
}

// The result grid is built once, on the first call while it has no rows, and shared by
// `consistentStudy` and every `ccoGrid`. It is computed from the full comparison grid, so blanking
// a cell later does not change it. Points go in before percentages are computed on them.
GridModel& resultGrid() {
    static GridModel result;
    if (result.rowCount() == 0) {
        QList<TriCroise::FunctionRow> rows;
        for (const auto& f : functions)
            rows.append({f.number, f.name});
        TriCroise::buildResultGrid(result, rows);
        GridModel comparison;
        comparison.load(comparisonGrid());
        TriCroise::computePoints(comparison, result);
        TriCroise::computePercentages(result, false);
    }
    return result;
}

// Types `shares` into the function columns of the grid's "  Pourcentage" rows.
QByteArray withShares(GridModel& grid, const QList<double>& shares) {
    // Only rows whose label is exactly "  Pourcentage", with its two leading spaces, receive
    // values: share i goes to function column FirstFunctionColumn + i. The grid is recalculated
    // before saving so that its computed cells reflect the typed shares; a grid without such a row
    // is saved unchanged.
    for (int row = 0; row < grid.rowCount(); ++row)
        if (grid.text(Taf::LabelColumn, row) == QStringLiteral("  Pourcentage"))
            for (int i = 0; i < shares.size(); ++i)
                grid.setNumber(Taf::FirstFunctionColumn + i, row, shares[i]);
    grid.setAutoRecalculate(true);
    grid.recalculate();
    return grid.save();
}

// One sub-assembly, "Carrosserie" at cost 120, matching SE_COUT in `consistentStudy`. A null or
// zero cost therefore shows up as one sub-assembly cost changed. The shares are read across one
// sub-assembly: 50 + 30 + 20 = 100 passes, while 60 + 30 + 20 = 110 is reported.
QByteArray tafGrid(const QList<double>& shares) {
    GridModel grid;
    NewGrid::startWithoutModel(grid, functions);
    Taf::generate(grid, false, int(functions.size()), {{QStringLiteral("Carrosserie"), 120}},
                  Taf::tafConfig().header);
    return withShares(grid, shares);
}

// Here the shares are checked per function rather than per sub-assembly. With the one sub-assembly
// each function needs 100, so {100, 90, 100} is reported as F2 at 90 %.
QByteArray ccoGrid(const QList<double>& shares) {
    GridModel grid;
    NewGrid::startWithoutModel(grid, functions);
    Cco::generate(grid, false, int(functions.size()), resultGrid(), 700,
                  {QStringLiteral("Carrosserie")});
    return withShares(grid, shares);
}

// The characterisation grid of the study's family, and the record of what it shows.
QByteArray characterisationGrid(QString* record) {
    const QList<StudyQueries::CriteriaFamily> families{
        {1,
         QStringLiteral("Performances"),
         {{QStringLiteral("Température"), "1", {}, 1},
          {QStringLiteral("Moyens de paiement"), "1", {}, 2},
          {QStringLiteral("Tension"), "1", {}, 3}}}};
    GridModel grid;
    Caracterisation::buildBaseGrid(grid, functions, families);
    *record = GridSource::toText(
        GridSource::match(grid, GridSource::Kind::Characterisation, {functions, families, {}}));
    return grid.save();
}

// Every stage gets one row, so the information counts read 1 or 2, and the TAF and CCO grids are
// built to total 100 %. OB_TC_MANUEL = 0 keeps the cross-sort computed; one case sets it to 1 to
// show that a manual cross-sort needs no comparisons.
Statements consistentStudy() {
    Statements s{
        {"Insert into Milieu (MI_COMPTEUR, MI_NOM) values (1, 'Utilisateur'), (2, 'Énergie')", {}},
        {"Insert into Famille (FA_COMPTEUR, FA_NOM) values (1, 'Performances')", {}},
        {"Insert into Arbre (AR_COMPTEUR, AR_NOM, AR_DESSIN) values (1, 'Arbre principal', ?)",
         {treeDrawing({1, 2, 3})}},
        {"Insert into TriCroise (TC_COMPTEUR, TC_GRILLE, TC_CALCUL) values (1, ?, ?)",
         {comparisonGrid(), resultGrid().save()}},
        {"Insert into Objet (OB_TEXTE, OB_TC_MANUEL) values ('Distributeur', 0)", {}},
        {"Insert into SousEnsemble (SE_COMPTEUR, SE_NOM, SE_COUT, SE_NUMERO) "
         "values (1, 'Carrosserie', 120, 1)",
         {}},
        {"Insert into SousEnsemble_Cco (SE_COMPTEUR, SE_NOM, SE_NUMERO) values (1, 'Carrosserie', "
         "1)",
         {}},
        {"Insert into Caracterisation (CA_COMPTEUR, CA_NOM) values (1, 'Grille du distributeur')",
         {}},
        {"Insert into Changement (CH_COMPTEUR, CH_NOM, CH_CARACTERISATION) "
         "values (1, 'Changement', 1)",
         {}},
        {"Insert into Taf (TA_COMPTEUR, TA_NOM, TA_TABLEAU) values (1, 'Coûts du distributeur', ?)",
         {tafGrid({50, 30, 20})}},
        {"Insert into Taf_Cout (TC_TAF, TC_ROW) values (1, 4)", {}},
        {"Insert into Cco (CC_COMPTEUR, CC_NOM, CC_TABLEAU) values (1, 'Objectifs', ?)",
         {ccoGrid({100, 100, 100})}},
        {"Insert into Cco_Cout (OC_CCO, OC_ROW) values (1, 6)", {}},
    };
    // Each function gets one criterion whose key equals the function's key, plus that criterion's
    // link to family 1. The cases rely on this: deleting criterion 2 takes away F2's only
    // criterion.
    for (const auto& f : functions) {
        s << Statement{"Insert into Fonction (FE_COMPTEUR, FE_NUMERO, FE_NOM, FE_M1, FE_M2) "
                       "values (?, ?, ?, ?, ?)",
                       {f.key, f.number, f.name, f.m1, f.m2}};
        s << Statement{
            "Insert into Critere (CR_COMPTEUR, CR_FONCTION, CR_NOM, CR_NIVEAU) "
            "values (?, ?, ?, '1')",
            {f.key, f.key, QStringList{"Température", "Moyens de paiement", "Tension"}[f.key - 1]}};
        s << Statement{"Insert into FamilleCritere (FC_FAMILLE, FC_CRITERE) values (1, ?)",
                       {f.key}};
    }
    return s;
}

// The connection is named "fixture" and opened read-write. The statements run in list order, and
// the first failing one ends the run with `*error` filled and false returned.
bool apply(const QString& file, const Statements& statements, QString* error) {
    return onOwnConnection(QStringLiteral("fixture"), file, OpenMode::ReadWrite, error,
                           [&](QSqlDatabase db) {
                               for (const Statement& s : statements)
                                   if (!runSql(db, s.sql, s.values, error))
                                       return false;
                               return true;
                           });
}

// The study is opened read-only under its own connection name. The result stays empty when the
// connection cannot be opened or when `studyFindings` fails, and `*error` then says why.
std::optional<QList<Findings::Finding>> findingsOf(const QString& file, QString* error) {
    std::optional<QList<Findings::Finding>> findings;
    onOwnConnection(QStringLiteral("lecture"), file, OpenMode::ReadOnly, error,
                    [&](QSqlDatabase db) {
                        findings = Findings::studyFindings(db, error);
                        return findings.has_value();
                    });
    return findings;
}

// Keeps the findings' order, which the tests compare line for line.
QStringList linesOf(const QList<Findings::Finding>& findings, Findings::Severity severity) {
    QStringList lines;
    for (const Findings::Finding& f : findings)
        if (f.severity == severity)
            lines << Findings::line(f);
    return lines;
}

// Every CLI run in these tests uses the quiet environment from the test helpers.
CliRun cli(const QStringList& args) {
    CliOptions options;
    options.environment = quietEnvironment();
    return runCli(args, options);
}

} // namespace

// Registering `Statements` as a metatype lets it serve as a QTest data column in `eachFault_data`.
Q_DECLARE_METATYPE(Statements)

class TestStudyFindings : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Built once in `initTestCase` and never written afterwards. Cases work on copies, and
    // `cliPrintsTheFindings` checks that its digest is unchanged.
    QString consistent;
    // Numbers the copies (cas1.abs, cas2.abs, …) so each copy gets a fresh file name; QFile::copy
    // does not overwrite an existing file.
    int copies = 0;

    // A copy of the consistent study with `statements` run on it.
    QString spoiled(const Statements& statements) {
        // Returns an empty path when the copy or a statement fails, and callers check `isEmpty()`
        // before reading the file.
        const QString file = dir.filePath(QStringLiteral("cas%1.abs").arg(++copies));
        if (!QFile::copy(consistent, file))
            return {};
        QString error;
        if (!apply(file, statements, &error)) {
            qWarning().noquote() << error;
            return {};
        }
        return file;
    }

private slots:
    // The CLI's "new" makes an empty study with its tables first; only then can the fixture rows
    // be inserted.
    void initTestCase() {
        consistent = dir.filePath(QStringLiteral("etude.abs"));
        const CliRun made = cli({"new", consistent});
        QVERIFY2(made.code == 0, qPrintable(made.err));
        QString error;
        QVERIFY2(apply(consistent, consistentStudy(), &error), qPrintable(error));
    }

    // `Findings::line` prefixes each line with its stage name, which is why every count line
    // begins with one.
    void consistentStudyHasNothingToFix() {
        QString error;
        const auto findings = findingsOf(consistent, &error);
        QVERIFY2(findings, qPrintable(error));
        QCOMPARE(linesOf(*findings, Findings::Severity::ToFix), QStringList());
        QVERIFY(!Findings::anythingToFix(*findings));
        // The counts, stage by stage in the menu's order.
        QCOMPARE(
            linesOf(*findings, Findings::Severity::Information),
            (QStringList{"Contexte : 2 éléments du milieu.", "Fonctions : 3 fonctions.",
                         "Arbres fonctionnels : 1 arbre fonctionnel.", "Critères : 3 critères.",
                         "Familles de critères : 1 famille de critères.",
                         "Caractérisation : 1 grille de caractérisation.",
                         "Sous-ensembles : 1 sous-ensemble.", "TAF : 1 TAF.",
                         "Sous-ensembles CCO : 1 sous-ensemble.", "Tableaux CCO : 1 tableau CCO.",
                         "Grilles de changement : 1 grille de changement."}));
    }

    // `expected` lists the to-fix lines in order. `subject` and `key` describe the first to-fix
    // finding's concern, with the subject stored as an int.
    void eachFault_data() {
        QTest::addColumn<Statements>("statements");
        QTest::addColumn<QStringList>("expected"); // a line ending in "…" is a start
        QTest::addColumn<int>("subject");          // of the first line
        QTest::addColumn<qint64>("key");
        const auto S = [](int s) { return int(s); };

        QTest::newRow("fonction sans critère")
            << Statements{{"Delete from Critere where CR_COMPTEUR = 2", {}},
                          {"Delete from FamilleCritere where FC_CRITERE = 2", {}}}
            << QStringList{"Critères : F2 « Accepter le paiement » n'a aucun critère."}
            << S(int(Subject::Function)) << qint64(2);
        // Pointing criterion 3 at a missing function gives two lines: the orphan criterion, then
        // F3 left without one. The first line's concern is the criterion, key 3.
        QTest::newRow("critère sans fonction")
            << Statements{{"Update Critere set CR_FONCTION = 99 where CR_COMPTEUR = 3", {}}}
            << QStringList{"Critères : le critère « Tension » ne se rapporte à aucune fonction.",
                           "Critères : F3 « Se raccorder au réseau » n'a aucun critère."}
            << S(int(Subject::Criterion)) << qint64(3);
        // The tree is redrawn with only F1 and F2.
        QTest::newRow("fonction dans aucun arbre")
            << Statements{{"Update Arbre set AR_DESSIN = ?", {treeDrawing({1, 2})}}}
            << QStringList{"Arbres fonctionnels : F3 « Se raccorder au réseau » n'est dans "
                           "aucun arbre."}
            << S(int(Subject::Function)) << qint64(3);
        QTest::newRow("bloc d'une fonction supprimée")
            << Statements{{"Update Arbre set AR_DESSIN = ?", {treeDrawingWithADeletedFunction()}}}
            << QStringList{"Arbres fonctionnels : l'arbre « Arbre principal » montre la fonction "
                           "supprimée « Rendre la monnaie »."}
            << S(int(Subject::Tree)) << qint64(1);
        // With no tree there is no record to point at, so the concern is None with key 0.
        QTest::newRow("aucun arbre")
            << Statements{{"Delete from Arbre", {}}}
            << QStringList{"Arbres fonctionnels : aucun arbre fonctionnel : les 3 fonctions ne "
                           "sont rangées dans aucun arbre."}
            << S(int(Subject::None)) << qint64(0);
        QTest::newRow("dessin d'arbre illisible")
            << Statements{{"Update Arbre set AR_DESSIN = 'pas un dessin'", {}}}
            << QStringList{"Arbres fonctionnels : le dessin de l'arbre « Arbre principal » est "
                           "illisible : …"}
            << S(int(Subject::Tree)) << qint64(1);
        // With no TriCroise row there is nothing to open, hence key 0. The next case keeps the row
        // with no result and gets the same line but key 1.
        QTest::newRow("tri croisé absent")
            << Statements{{"Delete from TriCroise", {}}}
            << QStringList{"Tri croisé : pas encore fait : les 3 fonctions n'ont pas de poids."}
            << S(int(Subject::CrossSort)) << qint64(0);
        QTest::newRow("tri croisé jamais calculé")
            << Statements{{"Update TriCroise set TC_CALCUL = null", {}}}
            << QStringList{"Tri croisé : pas encore fait : les 3 fonctions n'ont pas de poids."}
            << S(int(Subject::CrossSort)) << qint64(1);
        QTest::newRow("tri croisé incomplet")
            << Statements{{"Update TriCroise set TC_GRILLE = ?", {comparisonGrid({2, 2})}}}
            << QStringList{"Tri croisé : incomplet, 1 comparaison vide : F2/F3."}
            << S(int(Subject::CrossSort)) << qint64(1);
        // Points typed by hand need no comparison.
        QTest::newRow("tri croisé manuel incomplet")
            << Statements{{"Update TriCroise set TC_GRILLE = ?", {comparisonGrid({2, 2})}},
                          {"Update Objet set OB_TC_MANUEL = 1", {}}}
            << QStringList{} << S(int(Subject::None)) << qint64(0);
        // F4 arrives with a criterion, while the tree keeps only F1 to F3. F4 is therefore missing
        // from the tree, the cross-sort, the TAF and the CCO, and the tree line comes first
        // because the stages follow the menu's order.
        QTest::newRow("fonction ajoutée après le tri croisé")
            << Statements{{"Insert into Fonction (FE_COMPTEUR, FE_NUMERO, FE_NOM, FE_M1) "
                           "values (4, 4, 'Informer l''utilisateur', 1)",
                           {}},
                          {"Insert into Critere (CR_FONCTION, CR_NOM) values (4, 'Lisibilité')",
                           {}},
                          {"Update Arbre set AR_DESSIN = ?", {treeDrawing({1, 2, 3})}}}
            << QStringList{"Arbres fonctionnels : F4 « Informer l'utilisateur » n'est dans aucun "
                           "arbre.",
                           "Tri croisé : F4 « Informer l'utilisateur » n'y figure pas : la "
                           "fonction est plus récente que le tri croisé.",
                           "TAF : « Coûts du distributeur » ne correspond plus à l'étude : F4 "
                           "ajoutée.",
                           "Tableaux CCO : « Objectifs » ne correspond plus à l'étude : F4 "
                           "ajoutée."}
            << S(int(Subject::Function)) << qint64(4);
        // F3's function, criterion and family link are all removed, so only the tables built
        // before are stale. The first finding is the tree's, with key 1.
        QTest::newRow("fonction supprimée après le tri croisé")
            << Statements{{"Delete from Fonction where FE_COMPTEUR = 3", {}},
                          {"Delete from Critere where CR_FONCTION = 3", {}},
                          {"Delete from FamilleCritere where FC_CRITERE = 3", {}}}
            << QStringList{"Arbres fonctionnels : l'arbre « Arbre principal » montre la fonction "
                           "supprimée « Se raccorder au réseau ».",
                           "Tri croisé : la ligne F3 ne correspond plus à aucune fonction.",
                           "TAF : « Coûts du distributeur » ne correspond plus à l'étude : F3 "
                           "supprimée.",
                           "Tableaux CCO : « Objectifs » ne correspond plus à l'étude : F3 "
                           "supprimée."}
            << S(int(Subject::Tree)) << qint64(1);
        // A grid without a record is read and matched by its texts: the family renamed is
        // no longer found. With its record, the grid is known to show the family renamed.
        QString record;
        // Built once against the unchanged study and shared by the three characterisation cases.
        const QByteArray characterisation = characterisationGrid(&record);
        const Statement renamed{"Update Famille set FA_NOM = 'Performances attendues'", {}};
        // Without CA_SOURCE the grid is matched by its texts, and only the start of the line is
        // checked because the rest is not fixed.
        QTest::newRow("grille de caractérisation sans relevé, famille renommée")
            << Statements{{"Update Caracterisation set CA_TABLEAU = ?", {characterisation}},
                          renamed}
            << QStringList{"Caractérisation : « Grille du distributeur » ne correspond plus à "
                           "l'étude : …"}
            << S(int(Subject::Characterisation)) << qint64(1);
        QTest::newRow("grille de caractérisation relevée, famille renommée")
            << Statements{{"Update Caracterisation set CA_TABLEAU = ?, CA_SOURCE = ?",
                           {characterisation, record}},
                          renamed}
            << QStringList{"Caractérisation : « Grille du distributeur » ne correspond plus à "
                           "l'étude : 1 famille renommée."}
            << S(int(Subject::Characterisation)) << qint64(1);
        // The record matches the unchanged study, so a grid with its record gives no line.
        QTest::newRow("grille de caractérisation relevée, à jour")
            << Statements{{"Update Caracterisation set CA_TABLEAU = ?, CA_SOURCE = ?",
                           {characterisation, record}}}
            << QStringList{} << S(int(Subject::None)) << qint64(0);
        QTest::newRow("élément du milieu supprimé")
            << Statements{{"Delete from Milieu where MI_COMPTEUR = 2", {}}}
            << QStringList{"Fonctions : F3 « Se raccorder au réseau » relie un élément du milieu "
                           "supprimé."}
            << S(int(Subject::Function)) << qint64(3);
        // Criterion 77 does not exist, so family 1 now lists a deleted criterion.
        QTest::newRow("famille avec un critère supprimé")
            << Statements{{"Insert into FamilleCritere (FC_FAMILLE, FC_CRITERE) values (1, 77)",
                           {}}}
            << QStringList{"Familles de critères : la famille « Performances » compte un critère "
                           "supprimé."}
            << S(int(Subject::Family)) << qint64(1);
        // 60 + 30 + 20 = 110; the line puts a non-breaking space before "%".
        QTest::newRow("TAF à 110 %")
            << Statements{{"Update Taf set TA_TABLEAU = ?", {tafGrid({60, 30, 20})}}}
            << QStringList{QStringLiteral("TAF : « Coûts du distributeur » : les pourcentages de "
                                          "« Carrosserie » font 110\u00a0%.")}
            << S(int(Subject::FunctionCost)) << qint64(1);
        // A grid that cannot be read gives a line whose ending is not checked here.
        QTest::newRow("TAF illisible")
            << Statements{{"Update Taf set TA_TABLEAU = 'abîmée'", {}}}
            << QStringList{"TAF : la grille de « Coûts du distributeur » est illisible : …"}
            << S(int(Subject::FunctionCost)) << qint64(1);
        // A TAF never opened has no grid and is not treated as a fault.
        QTest::newRow("TAF jamais ouverte") << Statements{{"Update Taf set TA_TABLEAU = null", {}}}
                                            << QStringList{} << S(int(Subject::None)) << qint64(0);
        QTest::newRow("CCO à 90 % pour F2")
            << Statements{{"Update Cco set CC_TABLEAU = ?", {ccoGrid({100, 90, 100})}}}
            << QStringList{QStringLiteral("Tableaux CCO : « Objectifs » : les pourcentages de "
                                          "« F2 » font 90\u00a0%.")}
            << S(int(Subject::CostTarget)) << qint64(1);
        // A null cost and a zero cost, in the next case, give the same two lines. The second one
        // comes from the TAF grid still holding 120.
        QTest::newRow("sous-ensemble sans coût")
            << Statements{{"Update SousEnsemble set SE_COUT = null", {}}}
            << QStringList{"Sous-ensembles : « Carrosserie » n'a pas de coût industriel.",
                           "TAF : « Coûts du distributeur » ne correspond plus à l'étude : 1 coût "
                           "de sous-ensemble modifié."}
            << S(int(Subject::SubAssembly)) << qint64(1);
        QTest::newRow("sous-ensemble à coût nul")
            << Statements{{"Update SousEnsemble set SE_COUT = 0", {}}}
            << QStringList{"Sous-ensembles : « Carrosserie » n'a pas de coût industriel.",
                           "TAF : « Coûts du distributeur » ne correspond plus à l'étude : 1 coût "
                           "de sous-ensemble modifié."}
            << S(int(Subject::SubAssembly)) << qint64(1);
        // TAF 9 does not exist; its two rows are counted together and no single record is
        // concerned.
        QTest::newRow("lignes de coût d'une TAF supprimée")
            << Statements{{"Insert into Taf_Cout (TC_TAF, TC_ROW) values (9, 3), (9, 6)", {}}}
            << QStringList{"TAF : 2 lignes de coût appartiennent à un tableau supprimé."}
            << S(int(Subject::None)) << qint64(0);
        // One row gives the singular wording.
        QTest::newRow("ligne de coût d'un CCO supprimé")
            << Statements{{"Insert into Cco_Cout (OC_CCO, OC_ROW) values (5, 3)", {}}}
            << QStringList{"Tableaux CCO : 1 ligne de coût appartient à un tableau supprimé."}
            << S(int(Subject::None)) << qint64(0);
    }

    // The count is compared first, so a missing or extra line fails before any text does. A line
    // ending in "…" is compared without that character, as a prefix.
    void eachFault() {
        QFETCH(Statements, statements);
        QFETCH(QStringList, expected);
        QFETCH(int, subject);
        QFETCH(qint64, key);
        const QString file = spoiled(statements);
        QVERIFY(!file.isEmpty());
        QString error;
        const auto findings = findingsOf(file, &error);
        QVERIFY2(findings, qPrintable(error));
        const QStringList lines = linesOf(*findings, Findings::Severity::ToFix);
        QCOMPARE(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i) {
            const bool start = expected[i].endsWith(QStringLiteral("…"));
            QVERIFY2(start ? lines[i].startsWith(expected[i].chopped(1)) : lines[i] == expected[i],
                     qPrintable(lines[i]));
        }
        // Only the first to-fix finding's concern is checked. When none is expected the loop finds
        // nothing, so `subject` and `key` go unchecked for those rows.
        QCOMPARE(Findings::anythingToFix(*findings), !expected.isEmpty());
        for (const Findings::Finding& f : *findings)
            if (f.severity == Findings::Severity::ToFix) {
                QCOMPARE(int(f.concern.subject), subject);
                QCOMPARE(f.concern.key, key);
                break;
            }
    }

    // A study older than the cost tables (created before them) reads them as empty.
    void olderStudyWithoutCostTables() {
        // Both CCO tables are dropped. Findings must still be computed, with the CCO stage counted
        // as 0 and nothing to fix.
        const QString file = spoiled({{"Drop table Cco_Cout", {}}, {"Drop table Cco", {}}});
        QVERIFY(!file.isEmpty());
        QString error;
        const auto findings = findingsOf(file, &error);
        QVERIFY2(findings, qPrintable(error));
        QVERIFY(!Findings::anythingToFix(*findings));
        QVERIFY(linesOf(*findings, Findings::Severity::Information)
                    .contains("Tableaux CCO : 0 tableau CCO."));
    }

    // Exit code 1 covers a missing file, a text file and a SQLite file with other tables. Code 2
    // is a missing argument, answered with the usage line.
    void cliExitCodes_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message"); // on stderr

        QFile text(dir.filePath("notes.abs"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("Ceci n'est pas une étude.\n");
        text.close();
        const QString other = dir.filePath("autre.abs");
        QVERIFY(makeDatabase(other, "CREATE TABLE Clients (NOM TEXT);\n"));

        QTest::newRow("étude absente")
            << QStringList{"etat", dir.filePath("absente.abs")} << 1 << "n'existe pas";
        QTest::newRow("fichier texte")
            << QStringList{"etat", text.fileName()} << 1 << "n'est pas une étude Zetan";
        QTest::newRow("autre base")
            << QStringList{"etat", other} << 1 << "n'est pas une étude Zetan";
        QTest::newRow("sans fichier") << QStringList{"etat"} << 2 << "zetan-cli etat ETUDE.abs";
    }

    // Every error goes to stderr only; stdout must stay empty.
    void cliExitCodes() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        const CliRun run = cli(args);
        QCOMPARE(run.code, code);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(run.out, QString());
    }

    // The lines printed are the computation's, then the one line of a study with nothing
    // to fix; the study file is read, never changed.
    void cliPrintsTheFindings() {
        QString error;
        // The digest taken before and compared after the run shows that "etat" only reads the
        // file.
        const QByteArray before = fileDigest(consistent);
        const CliRun clean = cli({"etat", consistent});
        QCOMPARE(clean.code, 0);
        QCOMPARE(clean.err, QString());
        // The expected output is every finding's line, information included, in the order
        // `findingsOf` returns them, followed by the closing line. Blank lines are dropped before
        // comparing.
        QStringList expected;
        const auto findings = findingsOf(consistent, &error);
        QVERIFY2(findings, qPrintable(error));
        for (const Findings::Finding& f : *findings)
            expected << Findings::line(f);
        QCOMPARE(clean.out.split('\n', Qt::SkipEmptyParts),
                 expected + QStringList{"Rien à corriger."});
        QCOMPARE(fileDigest(consistent), before);

        // The cross-sort is deleted and a sub-assembly's cost removed, two stages apart in the
        // menu. Exit code 3 is the one for a study with something to fix.
        const QString file = spoiled(
            {{"Delete from TriCroise", {}}, {"Update SousEnsemble set SE_COUT = null", {}}});
        QVERIFY(!file.isEmpty());
        const CliRun faulty = cli({"etat", file});
        QCOMPARE(faulty.code, 3);
        const QStringList lines = faulty.out.split('\n', Qt::SkipEmptyParts);
        QVERIFY(lines.contains("Tri croisé : pas encore fait : les 3 fonctions n'ont pas de "
                               "poids."));
        QVERIFY(lines.contains("Sous-ensembles : « Carrosserie » n'a pas de coût industriel."));
        QVERIFY(!lines.contains("Rien à corriger."));
        // Stages in the menu's order (whole-line patterns): the cross-sort first.
        QVERIFY2(lines.indexOf(QRegularExpression("Tri croisé : pas.*")) <
                     lines.indexOf(QRegularExpression("Sous-ensembles : «.*")),
                 qPrintable(faulty.out));
    }
};

// Generates `main`, which runs every private slot of the test class in order.
QTEST_MAIN(TestStudyFindings)
#include "test_study_findings.moc"
