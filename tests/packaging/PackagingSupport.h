/*
 * Starts an external program with a given environment, waits within time limits, and returns
 * whether it started, its exit code and its output decoded as UTF-8. SKIP_WITHOUT skips the
 * current test with a French message naming the missing package when a program is not on the path.
 */
#pragma once
// Running the tools a package is checked with, and skipping with a message when one is
// not installed.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

struct ToolRun {
    bool started = false;
    // Stays -1 when the program failed to start, timed out or did not exit normally.
    int code = -1;
    QString out;
    QString err;
};

inline ToolRun runTool(const QString& program, const QStringList& args,
                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                       int timeoutMs = 300000) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    ToolRun run;
    run.started = process.waitForStarted(30000);
    // On a failed start or a timeout, the process is killed and reaped, and the run keeps code -1
    // and empty output.
    if (!run.started || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Wrapped in do/while so the macro acts as a single statement after an if.
#define SKIP_WITHOUT(tool, package)                                                                \
    do {                                                                                           \
        if (QStandardPaths::findExecutable(tool).isEmpty())                                        \
            QSKIP(qPrintable(QStringLiteral("%1 manque (paquet %2) : vérification sautée")         \
                                 .arg(tool, package)));                                            \
    } while (false)
