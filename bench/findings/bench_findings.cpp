// The findings of a large study: 60 functions with 6 criteria each (360) in 10 families,
// 5 trees drawing every function, the complete cross-sort of the 60 functions, a TAF and a
// CCO laid out on the 360-criteria base grid with 5 sub-assemblies each. Goal: read and
// computed in under 100 ms (35 to 65 ms of CPU here, most of it loading the TAF and CCO
// grids).
#include "ArbreDessin.h"
#include "CaracterisationGrille.h"
#include "CcoGrille.h"
#include "DiagramText.h"
#include "FindingQueries.h"
#include "GridModel.h"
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

constexpr int Functions = 60;
constexpr int CriteriaPerFunction = 6;
constexpr int Families = 10;
constexpr int Trees = 5;
constexpr int SubAssemblies = 5;

QString study;

bool exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}

// Every share of a row on the first function column, so that each row totals 100.
void typeShares(GridModel& grid) {
    for (int row = 0; row < grid.rowCount(); ++row)
        if (grid.text(Taf::LabelColumn, row) == QStringLiteral("  Pourcentage"))
            grid.setNumber(Taf::FirstFunctionColumn, row, 100);
    grid.setAutoRecalculate(true);
    grid.recalculate();
}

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
            families[family - 1].criteria.append({cname, "100", c % 4});
            ok = ok &&
                 exec(db,
                      "Insert into Critere (CR_COMPTEUR, CR_FONCTION, CR_NOM, CR_NIVEAU) "
                      "values (?, ?, ?, '100')",
                      {criterion, f, cname}) &&
                 exec(db, "Insert into FamilleCritere (FC_FAMILLE, FC_CRITERE) values (?, ?)",
                      {family, criterion});
        }
    }
    for (const auto& family : families)
        ok = ok && exec(db, "Insert into Famille (FA_COMPTEUR, FA_NOM) values (?, ?)",
                        {family.key, family.name});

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
    GridModel taf;
    Caracterisation::buildBaseGrid(taf, functions, families);
    Taf::generate(taf, true, Functions, subAssemblies, Taf::tafConfig().header);
    typeShares(taf);
    GridModel cco;
    Caracterisation::buildBaseGrid(cco, functions, families);
    Cco::generate(cco, true, Functions, result, 5000, names);
    typeShares(cco);
    ok = ok && exec(db, "Insert into Taf (TA_NOM, TA_TABLEAU) values ('TAF', ?)", {taf.save()}) &&
         exec(db, "Insert into Cco (CC_NOM, CC_TABLEAU) values ('CCO', ?)", {cco.save()});
    return ok && db.commit();
}

void ReadAndComputeFindings(benchmark::State& state) {
    QString error;
    onOwnConnection(QStringLiteral("bench"), study, OpenMode::ReadOnly, &error,
                    [&](QSqlDatabase db) {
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
BENCHMARK(ReadAndComputeFindings)->Unit(benchmark::kMillisecond);

void ComputeFindings(benchmark::State& state) {
    QString error;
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
BENCHMARK(ComputeFindings)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    study = dir.filePath(QStringLiteral("grande.abs"));
    QString error;
    if (!onOwnConnection(QStringLiteral("fill"), study, OpenMode::ReadWrite, &error, fill)) {
        std::fprintf(stderr, "large study not built: %s\n", qPrintable(error));
        return 1;
    }
    // The large study is consistent: every finding costs its full work, none stops early.
    onOwnConnection(
        QStringLiteral("check"), study, OpenMode::ReadOnly, &error, [&](QSqlDatabase db) {
            const auto findings = Findings::studyFindings(db, &error);
            if (findings)
                for (const Findings::Finding& f : *findings)
                    if (f.severity == Findings::Severity::ToFix)
                        std::fprintf(stderr, "unexpected: %s\n", qPrintable(Findings::line(f)));
            return findings.has_value();
        });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
