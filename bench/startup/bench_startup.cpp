// Start to the first shown window: zetan with a study open against a bare Qt widgets
// window, both started the same way (offscreen platform, a fresh home, timed from the
// start of the process to its "shown" line). Ends with both minimums and their ratio.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

namespace {

QTemporaryDir* sandbox;
QString zetanCopy;
QString studyCopy;
double bareMinimum = std::numeric_limits<double>::infinity();
double zetanMinimum = std::numeric_limits<double>::infinity();

bool copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir source(from);
    for (const QString& name : source.entryList(QDir::Files))
        if (!QFile::copy(source.filePath(name), QDir(to).filePath(name)))
            return false;
    return true;
}

// The run folder: a copy of the program beside its Datas/ (portable layout, so the
// build folder's settings and work files are left alone) and a copy of the sample study.
bool prepare() {
    sandbox = new QTemporaryDir;
    const QString run = sandbox->filePath(QStringLiteral("run"));
    zetanCopy = QDir(run).filePath(QStringLiteral("zetan"));
    studyCopy = sandbox->filePath(QStringLiteral("Exemple.abs"));
    QDir().mkpath(sandbox->filePath(QStringLiteral("home")));
    return copyFolder(QStringLiteral(ZETAN_BUILD_DIR "/Datas"), QDir(run).filePath("Datas")) &&
           QFile::copy(QStringLiteral(ZETAN_PROGRAM), zetanCopy) &&
           QFile::copy(QStringLiteral(ZETAN_BUILD_DIR "/Datas/Exemple.abs"), studyCopy);
}

QProcessEnvironment childEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = sandbox->filePath(QStringLiteral("home"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    env.insert(QStringLiteral("ZETAN_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    return env;
}

// Milliseconds from the start of the process to its "shown" line; negative on failure.
double timeToShown(const QString& program, const QStringList& arguments) {
    QProcess child;
    child.setProcessEnvironment(childEnvironment());
    child.setProcessChannelMode(QProcess::SeparateChannels);
    const auto start = std::chrono::steady_clock::now();
    child.start(program, arguments);
    double elapsed = -1;
    while (child.waitForReadyRead(10000)) {
        if (child.canReadLine() && child.readLine().startsWith("shown")) {
            elapsed =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            break;
        }
    }
    if (!child.waitForFinished(10000))
        child.kill();
    child.waitForFinished();
    return elapsed;
}

void run(benchmark::State& state, const QString& program, const QStringList& arguments,
         double& minimum) {
    for (auto _ : state) {
        const double ms = timeToShown(program, arguments);
        if (ms < 0) {
            state.SkipWithError("the program ended without showing its window");
            return;
        }
        minimum = std::min(minimum, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["min_ms"] = minimum;
}

void BareWindow(benchmark::State& state) {
    run(state, QStringLiteral(BARE_PROGRAM), {}, bareMinimum);
}
BENCHMARK(BareWindow)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

void ZetanWithStudy(benchmark::State& state) {
    run(state, zetanCopy, {studyCopy}, zetanMinimum);
}
BENCHMARK(ZetanWithStudy)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!prepare()) {
        std::fputs("could not prepare the run folder\n", stderr);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    if (bareMinimum < std::numeric_limits<double>::infinity() &&
        zetanMinimum < std::numeric_limits<double>::infinity())
        std::printf("minimums: bare window %.1f ms, zetan with a study %.1f ms, ratio %.2f\n",
                    bareMinimum, zetanMinimum, zetanMinimum / bareMinimum);
    benchmark::Shutdown();
    delete sandbox;
    return 0;
}
