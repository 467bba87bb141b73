#include "StudyLifecycle.h"

#include "Datas_dmd.h"
#include "G_Code.h"
#include "Prompts.h"
#include "Settings.h"
#include "StudyUpgrade.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <functional>

namespace zetan {

namespace {
const QString kStudyFilter = QStringLiteral("Projet Zetan (*.abs *.ABS)");

// Hourglass cursor while a study is created or opened.
class BusyCursor {
public:
    BusyCursor() {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            active = true;
        }
    }
    ~BusyCursor() {
        if (active)
            QApplication::restoreOverrideCursor();
    }

private:
    bool active = false;
};

QString datasFolder() {
    return G_Code::applicationFolder() + "/Datas";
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
    const QString path = G_Code::applicationFolder() + "/Datas/Parametres.abs";
    G_Code::ParameterFilePath = path;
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
    if (datas.tblExplication.isEmpty()) {
        datas.tblExplication.append();
        datas.tblExplication.post();
    }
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
// Makes `path` the open study; a refused file leaves the previous one as it was.
bool switchStudy(const QString& path) {
    const QString previous = G_Code::StudyPath;
    G_Code::StudyPath = path;
    if (OpenAndUpgradeStudy())
        return true;
    G_Code::StudyPath = previous;
    return false;
}
} // namespace

bool NewStudy(const QString& chosenPath) {
    BusyCursor busy;
    // Only the .abs file is replaced: a file chosen under another extension stays.
    const QString path = withStudyExtension(chosenPath);
    if (QFileInfo::exists(path))
        QFile::remove(path);

    QString error;
    const bool created =
        onOwnConnection(TdmdDatas::dbNouveau, path, OpenMode::ReadWrite, &error,
                        [&](QSqlDatabase db) { return createStudyTables(db, &error); });
    if (!created) {
        QFile::remove(path);
        prompts().error(QStringLiteral("L'étude %1 n'a pas pu être créée.\n%2").arg(path, error));
        return false;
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
                                               datasFolder() + "/Nouveau.abs", kStudyFilter);
    if (!chosen)
        return false;
    const QString path = withStudyExtension(*chosen);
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
        prompts().openFileName(QStringLiteral("Ouvrir un projet"), datasFolder(), kStudyFilter);
    if (!chosen)
        return false;
    return OpenStudy(*chosen);
}

} // namespace zetan
