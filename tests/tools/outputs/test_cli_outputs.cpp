// zetan-cli outputs never destroy a file: a copy of the program beside its own Datas folder
// is asked to write over the study it reads, its parameter file, a template, another study
// and a folder (each refused with status 1, every file byte-identical), and to write each
// kind of output on a full disk (a lowered file-size limit: non-zero status, the previous
// file intact, no temporary left). Stale temporaries and work folders go at the next start.
#include "CliRun.h"
#include "GridModel.h"
#include "StudyFixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/time.h>

using namespace zetan::testing;

namespace {

using Run = CliRun;

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writePlain(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// A grid of `rows` rows under a title row, numbers and a total, stored as the program does.
QByteArray storedGrid(int rows) {
    zetan::GridModel grid;
    grid.setColumnCount(4);
    grid.setRowCount(rows + 2);
    grid.setText(1, 1, "Poste");
    grid.setText(2, 1, "Montant");
    grid.setText(3, 1, "Part");
    for (int r = 2; r < rows + 2; ++r) {
        grid.setText(1, r, QString("Sous-ensemble %1").arg(r));
        grid.setText(2, r, QString::number(r * 12.5));
        grid.setText(3, r, QString("=B%1/4").arg(r));
    }
    grid.recalculate();
    return grid.save();
}

// Every file under `folder` with its bytes' digest, to prove nothing was touched.
QMap<QString, QByteArray> digests(const QString& folder) {
    QMap<QString, QByteArray> map;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.contains("/runtime/"))
            map.insert(path, fileDigest(path));
    }
    return map;
}

QStringList temporariesUnder(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, {".zetan-*"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

class TestCliOutputs : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString app;   // the program's copy with its Datas folder
    QString study; // the study the commands read
    QString work;  // outputs and inputs
    QString tmp;   // the commands' system temporary folder

    // A full disk as the program sees it with `fileSizeLimit`: writes past it fail.
    Run cli(const QStringList& args, rlim_t fileSizeLimit = RLIM_INFINITY) {
        CliOptions options;
        options.program = app + "/zetan-cli";
        options.environment.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
        options.environment.insert("TMPDIR", tmp);
        options.timeoutMs = 120000;
        options.fileSizeLimit = fileSizeLimit;
        return runCli(args, options);
    }

    static QString grid() { return ZETAN_TEST_DATA "/grid/taf.csv"; }
    static QString drawing() { return ZETAN_TEST_DATA "/diagram/interaction.txt"; }
    static QString richText() { return ZETAN_TEST_DATA "/richtext/libreoffice_sample.rtf"; }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        ::umask(022);
        app = dir.filePath("app");
        work = dir.filePath("travail");
        tmp = dir.filePath("tmp");
        for (const QString& folder : {app + "/Datas", work, tmp, dir.filePath("runtime")})
            QVERIFY(QDir().mkpath(folder));
        QFile::setPermissions(dir.filePath("runtime"), QFileDevice::ReadOwner |
                                                           QFileDevice::WriteOwner |
                                                           QFileDevice::ExeOwner);
        QVERIFY(QFile::copy(ZETAN_BUILD_DIR "/zetan-cli", app + "/zetan-cli"));
        QVERIFY(QFile::setPermissions(app + "/zetan-cli", QFileDevice::ReadOwner |
                                                              QFileDevice::WriteOwner |
                                                              QFileDevice::ExeOwner));
        const QDir datas(ZETAN_BUILD_DIR "/Datas");
        const QStringList shipped =
            datas.entryList({"Parametres.abs", "Modele_*.docx"}, QDir::Files);
        QVERIFY(shipped.contains("Parametres.abs") && shipped.contains("Modele_Cdfc.docx"));
        for (const QString& name : shipped)
            QVERIFY(QFile::copy(datas.filePath(name), app + "/Datas/" + name));

        study = work + "/etude.abs";
        QCOMPARE(cli({"new", study}).code, 0);
        QCOMPARE(cli({"new", work + "/autre.abs"}).code, 0);
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "grids");
        db.setDatabaseName(study);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.prepare("INSERT INTO Caracterisation (CA_NOM, CA_TABLEAU) VALUES (?, ?)"));
        for (const auto& [name, rows] : {std::pair{"petite", 3}, std::pair{"grande", 400}}) {
            q.addBindValue(QString(name));
            q.addBindValue(storedGrid(rows));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("grids");
        QVERIFY(QDir(work).mkpath("Sorties"));
    }

    // Each command that writes, aimed at a file it must never replace. Names with the
    // extension a command requires lead to the target through a symbolic link.
    void refusedTargets_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        const QList<std::pair<QString, QString>> targets{
            {"study read", "ne peut pas être remplacé"},
            {"parameter file", "le fichier de paramètres"},
            {"template", "un modèle de document"},
            {"other study", "base de données"},
            {"folder", "est un dossier"},
        };
        for (const QString command :
             {"report", "export xlsx", "export csv", "grid xlsx", "diagram png", "diagram pdf"})
            for (const auto& [target, message] : targets)
                QTest::newRow(qPrintable(command + " over " + target))
                    << command << target << message;
    }
    void refusedTargets() {
        QFETCH(QString, command);
        QFETCH(QString, target);
        QFETCH(QString, message);
        const QMap<QString, QString> paths{
            {"study read", study},
            {"parameter file", app + "/Datas/Parametres.abs"},
            {"template", app + "/Datas/Modele_Cdfc.docx"},
            {"other study", work + "/autre.abs"},
            {"folder", work + "/Sorties"},
        };
        QString output = paths[target];
        if (command.startsWith("export")) {
            output = work + "/lien." + command.mid(7);
            QFile::remove(output);
            QVERIFY(QFile::link(paths[target], output));
        }
        QStringList args;
        if (command == "report")
            args = {"report", "cdfc", study, output, "--graphiques", "non"};
        else if (command.startsWith("export"))
            args = {"export", study, "grille", "petite", output};
        else if (command == "grid xlsx")
            args = {"grid", "xlsx", grid(), output};
        else
            args = {"diagram", command.mid(8), drawing(), output};

        const auto before = digests(dir.path());
        const Run run = cli(args);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(digests(dir.path()), before);
        QVERIFY(temporariesUnder(dir.path()).isEmpty());
        QVERIFY(QFileInfo(work + "/Sorties").isDir());
    }

    // The study given as both input and output of a report, as typed.
    void reportOverItsOwnStudy() {
        const QByteArray before = fileDigest(study);
        const Run run = cli({"report", "cdfc", study, study});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains("l'étude lue"), qPrintable(run.err));
        QCOMPARE(fileDigest(study), before);
    }

    void fullDisk_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("limit");
        const QString o = work + "/plein";
        QTest::newRow("export csv")
            << QStringList{"export", study, "grille", "grande", o + ".csv"} << o + ".csv" << 4096;
        QTest::newRow("export xlsx")
            << QStringList{"export", study, "grille", "grande", o + ".xlsx"} << o + ".xlsx" << 4096;
        QTest::newRow("grid xlsx") << QStringList{"grid", "xlsx", grid(), o + "-grille.xlsx"}
                                   << o + "-grille.xlsx" << 2048;
        QTest::newRow("diagram png")
            << QStringList{"diagram", "png", drawing(), o + ".png"} << o + ".png" << 2048;
        QTest::newRow("diagram pdf")
            << QStringList{"diagram", "pdf", drawing(), o + ".pdf"} << o + ".pdf" << 1024;
        QTest::newRow("rtf roundtrip")
            << QStringList{"rtf", "roundtrip", richText(), o + ".rtf"} << o + ".rtf" << 512;
    }
    void fullDisk() {
        QFETCH(QStringList, args);
        QFETCH(QString, output);
        QFETCH(int, limit);
        // The command writes a complete file when the disk has room.
        QFile::remove(output);
        const Run ok = cli(args);
        QVERIFY2(ok.code == 0, qPrintable(ok.err));
        QVERIFY2(QFileInfo(output).size() > limit, "the output must outgrow the limit");
        struct stat made {};
        QCOMPARE(::stat(QFile::encodeName(output).constData(), &made), 0);
        QCOMPARE(made.st_mode & 0777, mode_t(0644)); // rw-r--r-- under umask 022

        QVERIFY(writePlain(output, "ancien contenu"));
        const Run full = cli(args, rlim_t(limit));
        QVERIFY2(full.code != 0, qPrintable(full.err));
        QVERIFY2(full.code != -2, "the command must stop on its own, not on a signal");
        QVERIFY2(full.err.contains("disque est plein"), qPrintable(full.err));
        QCOMPARE(readAll(output), QByteArray("ancien contenu"));
        QVERIFY(temporariesUnder(work).isEmpty());
    }

    // What a killed run left, older than any run still going on, goes at the next start;
    // a recent one and the user's own files stay.
    void staleFilesGoAtTheNextStart() {
        QVERIFY(QDir(tmp).mkpath("Zetan-Ab12Cd/images"));
        QVERIFY(QDir(tmp).mkpath("Zetan-Rc34Nt"));
        QVERIFY(QDir(app).mkpath("Temp"));
        QVERIFY(QDir(app).mkpath("Documents"));
        QVERIFY(writePlain(tmp + "/Zetan-Ab12Cd/images/Caracterisation_001.png", "png"));
        QVERIFY(writePlain(app + "/Temp/.zetan-rapport.docx-a1B2c3", "moitié"));
        QVERIFY(writePlain(app + "/Documents/.zetan-export.csv-d4E5f6", "moitié"));
        QVERIFY(writePlain(app + "/Documents/rapport.docx", "à garder"));
        struct timeval old[2];
        ::gettimeofday(&old[0], nullptr);
        old[0].tv_sec -= 2 * 24 * 3600;
        old[1] = old[0];
        for (const QString& path :
             {tmp + "/Zetan-Ab12Cd", app + "/Temp/.zetan-rapport.docx-a1B2c3",
              app + "/Documents/.zetan-export.csv-d4E5f6", app + "/Documents/rapport.docx"})
            QCOMPARE(::utimes(QFile::encodeName(path).constData(), old), 0);

        QCOMPARE(cli({"check", study}).code, 0);

        QVERIFY(!QFileInfo::exists(tmp + "/Zetan-Ab12Cd"));
        QVERIFY(!QFileInfo::exists(app + "/Temp/.zetan-rapport.docx-a1B2c3"));
        QVERIFY(!QFileInfo::exists(app + "/Documents/.zetan-export.csv-d4E5f6"));
        QVERIFY(QFileInfo::exists(tmp + "/Zetan-Rc34Nt"));
        QCOMPARE(readAll(app + "/Documents/rapport.docx"), QByteArray("à garder"));
    }
};

QTEST_GUILESS_MAIN(TestCliOutputs)
#include "test_cli_outputs.moc"
