/*
 * Lets each study be held by one running program at a time, through a lock file created
 * exclusively beside it and naming the user, machine, process id, start time and boot id.
 * acquire() and takeOver() go through createLockFile, which counts every holder in a process-wide
 * table keyed by a normalised path. release() lowers that count and removes the file only at zero,
 * and only when the file still names this process. When a file is already there, readOwner parses
 * it and isLeftByCrash uses machine, boot id and process state to decide whether its writer has
 * gone. A StudyLock object holds one key at most and can be moved but not copied.
 */
#include "StudyLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSysInfo>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <unistd.h>
#endif

namespace zetan {

namespace {

// Studies locked by this process, by key path, with the number of holders.
QHash<QString, int>& holders() {
    // Built on the first call and kept for the life of the process. A key is present only while
    // its count is above zero, because release() erases it when the count reaches zero.
    static QHash<QString, int> counts;
    return counts;
}

// One spelling per file, whether it exists yet or not, so that a study created then
// opened is the same key.
QString keyPath(const QString& study) {
    const QFileInfo info(study);
    // canonicalFilePath() is empty for a file that does not exist yet. In that case the existing
    // folder is resolved and the name is appended, so "/data/x/../new.abs" becomes "/data/new.abs"
    // before creation, which is the key the canonical path gives afterwards.
    if (const QString canonical = info.canonicalFilePath(); !canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    // When even the folder is missing, the path is only cleaned of "." and "..", without resolving
    // links.
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                            : folder + '/' + info.fileName();
}

QString lockPathOf(const QString& key) {
    const QFileInfo info(key);
    // Key "/data/projet.abs" gives "/data/.~lock.projet.abs#", in the same folder as the study.
    return info.absolutePath() + QStringLiteral("/.~lock.") + info.fileName() + '#';
}

QString bootId() {
#ifdef Q_OS_LINUX
    // Only Linux gives a per-boot id here. Everywhere else the result is empty, and isLeftByCrash
    // then skips its restart test.
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (file.open(QIODevice::ReadOnly))
        return QString::fromLatin1(file.readLine(64)).trimmed();
#endif
    return {};
}

bool processAlive(qint64 pid) {
    if (pid <= 0)
        return false;
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    // A process that exists but may not be queried fails with ACCESS_DENIED and counts as alive.
    // Any other failure, including a pid that no longer exists, counts as gone.
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    // STILL_ACTIVE is the exit code reported while the process runs.
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    // EPERM: it runs under another user.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
#ifdef Q_OS_LINUX
    // A process that ended and that its parent has not yet collected ("Z") runs no more.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // In /proc/<pid>/stat, the state letter comes two characters after the last ')'. For "123
    // (zetan) S ...", end is 10 and line.at(12) is 'S'. The last ')' is used because the command
    // name may itself hold one.
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readLine(512);
        const qsizetype end = line.lastIndexOf(')');
        if (end >= 0 && end + 2 < line.size() && line.at(end + 2) == 'Z')
            return false;
    }
#endif
    // When /proc cannot be read, the kill() test alone decides.
    return true;
#endif
}

bool sameMachine(const QString& a, const QString& b) {
    // Machine names are compared without case, so "POSTE-12" written by one program matches
    // "poste-12" read by another.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool namesThisProcess(const StudyLockOwner& owner) {
    // Recognises a file this process could have written. release() uses it to remove only its own
    // file. createLockFile and takeOver use it to treat a file left by an earlier run with the
    // same pid as stale.
    return owner.readable && owner.pid == QCoreApplication::applicationPid() &&
           sameMachine(owner.machine, StudyLock::currentMachine());
}

QString oneLine(QString text) {
    // readOwner reads one key per line, so a line break inside a user or machine name would split
    // it.
    text.replace('\n', ' ').replace('\r', ' ');
    return text.trimmed();
}

QByteArray lockContent() {
    // The first line has no '=' and readOwner skips it. The other keys must match the ones
    // readOwner looks for.
    QStringList lines{QStringLiteral("Zetan"),
                      "utilisateur=" + oneLine(StudyLock::currentUser()),
                      "machine=" + oneLine(StudyLock::currentMachine()),
                      "processus=" + QString::number(QCoreApplication::applicationPid()),
                      "depuis=" + QDateTime::currentDateTime().toString(Qt::ISODate),
                      "demarrage=" + bootId()};
    return (lines.join('\n') + '\n').toUtf8();
}

// Creates the lock file exclusively; on failure says why through the result.
StudyLock::Result createLockFile(const QString& key, StudyLockOwner* owner, int attempts = 3) {
    const QString path = lockPathOf(key);
    QFile file(path);
    // NewOnly fails when the file already exists. This makes creation the single test that decides
    // between programs racing for the same study.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const QByteArray content = lockContent();
        const bool written = file.write(content) == content.size() && file.flush();
        file.close();
        // A file that could not be written completely is removed, and the study counts as
        // unlockable rather than held.
        if (!written) {
            file.remove();
            return StudyLock::Result::NotPossible;
        }
        // The count rises only once the file is complete. The caller records the key in `held` on
        // Taken.
        ++holders()[key];
        return StudyLock::Result::Taken;
    }
    // Opening failed and there is no file, as in a read-only folder. lockStudy lets such a study
    // through.
    if (!QFileInfo::exists(path))
        return StudyLock::Result::NotPossible;
    std::optional<StudyLockOwner> found = StudyLock::readOwner(key);
    if (found && !found->readable) {
        // Another program may be writing it this very moment.
        QThread::msleep(200);
        found = StudyLock::readOwner(key);
    }
    // The recursion is bounded by `attempts`: the default of 3 allows at most two more tries when
    // the file vanishes between the open and the read.
    if (!found) // gone meanwhile
        return attempts > 1 ? createLockFile(key, owner, attempts - 1)
                            : StudyLock::Result::NotPossible;
    // `owner` is filled only when a file was found, which covers both LeftByCrash and HeldByOther.
    if (owner)
        *owner = *found;
    // Our own process id without our holding it: an earlier run that had the same id.
    if (namesThisProcess(*found) || StudyLock::isLeftByCrash(*found))
        return StudyLock::Result::LeftByCrash;
    return StudyLock::Result::HeldByOther;
}

} // namespace

// Going out of scope unlocks the study, unless the lock was moved out first.
StudyLock::~StudyLock() {
    release();
}

// The moved-from object is left empty, so its destructor releases nothing, and the holder count
// passes over unchanged.
StudyLock::StudyLock(StudyLock&& other) noexcept : held(std::move(other.held)) {
    other.held.clear();
}

StudyLock& StudyLock::operator=(StudyLock&& other) noexcept {
    if (this != &other) {
        // The object's own hold goes first, since one object holds one key at most.
        release();
        held = std::move(other.held);
        other.held.clear();
    }
    return *this;
}

StudyLock::Result StudyLock::acquire(const QString& study, StudyLockOwner* owner) {
    // A second acquire of the same study with a count of 1 drops it to zero, which removes the
    // file, and then creates it again.
    release();
    const QString key = keyPath(study);
    // Another holder in this process already has the file, so the study is shared by counting and
    // no file is touched.
    if (holders().contains(key)) {
        ++holders()[key];
        held = key;
        return Result::Taken;
    }
    const Result result = createLockFile(key, owner);
    if (result == Result::Taken)
        held = key;
    return result;
}

StudyLock::Result StudyLock::takeOver(const QString& study, StudyLockOwner* owner) {
    release();
    const QString key = keyPath(study);
    // This process already holds it, so a takeover becomes a shared acquire.
    if (holders().contains(key))
        return acquire(study, owner);
    if (const auto found = readOwner(key)) {
        // The holder is checked again at this moment, so a program that came back or took the file
        // since the first look is refused.
        if (!namesThisProcess(*found) && !isLeftByCrash(*found)) {
            if (owner)
                *owner = *found;
            return Result::HeldByOther;
        }
        // Only a file still judged stale is removed. When readOwner finds no file, creation goes
        // ahead directly.
        QFile::remove(lockPathOf(key));
    }
    // A LeftByCrash here means another program created a file between the removal and this call.
    const Result result = createLockFile(key, owner);
    if (result == Result::Taken)
        held = key;
    // Taken over by someone else between our removal and our creation.
    return result == Result::LeftByCrash ? Result::HeldByOther : result;
}

void StudyLock::release() {
    if (held.isEmpty())
        return;
    const QString key = held;
    // `held` is cleared before counting, so a second release() does nothing.
    held.clear();
    auto found = holders().find(key);
    if (found == holders().end())
        return;
    // Other holders in this process keep the file.
    if (--found.value() > 0)
        return;
    holders().erase(found);
    // Only our own file: one that another program put in its place stays.
    const auto owner = readOwner(key);
    // The file is read again, so a lock that another program put in its place after a takeover
    // stays.
    if (owner && namesThisProcess(*owner))
        QFile::remove(lockPathOf(key));
}

QString StudyLock::lockFilePath(const QString& study) {
    return lockPathOf(keyPath(study));
}

std::optional<StudyLockOwner> StudyLock::readOwner(const QString& study) {
    // The study path is normalised here, so callers may pass any spelling.
    QFile file(lockPathOf(keyPath(study)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 4096 bytes are read, and anything past that is ignored.
    constexpr qint64 kLargestLockFile = 4096;
    StudyLockOwner owner;
    const QStringList lines =
        QString::fromUtf8(file.read(kLargestLockFile)).split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf('=');
        // Skips lines with no '=' or with an empty key, such as the "Zetan" line.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("utilisateur"))
            owner.user = value;
        else if (key == QLatin1String("machine"))
            owner.machine = value;
        else if (key == QLatin1String("processus"))
            owner.pid = value.toLongLong();
        else if (key == QLatin1String("depuis"))
            owner.since = QDateTime::fromString(value, Qt::ISODate);
        else if (key == QLatin1String("demarrage"))
            owner.bootId = value;
    }
    // Only the pid and the machine are required. The user, start time and boot id may be missing.
    owner.readable = owner.pid > 0 && !owner.machine.isEmpty();
    return owner;
}

bool StudyLock::isLeftByCrash(const StudyLockOwner& owner) {
    // An unreadable file counts as left by a crash, so acquire reports LeftByCrash and the caller
    // may offer to take it over.
    if (!owner.readable)
        return true;
    if (!sameMachine(owner.machine, currentMachine()))
        return false; // nothing tells from here whether it still runs
    const QString boot = bootId();
    // Both boot ids must be known. If either is empty, the pid test decides.
    if (!owner.bootId.isEmpty() && !boot.isEmpty() && owner.bootId != boot)
        return true; // the machine restarted since
    return !processAlive(owner.pid);
}

bool StudyLock::isHeldByThisProcess(const QString& study) {
    return holders().contains(keyPath(study));
}

std::optional<StudyLockOwner> StudyLock::liveOwner(const QString& study) {
    // A lock this process holds is not a live owner, so studyInUseMessage stays empty for the
    // study that is open here.
    if (isHeldByThisProcess(study))
        return std::nullopt;
    const auto owner = readOwner(study);
    if (!owner || namesThisProcess(*owner) || isLeftByCrash(*owner))
        return std::nullopt;
    return owner;
}

QString StudyLock::currentUser() {
    // The first variable that is not empty wins, in this order.
    for (const char* name : {"USER", "USERNAME", "LOGNAME"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
#ifndef Q_OS_WIN
    // When no variable is set outside Windows, the name comes from the password entry of the real
    // user id.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
#endif
    return QStringLiteral("un utilisateur inconnu");
}

QString StudyLock::currentMachine() {
    const QString name = QSysInfo::machineHostName();
    // The placeholder keeps the lock file's machine line non-empty, which readOwner requires.
    return name.isEmpty() ? QStringLiteral("un poste inconnu") : name;
}

} // namespace zetan
