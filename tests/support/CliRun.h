#pragma once

// zetan-cli (or another program) run as a script runs it, its exit code and output read
// back.

#include "FileSizeLimit.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zetan::testing {

inline QString cliProgram() {
    return QStringLiteral(ZETAN_BUILD_DIR "/zetan-cli");
}

struct CliRun {
    // The exit code; -1 when the program did not start or end in time, -2 when it was
    // stopped by a signal.
    int code = -1;
    QString out;
    QString err;
};

struct CliOptions {
    QString program = cliProgram();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    int timeoutMs = 60000;
    // Lowered in the program's process only.
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

// The system environment with a runtime folder of the tests' own, which keeps Qt's
// start-up notice out of stderr.
inline QProcessEnvironment quietEnvironment() {
    static QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    return env;
}

inline CliRun runCli(const QStringList& args, const CliOptions& options = {}) {
    QProcess process;
    process.setProcessEnvironment(options.environment);
    if (options.fileSizeLimit != RLIM_INFINITY) {
        const rlim_t bytes = options.fileSizeLimit;
        process.setChildProcessModifier([bytes] { lowerFileSizeLimit(bytes); });
    }
    process.start(options.program, args);
    CliRun run;
    if (!process.waitForFinished(options.timeoutMs))
        return run;
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The exit code of zetan-cli run with `args`, its stderr in `err`.
inline int cliCode(const QStringList& args, QString* err = nullptr, int timeoutMs = 120000) {
    CliOptions options;
    options.timeoutMs = timeoutMs;
    const CliRun run = runCli(args, options);
    if (err)
        *err = run.err;
    return run.code;
}

} // namespace zetan::testing
