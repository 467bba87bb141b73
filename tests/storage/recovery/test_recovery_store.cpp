// Copies of unsaved sheets kept against a crash: written and read back exactly, one per
// sheet and study, removed by a clean save, damaged copies left out, and the French offer.
#include "RecoveryStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zetan;

namespace {

// Builds a copy whose caption is always "Fonctions". The time defaults to now in UTC, so tests
// that check the age or the stored time pass their own.
RecoveryEntry entry(const QString& study, const QString& sheet, const QByteArray& state,
                    const QDateTime& at = QDateTime::currentDateTimeUtc()) {
    // Aggregate order is study, sheet, caption, savedAt, state, the same fields the tests read
    // back from entriesFor.
    return RecoveryEntry{study, sheet, QStringLiteral("Fonctions"), at, state};
}

} // namespace

// Each test function gets its own recovery folder inside one temporary directory that lasts for
// the whole run.
class TestRecoveryStore : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    // Recovery folder for the current test function. It contains a space and is not created by
    // init, so the store must create it and cope when it is absent.
    QString folder;
    // Study path with accented characters in both the directory and the file name.
    QString study;

private slots:
    // Qt Test runs this before every test function and every data row. Rows of one function share
    // the same folder, so copies from the previous row are still there.
    void init() {
        // The name comes from the current function only, so all data rows of a data-driven test
        // reuse one folder.
        folder = tmp.filePath(QStringLiteral("recup %1").arg(QTest::currentTestFunction()));
        study = tmp.filePath("études/Vélo.abs");
        // Creates the "études" directory first, because opening the file for writing does not
        // create directories.
        QDir().mkpath(QFileInfo(study).absolutePath());
        QFile f(study);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Known content, so tests can prove the store never writes into the study.
        f.write("étude");
    }

    // Rows cover drawing text with non-ASCII characters, an empty state, and bytes including NUL,
    // 0xff and CR LF.
    void stateComesBackExactly_data() {
        QTest::addColumn<QByteArray>("state");
        QTest::newRow("drawing text") << QByteArray("ZETAN-DESSIN 1\nbloc F1 « Fonction »\n");
        QTest::newRow("empty") << QByteArray();
        // The explicit size keeps the bytes after the embedded NUL, where the char* constructor
        // would stop.
        QTest::newRow("binary with blank lines") << QByteArray("\n\n\0\xff\r\n", 7);
    }
    void stateComesBackExactly() {
        QFETCH(QByteArray, state);
        // A fixed time three minutes back, checked below at second precision.
        const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-180);
        // The state goes through write and entriesFor with no parsing, so any byte sequence must
        // come back unchanged.
        QVERIFY(RecoveryStore::write(folder, entry(study, "frmListeFonction", state, at)));
        const QList<RecoveryEntry> entries = RecoveryStore::entriesFor(folder, study);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].state, state);
        QCOMPARE(entries[0].sheet, QString("frmListeFonction"));
        QCOMPARE(entries[0].caption, QString("Fonctions"));
        QCOMPARE(entries[0].study, study);
        // Only whole seconds are compared, so the store need not keep milliseconds.
        QCOMPARE(entries[0].savedAt.toSecsSinceEpoch(), at.toSecsSinceEpoch());
    }

    // One copy per sheet and study: a later copy replaces the earlier one, other sheets
    // and other studies keep theirs, and a clean save drops only its own.
    void oneCopyPerSheetAndStudy() {
        // This second study is never created on disk; the store keys copies by path alone.
        const QString other = tmp.filePath("autre.abs");
        QVERIFY(RecoveryStore::write(folder, entry(study, "frmListeFonction", "v1")));
        // The second write for the same sheet and study replaces "v1".
        QVERIFY(RecoveryStore::write(folder, entry(study, "frmListeFonction", "v2")));
        QVERIFY(RecoveryStore::write(folder, entry(study, "frmTaf", "grille")));
        QVERIFY(RecoveryStore::write(folder, entry(other, "frmListeFonction", "autre")));
        // Two copies are expected ("v2" and "grille"); the copy for the other study is left out.
        QList<RecoveryEntry> entries = RecoveryStore::entriesFor(folder, study);
        QCOMPARE(entries.size(), 2);
        QStringList states;
        for (const RecoveryEntry& e : entries)
            states << QString::fromUtf8(e.state);
        // Sorted because the test does not rely on the order entriesFor returns.
        states.sort();
        QCOMPARE(states, (QStringList{"grille", "v2"}));

        // Drops only the function sheet's copy for this study. The TAF copy and the other study's
        // copy of the same sheet stay.
        RecoveryStore::remove(folder, study, "frmListeFonction");
        entries = RecoveryStore::entriesFor(folder, study);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].sheet, QString("frmTaf"));
        QCOMPARE(RecoveryStore::entriesFor(folder, other).size(), 1);
        // The study is never touched.
        QFile f(study);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("étude"));
    }

    // The same study reached by a path with "..", for example ".../études/../études/Vélo.abs",
    // must still find the copy. The store therefore compares resolved paths, not the literal
    // strings.
    void sameStudyByAnotherPath() {
        QVERIFY(RecoveryStore::write(folder, entry(study, "frmTaf", "x")));
        const QString roundabout = QFileInfo(study).absolutePath() + "/../études/Vélo.abs";
        QCOMPARE(RecoveryStore::entriesFor(folder, roundabout).size(), 1);
    }

    // cut > 0 trims bytes from the end, -2 appends extra bytes, and -1 replaces the whole file
    // with text.
    void damagedCopiesAreLeftOut_data() {
        QTest::addColumn<int>("cut");         // bytes cut from the end, or -1
        QTest::addColumn<QByteArray>("text"); // replaces the file when not empty
        // Three bytes fewer than the header declares.
        QTest::newRow("cut short") << 3 << QByteArray();
        // Seven bytes ("en trop") beyond the declared size.
        QTest::newRow("longer than declared") << -2 << QByteArray();
        QTest::newRow("not a copy") << -1 << QByteArray("bonjour\n");
        // A well-formed header that declares 99999999999 bytes with no body, a size beyond the
        // 32-bit int range.
        QTest::newRow("huge declared size")
            << -1
            << QByteArray("ZETAN-RECUPERATION 1\netude: x\nfeuille: f\ntitre: t\n"
                          "date: 2024-01-01T00:00:00Z\ntaille: 99999999999\n\n");
        // The header stops before the blank line that ends it.
        QTest::newRow("no end of header")
            << -1 << QByteArray("ZETAN-RECUPERATION 1\netude: x\nfeuille: f");
    }
    void damagedCopiesAreLeftOut() {
        QFETCH(int, cut);
        QFETCH(QByteArray, text);
        QVERIFY(RecoveryStore::write(folder, entry(study, "frmTaf", "contenu de la grille")));
        // Exactly one .recup file must exist. The previous row left a damaged file in the same
        // folder, so writing the same sheet and study must overwrite that file rather than add
        // another.
        const QStringList files = QDir(folder).entryList({"*.recup"});
        QCOMPARE(files.size(), 1);
        QFile f(QDir(folder).filePath(files[0]));
        QVERIFY(f.open(QIODevice::ReadWrite));
        if (cut > 0)
            QVERIFY(f.resize(f.size() - cut));
        else if (cut == -2) {
            f.seek(f.size());
            f.write("en trop");
        } else {
            QVERIFY(f.resize(0));
            f.write(text);
        }
        f.close();
        // A damaged file yields no entry instead of an error or a partial entry.
        QCOMPARE(RecoveryStore::entriesFor(folder, study).size(), 0);
    }

    void nothingKeptIsNothingOffered() {
        // The folder was never created in this function, so entriesFor must return an empty list
        // for a missing folder.
        QCOMPARE(RecoveryStore::entriesFor(folder, study).size(), 0);
        RecoveryStore::remove(folder, study, "frmTaf"); // nothing to remove: no failure
    }

    // The age is rounded down to the largest unit. For example 61 s gives 1 minute, 5 h 59 min
    // gives 5 hours, and under 60 s gives "moins d'une minute". A time in the future (-300 s) also
    // gives "moins d'une minute".
    void offerSaysWhichSheetAndHowLongAgo_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("age");
        QTest::newRow("seconds") << 20 << "il y a moins d'une minute";
        QTest::newRow("one minute") << 61 << "il y a 1 minute";
        QTest::newRow("three minutes") << 180 << "il y a 3 minutes";
        QTest::newRow("one hour") << 3600 << "il y a 1 heure";
        QTest::newRow("five hours") << 5 * 3600 + 59 * 60 << "il y a 5 heures";
        QTest::newRow("two days") << 2 * 86400 << "il y a 2 jours";
        QTest::newRow("clock moved back") << -300 << "il y a moins d'une minute";
    }
    void offerSaysWhichSheetAndHowLongAgo() {
        QFETCH(int, seconds);
        QFETCH(QString, age);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // ageText takes "now" as an argument, so the rows do not depend on the clock.
        QCOMPARE(RecoveryStore::ageText(now.addSecs(-seconds), now), age);
        // The offer text is checked only on the 180 s row. It puts the caption in guillemets,
        // followed by the age in parentheses.
        if (seconds == 180)
            QCOMPARE(RecoveryStore::offerText(
                         entry(study, "frmListeFonction", "", now.addSecs(-180)), now),
                     QString("Récupérer les modifications non enregistrées de « Fonctions » "
                             "(il y a 3 minutes) ?"));
    }
};

// Runs without a GUI application, since the store needs no widgets.
QTEST_GUILESS_MAIN(TestRecoveryStore)
#include "test_recovery_store.moc"
