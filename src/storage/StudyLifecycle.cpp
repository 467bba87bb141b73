#include "StudyLifecycle.h"

#include "Datas_dmd.h"
#include "G_Code.h"
#include "SafeWrite.h"
#include "Settings.h"
#include "SqliteMessages.h"
#include "SqliteSafety.h"
#include "StudyLock.h"
#include "StudyUpgrade.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QTemporaryFile>
#include <filesystem>

namespace zetan {

namespace {
void setError(QString* error, const QString& message) {
    if (error)
        *error = message;
}

bool samePath(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.exists() ? fa.canonicalFilePath() : fa.absoluteFilePath();
    const QString cb = fb.exists() ? fb.canonicalFilePath() : fb.absoluteFilePath();
    return ca == cb;
}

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

QString leftByCrashText(const QString& study, const StudyLockOwner& owner) {
    return owner.readable
               ? QStringLiteral("L'étude « %1 » a été laissée ouverte par Zetan (%2), qui s'est "
                                "arrêté sans la fermer.")
                     .arg(shownPath(study), holderText(owner))
               : QStringLiteral("L'étude « %1 » porte un verrou illisible (fichier « %2 »), sans "
                                "doute laissé par un arrêt de Zetan.")
                     .arg(shownPath(study), QFileInfo(StudyLock::lockFilePath(study)).fileName());
}

// Takes `study`'s lock; one left by a crash only when the caller says so. A folder where no
// lock can be made (read-only) lets the study through: nothing can write it there either.
// `refusal` ends the message when another program holds it.
bool lockStudy(StudyLock& lock, const QString& study, const QString& refusal, StudyAccess* access,
               QString* error) {
    StudyLockOwner owner;
    StudyLock::Result result = lock.acquire(study, &owner);
    if (result == StudyLock::Result::LeftByCrash) {
        if (!access || !access->takeOverLeftLock) {
            const QString left = leftByCrashText(study, owner);
            if (access)
                access->leftLockQuestion = left + QStringLiteral("\nVoulez-vous la reprendre ?");
            setError(error, left + QStringLiteral("\nElle n'est pas reprise."));
            return false;
        }
        result = lock.takeOver(study, &owner);
    }
    if (result == StudyLock::Result::HeldByOther) {
        setError(error, lockedMessage(study, owner) + ' ' + refusal + '\n' + lockAdvice(study));
        return false;
    }
    return true;
}

// Makes `path` the open study; a refused file leaves the previous one open, as it was.
bool switchStudy(const QString& path, StudyAccess* access, QString* error) {
    const QString previous = G_Code::StudyPath;
    const bool previousOpen = G_Code::StudyOpen;
    G_Code::StudyPath = path;
    if (openCurrentStudy(access, error))
        return true;
    G_Code::StudyPath = previous;
    // The connection may already have left the previous study: go back to it.
    if (previousOpen && !G_Code::StudyOpen) {
        QString reopenError;
        if (!openCurrentStudy(&reopenError) && error && !reopenError.isEmpty())
            *error = error->isEmpty() ? reopenError : *error + '\n' + reopenError;
    }
    return false;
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

bool parameterFileMissing() {
    G_Code::applicationFolder(); // sets ParameterFilePath when nothing has yet
    return !QFileInfo::exists(G_Code::ParameterFilePath);
}

bool openParameterFile(QString* error) {
    G_Code::applicationFolder(); // portable by default: Datas/Parametres.abs beside the program
    const QString path = G_Code::ParameterFilePath;
    if (!QFileInfo::exists(path)) {
        setError(error, QStringLiteral("Le fichier %1 est manquant, l'application va se terminer !")
                            .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    TdmdDatas& datas = dmdDatas();
    if (!datas.connectParameters(path)) {
        const QString reason = sqliteMessage(datas.parametersDb().lastError());
        datas.closeParameters();
        setError(error, QStringLiteral("Le fichier %1 ne peut pas être ouvert.\n%2")
                            .arg(QDir::toNativeSeparators(path), reason));
        return false;
    }
    // The same guard as a study's: the program's own file holds no code either.
    if (const QStringList foreign = foreignSchemaObjects(datas.parametersDb());
        !foreign.isEmpty()) {
        datas.closeParameters();
        setError(error, QStringLiteral("Le fichier de paramètres %1 contient des éléments "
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

bool upgradeStudyFile(const QString& path, QString* error) {
    QString reason;
    const bool upgraded =
        onOwnConnection(QStringLiteral("BaseMiseAJour"), path, OpenMode::ReadWrite, &reason,
                        [&](QSqlDatabase db) { return upgradeStudy(db, &reason); });
    if (!upgraded)
        setError(error, QStringLiteral("La mise à jour de l'étude %1 a échoué ; "
                                       "le fichier n'a pas été modifié.\n%2")
                            .arg(path, reason));
    return upgraded;
}

bool openCurrentStudy(StudyAccess* access, QString* error) {
    setError(error, QString());
    if (G_Code::StudyPath.isEmpty()) {
        G_Code::StudyOpen = false;
        return false;
    }
    const QString path = G_Code::StudyPath;
    if (!QFileInfo::exists(path))
        return false;

    if (const QString problem = studyFileProblem(path); !problem.isEmpty()) {
        setError(error, problem);
        return false;
    }

    // The lock comes before the upgrade, which writes.
    StudyLock lock;
    if (takesLocks &&
        !lockStudy(lock, path, QStringLiteral("Elle n'est pas ouverte ici."), access, error))
        return false;

    if (!upgradeStudyFile(path, error))
        return false;

    if (!dmdDatas().connectStudy(path)) {
        // A dataset that fails says so itself; a connection that fails does not.
        const QSqlDatabase db = dmdDatas().projectDb();
        const bool connected = db.isOpen();
        const QString reason = connected ? QString() : sqliteMessage(db.lastError());
        dmdDatas().closeStudy();
        G_Code::StudyOpen = false;
        if (!connected)
            setError(error, QStringLiteral("L'étude %1 ne peut pas être ouverte.\n%2")
                                .arg(shownPath(path), reason));
        return false;
    }
    if (lock.isHeld())
        dmdDatas().keepStudyLock(std::move(lock));
    G_Code::StudyOpen = true;
    SafeWrite::setOpenStudy(path);
    return true;
}

bool openCurrentStudy(QString* error) {
    return openCurrentStudy(nullptr, error);
}

bool isParameterFile(const QString& path) {
    G_Code::applicationFolder(); // sets ParameterFilePath when nothing has yet
    return samePath(path, G_Code::ParameterFilePath);
}

bool createStudy(const QString& chosenPath, StudyAccess* access, QString* error) {
    setError(error, QString());
    // Only the .abs file is replaced: a file chosen under another extension stays.
    const QString path = QFileInfo(withStudyExtension(chosenPath)).absoluteFilePath();
    if (isParameterFile(path)) {
        setError(error, QStringLiteral("Le fichier %1 est le fichier de paramètres de Zetan : "
                                       "il ne peut pas être remplacé par une étude.\n"
                                       "Veuillez choisir un autre nom.")
                            .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // Another program's open study is never replaced under it; ours is held while the new
    // file is made, so that no program opens it meanwhile.
    StudyLock creating;
    if (!lockStudy(creating, path, QStringLiteral("Elle n'est pas remplacée."), access, error))
        return false;

    // The study is built complete under a temporary name beside its target, and moved
    // over it only then: a failure leaves the old file, and the open study, as they were.
    QTemporaryFile temporary(QFileInfo(path).absolutePath() + "/.zetan-nouveau-XXXXXX.abs");
    QString reason;
    const bool made =
        temporary.open() && (temporary.close(), true) &&
        onOwnConnection(TdmdDatas::dbNouveau, temporary.fileName(), OpenMode::ReadWrite, &reason,
                        [&](QSqlDatabase db) {
                            return createStudyTables(db, &reason) && upgradeStudy(db, &reason);
                        });
    if (!made) {
        if (reason.isEmpty())
            reason = temporary.errorString();
        QFile::remove(temporary.fileName() + "-journal");
        setError(error, QStringLiteral("L'étude %1 n'a pas pu être créée.\n%2")
                            .arg(QDir::toNativeSeparators(path), reason));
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
        QString reopenError;
        if (replacingOpenStudy && !openCurrentStudy(&reopenError) && !reopenError.isEmpty())
            reopenError.prepend('\n');
        setError(error, QStringLiteral("L'étude %1 n'a pas pu être créée.\n%2")
                                .arg(QDir::toNativeSeparators(path),
                                     QString::fromStdString(renameError.message())) +
                            reopenError);
        return false;
    }
    temporary.setAutoRemove(false); // it is the study now
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (replacingOpenStudy) {
        G_Code::StudyPath = QString();
        G_Code::StudyOpen = false;
    }
    return switchStudy(path, access, error);
}

bool createStudy(const QString& path, QString* error) {
    return createStudy(path, nullptr, error);
}

bool openStudy(const QString& path, StudyAccess* access, QString* error) {
    setError(error, QString());
    if (!QFileInfo::exists(path)) {
        setError(error, QStringLiteral("Le fichier %1 n'existe pas.").arg(path));
        return false;
    }
    if (!switchStudy(path, access, error))
        return false;
    WriteSettings();
    return true;
}

bool openStudy(const QString& path, QString* error) {
    return openStudy(path, nullptr, error);
}

} // namespace zetan
