// The findings of a large study: 60 functions with 6 criteria each (360) in 10 families,
// 5 trees drawing every function, the complete cross-sort of the 60 functions, 5
// characterisation grids, 3 TAF and 3 CCO laid out on the 360-criteria base grid with 5
// sub-assemblies each, every grid with its record. Goal: read and computed in under 100 ms.
// And "Mettre à jour" of one of those grids after 5 changes to the study (a function
// renamed, one deleted, two added, a criterion deleted): goal under 100 ms.
#include "ArbreDessin.h"
#include "CaracterisationGrille.h"
#include "CcoGrille.h"
#include "DiagramText.h"
#include "FindingQueries.h"
#include "GridModel.h"
#include "GridSource.h"
#include "GridUpdate.h"
#include "StudyFindings.h"
#include "StudyUpgrade.h"
#include "TafGrille.h"
#include "TriCroiseCalcul.h"

#include <QGuiApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zetan;

namespace {

// 60 functions with 6 criteria each gives 360 criteria. They are numbered 1 to 360 in function
// order, so function 1 owns criteria 1 to 6 and function 2 owns 7 to 12.
constexpr int Functions = 60;
constexpr int CriteriaPerFunction = 6;
// Criterion k goes to family (k - 1) % 10 + 1, so each family receives 36 criteria. For example,
// criterion 13 lands in family 3.
constexpr int Families = 10;
constexpr int Trees = 5;
// Sub-assembly s is given a cost of 100 * s, so the five costs run from 100 to 500.
constexpr int SubAssemblies = 5;

// The path of the study file, set in main before fill runs. Each benchmark opens this file on its
// own connection.
QString study;
// What the grids follow, as built; and the base grid of the characterisation grids.
GridSource::Study followed;
// Filled by fill alongside followed. UpdateGridAfterFiveChanges reads both, so it depends on main
// having built the study first.
GridModel baseGrid;

// One prepared statement per call, with values bound to the ? placeholders in order. Returns
// whether execution succeeded.
bool exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}

// Every share of a row on the first function column, so that each row totals 100.
void typeShares(GridModel& grid) {
    // Only rows whose label is exactly "  Pourcentage", with two leading spaces, are treated as
    // share rows.
    for (int row = 0; row < grid.rowCount(); ++row)
        if (grid.text(Taf::LabelColumn, row) == QStringLiteral("  Pourcentage"))
            grid.setNumber(Taf::FirstFunctionColumn, row, 100);
    // Automatic recalculation is switched on only after all the values are typed; one recalculate
    // then brings every total up to date.
    grid.setAutoRecalculate(true);
    grid.recalculate();
}

// Each function's target shared equally among the sub-assemblies, so that every function
// column totals 100.
void typeTargetShares(GridModel& grid) {
    for (int row = 0; row < grid.rowCount(); ++row)
        if (grid.text(Taf::LabelColumn, row) == QStringLiteral("  Pourcentage"))
            for (int col = Taf::FirstFunctionColumn; col < grid.columnCount(); ++col)
                grid.setNumber(col, row, 100.0 / SubAssemblies);
    grid.setAutoRecalculate(true);
    grid.recalculate();
}

// Creates and upgrades the tables, then runs every insert inside one transaction. Because ok is
// chained with &&, the first failed statement stops all later ones, and the commit is only
// attempted when everything succeeded. It also sets followed and baseGrid as side effects.
bool fill(QSqlDatabase db) {
    QString error;
    if (!createStudyTables(db, &error) || !upgradeStudy(db, &error))
        return false;
    bool ok = db.transaction();
    QList<StudyQueries::StudyFunction> functions;
    QList<TriCroise::FunctionRow> rows;
    QList<StudyQueries::CriteriaFamily> families;
    for (int family = 1; family <= Families; ++family)
        families.append({family, QStringLiteral("Famille %1").arg(family), {}});
    int criterion = 0;
    for (int f = 1; f <= Functions; ++f) {
        const QString name = QStringLiteral("Fonction de service numéro %1 du produit").arg(f);
        functions.append({f, f, name, 0, 0, {}});
        rows.append({f, name});
        ok =
            ok && exec(db, "Insert into Fonction (FE_COMPTEUR, FE_NUMERO, FE_NOM) values (?, ?, ?)",
                       {f, f, name});
        for (int c = 1; c <= CriteriaPerFunction; ++c) {
            ++criterion;
            const QString cname = QStringLiteral("Critère %1.%2").arg(f).arg(c);
            const int family = (criterion - 1) % Families + 1;
            families[family - 1].criteria.append({cname, "100", c % 4, criterion});
            ok = ok &&
                 exec(db,
                      "Insert into Critere (CR_COMPTEUR, CR_FONCTION, CR_NOM, CR_NIVEAU) "
                      "values (?, ?, ?, '100')",
                      {criterion, f, cname}) &&
                 exec(db, "Insert into FamilleCritere (FC_FAMILLE, FC_CRITERE) values (?, ?)",
                      {family, criterion});
        }
    }
    // Families are inserted after the function loop, because their criterion lists are only
    // complete once every criterion has been assigned.
    for (const auto& family : families)
        ok = ok && exec(db, "Insert into Famille (FA_COMPTEUR, FA_NOM) values (?, ?)",
                        {family.key, family.name});

    // The root block takes id 1 and each function block takes id number + 1, placed by
    // cascade(number). The same drawing text is stored in all five trees, so each tree draws every
    // function.
    QList<DiagramControl> controls{ArbreDessin::blocRacine(QStringLiteral("Arbre"))};
    controls.first().id = 1;
    for (const auto& f : functions) {
        DiagramControl block = ArbreDessin::blocFonction(
            f.number, f.name, QRectF(ArbreDessin::cascade(f.number), ArbreDessin::tailleAjout));
        block.id = f.number + 1;
        controls << block;
    }
    const QString drawing = diagramToText(controls);
    for (int t = 1; t <= Trees; ++t)
        ok = ok && exec(db, "Insert into Arbre (AR_NOM, AR_DESSIN) values (?, ?)",
                        {QStringLiteral("Arbre %1").arg(t), drawing});

    GridModel comparison, result;
    TriCroise::buildComparisonGrid(comparison, rows);
    // Only the upper triangle (c >= r) is filled, alternating by the parity of r + c. For example,
    // (1, 1) gives V1 and (1, 2) gives H2. The points and then the percentages of the result grid
    // are computed from it.
    for (int r = 1; r < comparison.rowCount(); ++r)
        for (int c = r; c < comparison.columnCount(); ++c)
            comparison.setText(c, r, (r + c) % 2 ? QStringLiteral("H2") : QStringLiteral("V1"));
    TriCroise::buildResultGrid(result, rows);
    TriCroise::computePoints(comparison, result);
    TriCroise::computePercentages(result, false);
    ok = ok && exec(db, "Insert into TriCroise (TC_GRILLE, TC_CALCUL) values (?, ?)",
                    {comparison.save(), result.save()});

    QList<Taf::SubAssembly> subAssemblies;
    QStringList names;
    for (int s = 1; s <= SubAssemblies; ++s) {
        names << QStringLiteral("Sous-ensemble %1").arg(s);
        subAssemblies.append({names.last(), 100.0 * s});
        ok =
            ok && exec(db, "Insert into SousEnsemble (SE_NOM, SE_COUT, SE_NUMERO) values (?, ?, ?)",
                       {names.last(), 100 * s, s});
    }
    followed.functions = functions;
    followed.families = families;
    Caracterisation::buildBaseGrid(baseGrid, functions, families);
    // The same matched source text is stored with all five characterisation grids.
    const QString source = GridSource::toText(
        GridSource::match(baseGrid, GridSource::Kind::Characterisation, followed));
    for (int g = 1; g <= 5; ++g)
        ok = ok && exec(db,
                        "Insert into Caracterisation (CA_NOM, CA_TABLEAU, CA_SOURCE) "
                        "values (?, ?, ?)",
                        {QStringLiteral("Grille %1").arg(g), baseGrid.save(), source});

    // The TAF is matched against a copy of the study that has no families and whose sub-assemblies
    // carry costs 100 to 500.
    GridSource::Study costs = followed;
    costs.families.clear();
    for (int s = 1; s <= SubAssemblies; ++s)
        costs.subAssemblies.append({s, names[s - 1], 100.0 * s});
    GridModel taf;
    Caracterisation::buildBaseGrid(taf, functions, families);
    Taf::generate(taf, true, Functions, subAssemblies, Taf::tafConfig().header);
    // The shares are typed before matching, so the stored TAF already totals 100 on each row.
    typeShares(taf);
    const QString tafSource =
        GridSource::toText(GridSource::match(taf, GridSource::Kind::FunctionCost, costs));
    // The sub-assemblies are rebuilt with a cost of 0 for the CCO, matching the cost-less rows
    // inserted into SousEnsemble_Cco.
    costs.subAssemblies.clear();
    for (int s = 1; s <= SubAssemblies; ++s) {
        costs.subAssemblies.append({s, names[s - 1], 0});
        ok = ok && exec(db, "Insert into SousEnsemble_Cco (SE_NOM, SE_NUMERO) values (?, ?)",
                        {names[s - 1], s});
    }
    GridModel cco;
    Caracterisation::buildBaseGrid(cco, functions, families);
    // The CCO is generated from the result grid, so this must come after computePercentages.
    Cco::generate(cco, true, Functions, result, 5000, names);
    typeTargetShares(cco);
    const QString ccoSource =
        GridSource::toText(GridSource::match(cco, GridSource::Kind::CostTarget, costs));
    // Three identical TAF grids and three identical CCO grids, each stored with its source.
    for (int t = 1; t <= 3; ++t)
        ok = ok &&
             exec(db, "Insert into Taf (TA_NOM, TA_TABLEAU, TA_SOURCE) values (?, ?, ?)",
                  {QStringLiteral("TAF %1").arg(t), taf.save(), tafSource}) &&
             exec(db, "Insert into Cco (CC_NOM, CC_TABLEAU, CC_SOURCE) values (?, ?, ?)",
                  {QStringLiteral("CCO %1").arg(t), cco.save(), ccoSource});
    return ok && db.commit();
}

void ReadAndComputeFindings(benchmark::State& state) {
    QString error;
    onOwnConnection(QStringLiteral("bench"), study, OpenMode::ReadOnly, &error,
                    [&](QSqlDatabase db) {
                        // The read-only connection is opened once. Each iteration reads the whole
                        // study and computes its findings, and a failure reports the error and
                        // leaves the loop.
                        for (auto _ : state) {
                            auto findings = Findings::studyFindings(db, &error);
                            if (!findings) {
                                state.SkipWithError(qPrintable(error));
                                break;
                            }
                            benchmark::DoNotOptimize(findings);
                        }
                        return true;
                    });
}
// The grids load on several threads: the CPU column is that of the whole process.
BENCHMARK(ReadAndComputeFindings)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void ComputeFindings(benchmark::State& state) {
    QString error;
    // The content is read once, before timing, so this measures only the computation. Its
    // difference from ReadAndComputeFindings is the cost of reading.
    std::optional<FindingQueries::StudyContent> content;
    onOwnConnection(QStringLiteral("bench"), study, OpenMode::ReadOnly, &error,
                    [&](QSqlDatabase db) {
                        content = FindingQueries::readStudyContent(db, &error);
                        return content.has_value();
                    });
    if (!content) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(Findings::findingsOf(*content));
}
BENCHMARK(ComputeFindings)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// "Mettre à jour" of a 60-function characterisation grid after 5 changes.
void UpdateGridAfterFiveChanges(benchmark::State& state) {
    const GridSource::Kind kind = GridSource::Kind::Characterisation;
    // The record is taken from the unchanged base grid. Then five changes are made. The third
    // function is renamed. The function at index 10 is removed; this comes after the rename, so
    // index 2 still names the renamed function. Functions 61 and 62 are added. The first criterion
    // of family 1 is removed.
    const GridSource::Record record = GridSource::match(baseGrid, kind, followed);
    GridSource::Study changed = followed;
    changed.functions[2].name = QStringLiteral("Fonction renommée");
    changed.functions.removeAt(10);
    changed.functions.append(
        {Functions + 1, Functions + 1, QStringLiteral("Nouvelle A"), 0, 0, {}});
    changed.functions.append(
        {Functions + 2, Functions + 2, QStringLiteral("Nouvelle B"), 0, 0, {}});
    changed.families[0].criteria.removeFirst();
    // apply modifies the grid, so each iteration reloads it from these bytes with timing paused;
    // only apply is timed.
    const QByteArray stored = baseGrid.save();
    for (auto _ : state) {
        state.PauseTiming();
        GridModel grid;
        grid.load(stored);
        state.ResumeTiming();
        benchmark::DoNotOptimize(GridUpdate::apply(grid, kind, record, changed, nullptr));
    }
}
BENCHMARK(UpdateGridAfterFiveChanges)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The study lives in a temporary folder that is removed when main returns.
    QTemporaryDir dir;
    study = dir.filePath(QStringLiteral("grande.abs"));
    QString error;
    // The study is built on its own read-write connection before any benchmark runs. If building
    // fails, the program exits with 1.
    if (!onOwnConnection(QStringLiteral("fill"), study, OpenMode::ReadWrite, &error, fill)) {
        std::fprintf(stderr, "large study not built: %s\n", qPrintable(error));
        return 1;
    }
    // The large study is consistent: every finding costs its full work, none stops early.
    onOwnConnection(
        QStringLiteral("check"), study, OpenMode::ReadOnly, &error, [&](QSqlDatabase db) {
            // Any finding of severity ToFix is printed but does not stop the run.
            const auto findings = Findings::studyFindings(db, &error);
            if (findings)
                for (const Findings::Finding& f : *findings)
                    if (f.severity == Findings::Severity::ToFix)
                        std::fprintf(stderr, "unexpected: %s\n", qPrintable(Findings::line(f)));
            return findings.has_value();
        });
    // The benchmarks start only after the study is built and checked.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
