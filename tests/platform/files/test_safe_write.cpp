// The safe-write routine on real files: new and replaced files, the previous file kept
// byte-identical when the disk fills (a lowered file-size limit), permissions under umask
// 022, the refused targets, and the start-up cleanup of what a killed run left.
#include "FileSizeLimit.h"
#include "SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zetan;
using zetan::testing::FileSizeLimit;

namespace {

// Returns an empty array when the file cannot be opened, so an absent target reads the same as an
// empty one.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes directly with QFile and bypasses SafeWrite, to lay down the previous content a test then
// expects to survive; a failed QVERIFY here returns from this helper only, and the failure is
// still recorded.
void writePlain(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Keeps only the permission bits, so 0644 compares directly; gives -1 when stat fails, which never
// equals an expected mode.
int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Looks for the hidden ".zetan-" prefix the temporaries carry (see abandonedOutputLeavesNothing);
// an empty list means a write left nothing behind.
QStringList temporariesIn(const QString& folder) {
    return QDir(folder).entryList({".zetan-*"}, QDir::Files | QDir::Hidden);
}

// Builds a real SQLite file with one table, so targets made here are databases by content,
// whatever their extension; the inner block destroys the connection and query before
// removeDatabase, which Qt requires for a clean removal.
void makeSqlite(const QString& path) {
    {
        // The one fixed connection name is reused on every call, which is why it is removed again
        // before returning.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "safe-write");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE Objet (OB_TEXTE TEXT)"));
        db.close();
    }
    QSqlDatabase::removeDatabase("safe-write");
}

// Sets both access and modification times; lutimes acts on a symbolic link itself, so aging the
// Zetan-Lk00Lk link leaves the folder it points to untouched.
void setAge(const QString& path, int seconds) {
    struct timeval times[2];
    ::gettimeofday(&times[0], nullptr);
    // With seconds = 7200 the file looks two hours old, past the 3600-second limit given to
    // removeStaleFiles.
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    QCOMPARE(::lutimes(QFile::encodeName(path).constData(), times), 0);
}

// The three ways output reaches SafeWrite: one whole byte array, a streamed device committed at
// the end, or a temporary path the caller fills itself before committing.
enum class Writer { Bytes, Device, ByName };

// Writes `bytes` to `target` the way each kind of caller does.
bool writeWith(Writer writer, const QString& target, const QByteArray& bytes, QString* error) {
    switch (writer) {
    case Writer::Bytes:
        return SafeWrite::writeFile(target, bytes, error);
    // Until commit, the bytes go to a temporary and the target is not touched.
    case Writer::Device: {
        SafeWrite::OutputFile out(target);
        if (!out.open(error))
            return false;
        // Several writes, as a streaming writer makes; a failed one is not checked here.
        for (qsizetype at = 0; at < bytes.size(); at += 1000)
            out.device()->write(bytes.mid(at, 1000));
        return out.commit(error);
    }
    case Writer::ByName: {
        // An empty path means the target was refused and `error` already holds the reason; no
        // temporary exists to discard then.
        const QString temporary = SafeWrite::temporaryPathFor(target, error);
        if (temporary.isEmpty())
            return false;
        QFile file(temporary);
        // The flush makes a write failure, such as the lowered size limit, show here rather than
        // at commit; on failure the temporary is discarded so no ".zetan-" file is left, and the
        // message is this helper's own, which is why fullDiskKeepsThePreviousFile does not check
        // the disk-full wording for ByName.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
            !file.flush()) {
            SafeWrite::discardTemporary(temporary);
            if (error)
                *error = "écriture refusée";
            return false;
        }
        file.close();
        return SafeWrite::commitTemporary(temporary, target, error);
    }
    }
    // Reached only by a value outside the three enumerators.
    return false;
}

} // namespace

// Needed so addColumn and QFETCH can carry a Writer in data rows.
Q_DECLARE_METATYPE(Writer)

class TestSafeWrite : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // The umask in force before initTestCase, restored by cleanupTestCase.
    mode_t savedMask = 0;

    // Every file lives under the temporary directory and goes away with it.
    QString path(const QString& name) const { return dir.filePath(name); }

    // Shared by every `_data` slot, so each such test runs once per way of writing; the row tags
    // also end up in file names, so rows never share a target.
    void writerRows() {
        QTest::addColumn<Writer>("writer");
        QTest::newRow("bytes") << Writer::Bytes;
        QTest::newRow("device") << Writer::Device;
        QTest::newRow("by name") << Writer::ByName;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // Fixing the umask at 022 makes 0644 the expected mode of a new file, whatever the user's
        // own umask is.
        savedMask = ::umask(022);
    }
    void cleanupTestCase() { ::umask(savedMask); }

    void newAndReplacedFiles_data() { writerRows(); }
    void newAndReplacedFiles() {
        QFETCH(Writer, writer);
        // For example, the "bytes" row writes to "sortie-bytes.txt".
        const QString target = path(QString("sortie-%1.txt").arg(QTest::currentDataTag()));
        QString error;
        QVERIFY2(writeWith(writer, target, "première version", &error), qPrintable(error));
        QCOMPARE(readAll(target), QByteArray("première version"));
        QCOMPARE(modeOf(target), 0644); // the umask's permissions, not rw-------

        // A replaced file takes the new content and keeps its own permissions.
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);
        // 300000 bytes reach the Device writer as 300 writes of 1000 bytes, which exercises
        // streaming across many calls.
        const QByteArray large(300000, 'x');
        QVERIFY2(writeWith(writer, target, large, &error), qPrintable(error));
        QCOMPARE(readAll(target), large);
        QCOMPARE(modeOf(target), 0640);
        // A successful write, new or replacing, leaves no temporary.
        QVERIFY(temporariesIn(dir.path()).isEmpty());
    }

    void fullDiskKeepsThePreviousFile_data() { writerRows(); }
    void fullDiskKeepsThePreviousFile() {
        QFETCH(Writer, writer);
        const QString target = path(QString("plein-%1.csv").arg(QTest::currentDataTag()));
        writePlain(target, "ancien contenu;1\n");
        QString error;
        bool written = true;
        {
            // The limit lasts only for this block, so the read-back below and later tests run
            // without it; 100000 bytes cannot fit under 4096.
            FileSizeLimit limit(4096);
            written = writeWith(writer, target, QByteArray(100000, 'y'), &error);
        }
        QVERIFY(!written);
        // The old content is byte-for-byte intact, so the failed write never reached the target.
        QCOMPARE(readAll(target), QByteArray("ancien contenu;1\n"));
        QVERIFY(temporariesIn(dir.path()).isEmpty());
        if (writer != Writer::ByName) // the caller's own writes failed there
            QVERIFY2(error.contains("disque est plein"), qPrintable(error));
    }

    void pictureThroughTheDevice() {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString target = path("image.png");
        SafeWrite::OutputFile out(target);
        QString error;
        QVERIFY(out.open(&error));
        // QImage::save writes to any QIODevice, so device() serves writers that stream into a
        // device of their own.
        QVERIFY(image.save(out.device(), "PNG"));
        QVERIFY(!QFile::exists(target)); // nothing at the target before the commit
        QVERIFY2(out.commit(&error), qPrintable(error));
        // Reading the pixel back shows the whole PNG arrived at the target through commit.
        QCOMPARE(QImage(target).pixelColor(5, 5), QColor(Qt::darkCyan));
    }

    // A writer that stops without committing (an exception, an early return) leaves the
    // target as it was and no temporary.
    void abandonedOutputLeavesNothing() {
        const QString target = path("abandon.txt");
        writePlain(target, "garde");
        {
            // The object goes out of scope without commit, as an abandoned write would.
            SafeWrite::OutputFile out(target);
            QVERIFY(out.open(nullptr));
            out.device()->write("moitié");
        }
        // Asking for a temporary path creates the file; otherwise modeOf below would give -1. It
        // is placed beside the target and named from it.
        const QString temporary = SafeWrite::temporaryPathFor(target);
        QVERIFY(QFileInfo(temporary).fileName().startsWith(".zetan-abandon.txt-"));
        QCOMPARE(QFileInfo(temporary).absolutePath(), dir.path());
        // The temporary already carries the umask's permissions.
        QCOMPARE(modeOf(temporary), 0644);
        SafeWrite::discardTemporary(temporary);
        // Discarding touches only the temporary; the target keeps its content.
        QCOMPARE(readAll(target), QByteArray("garde"));
        QVERIFY(temporariesIn(dir.path()).isEmpty());
    }

    void failuresAreToldApart_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::newRow("folder as file name") << "un-dossier"
                                             << "est un dossier";
        QTest::newRow("missing folder") << "absent/sortie.png"
                                        << "n'existe pas";
        QTest::newRow("no name") << ""
                                 << "Aucun nom de fichier";
    }
    void failuresAreToldApart() {
        QFETCH(QString, target);
        QFETCH(QString, message);
        // Runs on every row; mkpath also succeeds when the folder already exists.
        QVERIFY(QDir(dir.path()).mkpath("un-dossier"));
        // An empty tag stays an empty path; path("") would name the temporary directory itself and
        // give the folder message instead.
        const QString full = target.isEmpty() ? QString() : path(target);
        QString error;
        QVERIFY(!SafeWrite::writeFile(full, "x", &error));
        QVERIFY2(error.contains(message), qPrintable(error));
        // Each of these failures has its own wording, not the message about another application.
        QVERIFY(!error.contains("autre application"));
        // The failed attempt leaves the folder that stood in the way in place.
        QVERIFY(QFileInfo(path("un-dossier")).isDir());
    }

    // A folder the user may not write in; as root, the write is made by an ordinary user
    // in a child process, for whom a folder of root's is read-only.
    void readOnlyFolder() {
        const QString folder = path("lecture-seule");
        QVERIFY(QDir(dir.path()).mkpath("lecture-seule"));
        writePlain(folder + "/rapport.docx", "ancien");
        const QByteArray target = QFile::encodeName(folder + "/rapport.docx");
        // Lets another user reach the folder below.
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        // Read-only for everyone; without root this alone makes the write fail.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        QString error;
        bool written = true;
        if (::geteuid() != 0) {
            written = SafeWrite::writeFile(folder + "/rapport.docx", "nouveau", &error);
        } else {
            // The child sends its error text back through this pipe.
            int channel[2];
            QCOMPARE(::pipe(channel), 0);
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(channel[0]);
                QString message;
                // ok holds only if both privilege drops succeeded and the write was then refused;
                // a failed drop or a write that went through gives exit 1.
                const bool ok =
                    ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
                    !SafeWrite::writeFile(QFile::decodeName(target), "nouveau", &message);
                const QByteArray bytes = message.toUtf8();
                // The message is sent only when ok; a failed send gives exit 2. _exit skips the
                // exit handlers of the forked copy of the test process.
                if (ok && ::write(channel[1], bytes.constData(), size_t(bytes.size())) < 0)
                    ::_exit(2);
                ::_exit(ok ? 0 : 1);
            }
            ::close(channel[1]);
            QByteArray bytes;
            char buffer[512];
            // Reads until end of file, which comes once the child exits; this needs the parent's
            // copy of the write end closed beforehand.
            for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
                bytes.append(buffer, n);
            ::close(channel[0]);
            int status = 0;
            ::waitpid(child, &status, 0);
            // Anything other than a normal exit with 0 counts as a write, including a crash and
            // exits 1 and 2.
            written = !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            error = QString::fromUtf8(bytes);
        }
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        QVERIFY(!written);
        QVERIFY2(error.contains("lecture seule"), qPrintable(error));
        QVERIFY(!error.contains("autre application"));
        QCOMPARE(readAll(folder + "/rapport.docx"), QByteArray("ancien"));
        QVERIFY(temporariesIn(folder).isEmpty());
    }

    // Outputs never replace the study, the parameter file, a template or any database,
    // whatever name leads to them; nothing is written and the file stays as it was.
    void refusedTargets_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        // Every row names a protected or database target by some path. The study is refused by
        // file, not by spelling: a "..", a symbolic link and a hard link all lead to it.
        QTest::newRow("study") << "Etude.abs"
                               << "l'étude ouverte";
        QTest::newRow("study by another path") << "Datas/../Etude.abs"
                                               << "l'étude ouverte";
        QTest::newRow("study through a link") << "lien.abs"
                                              << "l'étude ouverte";
        QTest::newRow("study through a hard link") << "dur.abs"
                                                   << "l'étude ouverte";
        QTest::newRow("parameter file") << "Datas/Parametres.abs"
                                        << "le fichier de paramètres";
        QTest::newRow("template") << "Datas/Modele_CdCF.docx"
                                  << "un modèle de document";
        QTest::newRow("other database") << "Autre.abs"
                                        << "base de données";
        // An SQLite file with a spreadsheet extension is still refused, because it is recognised
        // by content, not by name.
        QTest::newRow("database under another name") << "Autre.xlsx"
                                                     << "base de données";
        QTest::newRow("folder") << "Datas"
                                << "est un dossier";
    }
    void refusedTargets() {
        QFETCH(QString, target);
        QFETCH(QString, message);
        // The setup runs on every row; the exists checks keep files made by earlier rows.
        QVERIFY(QDir(dir.path()).mkpath("Datas"));
        const QString study = path("Etude.abs");
        const QString parameters = path("Datas/Parametres.abs");
        const QString model = path("Datas/Modele_CdCF.docx");
        for (const QString& db : {study, parameters, path("Autre.abs"), path("Autre.xlsx")})
            if (!QFile::exists(db))
                makeSqlite(db);
        if (!QFile::exists(model))
            writePlain(model, "PK modèle");
        // On later rows both links already exist, and these calls leave them as they are.
        QFile::link(study, path("lien.abs"));
        ::link(QFile::encodeName(study).constData(),
               QFile::encodeName(path("dur.abs")).constData());
        // Protection is shared state across the process. The label passed here is the text the
        // refusal message carries, as the message column shows.
        SafeWrite::protectPath(study, "l'étude ouverte");
        SafeWrite::protectPath(parameters, "le fichier de paramètres");
        SafeWrite::protectPath(model, "un modèle de document");

        const QString full = path(target);
        // Only a file has content to keep; the folder row compares nothing.
        const QByteArray before = QFileInfo(full).isFile() ? readAll(full) : QByteArray();
        for (Writer writer : {Writer::Bytes, Writer::Device, Writer::ByName}) {
            QString error;
            // The target check on its own refuses too, before any writer starts.
            QVERIFY(!SafeWrite::checkOutputTarget(full, &error));
            // Cleared so the contains check below sees the writer's message, not the one from the
            // check.
            error.clear();
            QVERIFY(!writeWith(writer, full, "remplacé", &error));
            QVERIFY2(error.contains(message), qPrintable(error));
            if (QFileInfo(full).isFile())
                QCOMPARE(readAll(full), before);
        }
        QVERIFY(temporariesIn(dir.path()).isEmpty());
        // Refused writes leave no temporary in either folder.
        QVERIFY(temporariesIn(path("Datas")).isEmpty());

        // Lifted so the later tests start with no protected path.
        SafeWrite::unprotectPath(study);
        SafeWrite::unprotectPath(parameters);
        SafeWrite::unprotectPath(model);
    }

    void unprotectedTemplateCanBeWritten() {
        const QString model = path("Modele_Libre.docx");
        writePlain(model, "PK");
        // Without a label the refusal still reads "protégé"; once unprotected, the same file can
        // be replaced.
        SafeWrite::protectPath(model);
        QString error;
        QVERIFY(!SafeWrite::writeFile(model, "nouveau", &error));
        QVERIFY2(error.contains("protégé"), qPrintable(error));
        SafeWrite::unprotectPath(model);
        QVERIFY2(SafeWrite::writeFile(model, "nouveau", &error), qPrintable(error));
        QCOMPARE(readAll(model), QByteArray("nouveau"));
    }

    // A target that became a database between the start and the commit is not replaced.
    void targetCheckedAgainAtCommit() {
        const QString target = path("course.abs");
        SafeWrite::OutputFile out(target);
        // Opening succeeds because the target does not exist yet; the database is created between
        // open and commit.
        QVERIFY(out.open(nullptr));
        out.device()->write("export");
        makeSqlite(target);
        const QByteArray before = readAll(target);
        QString error;
        QVERIFY(!out.commit(&error));
        QVERIFY2(error.contains("base de données"), qPrintable(error));
        QCOMPARE(readAll(target), before);
        QVERIFY(temporariesIn(dir.path()).isEmpty());
    }

    void staleFilesRemovedAtStart() {
        const QString folder = path("Temp");
        const QString other = path("Documents");
        // Zetan-Ab12Cd and Zetan-Xy34Zw differ only in age: the first is aged below, the second
        // keeps the current time.
        QVERIFY(QDir(dir.path()).mkpath("Temp/Zetan-Ab12Cd/images"));
        QVERIFY(QDir(dir.path()).mkpath("Temp/Zetan-Xy34Zw"));
        QVERIFY(QDir(dir.path()).mkpath("Temp/Zetan-projet-perso"));
        QVERIFY(QDir(dir.path()).mkpath("Documents/garder"));
        writePlain(folder + "/Zetan-Ab12Cd/images/Caracterisation_001.png", "png");
        writePlain(folder + "/.zetan-rapport.docx-q1W2e3", "moitié");
        writePlain(folder + "/.zetan-encours.xlsx-r4T5y6", "en cours");
        writePlain(folder + "/rapport.docx", "à garder");
        writePlain(other + "/.zetan-export.csv-u7I8o9", "moitié");
        writePlain(other + "/garder/fichier.txt", "à garder");
        // A link carrying a program-style name that leads into a user's folder; removing it must
        // not reach the file inside.
        QFile::link(other + "/garder", folder + "/Zetan-Lk00Lk");
        // These are aged 7200 seconds, past the 3600 limit; the ".zetan-encours" file and
        // Zetan-Xy34Zw keep the current time, so they count as belonging to a run still going.
        for (const QString& old :
             {folder + "/Zetan-Ab12Cd", folder + "/.zetan-rapport.docx-q1W2e3",
              folder + "/Zetan-projet-perso", folder + "/rapport.docx", folder + "/Zetan-Lk00Lk",
              other + "/.zetan-export.csv-u7I8o9", other + "/garder"})
            setAge(old, 7200);

        // A folder that does not exist is passed too, and the cleanup must go on past it.
        SafeWrite::removeStaleFiles({folder, other, path("absent")}, 3600);

        QVERIFY(!QFileInfo::exists(folder + "/Zetan-Ab12Cd"));
        QVERIFY(!QFileInfo::exists(folder + "/.zetan-rapport.docx-q1W2e3"));
        QVERIFY(!QFileInfo::exists(other + "/.zetan-export.csv-u7I8o9"));
        // A run still going on, names the program does not make, a link to a user's folder.
        QVERIFY(QFileInfo::exists(folder + "/Zetan-Xy34Zw"));
        QVERIFY(QFileInfo::exists(folder + "/.zetan-encours.xlsx-r4T5y6"));
        QVERIFY(QFileInfo::exists(folder + "/Zetan-projet-perso"));
        QCOMPARE(readAll(folder + "/rapport.docx"), QByteArray("à garder"));
        QCOMPARE(readAll(other + "/garder/fichier.txt"), QByteArray("à garder"));
    }
};

QTEST_GUILESS_MAIN(TestSafeWrite)
#include "test_safe_write.moc"
