#include "StudyLifecycle.h"

#include "Datas_dmd.h"
#include "G_Code.h"
#include "Prompts.h"
#include "SafeWrite.h"
#include "Settings.h"
#include "StudyUpgrade.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSqlError>
#include <QTemporaryFile>
#include <filesystem>
#include <functional>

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

bool samePath(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.exists() ? fa.canonicalFilePath() : fa.absoluteFilePath();
    const QString cb = fb.exists() ? fb.canonicalFilePath() : fb.absoluteFilePath();
    return ca == cb;
}

bool switchStudy(const QString& path);
} // namespace

QString withStudyExtension(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = static_cast<int>(name.lastIndexOf('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    return QDir(info.absolutePath()).filePath(base + ".abs");
}

bool OpenParameterFile() {
    G_Code::applicationFolder(); // portable by default: Datas/Parametres.abs beside the program
    const QString path = G_Code::ParameterFilePath;
    if (!QFileInfo::exists(path)) {
        prompts().message(
            QStringLiteral("Le fichier %1 est manquant, l'application va se terminer !")
                .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    TdmdDatas& datas = dmdDatas();
    if (!datas.connectParameters(path)) {
        prompts().error(QStringLiteral("Le fichier %1 ne peut pas être ouvert.").arg(path));
        return false;
    }
    // The texts sheet edits this single row; a read-only file still lets the program run.
    if (datas.tblExplication.isEmpty() &&
        !(datas.tblExplication.append() && datas.tblExplication.post()))
        datas.tblExplication.cancel();
    return true;
}

bool OpenAndUpgradeStudy() {
    if (G_Code::StudyPath.isEmpty()) {
        G_Code::StudyOpen = false;
        return false;
    }
    const QString path = G_Code::StudyPath;
    if (!QFileInfo::exists(path))
        return false;

    if (const QString problem = studyFileProblem(path); !problem.isEmpty()) {
        prompts().error(problem);
        return false;
    }

    // The upgrade runs on its own connection, so that a refused file never replaces
    // the study that is open.
    QString error;
    const bool upgraded =
        onOwnConnection(QStringLiteral("BaseMiseAJour"), path, OpenMode::ReadWrite, &error,
                        [&](QSqlDatabase db) { return upgradeStudy(db, &error); });
    if (!upgraded) {
        prompts().error(QStringLiteral("La mise à jour de l'étude %1 a échoué ; "
                                       "le fichier n'a pas été modifié.\n%2")
                            .arg(path, error));
        return false;
    }

    if (!dmdDatas().connectStudy(path)) {
        dmdDatas().closeStudy();
        G_Code::StudyOpen = false;
        return false;
    }
    G_Code::StudyOpen = true;
    return true;
}

namespace {
// Makes `path` the open study; a refused file leaves the previous one open, as it was.
bool switchStudy(const QString& path) {
    const QString previous = G_Code::StudyPath;
    const bool previousOpen = G_Code::StudyOpen;
    G_Code::StudyPath = path;
    if (OpenAndUpgradeStudy())
        return true;
    G_Code::StudyPath = previous;
    // The connection may already have left the previous study: go back to it.
    if (previousOpen && !G_Code::StudyOpen)
        OpenAndUpgradeStudy();
    return false;
}
} // namespace

bool isParameterFile(const QString& path) {
    G_Code::applicationFolder(); // sets ParameterFilePath when nothing has yet
    return samePath(path, G_Code::ParameterFilePath);
}

bool NewStudy(const QString& chosenPath) {
    // Only the .abs file is replaced: a file chosen under another extension stays.
    const QString path = QFileInfo(withStudyExtension(chosenPath)).absoluteFilePath();
    if (isParameterFile(path)) {
        prompts().error(QStringLiteral("Le fichier %1 est le fichier de paramètres de Zetan : "
                                       "il ne peut pas être remplacé par une étude.\n"
                                       "Veuillez choisir un autre nom.")
                            .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    BusyCursor busy;

    // The study is built complete under a temporary name beside its target, and moved
    // over it only then: a failure leaves the old file, and the open study, as they were.
    QTemporaryFile temporary(QFileInfo(path).absolutePath() + "/.zetan-nouveau-XXXXXX.abs");
    QString error;
    const bool made =
        temporary.open() && (temporary.close(), true) &&
        onOwnConnection(TdmdDatas::dbNouveau, temporary.fileName(), OpenMode::ReadWrite, &error,
                        [&](QSqlDatabase db) {
                            return createStudyTables(db, &error) && upgradeStudy(db, &error);
                        });
    if (!made) {
        if (error.isEmpty())
            error = temporary.errorString();
        QFile::remove(temporary.fileName() + "-journal");
        prompts().error(QStringLiteral("L'étude %1 n'a pas pu être créée.\n%2")
                            .arg(QDir::toNativeSeparators(path), error));
        return false;
    }

    const QString previous = G_Code::StudyPath;
    const bool replacingOpenStudy = G_Code::StudyOpen && samePath(previous, path);
    if (replacingOpenStudy) {
        dmdDatas().closeStudy();
        G_Code::StudyOpen = false;
    }
    std::error_code renameError;
    std::filesystem::rename(std::filesystem::path(temporary.fileName().toStdString()),
                            std::filesystem::path(path.toStdString()), renameError);
    if (renameError) {
        if (replacingOpenStudy)
            OpenAndUpgradeStudy();
        prompts().error(QStringLiteral("L'étude %1 n'a pas pu être créée.\n%2")
                            .arg(QDir::toNativeSeparators(path),
                                 QString::fromStdString(renameError.message())));
        return false;
    }
    temporary.setAutoRemove(false); // it is the study now
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (replacingOpenStudy) {
        G_Code::StudyPath = QString();
        G_Code::StudyOpen = false;
    }
    return switchStudy(path);
}

bool OpenStudy(const QString& path) {
    BusyCursor busy;
    if (!QFileInfo::exists(path)) {
        prompts().error(QStringLiteral("Le fichier %1 n'existe pas.").arg(path));
        return false;
    }
    if (!switchStudy(path))
        return false;
    WriteSettings();
    return true;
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
    SafeWrite::setOpenStudy(path);
        return NewStudy(path); // refuses it with its own message, before any question
    if (QFileInfo::exists(path) &&
        !prompts().question(QStringLiteral("Le fichier %1 existe déjà.\nVoulez-vous le remplacer ?")
                                .arg(QDir::toNativeSeparators(path))))
        return false;
    return NewStudy(path);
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
    return OpenStudy(*chosen);
}

} // namespace zetan
