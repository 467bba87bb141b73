#include "StudyCommands.h"

#include "G_Code.h"
#include "Prompts.h"
#include "Settings.h"
#include "StudyLifecycle.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace zetan {

namespace {
const QString kStudyFilter = QStringLiteral("Projet Zetan (*.abs *.ABS)");

// Hourglass cursor while a study is created or opened.
class BusyCursor {
public:
    BusyCursor() {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            active = true;
        }
    }
    ~BusyCursor() {
        if (active)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool active = false;
};

// Where the study dialogs start: the open study's folder, else Documents; never Datas,
// which holds the parameter file.
QString studyFolder() {
    if (G_Code::StudyOpen && !G_Code::StudyPath.isEmpty())
        return QFileInfo(G_Code::StudyPath).absolutePath();
    return QDir(G_Code::DocumentsFolder).absolutePath();
}

// Runs a storage operation; when it stops at a lock left by a crash, asks the user and, on
// "Oui", runs it again taking the study back. What stops it is told once.
template <typename Operation> bool runTelling(Operation operation) {
    StudyAccess access;
    QString error;
    bool done = false;
    {
        BusyCursor busy;
        done = operation(&access, &error);
    }
    if (!done && !access.leftLockQuestion.isEmpty()) {
        if (!prompts().question(access.leftLockQuestion))
            return false;
        access = StudyAccess{true, {}};
        BusyCursor busy;
        done = operation(&access, &error);
    }
    if (!done && !error.isEmpty())
        prompts().error(error);
    return done;
}

// A study opened or created goes first in "Fichier". The settings file takes the list
// when it is written: on opening a study (`write`) and at the end.
bool remembered(bool opened, bool write = false) {
    if (opened) {
        rememberRecentStudy(G_Code::StudyPath);
        if (write)
            WriteSettings();
    }
    return opened;
}
} // namespace

bool openParameterFileCommand() {
    QString error;
    if (openParameterFile(&error))
        return true;
    // The program ends after it: a notice rather than an error.
    if (parameterFileMissing())
        prompts().message(error);
    else
        prompts().error(error);
    return false;
}

bool openCurrentStudyCommand() {
    return remembered(runTelling(
        [](StudyAccess* access, QString* error) { return openCurrentStudy(access, error); }));
}

bool openStudyCommand(const QString& path) {
    return remembered(runTelling([&path](StudyAccess* access, QString* error) {
                          return openStudy(path, access, error);
                      }),
                      true);
}

bool createStudyCommand(const QString& path) {
    return remembered(runTelling(
        [&path](StudyAccess* access, QString* error) { return createStudy(path, access, error); }));
}

bool NewStudyCommand(bool otherTabsOpen) {
    if (otherTabsOpen) {
        prompts().message(
            QStringLiteral("Veuillez fermer tous les onglets pour créer un nouveau projet !"));
        return false;
    }
    const auto chosen = prompts().saveFileName(QStringLiteral("Nouveau projet"),
                                               studyFolder() + "/Nouveau.abs", kStudyFilter);
    if (!chosen)
        return false;
    const QString path = withStudyExtension(*chosen);
    if (isParameterFile(path))
        return createStudyCommand(path); // refused with its own message, before any question
    if (const QString inUse = studyInUseMessage(path); !inUse.isEmpty()) {
        prompts().error(inUse);
        return false;
    }
    if (QFileInfo::exists(path) &&
        !prompts().question(QStringLiteral("Le fichier %1 existe déjà.\nVoulez-vous le remplacer ?")
                                .arg(QDir::toNativeSeparators(path))))
        return false;
    return createStudyCommand(path);
}

bool OpenStudyFileCommand(const QString& path, bool otherTabsOpen) {
    if (otherTabsOpen) {
        prompts().message(
            QStringLiteral("Veuillez fermer tous les onglets pour ouvrir un projet !"));
        return false;
    }
    if (!QFileInfo(path).isFile()) {
        prompts().error(QStringLiteral("Le fichier %1 n'existe pas.").arg(path));
        forgetRecentStudy(path);
        return false;
    }
    return openStudyCommand(path);
}

bool OpenStudyCommand(bool otherTabsOpen) {
    if (otherTabsOpen) {
        prompts().message(
            QStringLiteral("Veuillez fermer tous les onglets pour ouvrir un projet !"));
        return false;
    }
    const auto chosen =
        prompts().openFileName(QStringLiteral("Ouvrir un projet"), studyFolder(), kStudyFilter);
    if (!chosen)
        return false;
    return openStudyCommand(*chosen);
}

} // namespace zetan
