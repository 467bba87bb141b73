// The install rules, staged as a package build stages them (DESTDIR, prefix /usr): what
// lands where, the desktop entry, icons, study file type and metadata, and both programs
// run from that tree as installed programs, with a fake HOME.
#include "PackagingSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <unistd.h>

namespace {

// Whole file contents, or empty when the file cannot be opened, so a missing file compares as
// empty.
QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The environment of a user who never ran Zetan: own HOME and temporary folder, no XDG
// base variable.
QProcessEnvironment userEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables, programs fall back to folders under HOME.
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        env.remove(v);
    env.insert("HOME", home);
    // The temporary and runtime folders are kept under the fake HOME, so the run's files stay
    // inside the test folder.
    env.insert("TMPDIR", home + "/tmp");
    env.insert("XDG_RUNTIME_DIR", home + "/run");
    // The offscreen platform lets the GUI program run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QDir().mkpath(home + "/tmp");
    QDir().mkpath(home + "/run");
    // Owner-only access, the permissions Qt expects on a runtime folder.
    QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return env;
}

} // namespace

class TestInstallTree : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    QString stage; // DESTDIR
    // The stage folder plus the /usr prefix; installed paths are checked relative to it.
    QString usr;

private slots:
    void initTestCase() {
        // The study type is looked up in this tree's MIME database only.
        qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.filePath("mime-home")));
        stage = tmp.filePath("stage");
        usr = stage + "/usr";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // DESTDIR makes cmake --install write under the stage folder, while --prefix keeps the
        // installed paths as /usr.
        env.insert("DESTDIR", stage);
        const ToolRun install =
            runTool(CMAKE_COMMAND, {"--install", ZETAN_BUILD_DIR, "--prefix", "/usr"}, env);
        QVERIFY2(install.code == 0, qPrintable(install.out + install.err));
    }

    void filesLandWhereADesktopExpectsThem_data() {
        QTest::addColumn<QString>("path");
        for (const char* p :
             {"bin/zetan", "bin/zetan-cli", "share/zetan/Parametres.abs", "share/zetan/Exemple.abs",
              "share/zetan/Modele_Objet.docx", "share/zetan/Modele_Cdfc.docx",
              "share/zetan/Modele_Av.docx", "share/zetan/Modele_Cco.docx",
              "share/applications/fr.zetan.Zetan.desktop",
              "share/metainfo/fr.zetan.Zetan.metainfo.xml", "share/mime/packages/zetan.xml",
              "share/icons/hicolor/scalable/apps/zetan.svg",
              "share/icons/hicolor/scalable/mimetypes/application-x-zetan-etude.svg",
              "share/man/man1/zetan.1.gz", "share/man/man1/zetan-cli.1.gz",
              "share/doc/zetan/copyright", "share/doc/zetan/changelog.gz"})
            QTest::newRow(p) << QString(p);
    }
    // Checks only that each listed path exists as a regular file.
    void filesLandWhereADesktopExpectsThem() {
        QFETCH(QString, path);
        QVERIFY2(QFileInfo(usr + '/' + path).isFile(), qPrintable(path));
    }

    void nothingElseIsInstalled() {
        // No test, tool, benchmark or build folder leaks into the package.
        QStringList unexpected;
        // Files only, searched recursively, so empty folders are not seen here.
        QDirIterator it(usr, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = QDir(usr).relativeFilePath(it.next());
            // Anything outside share/ other than the two programs counts as unexpected.
            if (!rel.startsWith("share/") && rel != "bin/zetan" && rel != "bin/zetan-cli")
                unexpected << rel;
        }
        QCOMPARE(unexpected, QStringList());
        // The stage folder itself may hold nothing but usr.
        QCOMPARE(QDir(stage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"usr"});
    }

    void pngIconsAtEverySize_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        // Eight sizes for two icons give sixteen rows, named like "apps/zetan 16".
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            for (const char* name : {"apps/zetan", "mimetypes/application-x-zetan-etude"})
                QTest::addRow("%s %d", name, size) << QString(name) << size;
    }
    void pngIconsAtEverySize() {
        QFETCH(QString, name);
        QFETCH(int, size);
        const QString path =
            QStringLiteral("%1/share/icons/hicolor/%2x%2/%3.png").arg(usr).arg(size).arg(name);
        // A missing PNG is skipped only when rsvg-convert is absent; with it installed, a missing
        // file fails at the null-image check.
        if (!QFile::exists(path) && QStandardPaths::findExecutable("rsvg-convert").isEmpty())
            QSKIP("rsvg-convert manque (paquet librsvg2-bin) : icônes PNG non produites");
        QImage icon(path);
        QVERIFY2(!icon.isNull(), qPrintable(path));
        QCOMPARE(icon.size(), QSize(size, size));
        // Drawn, not blank: the middle shows the mark, the rounded corners let the
        // background through (a blank or square icon fails).
        QVERIFY(icon.hasAlphaChannel());
        // Alpha runs from 0 to 255: below 64 at the corner means mostly transparent, and above 200
        // at the centre means mostly opaque, with the centre at pixel (8, 8) for size 16.
        QVERIFY(qAlpha(icon.pixel(0, 0)) < 64);
        QVERIFY(qAlpha(icon.pixel(size / 2, size / 2)) > 200);
    }

    void desktopEntryOpensStudiesInTheOfficeMenu() {
        const QString path = usr + "/share/applications/fr.zetan.Zetan.desktop";
        QMap<QString, QString> entry;
        // Each line is split at its first '=', so values may themselves contain '='; lines with no
        // '=' or starting with it, such as the section header, are skipped, and a repeated key
        // keeps its last value.
        for (const QString& line : QString::fromUtf8(bytes(path)).split('\n'))
            if (const qsizetype eq = line.indexOf('='); eq > 0)
                entry.insert(line.left(eq), line.mid(eq + 1));
        // %f passes a single file, so the file manager starts zetan with the study path.
        QCOMPARE(entry.value("Exec"), QString("zetan %f"));
        // Categories is a semicolon-separated list, so contains checks whole entries.
        QVERIFY(entry.value("Categories").split(';').contains("Office"));
        QCOMPARE(entry.value("MimeType"), QString("application/x-zetan-etude;"));
        QCOMPARE(entry.value("Icon"), QString("zetan"));
        QCOMPARE(entry.value("GenericName"),
                 QString("Analyse fonctionnelle et analyse de la valeur"));
        QVERIFY(entry.value("Comment").startsWith("Conduire une étude"));
    }

    void validatorsAcceptTheMetadata_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("package");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("desktop entry")
            << "desktop-file-validate"
            << "desktop-file-utils"
            << QStringList{usr + "/share/applications/fr.zetan.Zetan.desktop"};
        QTest::newRow("AppStream") << "appstreamcli"
                                   << "appstream"
                                   << QStringList{"validate", "--no-net",
                                                  usr + "/share/metainfo/"
                                                        "fr.zetan.Zetan.metainfo.xml"};
        QTest::newRow("man page zetan")
            << "man"
            << "man-db"
            << QStringList{"--warnings", "-l", "-Tutf8", "-Z", usr + "/share/man/man1/zetan.1.gz"};
        QTest::newRow("man page zetan-cli") << "man"
                                            << "man-db"
                                            << QStringList{"--warnings", "-l", "-Tutf8", "-Z",
                                                           usr + "/share/man/man1/zetan-cli.1.gz"};
    }
    // A validator passes only with exit code 0 and no "warning" in its error output, matched in
    // any case.
    void validatorsAcceptTheMetadata() {
        QFETCH(QString, tool);
        QFETCH(QString, package);
        QFETCH(QStringList, args);
        SKIP_WITHOUT(tool, package);
        const ToolRun run = runTool(tool, args);
        QVERIFY2(run.code == 0 && !run.err.contains("warning", Qt::CaseInsensitive),
                 qPrintable(run.out + run.err));
    }

    void manPagesAreFrenchAndCarryTheVersion() {
        SKIP_WITHOUT("man", "man-db");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A wide MANWIDTH keeps long lines, such as the settings path, from being wrapped and
        // split.
        env.insert("MANWIDTH", "200");
        const ToolRun run = runTool("man", {"-l", usr + "/share/man/man1/zetan.1.gz"}, env);
        QCOMPARE(run.code, 0);
        QVERIFY(run.out.contains("NOM"));
        QVERIFY(run.out.contains("$XDG_CONFIG_HOME/zetan/zetan.ini"));
        QVERIFY(run.out.contains("Zetan " ZETAN_VERSION));
    }

    // The file manager knows a study by its name and by its SQLite content.
    void studiesHaveTheirFileType() {
        SKIP_WITHOUT("update-mime-database", "shared-mime-info");
        // The mime folder inside the XDG_DATA_HOME set in initTestCase.
        const QString mime = tmp.filePath("mime-home/mime");
        QDir().mkpath(mime + "/packages");
        QVERIFY(QFile::copy(usr + "/share/mime/packages/zetan.xml", mime + "/packages/zetan.xml"));
        const ToolRun update = runTool("update-mime-database", {mime});
        QVERIFY2(update.code == 0, qPrintable(update.err));

        QMimeDatabase db;
        const QMimeType type = db.mimeTypeForName("application/x-zetan-etude");
        QVERIFY(type.isValid());
        QVERIFY(type.globPatterns().contains("*.abs"));
        // Recognised by the *.abs glob.
        QCOMPARE(db.mimeTypeForFile(usr + "/share/zetan/Exemple.abs").name(), type.name());
        // A study is an SQLite database, and one named otherwise is still seen as one.
        QVERIFY(type.inherits("application/vnd.sqlite3"));
        // The .bin name matches no study glob, so only the content can identify it; either a
        // subtype of SQLite or SQLite itself is accepted.
        const QString renamed = tmp.filePath("etude.bin");
        QVERIFY(QFile::copy(usr + "/share/zetan/Exemple.abs", renamed));
        QVERIFY(db.mimeTypeForFile(renamed).inherits("application/vnd.sqlite3") ||
                db.mimeTypeForFile(renamed).name() == "application/vnd.sqlite3");
    }

    // zetan-cli run from the installed tree reads the installed templates and writes
    // nothing beside itself.
    void installedCliUsesTheSharedData() {
        const QString home = tmp.filePath("cli-home");
        const QString out = home + "/cdfc.docx";
        // Writes the report into a fresh HOME, with the environment of a user who never ran the
        // program.
        const ToolRun run = runTool(
            usr + "/bin/zetan-cli",
            {"report", "cdfc", usr + "/share/zetan/Exemple.abs", out, "--graphiques", "non"},
            userEnvironment(home));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // More than 1000 bytes is taken as a real document rather than an empty or failed file.
        QVERIFY(QFileInfo(out).size() > 1000);
        // The bin folder must still hold only the two programs, so nothing was written beside
        // them.
        QCOMPARE(QDir(usr + "/bin").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"zetan", "zetan-cli"}));
    }

    // The program started from the installed tree with a study, as the file manager starts
    // it: the user's parameter file, settings, documents and work folders in their places.
    void installedProgramKeepsTheUsersFilesInTheirFolders() {
        const QString home = tmp.filePath("gui-home");
        const QProcessEnvironment env = userEnvironment(home);
        const QString study = home + "/Mes études/Exemple.abs";
        QDir().mkpath(QFileInfo(study).absolutePath());
        QVERIFY(QFile::copy(usr + "/share/zetan/Exemple.abs", study));

        // Started directly rather than through runTool because the GUI keeps running; it is polled
        // and then killed.
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(usr + "/bin/zetan", {study});
        QVERIFY(program.waitForStarted());
        const QString settings = home + "/.config/zetan/zetan.ini";
        // Opening the given study writes the settings at once.
        for (int i = 0; i < 600 && !bytes(settings).contains("Chemin="); ++i) {
            if (program.state() == QProcess::NotRunning)
                break;
            QThread::msleep(100);
        }
        // Error output is read before the kill and used as the failure message.
        const QString err = QString::fromUtf8(program.readAllStandardError());
        // Captured before the kill: the program must still be running, so an early exit fails with
        // its error output.
        const bool running = program.state() == QProcess::Running;
        program.kill();
        program.waitForFinished();
        QVERIFY2(running, qPrintable(err));

        QVERIFY2(QString::fromUtf8(bytes(settings)).contains("Chemin=" + study),
                 qPrintable(QString::fromUtf8(bytes(settings)) + err));
        // The user's parameter file must be a byte-for-byte copy of the installed one.
        QCOMPARE(bytes(home + "/.local/share/zetan/Parametres.abs"),
                 bytes(usr + "/share/zetan/Parametres.abs"));
        QVERIFY(QFileInfo(home + "/Documents/Zetan").isDir());
        // The work folder is named after the effective user id, for example zetan-1000 for uid
        // 1000.
        QVERIFY(QFileInfo(home + "/tmp/zetan-" + QString::number(::geteuid())).isDir());
        // Nothing written into the installed tree.
        QCOMPARE(QDir(usr + "/bin").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"zetan", "zetan-cli"}));
        // No Temp folder may appear in the shared data folder.
        QVERIFY(!QFile::exists(usr + "/share/zetan/Temp"));
    }
};

QTEST_MAIN(TestInstallTree)
#include "test_install_tree.moc"
