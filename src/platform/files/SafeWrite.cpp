/*
 * Writes output files by first filling a temporary file beside the target, and renaming it over
 * the target only after every write, the sync to disk and a second check of the target have
 * succeeded. Each entry point (writeFile, OutputFile, temporaryPathFor with commitTemporary)
 * starts in createTemporary, which refuses guarded targets through checkOutputTarget. Each ends in
 * finish, which syncs, checks again and renames, or removes the temporary. The guard list is
 * shared by the whole process behind guardsMutex and is filled by protectPath, protectProgramFiles
 * and setOpenStudy. messageFor turns the errno of a failed call into the French message.
 */
#include "SafeWrite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QList>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zetan::SafeWrite {

namespace {

// One guarded file: its cleaned absolute path, compared as text by protectPath and unprotectPath,
// and the label named in a refusal; checkOutputTarget puts a generic label in place of an empty
// one.
struct Guard {
    QString path; // absolute, cleaned
    QString what;
};

QMutex guardsMutex;
QList<Guard>& guards() {
    static QList<Guard> list;
    return list;
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

bool fail(QString* error, const QString& message) {
    if (error)
        *error = message;
    return false;
}

// What went wrong, in the user's words; `err` is the errno of the failed call.
QString messageFor(int err, const QString& target) {
    // Several errno values share one message. A full disk, a quota and the file-size limit all
    // read as a full disk, and access, permission and read-only file system all read as a
    // read-only folder. Any other code, EEXIST and EBADF included, gives the generic text with its
    // number.
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("Le disque est plein : le fichier « %1 » n'a pas pu être écrit. "
                              "Libérez de la place puis recommencez.")
            .arg(shown(target));
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("Le dossier « %1 » est en lecture seule : le fichier « %2 » n'a "
                              "pas pu y être écrit. Choisissez un autre dossier.")
            .arg(shown(folderOf(target)), QFileInfo(target).fileName());
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Le dossier « %1 » n'existe pas : le fichier « %2 » n'a pas pu "
                              "être écrit.")
            .arg(shown(folderOf(target)), QFileInfo(target).fileName());
    case EISDIR:
        return QStringLiteral("« %1 » est un dossier : donnez un nom de fichier.")
            .arg(shown(target));
    case ENAMETOOLONG:
        return QStringLiteral("Le nom du fichier « %1 » est trop long.").arg(shown(target));
    default:
        return QStringLiteral("Impossible d'écrire le fichier « %1 » (erreur système %2).")
            .arg(shown(target))
            .arg(err);
    }
}

// Equal cleaned absolute paths match even before the file exists. Otherwise both paths must exist
// and name the same device and inode, which catches a hard link, a symbolic link or another
// spelling of a guarded file.
bool sameFile(const QString& a, const QString& b) {
    if (QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
        QDir::cleanPath(QFileInfo(b).absoluteFilePath()))
        return true;
    struct stat sa {};
    struct stat sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// An absent or unreadable file counts as no database; otherwise the first 16 bytes must equal the
// SQLite header, its closing NUL included.
bool isSqliteDatabase(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray magic("SQLite format 3\0", 16);
    return file.read(magic.size()) == magic;
}

// Writes all of `size` bytes, retrying after signals; returns 0 or the errno.
int writeAll(int fd, const char* data, qint64 size) {
    // write may store fewer bytes than asked, so the loop advances by what was stored until
    // nothing remains; a zero-byte write is reported as ENOSPC so the loop cannot spin.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        data += n;
        size -= n;
    }
    return 0;
}

// A new temporary beside the target, open for writing; -1 with the message on failure.
int createTemporary(const QString& target, QString* temporary, QString* error) {
    // The target is refused before any temporary exists, so a guarded file never gets one beside
    // it.
    if (!checkOutputTarget(target, error))
        return -1;
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        fail(error, messageFor(ENOENT, target));
        return -1;
    }
    // Long names are cut so that the temporary's name stays within the system's limit.
    const QString base = info.fileName().left(120);
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Each attempt draws six of the 62 letters and digits, so a target "report.pdf" gets a name
    // such as ".zetan-report.pdf-aB3xQ9" in the same folder, which keeps the later rename on one
    // file system. O_EXCL makes the open fail on any existing name, so no file already there is
    // reused; after 100 collisions the call gives up.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += QLatin1Char(Letters[QRandomGenerator::global()->bounded(62)]);
        const QString path = folder + QStringLiteral("/.zetan-") + base + u'-' + suffix;
        // 0666 through the umask: the permissions every new file of the user gets.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            // A taken name or an interrupted open only moves on to another name; any other error
            // ends the search with the message for that errno.
            if (errno == EEXIST || errno == EINTR)
                continue;
            fail(error, messageFor(errno, target));
            return -1;
        }
        // A replaced file keeps its own permissions.
        struct stat old {};
        // Only a regular file's mode is copied, setuid, setgid and sticky bits included; a missing
        // or non-regular target leaves the umask's permissions.
        if (::stat(QFile::encodeName(target).constData(), &old) == 0 && S_ISREG(old.st_mode))
            ::fchmod(fd, old.st_mode & 07777);
        *temporary = path;
        return fd;
    }
    fail(error, messageFor(EEXIST, target));
    return -1;
}

// Syncing the folder makes the renamed entry itself durable; a folder that cannot be opened is
// skipped without a message.
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Syncs and closes `fd` (a temporary written in full), then renames it over the target.
// On any failure the temporary is removed and the target left as it was.
bool finish(int fd, const QString& temporary, const QString& target, QString* error) {
    // The content must be on disk before the rename makes it the target, and the rename is the
    // last step that can fail, so the target is always either the old file or the complete new
    // one.
    const QByteArray temp = QFile::encodeName(temporary);
    int err = 0;
    // EINVAL, from a descriptor that cannot be synced, is not a failure. A close error counts only
    // when no sync error came first and the close was not interrupted.
    if (::fsync(fd) != 0 && errno != EINVAL)
        err = errno;
    if (::close(fd) != 0 && err == 0 && errno != EINTR)
        err = errno;
    if (err != 0) {
        ::unlink(temp.constData());
        return fail(error, messageFor(err, target));
    }
    // The target is checked again: it may have been made a database or a folder meanwhile.
    if (!checkOutputTarget(target, error)) {
        ::unlink(temp.constData());
        return false;
    }
    if (::rename(temp.constData(), QFile::encodeName(target).constData()) != 0) {
        err = errno;
        ::unlink(temp.constData());
        return fail(error, messageFor(err, target));
    }
    syncFolder(folderOf(target));
    return true;
}

// Unbuffered device over the temporary's descriptor, so that the first failed write
// is known with its cause and cannot be lost in a buffer.
class TemporaryDevice : public QIODevice {
public:
    int fd = -1;
    // Sticky: after one failed write every later write is refused without touching the descriptor,
    // so a writer cannot leave a gap and carry on; commit and failure read it.
    int firstError = 0;

    // Random access lets a writer seek back to patch earlier bytes; seek moves the descriptor's
    // offset first and only then the device's position.
    bool isSequential() const override { return false; }
    qint64 size() const override {
        struct stat st {};
        return fd >= 0 && ::fstat(fd, &st) == 0 ? qint64(st.st_size) : 0;
    }
    bool seek(qint64 pos) override {
        if (fd < 0 || ::lseek(fd, off_t(pos), SEEK_SET) < 0)
            return false;
        return QIODevice::seek(pos);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (firstError != 0)
            return -1;
        firstError = writeAll(fd, data, size);
        return firstError == 0 ? size : -1;
    }
};

} // namespace

// The whole buffer goes through writeAll and then finish; a failed write closes the descriptor and
// removes the temporary before the message is returned.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
    QString temporary;
    const int fd = createTemporary(path, &temporary, error);
    if (fd < 0)
        return false;
    if (const int err = writeAll(fd, bytes.constData(), bytes.size()); err != 0) {
        ::close(fd);
        discardTemporary(temporary);
        return fail(error, messageFor(err, path));
    }
    return finish(fd, temporary, path, error);
}

struct OutputFile::Private {
    QString target;
    QString temporary;
    TemporaryDevice device;
};

OutputFile::OutputFile(const QString& path) : d(std::make_unique<Private>()) {
    d->target = path;
}

// Only an uncommitted object still holds a descriptor here, and its temporary is removed; commit
// leaves the descriptor at -1, so nothing is done after it.
OutputFile::~OutputFile() {
    if (d->device.fd >= 0) {
        d->device.close();
        ::close(d->device.fd);
        discardTemporary(d->temporary);
    }
}

// A second open while a temporary is open keeps that one; a new temporary starts with no recorded
// error.
bool OutputFile::open(QString* error) {
    if (d->device.fd >= 0)
        return true;
    d->device.fd = createTemporary(d->target, &d->temporary, error);
    if (d->device.fd < 0)
        return false;
    d->device.firstError = 0;
    d->device.open(QIODevice::WriteOnly);
    return true;
}

QIODevice* OutputFile::device() {
    return &d->device;
}

// Without an open temporary the message is the generic one for EBADF. The descriptor and error are
// read before the device closes and fd becomes -1, so the destructor never touches this temporary
// again, whatever finish does.
bool OutputFile::commit(QString* error) {
    if (d->device.fd < 0)
        return fail(error, messageFor(EBADF, d->target));
    const int fd = d->device.fd;
    const int err = d->device.firstError;
    d->device.close();
    d->device.fd = -1;
    if (err != 0) {
        ::close(fd);
        discardTemporary(d->temporary);
        return fail(error, messageFor(err, d->target));
    }
    return finish(fd, d->temporary, d->target, error);
}

QString OutputFile::failure(const QString& otherwise) const {
    return d->device.firstError != 0 ? messageFor(d->device.firstError, d->target) : otherwise;
}

// The descriptor is closed at once because the library reopens the file by name; the permissions
// createTemporary set stay on the file.
QString temporaryPathFor(const QString& target, QString* error) {
    QString temporary;
    const int fd = createTemporary(target, &temporary, error);
    if (fd < 0)
        return {};
    ::close(fd);
    return temporary;
}

bool commitTemporary(const QString& temporary, const QString& target, QString* error) {
    // The temporary is reopened read-only only to get a descriptor to sync; if it cannot be opened
    // it is removed and the open's errno is reported.
    const int fd = ::open(QFile::encodeName(temporary).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        discardTemporary(temporary);
        return fail(error, messageFor(err, target));
    }
    return finish(fd, temporary, target, error);
}

void discardTemporary(const QString& temporary) {
    if (!temporary.isEmpty())
        ::unlink(QFile::encodeName(temporary).constData());
}

void protectPath(const QString& path, const QString& what) {
    if (path.isEmpty())
        return;
    // An empty path is ignored; a path already guarded keeps its single entry and takes the new
    // label.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QMutexLocker lock(&guardsMutex);
    for (Guard& g : guards())
        if (g.path == clean) {
            g.what = what;
            return;
        }
    guards().append({clean, what});
}

void protectPath(const QString& path) {
    protectPath(path, {});
}

void unprotectPath(const QString& path) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QMutexLocker lock(&guardsMutex);
    guards().removeIf([&](const Guard& g) { return g.path == clean; });
}

void protectProgramFiles(const QString& parameterFile, const QString& dataFolder) {
    protectPath(parameterFile, QStringLiteral("le fichier de paramètres de Zetan"));
    if (dataFolder.isEmpty())
        return;
    const QDir data(dataFolder);
    for (const QString& name : data.entryList({QStringLiteral("Modele_*.docx")}, QDir::Files))
        protectPath(data.filePath(name), QStringLiteral("un modèle de document de Zetan"));
}

void setOpenStudy(const QString& path) {
    // Its own mutex serialises the swap. The previous study is unguarded before the new one is
    // guarded, so passing the same path twice still leaves it guarded.
    static QString current;
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (!current.isEmpty())
        unprotectPath(current);
    current = path;
    if (!current.isEmpty())
        protectPath(current, QStringLiteral("l'étude ouverte"));
}

bool checkOutputTarget(const QString& path, QString* error) {
    if (path.trimmed().isEmpty())
        return fail(error, QStringLiteral("Aucun nom de fichier n'est donné."));
    const QFileInfo info(path);
    if (info.isDir())
        return fail(error, messageFor(EISDIR, path));
    // The list is copied under the lock so that the stat calls of sameFile run without holding the
    // mutex.
    QList<Guard> list;
    {
        QMutexLocker lock(&guardsMutex);
        list = guards();
    }
    for (const Guard& g : list)
        if (sameFile(path, g.path)) {
            const QString what = g.what.isEmpty() ? QStringLiteral("un fichier protégé") : g.what;
            return fail(error, QStringLiteral("« %1 » est %2 : il ne peut pas être remplacé. "
                                              "Choisissez un autre nom de fichier.")
                                   .arg(shown(path), what));
        }
    // Only an existing file is read for the SQLite header; a path not created yet passes.
    if (info.exists() && isSqliteDatabase(path))
        return fail(error, QStringLiteral("« %1 » est une étude ou une base de données : il ne "
                                          "peut pas être remplacé. Choisissez un autre nom de "
                                          "fichier.")
                               .arg(shown(path)));
    return true;
}

QString diskFullMessage(int err, const QString& target) {
    return err == ENOSPC || err == EDQUOT || err == EFBIG ? messageFor(err, target) : QString();
}

void removeStaleFiles(const QStringList& folders, int ageSeconds) {
    static const QRegularExpression workFolder(QStringLiteral("^Zetan-[A-Za-z0-9]{6}$"));
    const QDateTime limit = QDateTime::currentDateTime().addSecs(-qint64(ageSeconds));
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // Only entries directly inside each folder are examined, never deeper ones. Anything
        // modified after the limit stays, so a run still going on keeps its files.
        for (const QFileInfo& entry : entries) {
            const QString name = entry.fileName();
            if (entry.lastModified() > limit)
                continue;
            // A ".zetan-" entry is removed only when it is not a directory; a work folder is
            // removed with its contents only when it is a real directory, not a symbolic link.
            if (name.startsWith(QLatin1String(".zetan-")) && !entry.isDir())
                QFile::remove(entry.absoluteFilePath());
            else if (entry.isDir() && !entry.isSymLink() && workFolder.match(name).hasMatch())
                QDir(entry.absoluteFilePath()).removeRecursively();
        }
    }
}

} // namespace zetan::SafeWrite
