// The Debian package as `make package` builds it: its file list with owners and modes,
// its control fields, and lintian's verdict.
#include "PackagingSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Builds the package once in initTestCase; the other tests read the kept path and file listing.
class TestDebianPackage : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    // Path of the single built .deb, set in initTestCase.
    QString deb;
    // The dpkg-deb --contents output, one entry per line: mode, owner/group, size, date, time,
    // then path.
    QString contents;

private slots:
    void initTestCase() {
        SKIP_WITHOUT("dpkg-deb", "dpkg");
        // dpkg-shlibdeps is needed because the build fills Depends from the libraries the programs
        // link.
        SKIP_WITHOUT("dpkg-shlibdeps", "dpkg-dev");
        // cpack writes into the temporary folder, so exactly one matching .deb is expected there.
        const ToolRun cpack =
            runTool(CPACK_COMMAND, {"-G", "DEB", "--config", ZETAN_BUILD_DIR "/CPackConfig.cmake",
                                    "-B", tmp.path()});
        QVERIFY2(cpack.code == 0, qPrintable(cpack.out + cpack.err));
        const QStringList debs = QDir(tmp.path()).entryList({"zetan_*.deb"}, QDir::Files);
        QCOMPARE(debs.size(), 1);
        deb = tmp.filePath(debs.first());
        // The name must be zetan_, the built version, an underscore and a lowercase architecture,
        // such as zetan_<version>_amd64.deb.
        QVERIFY(QRegularExpression("^zetan_" ZETAN_VERSION "_[a-z0-9]+\\.deb$")
                    .match(debs.first())
                    .hasMatch());
        const ToolRun list = runTool("dpkg-deb", {"--contents", deb});
        QCOMPARE(list.code, 0);
        contents = list.out;
    }

    void filesAreRootsWithUsualModes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("mode");
        QTest::newRow("program") << "./usr/bin/zetan"
                                 << "-rwxr-xr-x";
        QTest::newRow("command") << "./usr/bin/zetan-cli"
                                 << "-rwxr-xr-x";
        QTest::newRow("parameter file") << "./usr/share/zetan/Parametres.abs"
                                        << "-rw-r--r--";
        QTest::newRow("sample study") << "./usr/share/zetan/Exemple.abs"
                                      << "-rw-r--r--";
        QTest::newRow("template") << "./usr/share/zetan/Modele_Cdfc.docx"
                                  << "-rw-r--r--";
        QTest::newRow("desktop entry") << "./usr/share/applications/fr.zetan.Zetan.desktop"
                                       << "-rw-r--r--";
        QTest::newRow("metadata") << "./usr/share/metainfo/fr.zetan.Zetan.metainfo.xml"
                                  << "-rw-r--r--";
        QTest::newRow("file type") << "./usr/share/mime/packages/zetan.xml"
                                   << "-rw-r--r--";
        QTest::newRow("scalable icon") << "./usr/share/icons/hicolor/scalable/apps/zetan.svg"
                                       << "-rw-r--r--";
        QTest::newRow("small icon") << "./usr/share/icons/hicolor/16x16/apps/zetan.png"
                                    << "-rw-r--r--";
        QTest::newRow("large icon") << "./usr/share/icons/hicolor/256x256/apps/zetan.png"
                                    << "-rw-r--r--";
        QTest::newRow("study icon")
            << "./usr/share/icons/hicolor/48x48/mimetypes/application-x-zetan-etude.png"
            << "-rw-r--r--";
        QTest::newRow("man page") << "./usr/share/man/man1/zetan.1.gz"
                                  << "-rw-r--r--";
        QTest::newRow("man page cli") << "./usr/share/man/man1/zetan-cli.1.gz"
                                      << "-rw-r--r--";
        QTest::newRow("copyright") << "./usr/share/doc/zetan/copyright"
                                   << "-rw-r--r--";
        QTest::newRow("data folder") << "./usr/share/zetan/"
                                     << "drwxr-xr-x";
    }
    void filesAreRootsWithUsualModes() {
        QFETCH(QString, path);
        QFETCH(QString, mode);
        // Matches one whole listing line: the exact mode, root/root, a size, the date and time
        // fields, then the exact path. Mode and path are escaped so dots match literally, and
        // MultilineOption lets ^ and $ anchor at each line of the listing.
        const QRegularExpression line("^" + QRegularExpression::escape(mode) +
                                          " root/root +\\d+ \\S+ \\S+ " +
                                          QRegularExpression::escape(path) + "$",
                                      QRegularExpression::MultilineOption);
        QVERIFY2(line.match(contents).hasMatch(), qPrintable(path + "\n" + contents));
    }

    void nothingFromTheBuildFolder() {
        for (const QString& line : contents.split('\n', Qt::SkipEmptyParts)) {
            // The path is the text after the last space on the line.
            const QString path = line.section(' ', -1);
            // Only the two top folders and anything under usr/bin or usr/share are allowed.
            QVERIFY2(path.startsWith("./usr/bin/") || path.startsWith("./usr/share/") ||
                         path == "./" || path == "./usr/",
                     qPrintable(line));
            // Any path containing test or bench anywhere fails, even inside a longer word.
            QVERIFY2(!path.contains("test") && !path.contains("bench"), qPrintable(line));
        }
    }

    void controlFields() {
        const ToolRun info = runTool("dpkg-deb", {"--info", deb});
        QCOMPARE(info.code, 0);
        // Reads one field from dpkg-deb --info, where control fields are indented by one space; a
        // missing field gives an empty string, so the comparisons below fail cleanly.
        const auto field = [&](const QString& name) {
            const QRegularExpressionMatch m =
                QRegularExpression("^ " + name + ": (.*)$", QRegularExpression::MultilineOption)
                    .match(info.out);
            return m.hasMatch() ? m.captured(1).trimmed() : QString();
        };
        QCOMPARE(field("Package"), QString("zetan"));
        QCOMPARE(field("Version"), QString(ZETAN_VERSION));
        QCOMPARE(field("Section"), QString("misc"));
        QCOMPARE(field("Priority"), QString("optional"));
        QVERIFY(field("Maintainer").contains('@'));
        QCOMPARE(field("Description"), QString("analyse fonctionnelle et analyse de la valeur"));
        // The libraries the programs link, found by dpkg-shlibdeps, and the SQLite driver.
        const QString depends = field("Depends");
        // Substring checks, so a version constraint written after a name still passes.
        for (const char* dependency : {"libqt6widgets6", "libqt6sql6", "libqt6sql6-sqlite",
                                       "libqt6charts6", "libxlsxwriter", "libzip4", "libc6"})
            QVERIFY2(depends.contains(dependency), qPrintable(depends));
        QVERIFY(field("Installed-Size").toInt() > 0);
    }

    void lintianFindsNoError() {
        SKIP_WITHOUT("lintian", "lintian");
        // --fail-on error ties lintian's exit code to errors, and the output is also searched for
        // lines tagged E:, so both have to be clean.
        const ToolRun run = runTool("lintian", {"--fail-on", "error", deb});
        QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
        QVERIFY2(!QRegularExpression("^E: ", QRegularExpression::MultilineOption)
                      .match(run.out)
                      .hasMatch(),
                 qPrintable(run.out));
    }
};

QTEST_GUILESS_MAIN(TestDebianPackage)
#include "test_debian_package.moc"
