// The "cahier des charges" of a large study: 20 functions, 100 criteria in 10
// families, 10 trees with drawings and descriptions, 5 characterisation grids, the
// cross-sort of the 20 functions. Goal: under 1 s.
#include "CaracterisationGrille.h"
#include "Datas_dmd.h"
#include "G_Code.h"
#include "GridModel.h"
#include "ReportBuilder.h"
#include "StudyLifecycle.h"
#include "StudyQueries.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zetan;

namespace {

QTemporaryDir* folder;

bool exec(const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(dmdDatas().projectDb());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}

bool makeLargeStudy(const QString& file) {
    if (!createStudy(file, nullptr))
        return false;
    QFile in(QStringLiteral(ZETAN_TEST_DATA "/diagram/interaction.txt"));
    in.open(QIODevice::ReadOnly);
    const QString drawing = QString::fromUtf8(in.readAll());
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
    ok = ok && exec("Insert into TriCroise (TC_GRILLE, TC_CALCUL) values (?, ?)",
                    {comparisons.save(), results.save()});
    return ok;
}

QString largeStudy, sampleStudy;

// The "cahier des charges" of the study at `path`, opened outside the timing.
void cahierDesChargesOf(benchmark::State& state, const QString& path) {
    dmdDatas().closeStudy();
    G_Code::StudyPath = path;
    if (!openCurrentStudy(nullptr)) {
        state.SkipWithError("étude illisible");
        return;
    }
    ReportRequest request;
    request.kind = ReportKind::Cdfc;
    request.templatePath = QStringLiteral(ZETAN_BUILD_DIR "/Datas/Modele_Cdfc.docx");
    request.outputPath = folder->filePath("Cdfc.docx");
    request.workFolder = folder->filePath("Temp");
    for (auto _ : state) {
        ReportBuilder builder(request);
        if (QString error; !builder.run({}, &error))
            state.SkipWithError(error.toUtf8().constData());
    }
}
void CahierDesChargesOfALargeStudy(benchmark::State& state) {
    cahierDesChargesOf(state, largeStudy);
}
BENCHMARK(CahierDesChargesOfALargeStudy)->Unit(benchmark::kMillisecond);

void CahierDesChargesOfTheSampleStudy(benchmark::State& state) {
    cahierDesChargesOf(state, sampleStudy);
}
BENCHMARK(CahierDesChargesOfTheSampleStudy)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    G_Code::setApplicationFolder(dir.path());
    TdmdDatas datas;
    largeStudy = dir.filePath("grande.abs");
    sampleStudy = dir.filePath("exemple.abs");
    if (!makeLargeStudy(largeStudy) ||
        !QFile::copy(QStringLiteral(ZETAN_BUILD_DIR "/Datas/Exemple.abs"), sampleStudy))
        return 1;
    QFile::setPermissions(sampleStudy, QFile::ReadOwner | QFile::WriteOwner);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
