// Start-up: one running instance, the data module, the main window and its creation step.
#include "AppIcons.h"
#include "Datas_dmd.h"
#include "G_Code.h"
#include "Main_frm.h"
#include "QtPrompts.h"
#include "SheetAreas.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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

    // A second start brings the running window to the front and ends.
    SingleInstance instance;
    if (instance.anotherIsRunning())
        return 0;

    G_Code::setApplicationFolder(QCoreApplication::applicationDirPath());
    TdmdDatas datas;
    registerAllSheets();

    TfrmMain window;
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     &TfrmMain::bringToFront);
    if (!window.formCreate())
        return 1;
    window.show();
    // Closing the window stores its size and writes the settings file.
    return app.exec();
}
