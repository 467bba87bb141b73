// A crash in the middle of an upgrade never leaves a broken study: `zetan-cli open`
// upgrades a large old study and is killed (SIGKILL) at random moments; afterwards the
// file holds either the old study with all its rows or the upgraded one, never a mix.
#include "CliRun.h"
#include "StudyFixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace zetan::testing;

namespace {

constexpr int kKills = 30;
// Enough rows for the upgrade to take a good share of the command's time: numbering
// the sub-assemblies rewrites every one of them.
constexpr int kSubAssemblies = 12000;

// What a study holds, to compare states: its schema, every table's row count, and how
// many sub-assemblies carry an order number.
QString state(const QString& path) {
    QStringList lines;
    for (const QVariantList& row :
         queryFile(path, "SELECT type || ' ' || name || ': ' || COALESCE(sql, '') FROM "
                         "sqlite_master ORDER BY type, name"))
        lines << row.value(0).toString();
    for (const QVariantList& row :
         queryFile(path, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                         "LIKE 'sqlite_%' ORDER BY name")) {
        const QString table = row.value(0).toString();
        lines << table + " = " +
                     queryFile(path, "SELECT COUNT(*) FROM " + table).value(0).value(0).toString();
    }
    const auto numbered =
        queryFile(path, "SELECT COUNT(SE_NUMERO), SUM(SE_NUMERO) FROM SousEnsemble");
    if (!numbered.isEmpty())
        lines << "numbered = " + numbered[0].value(0).toString() + " / " +
                     numbered[0].value(1).toString();
    return lines.join('\n');
}

bool copyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    QFile::remove(to + "-journal");
    return QFile::copy(from, to);
}

} // namespace

class TestCrashUpgrade : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    QString oldStudy;

private slots:
    void initTestCase() {
        QVERIFY(tmp.isValid());
        oldStudy = tmp.filePath("ancienne.abs");
        QString error;
        QVERIFY2(makeDatabase(oldStudy, readFixture("storage/old_study.sql"), &error),
                 qPrintable(error));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "large");
            db.setDatabaseName(oldStudy);
            QVERIFY(db.open());
            QVERIFY(db.transaction());
            QSqlQuery insert(db);
            insert.prepare("INSERT INTO SousEnsemble (SE_NOM, SE_COUT) VALUES (?, ?)");
            for (int i = 0; i < kSubAssemblies; ++i) {
                insert.addBindValue(QStringLiteral("Sous-ensemble n° %1 de l'étude").arg(i));
                insert.addBindValue(i * 0.25);
                QVERIFY(insert.exec());
            }
            QVERIFY(db.commit());
            db.close();
        }
        QSqlDatabase::removeDatabase("large");
    }

    void killedUpgradeLeavesOldOrNewStudy() {
        const QString before = state(oldStudy);
        QVERIFY(before.contains(QStringLiteral("SousEnsemble = %1").arg(kSubAssemblies + 3)));

        // A complete run gives the upgraded state and the time a run takes.
        const QString work = tmp.filePath("etude.abs");
        QVERIFY(copyFile(oldStudy, work));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(cliCode({"open", work}), 0);
        const qint64 runTime = clock.elapsed();
        const QString after = state(work);
        QVERIFY(after != before);
        QCOMPARE(cliCode({"check", work}), 0);

        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("complete run: %lld ms; seed %u", runTime, seed);
        QRandomGenerator random(seed);
        int oldCount = 0, newCount = 0, inTransaction = 0;
        for (int kill = 0; kill < kKills; ++kill) {
            QVERIFY(copyFile(oldStudy, work));
            QProcess process;
            process.start(cliProgram(), {"open", work});
            QVERIFY(process.waitForStarted());
            QTest::qSleep(int(random.bounded(qMax<qint64>(1, runTime))));
            process.kill(); // SIGKILL: nothing is flushed or closed
            QVERIFY(process.waitForFinished());
            if (QFile::exists(work + "-journal"))
                ++inTransaction;
            // Study files stay in rollback-journal mode: nothing else beside them.
            QVERIFY(!QFile::exists(work + "-wal"));

            // The check says which of the two the file is, rolling back what was cut.
            QString err;
            const int checked = cliCode({"check", work}, &err);
            const QString now = state(work);
            const QString where = QStringLiteral("kill %1 (seed %2)").arg(kill).arg(seed);
            if (now == before) {
                ++oldCount;
                QVERIFY2(checked == 1 && err.contains("n'a pas le schéma complet"),
                         qPrintable(where + ": " + err));
            } else {
                QVERIFY2(now == after, qPrintable(where + ": neither old nor upgraded\n" + now));
                ++newCount;
                QVERIFY2(checked == 0, qPrintable(where + ": " + err));
            }
        }
        qInfo("%d old, %d upgraded, %d killed with a journal", oldCount, newCount, inTransaction);
        // Some kills must land in the middle of the upgrade, or nothing was tested.
        QVERIFY(inTransaction > 0);
    }

    void journalLeftByACrashIsRolledBack() {
        // The state a crash leaves in the middle of a large write: pages already written
        // to the file, the originals in a journal whose writer is gone. A transaction
        // that spills its cache is copied before it ends.
        const QString before = state(oldStudy);
        const QString crashed = tmp.filePath("interrompue.abs");
        const QString reopened = tmp.filePath("rouverte.abs");
        QVERIFY(copyFile(oldStudy, tmp.filePath("source.abs")));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "writer");
            db.setDatabaseName(tmp.filePath("source.abs"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("PRAGMA cache_size = 10"));
            QVERIFY(db.transaction());
            QVERIFY(q.exec("ALTER TABLE Objet ADD COLUMN OB_DESSIN TEXT"));
            QVERIFY(q.exec("UPDATE SousEnsemble SET SE_NOM = SE_NOM || ' modifié en partie'"));
            QVERIFY(QFile::exists(tmp.filePath("source.abs-journal")));
            QVERIFY(copyFile(tmp.filePath("source.abs"), crashed));
            QVERIFY(QFile::copy(tmp.filePath("source.abs-journal"), crashed + "-journal"));
            QVERIFY(copyFile(tmp.filePath("source.abs"), reopened));
            QVERIFY(QFile::copy(tmp.filePath("source.abs-journal"), reopened + "-journal"));
            QVERIFY(db.rollback());
            db.close();
        }
        QSqlDatabase::removeDatabase("writer");

        // Checking and opening roll it back: the old study, whole, then upgraded.
        QString err;
        QCOMPARE(cliCode({"check", crashed}, &err), 1);
        QVERIFY2(err.contains("n'a pas le schéma complet"), qPrintable(err));
        QVERIFY(!QFile::exists(crashed + "-journal"));
        QCOMPARE(state(crashed), before);
        QCOMPARE(cliCode({"open", reopened}, &err), 0);
        QCOMPARE(cliCode({"check", reopened}, &err), 0);
        QCOMPARE(queryFile(reopened, "SELECT COUNT(*) FROM SousEnsemble WHERE SE_NOM LIKE "
                                     "'%modifié en partie'")
                     .value(0)
                     .value(0)
                     .toInt(),
                 0);
    }

    void completedUpgradeLeavesNoJournal() {
        const QString work = tmp.filePath("complete.abs");
        QVERIFY(copyFile(oldStudy, work));
        QCOMPARE(cliCode({"open", work}), 0);
        QVERIFY(!QFile::exists(work + "-journal"));
        QVERIFY(!QFile::exists(work + "-wal"));
        // The mode is SQLite's default rollback journal, kept in the file.
        QCOMPARE(queryFile(work, "PRAGMA journal_mode").value(0).value(0).toString(), "delete");
    }
};

QTEST_GUILESS_MAIN(TestCrashUpgrade)
#include "test_crash_upgrade.moc"
