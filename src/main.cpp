// Start-up: one running instance, the data module, the main window and its creation step.
#include "AppIcons.h"
#include "AppPaths.h"
#include "Datas_dmd.h"
#include "G_Code.h"
#include "Main_frm.h"
#include "Prompts.h"
#include "QtPrompts.h"
#include "SafeWrite.h"
#include "SheetAreas.h"
#include "SingleInstance.h"
#include "StudyLifecycle.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <memory>

using namespace zetan;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(G_Code::AppName);
    // No display name: the window manager would append it to every title ("… — Zetan").
    QApplication::setApplicationVersion(QStringLiteral(ZETAN_VERSION));
    QApplication::setWindowIcon(zetanIcon());
    useQtPrompts();

    // Qt's own texts in French: "Oui", "Non", "Annuler".
    QTranslator qtFrench;
    if (qtFrench.load(QLocale(QLocale::French), "qtbase", "_",
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtFrench);

    // A second start brings the running window to the front, has it open the studies it
    // was given, and ends.
    QStringList given;
    for (const QString& file : QCoreApplication::arguments().mid(1))
        given << QFileInfo(file).absoluteFilePath();
    SingleInstance instance;
    if (instance.anotherIsRunning(given))
        return 0;

    // fontconfig takes a good while to read the font list: it reads it beside the rest of
    // the start rather than when the window measures its first text.
    std::unique_ptr<QThread> fontList(QThread::create([] { QFontDatabase::families(); }));
    fontList->start();
    const auto waitForFontList = qScopeGuard([&fontList] { fontList->wait(); });

    // Beside a writable Datas/ (the build folder) everything stays beside the program;
    // installed, each user's files go to that user's folders.
    if (AppPaths::useLayoutOf(QCoreApplication::applicationDirPath())) {
        const QString problem = AppPaths::prepareParameterFile(
            G_Code::ParameterFilePath, AppPaths::shippedParameterFile(G_Code::dataFolder()));
        if (!problem.isEmpty())
            prompts().error(problem);
    }
    TdmdDatas datas;
    // The study open here is locked against other programs and zetan-cli.
    setTakesStudyLocks(true);
    registerAllSheets();

    // A study given to the program (opened from the file manager) replaces the last one.
    const QStringList files = QCoreApplication::arguments().mid(1);
    if (!TfrmMain::openStartFiles(files.isEmpty() ? QString()
                                                  : QFileInfo(files.first()).absoluteFilePath()))
        return 1;
    TfrmMain window;
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     &TfrmMain::bringToFront);
    QObject::connect(&instance, &SingleInstance::openRequested, &window, &TfrmMain::openStudyFile);
    window.showStart();
    // Exports never replace the program's own files.
    SafeWrite::protectProgramFiles(G_Code::ParameterFilePath, G_Code::dataFolder());
    window.show();
    // ZETAN_QUIT_WHEN_SHOWN=1 (the start benchmark in bench/startup): once the window is
    // shown and the event loop has run, say "shown" on the output and close as usual.
    if (qEnvironmentVariableIntValue("ZETAN_QUIT_WHEN_SHOWN") == 1)
        QTimer::singleShot(0, &window, [&window] {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            window.close();
        });
    // What a killed run left goes once the window is shown: the first look need not wait for
    // a walk through the temporary folders.
    QTimer::singleShot(0, &window, [] {
        SafeWrite::removeStaleFiles({G_Code::TempFolder, G_Code::DocumentsFolder, QDir::tempPath()},
                                    SafeWrite::StaleAgeSeconds);
    });
    // Closing the window stores its size and writes the settings file.
    return app.exec();
}
