#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace zetan {

// Who holds a study, as its lock file says.
struct StudyLockOwner {
    QString user;
    QString machine;
    qint64 pid = 0;
    QDateTime since;
    QString bootId;        // the machine's start, when the system tells it
    bool readable = false; // false: a lock file that says nothing usable
};

// A study open in a program holds a lock file beside it, ".~lock.<name>#", created
// exclusively (that works on a shared folder too) and naming the user, the machine and the
// process. Within one process the same study may be locked several times (a study reopened,
// or replaced while it is open): the file goes only with the last holder.
class StudyLock {
public:
    enum class Result {
        Taken,       // the lock is ours
        HeldByOther, // another running program holds it
        LeftByCrash, // its program is gone (same machine, process ended): takeOver() may follow
        NotPossible  // no lock file can be made there (a read-only folder)
    };

    StudyLock() = default;
    ~StudyLock();
    StudyLock(StudyLock&& other) noexcept;
    StudyLock& operator=(StudyLock&& other) noexcept;
    StudyLock(const StudyLock&) = delete;
    StudyLock& operator=(const StudyLock&) = delete;

    // Tries to take `study`'s lock (releasing any lock this object held). On HeldByOther and
    // LeftByCrash, `owner` says who holds it.
    Result acquire(const QString& study, StudyLockOwner* owner = nullptr);
    // Replaces a lock left by a crash with ours; refused (HeldByOther) when its holder came
    // back to life or another program took it meanwhile.
    Result takeOver(const QString& study, StudyLockOwner* owner = nullptr);
    void release();

    bool isHeld() const { return !held.isEmpty(); }
    QString study() const { return held; }

    static QString lockFilePath(const QString& study);
    // The lock file's holder, when there is a lock file.
    static std::optional<StudyLockOwner> readOwner(const QString& study);
    // Same machine and its process gone (or the machine restarted since).
    static bool isLeftByCrash(const StudyLockOwner& owner);
    static bool isHeldByThisProcess(const QString& study);
    // A lock held by another program that is still running (or that cannot be checked,
    // on another machine): a writer must leave the study alone.
    static std::optional<StudyLockOwner> liveOwner(const QString& study);

    // This program's user and machine, as a lock file names them.
    static QString currentUser();
    static QString currentMachine();

private:
    QString held; // the study's key path
};

} // namespace zetan
