// The "cahier des charges" made by a whole `zetan-cli report cdfc` process, as a user runs
// it, on the large study (20 functions, 100 criteria in 10 families, 10 trees, 5 grids,
// the cross-sort) and on studies of 20, 40 and 60 functions; beside it, LibreOffice's own
// time to convert the same document to PDF. Goals: the large study under 0.5 s, the
// 60-function study under 2 s and 200 MB; the document's size grows as its content (the
// table cells) does, no faster.
#include "PdfConversion.h"
#include "ReportStudies.h"

#include <QApplication>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

extern char** environ;

namespace {

QTemporaryDir* folder;
// By number of functions, 0 for the large study: the document's size and its table cells.
QMap<int, std::pair<qint64, qint64>> documentSizes;

QString studyPath(int functions) {
    return folder->filePath(functions == 0 ? QStringLiteral("grande.abs")
                                           : QStringLiteral("f%1.abs").arg(functions));
}
QString documentPath(int functions) {
    return folder->filePath(QStringLiteral("cdfc_%1.docx").arg(functions));
}

struct Run {
    bool ok = false;
    double seconds = 0;
    double peakMegabytes = 0; // the process's largest resident set
};

// Runs `program` with `arguments`, its output thrown away, and measures it alone: wait4
// gives this child's own resources, not the largest of every child so far.
Run runProcess(const QString& program, const QStringList& arguments) {
    Run run;
    QList<QByteArray> args{QFile::encodeName(program)};
    for (const QString& a : arguments)
        args << QFile::encodeName(a);
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const QByteArray errors = QFile::encodeName(folder->filePath("stderr.txt"));
    posix_spawn_file_actions_addopen(&actions, 2, errors.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    const auto begin = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    run.peakMegabytes = double(usage.ru_maxrss) / 1024; // kilobytes on Linux
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The table cells of a document: the content a grid's size is measured by.
qint64 tableCells(const QString& docx) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(docx).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return 0;
    QByteArray xml;
    zip_stat_t st;
    if (zip_stat(archive, "word/document.xml", 0, &st) == 0)
        if (zip_file_t* file = zip_fopen(archive, "word/document.xml", 0)) {
            xml.resize(qsizetype(st.size));
            if (zip_fread(file, xml.data(), st.size) != zip_int64_t(st.size))
                xml.clear();
            zip_fclose(file);
        }
    zip_discard(archive);
    return xml.count("<w:tc>");
}

QString lastErrors() {
    QFile file(folder->filePath("stderr.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// zetan-cli making the cdfc of the study of `range(0)` functions (0: the large study).
void CdfcProcess(benchmark::State& state) {
    const int functions = int(state.range(0));
    const QString docx = documentPath(functions);
    double peak = 0;
    for (auto _ : state) {
        const Run run = runProcess(QStringLiteral(ZETAN_BUILD_DIR "/zetan-cli"),
                                   {"report", "cdfc", studyPath(functions), docx});
        if (!run.ok) {
            state.SkipWithError(qPrintable("zetan-cli : " + lastErrors()));
            return;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakMegabytes);
    }
    const qint64 size = QFileInfo(docx).size();
    const qint64 cells = tableCells(docx);
    documentSizes[functions] = {size, cells};
    state.counters["pic_Mo"] = peak;
    state.counters["taille_Ko"] = double(size) / 1024;
    state.counters["cases"] = double(cells);
    if (functions == 0) {
        state.SetLabel("grande étude (20 fonctions, 10 arbres, 5 grilles)");
        state.counters["but_s"] = 0.5;
    } else if (functions == 60) {
        state.counters["but_s"] = 2;
        state.counters["but_Mo"] = 200;
    }
}
BENCHMARK(CdfcProcess)
    ->Arg(0)
    ->Arg(20)
    ->Arg(40)
    ->Arg(60)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// LibreOffice converting the document zetan-cli made to PDF, its profile kept warm by a
// first conversion outside the timing. Once: it takes many times zetan-cli's time.
void SofficePdf(benchmark::State& state) {
    const QString program = zetan::PdfConversion::libreOfficeProgram();
    if (program.isEmpty()) {
        state.SkipWithError("LibreOffice (soffice) absent : conversion non mesurée");
        return;
    }
    const int functions = int(state.range(0));
    const QString docx = documentPath(functions);
    if (!QFileInfo::exists(docx)) {
        state.SkipWithError("le document de zetan-cli manque (CdfcProcess non lancé)");
        return;
    }
    const QStringList arguments{"--headless",
                                "--norestore",
                                "-env:UserInstallation=" +
                                    QUrl::fromLocalFile(folder->filePath("profil")).toString(),
                                "--convert-to",
                                "pdf",
                                "--outdir",
                                folder->filePath("pdf"),
                                docx};
    if (!runProcess(program, arguments).ok) {
        state.SkipWithError(qPrintable("soffice : " + lastErrors()));
        return;
    }
    double peak = 0;
    for (auto _ : state) {
        const Run run = runProcess(program, arguments);
        if (!run.ok) {
            state.SkipWithError(qPrintable("soffice : " + lastErrors()));
            return;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakMegabytes);
    }
    state.counters["pic_Mo"] = peak;
}
BENCHMARK(SofficePdf)
    ->Arg(0)
    ->Arg(60)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    zetan::G_Code::setApplicationFolder(dir.path());
    {
        zetan::TdmdDatas datas;
        for (const int functions : {0, 20, 40, 60})
            if (!zetan::bench::writeStudy(studyPath(functions), functions)) {
                std::fprintf(stderr, "L'étude de %d fonctions ne peut pas être écrite.\n",
                             functions);
                return 1;
            }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A size in proportion to the content: the characterisation grid alone has 6 n x n
    // cells. Each cell added from 20 functions on costs the same few bytes.
    if (documentSizes.contains(20) && documentSizes.contains(60)) {
        const auto [size20, cells20] = documentSizes.value(20);
        std::printf("Taille du cahier des charges :\n");
        for (auto it = documentSizes.cbegin(); it != documentSizes.cend(); ++it) {
            if (it.key() <= 0)
                continue;
            std::printf("  %d fonctions : %.0f Ko, %lld cases de tableau", it.key(),
                        double(it->first) / 1024, it->second);
            if (it->second > cells20)
                std::printf(", %.2f octets par case ajoutée depuis 20 fonctions",
                            double(it->first - size20) / double(it->second - cells20));
            std::printf("\n");
        }
    }
    return 0;
}
