// "Valider" of the cross-sort sheet on a study of many functions, every comparison filled:
// both grids and the chart picture stored in the study, the sheet closed.
#include "G_Code.h"
#include "GridModel.h"
#include "ScriptedPrompts.h"
#include "SheetFixture.h"
#include "TriCroiseCalcul.h"
#include "frmTriCroise.h"

#include <QApplication>
#include <QLocale>
#include <benchmark/benchmark.h>

using namespace zetan;

namespace {

// A study of `count` functions whose cross-sort was filled in and saved once.
void prepareStudy(testing::SheetFixture& fixture, int count) {
    fixture.newStudy(QStringLiteral("tri-%1.abs").arg(count));
    Dataset& f = dmdDatas().tblFonction;
    for (int n = 1; n <= count; ++n) {
        if (!f.append() || !f.setValue("FE_NUMERO", n) ||
            !f.setValue("FE_NOM", QStringLiteral("Fonction numéro %1 du produit").arg(n)) ||
            !f.post())
            qFatal("function %d not stored", n);
    }
    TfrmTriCroise sheet;
    GridModel& grid = *sheet.grilleTriCroise();
    grid.beginUpdate();
    for (int row = 1; row < grid.rowCount(); ++row)
        for (int col = row; col < grid.columnCount(); ++col)
            grid.setText(col, row, (row + col) % 2 ? QStringLiteral("H2") : QStringLiteral("V1"));
    grid.endUpdate();
    sheet.CalculAutomatique();
    sheet.btnEnregistrerClick();
}

void ValidateCrossSort(benchmark::State& state) {
    ScriptedPrompts prompts;
    testing::SheetFixture fixture;
    prepareStudy(fixture, int(state.range(0)));
    prompts.clear();
    for (auto _ : state) {
        state.PauseTiming();
        auto* sheet = new TfrmTriCroise;
        sheet->resize(1300, 800);
        sheet->grilleTriCroise()->setText(2, 1, QStringLiteral("H3")); // a change to store
        sheet->CalculAutomatique();
        state.ResumeTiming();
        sheet->btnValiderClick();
        state.PauseTiming();
        if (dmdDatas().tblTriCroise.isEditing() || !prompts.notices().isEmpty())
            state.SkipWithError("Valider did not store and close");
        delete sheet;
        state.ResumeTiming();
    }
}
BENCHMARK(ValidateCrossSort)->Arg(120)->Arg(250)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
