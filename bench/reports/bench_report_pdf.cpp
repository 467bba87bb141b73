// The sample study's "cahier des charges" as PDF, whole processes timed as a user runs
// them: `zetan-cli report cdfc X.pdf`, beside LibreOffice's own conversion of the same
// document (a new profile each time, as zetan-cli does, and a profile kept warm), and
// `zetan-cli report cdfc X.docx` alone. The difference between the first two is what
// zetan-cli adds to LibreOffice: building the document, the private folders, the safe write.
#include "PdfConversion.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

namespace {

QTemporaryDir* folder;
QString study;
QString document; // the cdfc as zetan-cli writes it, converted by soffice alone

// Runs `program` with `arguments`; false (with the reason on `state`) when it failed.
bool runProcess(benchmark::State& state, const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        state.SkipWithError(qPrintable(program + ": " + process.readAllStandardError()));
        return false;
    }
    return true;
}

bool producedPdf(benchmark::State& state, const QString& pdf) {
    QFile file(pdf);
    if (file.open(QIODevice::ReadOnly) && file.peek(5) == "%PDF-")
        return true;
    state.SkipWithError("aucun PDF produit");
    return false;
}

void CliReportPdf(benchmark::State& state) {
    const QString pdf = folder->filePath("cli.pdf");
    for (auto _ : state)
        if (!runProcess(state, QStringLiteral(ZETAN_BUILD_DIR "/zetan-cli"),
                        {"report", "cdfc", study, pdf}) ||
            !producedPdf(state, pdf))
            break;
}
BENCHMARK(CliReportPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// LibreOffice's own time for the same conversion; `warm` keeps one profile for every run.
void sofficeConversion(benchmark::State& state, bool warm) {
    const QString program = zetan::PdfConversion::libreOfficeProgram();
    const QString out = folder->filePath(warm ? "soffice-chaud" : "soffice-neuf");
    int run = 0;
    for (auto _ : state) {
        const QString profile = folder->filePath(warm ? QStringLiteral("profil-chaud")
                                                      : QStringLiteral("profil-%1").arg(run++));
        if (!runProcess(state, program,
                        {"--headless", "--norestore",
                         "-env:UserInstallation=" + QUrl::fromLocalFile(profile).toString(),
                         "--convert-to", "pdf", "--outdir", out, document}) ||
            !producedPdf(state, out + "/cdfc.pdf"))
            break;
    }
}
void SofficeNewProfile(benchmark::State& state) {
    sofficeConversion(state, false);
}
BENCHMARK(SofficeNewProfile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
void SofficeWarmProfile(benchmark::State& state) {
    sofficeConversion(state, true);
}
BENCHMARK(SofficeWarmProfile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void CliReportDocx(benchmark::State& state) {
    const QString docx = folder->filePath("cli.docx");
    for (auto _ : state)
        if (!runProcess(state, QStringLiteral(ZETAN_BUILD_DIR "/zetan-cli"),
                        {"report", "cdfc", study, docx}))
            break;
}
BENCHMARK(CliReportDocx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!zetan::PdfConversion::unavailableReason().isEmpty()) {
        qWarning("%s", qPrintable(zetan::PdfConversion::unavailableReason()));
        return 1;
    }
    QTemporaryDir dir;
    folder = &dir;
    study = dir.filePath("exemple.abs");
    document = dir.filePath("cdfc.docx");
    if (!QFile::copy(QStringLiteral(ZETAN_BUILD_DIR "/Datas/Exemple.abs"), study))
        return 1;
    QFile::setPermissions(study, QFile::ReadOwner | QFile::WriteOwner);
    // Opened once before timing: an older sample is brought up to date on first opening.
    QProcess first;
    first.start(QStringLiteral(ZETAN_BUILD_DIR "/zetan-cli"), {"report", "cdfc", study, document});
    if (!first.waitForFinished(300000) || first.exitCode() != 0)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
