#include "StudyLifecycle.h"

#include "Datas_dmd.h"
#include "G_Code.h"
#include "Prompts.h"
#include "SafeWrite.h"
#include "Settings.h"
#include "SqliteMessages.h"
#include "SqliteSafety.h"
#include "StudyLock.h"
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

bool takesLocks = false;

QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// "bernard sur poste-12 depuis le 12/03/2024 à 10:14"
QString holderText(const StudyLockOwner& owner) {
    QString text =
        QStringLiteral("%1 sur %2")
            .arg(owner.user.isEmpty() ? QStringLiteral("un utilisateur inconnu") : owner.user,
                 owner.machine);
    if (owner.since.isValid())
        text += QStringLiteral(" depuis le %1")
                    .arg(owner.since.toString(QStringLiteral("dd/MM/yyyy 'à' HH:mm")));
    return text;
}

QString lockedMessage(const QString& study, const StudyLockOwner& owner) {
    return QStringLiteral("L'étude « %1 » est ouverte dans Zetan par %2.")
        .arg(shownPath(study), holderText(owner));
}

// What to do when the other program is out of reach (another machine, a process id
// taken since by something else).
QString lockAdvice(const QString& study) {
    return QStringLiteral("Fermez-la d'abord dans ce programme. Si Zetan n'y est plus ouvert, "
                          "supprimez le fichier « %1 » placé à côté de l'étude, puis recommencez.")
        .arg(QFileInfo(StudyLock::lockFilePath(study)).fileName());
}

QString leftByCrashQuestion(const QString& study, const StudyLockOwner& owner) {
    const QString left =
        owner.readable
            ? QStringLiteral("L'étude « %1 » a été laissée ouverte par Zetan (%2), qui s'est "
                             "arrêté sans la fermer.")
                  .arg(shownPath(study), holderText(owner))
            : QStringLiteral("L'étude « %1 » porte un verrou illisible (fichier « %2 »), sans "
                             "doute laissé par un arrêt de Zetan.")
                  .arg(shownPath(study), QFileInfo(StudyLock::lockFilePath(study)).fileName());
    return left + QStringLiteral("\nVoulez-vous la reprendre ?");
}

// Takes `study`'s lock, asking before taking over one left by a crash. A folder where no
// lock can be made (read-only) lets the study through: nothing can write it there either.
// `refusal` ends the message when another program holds it.
bool lockStudy(StudyLock& lock, const QString& study, const QString& refusal) {
    StudyLockOwner owner;
    StudyLock::Result result = lock.acquire(study, &owner);
    if (result == StudyLock::Result::LeftByCrash) {
        if (!prompts().question(leftByCrashQuestion(study, owner)))
            return false;
        result = lock.takeOver(study, &owner);
    }
    if (result == StudyLock::Result::HeldByOther) {
        prompts().error(lockedMessage(study, owner) + ' ' + refusal + '\n' + lockAdvice(study));
        return false;
    }
    return true;
}
} // namespace

void setTakesStudyLocks(bool takes) {
    takesLocks = takes;
}

bool takesStudyLocks() {
    return takesLocks;
}

QString studyInUseMessage(const QString& study) {
    if (const auto owner = StudyLock::liveOwner(study))
        return lockedMessage(study, *owner) +
               QStringLiteral(" Elle ne peut pas être remplacée ni modifiée tant qu'elle y est "
                              "ouverte.");
    return {};
}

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
        const QString reason = sqliteMessage(datas.parametersDb().lastError());
        datas.closeParameters();
        prompts().error(QStringLiteral("Le fichier %1 ne peut pas être ouvert.\n%2")
                            .arg(QDir::toNativeSeparators(path), reason));
        return false;
    }
    // The same guard as a study's: the program's own file holds no code either.
    if (const QStringList foreign = foreignSchemaObjects(datas.parametersDb());
        !foreign.isEmpty()) {
        datas.closeParameters();
        prompts().error(QStringLiteral("Le fichier de paramètres %1 contient des éléments "
                                       "inconnus (%2) : il n'est pas ouvert, l'application va "
                                       "se terminer !")
                            .arg(QDir::toNativeSeparators(path), foreign.join(", ")));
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

    // The lock comes before the upgrade, which writes.
    StudyLock lock;
    if (takesLocks && !lockStudy(lock, path, QStringLiteral("Elle n'est pas ouverte ici.")))
        return false;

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
        // A dataset that fails says so itself; a connection that fails does not.
        const QSqlDatabase db = dmdDatas().projectDb();
        const bool connected = db.isOpen();
        const QString reason = connected ? QString() : sqliteMessage(db.lastError());
        dmdDatas().closeStudy();
        G_Code::StudyOpen = false;
        if (!connected)
            prompts().error(QStringLiteral("L'étude %1 ne peut pas être ouverte.\n%2")
                                .arg(shownPath(path), reason));
        return false;
    }
    if (lock.isHeld())
        dmdDatas().keepStudyLock(std::move(lock));
    G_Code::StudyOpen = true;
    SafeWrite::setOpenStudy(path);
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
    // Another program's open study is never replaced under it; ours is held while the new
    // file is made, so that no program opens it meanwhile.
    StudyLock creating;
    if (!lockStudy(creating, path, QStringLiteral("Elle n'est pas remplacée.")))
        return false;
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
        return NewStudy(path); // refuses it with its own message, before any question
    if (const QString inUse = studyInUseMessage(path); !inUse.isEmpty()) {
        prompts().error(inUse);
        return false;
    }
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
