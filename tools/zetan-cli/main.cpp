// zetan-cli: headless commands on the same libraries as the program.
#include "AppPaths.h"
#include "CliCommands.h"

#include "G_Code.h"
#include "SafeWrite.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

void cliOut(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void cliErr(const QString& text) {
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

static int usage() {
    cliErr(QStringLiteral(
        "Usage :\n"
        "  zetan-cli new [--remplacer] FICHIER.abs\n"
        "                                     crée une étude (remplace un fichier existant\n"
        "                                     seulement avec --remplacer)\n"
        "  zetan-cli open FICHIER.abs         ouvre et met à jour une étude, liste ses tables\n"
        "  zetan-cli check FICHIER.abs        vérifie qu'une étude a le schéma complet\n"
        "  zetan-cli grid eval FICHIER.csv    calcule une grille et affiche ses valeurs\n"
        "  zetan-cli grid xlsx ENTREE.csv SORTIE.xlsx\n"
        "  zetan-cli diagram png ENTREE.txt SORTIE.png\n"
        "  zetan-cli rtf html ENTREE.rtf\n"
        "  zetan-cli rtf roundtrip ENTREE.rtf SORTIE.rtf\n"
        "  zetan-cli report objet|cdfc|av|cco ETUDE.abs SORTIE.docx [--graphiques oui|non]\n"
        "                   [--taf NOM] [--cco NOM]\n"
        "  zetan-cli export ETUDE.abs grille|taf|cco|changement NOM SORTIE.xlsx|SORTIE.csv\n"));
    return 2;
}

// No output replaces the parameter file or a template; what a killed run left goes.
static void protectAndClean() {
    const QString dataFolder = zetan::G_Code::dataFolder(); // sets the folders when unset
    zetan::SafeWrite::protectProgramFiles(zetan::G_Code::ParameterFilePath, dataFolder);
    zetan::SafeWrite::removeStaleFiles(
        {zetan::G_Code::TempFolder, zetan::G_Code::DocumentsFolder, QDir::tempPath()},
        zetan::SafeWrite::StaleAgeSeconds);
}

int main(int argc, char* argv[]) {
    // Pictures and fonts need a GUI application, never a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zetan"));
    // The same layout as the program: installed, the shipped data and the user's folders.
    zetan::AppPaths::useLayoutOf(QCoreApplication::applicationDirPath());
    protectAndClean();

    QStringList args = QApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString area = args.takeFirst();
    if (area == "new" || area == "open" || area == "check")
        return studyCommand(area, args);
    if (area == "grid")
        return gridCommand(args);
    if (area == "diagram")
        return diagramCommand(args);
    if (area == "rtf")
        return rtfCommand(args);
    if (area == "report")
        return reportCommand(args);
    if (area == "export")
        return exportCommand(args);
    return usage();
}
