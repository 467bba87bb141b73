// The "cahier des charges" of a large study: 20 functions, 100 criteria in 10
// families, 10 trees with drawings and descriptions, 5 characterisation grids, the
// cross-sort of the 20 functions, built inside this process (bench_report_process times
// the whole zetan-cli process: goal under 0.5 s).
#include "Datas_dmd.h"
#include "G_Code.h"
#include "ReportBuilder.h"
#include "ReportStudies.h"
#include "StudyLifecycle.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zetan;

namespace {

QTemporaryDir* folder;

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
    if (!zetan::bench::writeStudy(largeStudy, 0) ||
        !QFile::copy(QStringLiteral(ZETAN_BUILD_DIR "/Datas/Exemple.abs"), sampleStudy))
        return 1;
    QFile::setPermissions(sampleStudy, QFile::ReadOwner | QFile::WriteOwner);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
