// Study files: creation, opening, upgrade of old files, refusal of files that are not
// studies, and the parameter file.
#include "CliRun.h"
#include "Datas_dmd.h"
#include "FileSizeLimit.h"
#include "G_Code.h"
#include "Schema.h"
#include "ScriptedPrompts.h"
#include "StudyCommands.h"
#include "StudyFixtures.h"
#include "StudyLifecycle.h"
#include "StudyUpgrade.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

using namespace zetan;
using namespace zetan::testing;

// A single TdmdDatas, created in initTestCase, serves every test. init() closes any study and
// clears StudyOpen and StudyPath, so each test starts with no study open. Files are created inside
// the temporary directory.
class TestStudy : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    TdmdDatas* datas = nullptr;

    QString path(const QString& name) const { return tmp.filePath(name); }

    // Builds a study in an older format from the old_study.sql fixture, with extraSql appended so
    // a test can add objects of its own. A failure is only logged, because the checks of the
    // calling test will fail on the file anyway.
    QString makeOldStudy(const QString& name, const QString& extraSql = {}) {
        const QString file = path(name);
        QFile::remove(file);
        QString error;
        if (!makeDatabase(file, readFixture("storage/old_study.sql") + extraSql, &error))
            qWarning() << error;
        return file;
    }

    // Creates a study through the same command the user runs. The ScriptedPrompts object catches
    // any messages, which are logged if creation fails.
    QString makeNewStudy(const QString& name) {
        ScriptedPrompts prompts;
        const QString file = path(name);
        if (!createStudyCommand(file))
            qWarning() << prompts.notices();
        return file;
    }

    // Opens the file on its own named connection, runs upgradeStudy and returns the statements it
    // executed; an empty list means the file needed nothing. The database handle lives in an inner
    // block so it is gone before removeDatabase, since Qt warns when a connection is removed while
    // a handle still uses it.
    QStringList upgradeStatements(const QString& file) {
        QStringList executed;
        QString error;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "upgrade-log");
            db.setDatabaseName(file);
            db.open();
            if (!upgradeStudy(db, &error, &executed))
                qWarning() << error;
            db.close();
        }
        QSqlDatabase::removeDatabase("upgrade-log");
        return executed;
    }

private slots:
    void initTestCase() {
        QVERIFY(tmp.isValid());
        G_Code::setApplicationFolder(tmp.path());
        datas = new TdmdDatas(this);
    }

    void init() {
        datas->closeStudy();
        G_Code::StudyOpen = false;
        G_Code::StudyPath.clear();
    }

    // Compares the created file with schema::studyTables(): 26 tables, then for each column its
    // name, declared type and default, in column order, then whether each index exists and whether
    // it is unique.
    void createdStudyHasTheWholeSchema() {
        const QString file = makeNewStudy("complete.abs");
        QVERIFY(G_Code::StudyOpen);
        QCOMPARE(G_Code::StudyPath, file);

        const auto tables = queryFile(file, "SELECT name FROM sqlite_master WHERE type='table' "
                                            "AND name NOT LIKE 'sqlite_%'");
        QCOMPARE(tables.size(), 26);
        for (const TableDef& t : schema::studyTables()) {
            const auto columns =
                queryFile(file, QStringLiteral("SELECT name, type, dflt_value FROM "
                                               "pragma_table_info('%1') ORDER BY cid")
                                    .arg(t.name));
            QCOMPARE(columns.size(), t.columns.size());
            for (int i = 0; i < t.columns.size(); ++i) {
                const ColumnDef& c = t.columns[i];
                QCOMPARE(columns[i][0].toString(), c.name);
                const QString type = schema::sqliteType(c);
                // The key's declared type is INTEGER; the rest of its definition is a constraint.
                QCOMPARE(columns[i][1].toString(),
                         c.type == ColumnType::AutoInc ? QString("INTEGER") : type);
                // SQLite reports the declared default as text, and a "False" default is stored as
                // 0; for example a flag declared with "False" must report "0", while a column with
                // no default reports a null, read here as an empty string.
                const QString expectedDefault = c.defaultValue.isEmpty()    ? QString()
                                                : c.defaultValue == "False" ? QString("0")
                                                                            : c.defaultValue;
                QCOMPARE(columns[i][2].toString(), expectedDefault);
            }
            for (const IndexDef& index : t.indexes) {
                // Index names in the file are derived by schema::sqliteIndexName from the table
                // and index names, so the lookup goes through the same function.
                const auto found =
                    queryFile(file, QStringLiteral("SELECT \"unique\" FROM pragma_index_list('%1') "
                                                   "WHERE name = '%2'")
                                        .arg(t.name, schema::sqliteIndexName(t.name, index.name)));
                QVERIFY2(found.size() == 1, qPrintable(t.name + " " + index.name));
                QCOMPARE(found[0][0].toInt() == 1, index.unique);
            }
        }
        // Filled by the upgrade that follows creation.
        QCOMPARE(queryFile(file, "SELECT PL_GANTT_LG, PL_HISTO_HT, PL_GRILLE FROM Planning"),
                 (QList<QVariantList>{{300, 60, 0}}));
        // The Version table exists in the schema, but a new study holds no row in it.
        QVERIFY(queryFile(file, "SELECT * FROM Version").isEmpty());
    }

    // The edits take their lengths from here: each must match its column's VARCHAR size.
    void fieldMaxLength_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("length");
        QTest::newRow("arbre") << "Arbre"
                               << "AR_NOM" << 200;
        QTest::newRow("fonction") << "Fonction"
                                  << "FE_NOM" << 255;
        QTest::newRow("objet") << "Objet"
                               << "OB_TEXTE" << 255;
        QTest::newRow("critère") << "Critere"
                                 << "CR_NIVEAU" << 250;
        QTest::newRow("caractérisation") << "Caracterisation"
                                         << "CA_NOM" << 250;
        QTest::newRow("changement") << "Changement"
                                    << "CH_NOM" << 250;
        QTest::newRow("taf") << "Taf"
                             << "TA_NOM" << 250;
        QTest::newRow("cco") << "Cco"
                             << "CC_NOM" << 250;
        QTest::newRow("produit") << "Produit"
                                 << "PR_NOM" << 250;
        QTest::newRow("paramètres") << "Verbe_Categorie"
                                    << "VC_NOM" << 255;
        QTest::newRow("casse ignorée") << "fonction"
                                       << "fe_nom" << 255;
        QTest::newRow("sans longueur") << "Fonction"
                                       << "FE_NUMERO" << 0;
        QTest::newRow("colonne inconnue") << "Fonction"
                                          << "FE_INCONNU" << 0;
        QTest::newRow("table inconnue") << "Inconnue"
                                        << "FE_NOM" << 0;
    }

    void fieldMaxLength() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, length);
        QCOMPARE(schema::fieldMaxLength(table, column), length);
    }

    // A study created by the program is already current, so two upgrade passes in a row must each
    // execute no statement.
    void reopeningACurrentStudyChangesNothing() {
        const QString file = makeNewStudy("current.abs");
        datas->closeStudy();
        QCOMPARE(upgradeStatements(file), QStringList());
        QCOMPARE(upgradeStatements(file), QStringList());
    }

    // A key taken from a removed row must not be handed to the next row: after A and B are posted
    // and the current row is removed, C's MI_COMPTEUR must still be greater than the last key
    // seen.
    void automaticKeysAreNeverReused() {
        const QString file = makeNewStudy("keys.abs");
        Dataset& milieu = datas->tblMilieu;
        QVERIFY(milieu.append());
        milieu.setValue("MI_NOM", "A");
        QVERIFY(milieu.post());
        QVERIFY(milieu.append());
        milieu.setValue("MI_NOM", "B");
        QVERIFY(milieu.post());
        const qint64 last = milieu.value("MI_COMPTEUR").toLongLong();
        QVERIFY(milieu.remove());
        QVERIFY(milieu.append());
        milieu.setValue("MI_NOM", "C");
        QVERIFY(milieu.post());
        QVERIFY(milieu.value("MI_COMPTEUR").toLongLong() > last);
    }

    // Opening an old study upgrades it in place without asking anything, after which no schema
    // part may be missing.
    void oldStudyIsBroughtUpToDate() {
        const QString file = makeOldStudy("old.abs");
        G_Code::StudyPath = file;
        ScriptedPrompts prompts;
        QVERIFY(openCurrentStudyCommand());
        QVERIFY(G_Code::StudyOpen);
        QVERIFY(prompts.shown.isEmpty());
        datas->closeStudy();

        QCOMPARE(missingSchemaParts(file), QStringList());

        // Rows kept, sub-assemblies numbered in stored order, new columns at their defaults.
        QCOMPARE(
            queryFile(file, "SELECT SE_NOM, SE_NUMERO, SE_COUT FROM SousEnsemble ORDER BY rowid"),
            (QList<QVariantList>{
                {"Réservoir", 1, 12.5}, {"Carafe", 2, 8}, {"Bloc chauffant", 3, 21.25}}));
        QCOMPARE(queryFile(file, "SELECT OB_TEXTE, OB_TC_MANUEL FROM Objet"),
                 (QList<QVariantList>{{"Cafetière", 0}}));
        QCOMPARE(
            queryFile(file, "SELECT FE_NUMERO, FE_NOM FROM Fonction ORDER BY FE_NUMERO").size(), 2);
        QCOMPARE(queryFile(file, "SELECT TA_NOM FROM Taf"), (QList<QVariantList>{{"TAF initial"}}));

        // A second opening neither renumbers nor adds anything.
        queryFile(file, "UPDATE SousEnsemble SET SE_NUMERO = 10 * SE_NUMERO");
        QCOMPARE(upgradeStatements(file), QStringList());
        QCOMPARE(queryFile(file, "SELECT SE_NUMERO FROM SousEnsemble ORDER BY rowid"),
                 (QList<QVariantList>{{10}, {20}, {30}}));
    }

    // Three openings of the same old study must leave exactly one Planning row holding the default
    // values, not one row for each opening.
    void planningHoldsOneRowWhateverTheOpenings() {
        const QString file = makeOldStudy("planning.abs");
        G_Code::StudyPath = file;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(openCurrentStudyCommand());
            datas->closeStudy();
        }
        QCOMPARE(queryFile(file, "SELECT PL_GANTT_LG, PL_HISTO_HT, PL_GRILLE FROM Planning"),
                 (QList<QVariantList>{{300, 60, 0}}));
    }

    // Five kinds of file that must be refused: plain text, random bytes, an empty file, a valid
    // SQLite base of another program, and a SQLite header cut short.
    void filesThatAreNotStudiesAreRefusedUntouched_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("sql");
        QTest::newRow("texte") << QByteArray("Ceci n'est pas une étude.\n") << QString();
        QTest::newRow("octets au hasard")
            << QByteArray("\x00\x13\xff\xfeSQLite\x01\x02", 12) << QString();
        QTest::newRow("fichier vide") << QByteArray() << QString();
        QTest::newRow("autre base SQLite") << QByteArray()
                                           << QString("CREATE TABLE Clients (id INTEGER);\n"
                                                      "INSERT INTO Clients VALUES (1);\n");
        QTest::newRow("en-tête SQLite tronqué")
            << QByteArray("SQLite format 3\0\x10\x00", 18) << QString();
    }

    // The refused file must be byte-identical afterwards, with no journal beside it, and must
    // produce one notice naming it. The study that was open before must still be open, with its
    // datasets active and the connection still on its file.
    void filesThatAreNotStudiesAreRefusedUntouched() {
        QFETCH(QByteArray, content);
        QFETCH(QString, sql);
        // A study is open before: it must stay open.
        const QString good = makeNewStudy("kept.abs");
        QVERIFY(G_Code::StudyOpen);

        // Each data row gets its own file name, taken from its tag, so rows never reuse a file
        // left by another.
        const QString bad = path(QStringLiteral("refus-%1.abs").arg(QTest::currentDataTag()));
        QFile::remove(bad);
        if (sql.isEmpty()) {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        } else {
            QVERIFY(makeDatabase(bad, sql));
        }
        const QByteArray before = fileDigest(bad);

        ScriptedPrompts prompts;
        QVERIFY(!openStudyCommand(bad));
        QCOMPARE(fileDigest(bad), before);
        QVERIFY(!QFile::exists(bad + "-journal"));
        QCOMPARE(prompts.notices().size(), 1);
        QVERIFY2(prompts.lastNotice().contains(bad), qPrintable(prompts.lastNotice()));
        QVERIFY(prompts.lastNotice().contains("n'est pas une étude Zetan"));
        QVERIFY(G_Code::StudyOpen);
        QCOMPARE(G_Code::StudyPath, good);
        QVERIFY(datas->tblObjet.isActive());
        QCOMPARE(datas->projectDb().databaseName(), good);
    }

    // At start-up there is no earlier study to fall back on, so a refused file leaves StudyOpen
    // false after one notice.
    void refusedAtStartTheStudyStaysClosed() {
        const QString bad = path("demarrage.abs");
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("pas une base");
        f.close();
        G_Code::StudyPath = bad;
        ScriptedPrompts prompts;
        QVERIFY(!openCurrentStudyCommand());
        QVERIFY(!G_Code::StudyOpen);
        QCOMPARE(prompts.notices().size(), 1);
    }

    // A study file that has vanished is not reported. StudyPath keeps the name, so only StudyOpen
    // shows the failure.
    void missingStudyFileIsSilent() {
        G_Code::StudyPath = path("disparue.abs");
        ScriptedPrompts prompts;
        QVERIFY(!openCurrentStudyCommand());
        QVERIFY(!G_Code::StudyOpen);
        QVERIFY(prompts.shown.isEmpty());
        QCOMPARE(G_Code::StudyPath, path("disparue.abs"));
    }

    // The study is made from the old fixture plus a table named like an index the upgrade creates.
    // Opening must fail, the digest must match, so every change already made is undone, and the
    // Changement table must not exist.
    void failedUpgradeLeavesTheFileAsItWas() {
        // A table already named like the order-number index makes step 15 fail after
        // the earlier steps have changed the file.
        const QString file =
            makeOldStudy("echec.abs", "\nCREATE TABLE SousEnsemble_IDX_NUMERO (X INTEGER);\n");
        const QByteArray before = fileDigest(file);
        G_Code::StudyPath = file;
        ScriptedPrompts prompts;
        QVERIFY(!openCurrentStudyCommand());
        QVERIFY(!G_Code::StudyOpen);
        QCOMPARE(fileDigest(file), before);
        QVERIFY(prompts.lastNotice().startsWith("La mise à jour de l'étude " + file));
        QVERIFY(
            !queryFile(file, "SELECT name FROM sqlite_master WHERE name = 'Changement'").size());
    }

    // Whatever extension is chosen, the created file takes ".abs". Only the part after the last
    // dot is replaced, and "ETUDE.ABS" becomes "ETUDE.abs".
    void newStudyNames_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("created");
        QTest::newRow("sans extension") << "Nouveau"
                                        << "Nouveau.abs";
        QTest::newRow("autre extension") << "etude.txt"
                                         << "etude.abs";
        QTest::newRow("deux points") << "v1.2.doc"
                                     << "v1.2.abs";
        QTest::newRow("majuscules") << "ETUDE.ABS"
                                    << "ETUDE.abs";
    }

    void newStudyNames() {
        QFETCH(QString, chosen);
        QFETCH(QString, created);
        // A file under the chosen name with another extension is not deleted.
        QFile other(path(chosen));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("autre document");
        other.close();
        // In every row here the chosen and created paths differ as strings, so no replace question
        // is answered and the check of the kept file runs.
        const bool sameFile = path(chosen) == path(created);

        ScriptedPrompts prompts;
        prompts.file(path(chosen));
        if (sameFile)
            prompts.yes();
        // The argument false means that no sheet is open; with true the command refuses, as
        // commandsRefuseWhileSheetsAreOpen shows.
        QVERIFY(NewStudyCommand(false));
        QCOMPARE(G_Code::StudyPath, path(created));
        QCOMPARE(G_Code::caption(), "Zetan - " + path(created));
        QVERIFY(missingSchemaParts(path(created)).isEmpty());
        if (!sameFile) {
            QFile kept(path(chosen));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("autre document"));
        }
        // Fails if a scripted answer, such as the chosen file, was never asked for by the command.
        QVERIFY(prompts.allAnswersUsed());
        QFile::remove(path(chosen));
        datas->closeStudy();
        QFile::remove(path(created));
    }

    // Answering no to the replace question must leave the study byte-identical. Answering yes
    // replaces it with an empty study, so the Milieu row added before is gone.
    void replacingAnExistingStudyAsksFirst() {
        const QString file = makeNewStudy("existante.abs");
        QVERIFY(datas->tblMilieu.append());
        datas->tblMilieu.setValue("MI_NOM", "Utilisateur");
        QVERIFY(datas->tblMilieu.post());
        datas->closeStudy();
        const QByteArray before = fileDigest(file);

        ScriptedPrompts prompts;
        prompts.file(file).no();
        QVERIFY(!NewStudyCommand(false));
        QCOMPARE(fileDigest(file), before);
        QVERIFY(prompts.shown.last().text.contains("existe déjà"));

        prompts.clear();
        prompts.file(file).yes();
        QVERIFY(NewStudyCommand(false));
        QVERIFY(datas->tblMilieu.isEmpty());
    }

    // Files left beside the studies by a creation (its temporary file).
    QStringList leftovers() const {
        QStringList names;
        QDirIterator it(tmp.path(), QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            const QString name = QFileInfo(it.next()).fileName();
            if (name.startsWith(".zetan-nouveau"))
                names << name;
        }
        return names;
    }

    // The parameter file is copied from the build tree and made writable by its owner, so a
    // refusal comes from the command itself rather than from file permissions.
    void theParameterFileIsNeverReplaced() {
        QDir(tmp.path()).mkpath("Datas");
        QDir(tmp.path()).mkpath("Documents");
        const QString parameters = path("Datas/Parametres.abs");
        QFile::remove(parameters);
        QVERIFY(QFile::copy(QStringLiteral(ZETAN_BUILD_DIR "/Datas/Parametres.abs"), parameters));
        QFile::setPermissions(parameters, QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray before = fileDigest(parameters);

        // Chosen in the dialog, under its own name or another extension: refused before
        // any "existe déjà" question, and the dialog never starts in Datas.
        for (const QString& chosen : {parameters, path("Datas/Parametres.txt")}) {
            ScriptedPrompts prompts;
            prompts.file(chosen);
            QVERIFY(!NewStudyCommand(false));
            QCOMPARE(prompts.shown.first().kind, QString("save"));
            QVERIFY(
                prompts.shown.first().text.contains(QDir(G_Code::DocumentsFolder).absolutePath()));
            QVERIFY(!prompts.shown.first().text.contains("/Datas"));
            // Only two prompts may appear, the save dialog and the error, which shows that the
            // refusal comes before any "existe déjà" question.
            QCOMPARE(prompts.shown.size(), 2);
            QCOMPARE(prompts.shown.last().kind, QString("error"));
            QVERIFY(prompts.lastNotice().contains("fichier de paramètres"));
        }
        {
            ScriptedPrompts prompts;
            // Creating straight at the parameter file's path, without the dialog, must be refused
            // as well.
            QVERIFY(!createStudyCommand(parameters));
        }
        QCOMPARE(fileDigest(parameters), before);
        QVERIFY(!G_Code::StudyOpen);
    }

    // A creation that fails while writing must leave the open study byte-identical and still open
    // with its one row, and no temporary file behind. A creation that succeeds then replaces it
    // with a complete and empty study.
    void theOpenStudyIsReplacedOnlyByACompleteStudy() {
        const QString file = makeNewStudy("ouverte.abs");
        QVERIFY(datas->tblMilieu.append());
        datas->tblMilieu.setValue("MI_NOM", "Utilisateur");
        QVERIFY(datas->tblMilieu.post());
        const QByteArray before = fileDigest(file);

        {
            // The disk refuses to grow any file past a few kilobytes: the new study cannot
            // be written, and the open one must come out of it as it was.
            ScriptedPrompts prompts;
            bool created = false;
            {
                // The lowered limit lives only for this block, around the creation, so the checks
                // and the real replacement below run without it.
                FileSizeLimit small(8 * 1024);
                QVERIFY(small.isLowered());
                created = createStudyCommand(file);
            }
            QVERIFY(!created);
            QVERIFY(prompts.lastNotice().contains("n'a pas pu être créée"));
        }
        QCOMPARE(fileDigest(file), before);
        QVERIFY(G_Code::StudyOpen);
        QCOMPARE(G_Code::StudyPath, file);
        QCOMPARE(datas->tblMilieu.recordCount(), 1);
        QCOMPARE(queryFile(file, "SELECT MI_NOM FROM Milieu"),
                 (QList<QVariantList>{{"Utilisateur"}}));
        QCOMPARE(leftovers(), QStringList());

        // Replaced for real: the open study is now the new, complete and empty one.
        {
            ScriptedPrompts prompts;
            QVERIFY(createStudyCommand(file));
            QCOMPARE(prompts.notices(), QStringList());
        }
        QVERIFY(G_Code::StudyOpen);
        QCOMPARE(G_Code::StudyPath, file);
        QVERIFY(datas->tblMilieu.isEmpty());
        QVERIFY(missingSchemaParts(file).isEmpty());
        QCOMPARE(leftovers(), QStringList());
    }

    // With sheets open, both commands refuse with their own fixed message, and no other prompt may
    // be shown.
    void commandsRefuseWhileSheetsAreOpen() {
        ScriptedPrompts prompts;
        QVERIFY(!NewStudyCommand(true));
        QVERIFY(!OpenStudyCommand(true));
        QCOMPARE(prompts.notices(),
                 (QStringList{"Veuillez fermer tous les onglets pour créer un nouveau projet !",
                              "Veuillez fermer tous les onglets pour ouvrir un projet !"}));
        QCOMPARE(prompts.unexpected, 0);
    }

    // Opening through the dialog writes the settings file, and the chosen path appears in its
    // [Base projet] section. A cancelled dialog fails but leaves StudyPath on the study opened
    // before.
    void openStudyCommandWritesTheSettings() {
        const QString file = makeNewStudy("ouverte.abs");
        datas->closeStudy();
        G_Code::StudyOpen = false;
        QFile::remove(G_Code::settingsFilePath());
        ScriptedPrompts prompts;
        prompts.file(file);
        QVERIFY(OpenStudyCommand(false));
        QVERIFY(G_Code::StudyOpen);
        QFile ini(G_Code::settingsFilePath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(ini.readAll()).contains("[Base projet]\nChemin=" + file));

        prompts.clear();
        prompts.cancel();
        QVERIFY(!OpenStudyCommand(false));
        QCOMPARE(G_Code::StudyPath, file);
    }

    // A missing parameter file makes the command fail with a message that names it in native
    // separators.
    void parameterFile() {
        // Missing: the message names the file, the caller ends the program.
        ScriptedPrompts prompts;
        QDir(tmp.path()).mkpath("Datas");
        QFile::remove(path("Datas/Parametres.abs"));
        QVERIFY(!openParameterFileCommand());
        QCOMPARE(prompts.lastNotice(), "Le fichier " +
                                           QDir::toNativeSeparators(path("Datas/Parametres.abs")) +
                                           " est manquant, l'application va se terminer !");

        // Present without its explanation row: the row is added once.
        QVERIFY(QFile::copy(QStringLiteral(ZETAN_BUILD_DIR "/Datas/Parametres.abs"),
                            path("Datas/Parametres.abs")));
        QFile::setPermissions(path("Datas/Parametres.abs"), QFile::ReadOwner | QFile::WriteOwner);
        // With the Explication row deleted, two openings in a row must add the row back exactly
        // once, leaving a single row.
        queryFile(path("Datas/Parametres.abs"), "DELETE FROM Explication");
        QVERIFY(openParameterFileCommand());
        QVERIFY(openParameterFileCommand());
        QCOMPARE(datas->tblExplication.recordCount(), 1);
        QVERIFY(datas->tblVerbeCategorie.isActive());
        QVERIFY(datas->tblVerbe.isActive());
        QVERIFY(datas->tblPresentation.isActive());
        datas->closeParameters();
    }

    // Checks the shipped parameter file itself. It must hold at least 8 categories and 150
    // distinct verbs, with every verb in an existing category and every category used by some
    // verb. Explication must be one row of seven RTF texts longer than 500 characters, and
    // Presentation one row of three RTF texts.
    void shippedParameterFileHoldsTheVocabularyAndTexts() {
        const QString file = QStringLiteral(ZETAN_BUILD_DIR "/Datas/Parametres.abs");
        QVERIFY(queryFile(file, "SELECT COUNT(*) FROM Verbe_Categorie")[0][0].toInt() >= 8);
        QVERIFY(queryFile(file, "SELECT COUNT(DISTINCT VE_NOM) FROM Verbe")[0][0].toInt() >= 150);
        // Every verb belongs to a category and every category has verbs.
        QCOMPARE(queryFile(file, "SELECT COUNT(*) FROM Verbe WHERE VE_CATEGORIE NOT IN "
                                 "(SELECT VC_COMPTEUR FROM Verbe_Categorie)")[0][0]
                     .toInt(),
                 0);
        QCOMPARE(queryFile(file, "SELECT COUNT(*) FROM Verbe_Categorie WHERE VC_COMPTEUR NOT IN "
                                 "(SELECT VE_CATEGORIE FROM Verbe)")[0][0]
                     .toInt(),
                 0);
        const auto texts = queryFile(file, "SELECT * FROM Explication");
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts[0].size(), 7);
        for (const QVariant& t : texts[0])
            QVERIFY(t.toString().startsWith("{\\rtf1") && t.toString().size() > 500);
        const auto chapters = queryFile(file, "SELECT * FROM Presentation");
        QCOMPARE(chapters.size(), 1);
        QCOMPARE(chapters[0].size(), 3);
        for (const QVariant& t : chapters[0])
            QVERIFY(t.toString().startsWith("{\\rtf1"));
    }

    // The exit codes seen here: 0 on success, 1 when a check finds a missing part, a file is not a
    // study or a study already exists, and 2 for a missing argument, an extra argument or an
    // unknown command.
    void commandLine() {
        const QString file = path("cli.abs");
        QFile::remove(file);
        QCOMPARE(cliCode({"new", file}), 0);
        QCOMPARE(cliCode({"check", file}), 0);

        // check only reads: it reports the old study as incomplete, naming the missing Changement
        // table, until open has upgraded it, after which check succeeds.
        const QString old = makeOldStudy("cli-old.abs");
        QString err;
        QCOMPARE(cliCode({"check", old}, &err), 1);
        QVERIFY(err.contains("Changement"));
        QCOMPARE(cliCode({"open", old}), 0);
        QCOMPARE(cliCode({"check", old}), 0);

        // The fixture is SQL text, not a database, so check must refuse it as not a study.
        QCOMPARE(cliCode({"check", QStringLiteral(ZETAN_TEST_DATA "/storage/old_study.sql")}, &err),
                 1);
        QVERIFY(err.contains("n'est pas une étude Zetan"));
        QCOMPARE(cliCode({"check"}), 2);
        QCOMPARE(cliCode({"new", "a", "b"}), 2);

        // An existing study is kept unless the user asks for its replacement.
        queryFile(file, "INSERT INTO Milieu (MI_NOM) VALUES ('Utilisateur')");
        const QByteArray before = fileDigest(file);
        // Without --remplacer, new must refuse an existing study, point to that option and leave
        // the file byte-identical. With it, the study is replaced by an empty one whose Milieu
        // count is 0.
        QCOMPARE(cliCode({"new", file}, &err), 1);
        QVERIFY(err.contains("existe déjà"));
        QVERIFY(err.contains("--remplacer"));
        QCOMPARE(fileDigest(file), before);
        QCOMPARE(cliCode({"new", "--remplacer", file}), 0);
        QCOMPARE(queryFile(file, "SELECT COUNT(*) FROM Milieu")[0][0].toInt(), 0);
        QCOMPARE(cliCode({"check", file}), 0);
        QCOMPARE(cliCode({"inconnu"}), 2);
    }
};

QTEST_MAIN(TestStudy)
#include "test_study.moc"
