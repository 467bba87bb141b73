// zetan-cli: headless commands on the same libraries as the program.
#include "AppPaths.h"
#include "CliCommands.h"

#include "G_Code.h"
#include "SafeWrite.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

void cliOut(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void cliErr(const QString& text) {
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

namespace {

struct Synopsis {
    const char* line; // after "zetan-cli "
    const char* what; // what it does
};

// The commands, each area with the first words that name it: dispatch and the general usage
// both read this table, so that no command is left out of the list.
struct Area {
    QStringList words;
    int (*run)(const QString& word, const QStringList& args);
    QList<Synopsis> synopses;
};

const QList<Area>& areas() {
    static const QList<Area> table{
        {{"new", "open", "check"},
         [](const QString& word, const QStringList& args) { return studyCommand(word, args); },
         {{"new [--remplacer] FICHIER.abs",
           "crée une étude (remplace un fichier existant seulement avec --remplacer)"},
          {"open FICHIER.abs", "ouvre et met à jour une étude, liste ses tables"},
          {"check FICHIER.abs", "vérifie qu'une étude a le schéma complet"}}},
        {{"grid"},
         [](const QString&, const QStringList& args) { return gridCommand(args); },
         {{"grid eval FICHIER.csv", "calcule une grille et affiche ses valeurs"},
          {"grid xlsx ENTREE.csv SORTIE.xlsx", "écrit la grille calculée en classeur"},
          {"grid show GRILLE.txt", "affiche toutes les cases d'une grille enregistrée"}}},
        {{"diagram"},
         [](const QString&, const QStringList& args) { return diagramCommand(args); },
         {{"diagram png ENTREE.txt SORTIE.png [LARGEUR HAUTEUR]",
           "image d'un dessin enregistré (1024 x 768 par défaut)"},
          {"diagram pdf ENTREE.txt SORTIE.pdf", "page imprimée d'un dessin enregistré"}}},
        {{"rtf"},
         [](const QString&, const QStringList& args) { return rtfCommand(args); },
         {{"rtf html ENTREE.rtf", "affiche un texte RTF en HTML"},
          {"rtf roundtrip ENTREE.rtf SORTIE.rtf", "relit un texte RTF et le réécrit"}}},
        {{"report"},
         [](const QString&, const QStringList& args) { return reportCommand(args); },
         {{"report objet|cdfc|av|cco ETUDE.abs SORTIE.docx|SORTIE.pdf [--graphiques oui|non] "
           "[--grilles tableaux|images] [--taf NOM] [--cco NOM] [--auteur NOM]",
           "crée le compte rendu d'une étude (en PDF par LibreOffice pour SORTIE.pdf)"}}},
        {{"export"},
         [](const QString&, const QStringList& args) { return exportCommand(args); },
         {{"export ETUDE.abs grille|taf|cco|changement NOM SORTIE.xlsx|SORTIE.csv",
           "écrit une grille enregistrée en classeur ou en CSV"}}},
        {{"etat"},
         [](const QString&, const QStringList& args) { return stateCommand(args); },
         {{"etat ETUDE.abs",
           "liste ce que l'étude contient et ce qui reste à corriger (sortie 3 s'il y a à "
           "corriger)"}}},
    };
    return table;
}

int usage() {
    QString text = QStringLiteral("Usage :\n");
    for (const Area& area : areas())
        for (const Synopsis& s : area.synopses)
            text += QStringLiteral("  zetan-cli %1\n      %2\n")
                        .arg(QString::fromUtf8(s.line), QString::fromUtf8(s.what));
    cliErr(text);
    return 2;
}

// Without XDG_RUNTIME_DIR (a session started by cron, ssh or a container), Qt warns on
// every start before taking the folder below. Taking it first, made private as Qt would,
// keeps the warning out of scripts' error output; a folder that is not ours is left to
// Qt, whose warning then says what is wrong.
void provideRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const passwd* account = ::getpwuid(geteuid());
    if (!account || !account->pw_name || std::strchr(account->pw_name, '/'))
        return;
    const QByteArray folder = QFile::encodeName(QDir::tempPath() + QStringLiteral("/runtime-")) +
                              QByteArray(account->pw_name);
    ::mkdir(folder.constData(), 0700);
    struct stat info {};
    if (::lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != geteuid() || (info.st_mode & 0777) != 0700)
        return;
    qputenv("XDG_RUNTIME_DIR", folder);
}

} // namespace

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
    provideRuntimeFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zetan"));
    // The same layout as the program: installed, the shipped data and the user's folders.
    zetan::AppPaths::useLayoutOf(QCoreApplication::applicationDirPath());
    protectAndClean();

    QStringList args = QApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString word = args.takeFirst();
    for (const Area& area : areas())
        if (area.words.contains(word))
            return area.run(word, args);
    return usage();
}
