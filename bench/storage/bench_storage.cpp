// Creating a study, opening and upgrading an old one, opening a current one.
#include "Datas_dmd.h"
#include "G_Code.h"
#include "StudyFixtures.h"
#include "StudyLifecycle.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zetan;

namespace {
// Times creating, opening-with-upgrade and opening of studies in one temporary folder set by main.
// Each benchmark closes the study through dmdDatas() after every iteration, so the next one starts
// with nothing open. The old study is rebuilt from its SQL fixture with the timer paused, so only
// the opening and its upgrade are measured.
QTemporaryDir* folder;

void CreateStudy(benchmark::State& state) {
    const QString file = folder->filePath("nouvelle.abs");
    for (auto _ : state) {
        createStudy(file, nullptr);
        dmdDatas().closeStudy();
    }
}
BENCHMARK(CreateStudy)->Unit(benchmark::kMillisecond);

void OpenAndUpgradeOldStudy(benchmark::State& state) {
    const QString sql = testing::readFixture("storage/old_study.sql");
    const QString file = folder->filePath("ancienne.abs");
    for (auto _ : state) {
        // Removing the file first makes each iteration upgrade a freshly made old database, not
        // the one the last iteration already upgraded.
        state.PauseTiming();
        QFile::remove(file);
        testing::makeDatabase(file, sql);
        G_Code::StudyPath = file;
        state.ResumeTiming();
        openCurrentStudy(nullptr);
        dmdDatas().closeStudy();
    }
}
BENCHMARK(OpenAndUpgradeOldStudy)->Unit(benchmark::kMillisecond);

void OpenCurrentStudy(benchmark::State& state) {
    const QString file = folder->filePath("courante.abs");
    // The study is created and closed once before the timing, so each iteration opens an existing
    // current study.
    createStudy(file, nullptr);
    dmdDatas().closeStudy();
    G_Code::StudyPath = file;
    for (auto _ : state) {
        openCurrentStudy(nullptr);
        dmdDatas().closeStudy();
    }
}
BENCHMARK(OpenCurrentStudy)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    G_Code::setApplicationFolder(dir.path());
    // The TdmdDatas in main stays alive for every benchmark that calls dmdDatas().
    TdmdDatas datas;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
