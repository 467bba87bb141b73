// Start-up: parameter file, settings, last study, then the main window.
#include "Datas_dmd.h"
#include "G_Code.h"
#include "Settings.h"
#include "StudyLifecycle.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QTranslator>

using namespace zetan;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(G_Code::AppName);
    QApplication::setApplicationVersion(QStringLiteral(ZETAN_VERSION));

    // Qt's own texts in French: "Oui", "Non", "Annuler".
    QTranslator qtFrench;
    if (qtFrench.load(QLocale(QLocale::French), "qtbase", "_",
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtFrench);

    G_Code::setApplicationFolder(QCoreApplication::applicationDirPath());
    QDir::setCurrent(G_Code::applicationFolder());
    TdmdDatas datas;
    if (!OpenParameterFile())
        return 1;
    ReadSettings();
    OpenAndUpgradeStudy();

    QDir(G_Code::TempFolder).removeRecursively();
    QDir().mkpath(G_Code::TempFolder);
    QDir().mkpath(G_Code::DocumentsFolder);

    QMainWindow window;
    window.setWindowTitle(G_Code::caption());
    auto* label = new QLabel(QStringLiteral("Veuillez ouvrir ou créer une étude"), &window);
    label->setAlignment(Qt::AlignCenter);
    label->setVisible(!G_Code::StudyOpen);
    window.setCentralWidget(label);
    window.resize(G_Code::Settings.width, G_Code::Settings.height);
    window.show();
    const int result = app.exec();

    G_Code::Settings.height = window.height();
    G_Code::Settings.width = window.width();
    WriteSettings();
    return result;
}
