// The routines every sheet shares: row posting, order-number moves, text and number helpers.
#include "Dataset.h"
#include "FieldBindings.h"
#include "G_Code.h"
#include "ScriptedPrompts.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace zetan;

namespace {
// Named connection shared by the dataset, numbersByKey and every direct query, so the test's
// SQLite file stays apart from the default connection; cleanupTestCase removes it after closing
// it.
const QString kConnection = QStringLiteral("routines");

// The number of each row by key, read straight from the file.
QMap<int, int> numbersByKey() {
    // A QMap keeps its entries sorted by key, so values() comes back in key order 10, 20, 30, 40,
    // the order in which moveNumberedRow_data writes its expected lists.
    QMap<int, int> numbers;
    QSqlQuery q(QSqlDatabase::database(kConnection));
    q.exec("SELECT SE_COMPTEUR, SE_NUMERO FROM SousEnsemble");
    while (q.next())
        numbers.insert(q.value(0).toInt(), q.value(1).toInt());
    return numbers;
}
} // namespace

// Each case works on a table rebuilt by init, so a row posted or renumbered in one case is gone
// before the next.
class TestSharedRoutines : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void extractField_data();
    void extractField();
    void roundDecimals_data();
    void roundDecimals();
    void dropLastChars_data();
    void dropLastChars();

    void postIfEditing_data();
    void postIfEditing();
    void moveNumberedRow_data();
    void moveNumberedRow();
    void moveNumberedRowPostsPendingEdit();

    void zeroIfBlank_data();
    void zeroIfBlank();
    void zeroIfBlankLineEdit();

private:
    QTemporaryDir dir;
    Dataset table;
    // Cleared in init, so the notices postIfEditing checks are only those of the current case.
    ScriptedPrompts prompts;
};

void TestSharedRoutines::initTestCase() {
    QVERIFY(dir.isValid());
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", kConnection);
    db.setDatabaseName(dir.filePath("routines.abs"));
    QVERIFY(db.open());
    table.setConnectionName(kConnection);
    table.setTableName("SousEnsemble");
    // Ordering by SE_NUMERO makes the dataset walk rows by their number rather than by stored
    // order, which is what the row moves are tested against.
    table.setOrderColumns({"SE_NUMERO"});
}

void TestSharedRoutines::init() {
    // The dataset is closed before its table is dropped, and it is opened again on the fresh rows
    // once they are inserted.
    table.close();
    QSqlQuery q(QSqlDatabase::database(kConnection));
    q.exec("DROP TABLE IF EXISTS SousEnsemble");
    // SE_COMPTEUR is the key rows are located by, SE_NUMERO the order number the moves swap, and
    // SE_COUT the number the blank-to-zero cases bind; key 20 starts with a NULL cost.
    QVERIFY(q.exec("CREATE TABLE SousEnsemble (SE_COMPTEUR INTEGER PRIMARY KEY, SE_NOM TEXT, "
                   "SE_NUMERO INTEGER, SE_COUT REAL)"));
    // Stored order differs from the numbering, so the moves must follow the order.
    QVERIFY(q.exec("INSERT INTO SousEnsemble VALUES (10, 'Moteur', 3, 5), (20, 'Carter', 1, NULL), "
                   "(30, 'Axe', 2, 7), (40, 'Vis', 4, 1)"));
    QVERIFY(table.open());
    prompts.clear();
}

// The dataset and the database are closed before removeDatabase, so no open handle still uses the
// connection as it goes.
void TestSharedRoutines::cleanupTestCase() {
    table.close();
    QSqlDatabase::database(kConnection).close();
    QSqlDatabase::removeDatabase(kConnection);
}

// Fields are numbered from 1, and two delimiters side by side, or one at the start, give an empty
// field. Every character of the delimiter string counts. For example, field 3 of "3::Résister"
// with ":" is "Résister", and field 2 is the empty one between the colons.
void TestSharedRoutines::extractField_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiters");
    QTest::addColumn<QString>("expected");
    QTest::newRow("number before the colon") << 1 << "12: Assurer l'étanchéité"
                                             << ":"
                                             << "12";
    QTest::newRow("wording keeps its space") << 2 << "12: Assurer l'étanchéité"
                                             << ":"
                                             << " Assurer l'étanchéité";
    QTest::newRow("beyond the last field") << 3 << "12: Assurer"
                                           << ":"
                                           << "";
    QTest::newRow("two colons make an empty field") << 2 << "3::Résister"
                                                    << ":"
                                                    << "";
    QTest::newRow("field after the empty one") << 3 << "3::Résister"
                                               << ":"
                                               << "Résister";
    QTest::newRow("empty first field") << 1 << ":x"
                                       << ":"
                                       << "";
    QTest::newRow("any delimiter of the set") << 3 << "a;b,c"
                                              << ";,"
                                              << "c";
    QTest::newRow("no delimiter: whole text") << 1 << "Fonction"
                                              << ":"
                                              << "Fonction";
    // Field 0 lies before the first field and gives an empty string, just as a number past the
    // last field does.
    QTest::newRow("field zero") << 0 << "a:b"
                                << ":"
                                << "";
    // The section sign is in Latin-1, below 256, and splits the text; the euro sign in the next
    // row is above 255, so that text comes back whole.
    QTest::newRow("Latin-1 delimiter") << 2 << "a§b"
                                       << "§"
                                       << "b";
    QTest::newRow("beyond 255 never a delimiter") << 1 << "a€b"
                                                  << "€"
                                                  << "a€b";
}

void TestSharedRoutines::extractField() {
    QFETCH(int, n);
    QFETCH(QString, text);
    QFETCH(QString, delimiters);
    QFETCH(QString, expected);
    QCOMPARE(G_Code::ExtractField(n, text, delimiters), expected);
}

// Halves go away from zero: 2.345 to two decimals is 2.35 and -2.345 is -2.35, while 0.49 to no
// decimals drops to 0 and 12.5 rises to 13.
void TestSharedRoutines::roundDecimals_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("zero, 2 decimals") << 2 << 0.0 << 0.0;
    QTest::newRow("zero, 7 decimals") << 7 << 0.0 << 0.0;
    QTest::newRow("-0.5 away from zero") << 0 << -0.5 << -1.0;
    QTest::newRow("2.345 half up") << 2 << 2.345 << 2.35;
    QTest::newRow("-2.345 half away from zero") << 2 << -2.345 << -2.35;
    QTest::newRow("0.49 down") << 0 << 0.49 << 0.0;
    QTest::newRow("12.5 up") << 0 << 12.5 << 13.0;
    QTest::newRow("one decimal") << 1 << 1234.5678 << 1234.6;
    QTest::newRow("negative, 2 decimals") << 2 << -7.126 << -7.13;
    QTest::newRow("percent of a cost") << 2 << 33.333333 << 33.33;
}

void TestSharedRoutines::roundDecimals() {
    QFETCH(int, n);
    QFETCH(double, value);
    QFETCH(double, expected);
    // QCOMPARE wants both sides of one type, so the result is cast to double to match the fetched
    // expected value.
    QCOMPARE(static_cast<double>(G_Code::RoundDecimals(n, value)), expected);
}

// The count removed may exceed the length, which gives an empty string; "F1, F2, " less two
// characters loses its trailing comma and space.
void TestSharedRoutines::dropLastChars_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two of six") << "Grille" << 2 << "Gril";
    QTest::newRow("all of them") << "ab" << 2 << "";
    QTest::newRow("more than the length") << "ab" << 5 << "";
    QTest::newRow("none") << "ab" << 0 << "ab";
    QTest::newRow("empty text") << "" << 1 << "";
    QTest::newRow("trailing separator") << "F1, F2, " << 2 << "F1, F2";
}

void TestSharedRoutines::dropLastChars() {
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(G_Code::DropLastChars(text, n), expected);
}

// rowsAfter is 5 only for "insert", because the appended row is posted as a fifth row. Editing
// changes the first row (key 20) in place, and browsing writes nothing.
void TestSharedRoutines::postIfEditing_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("rowsAfter");
    QTest::newRow("editing a row") << "edit" << 4;
    QTest::newRow("inserting a row") << "insert" << 5;
    QTest::newRow("browsing") << "browse" << 4;
}

void TestSharedRoutines::postIfEditing() {
    QFETCH(QString, how);
    QFETCH(int, rowsAfter);
    QVERIFY(table.first());
    if (how == "edit")
        QVERIFY(table.edit());
    else if (how == "insert")
        QVERIFY(table.append());
    if (how != "browse")
        QVERIFY(table.setValue("SE_NOM", "Palier"));

    // PostIfEditing returns true in all three states, and afterwards the dataset is browsing
    // whatever state it started in.
    QVERIFY(G_Code::PostIfEditing(table));

    QCOMPARE(table.state(), Dataset::State::Browse);
    QSqlQuery q(QSqlDatabase::database(kConnection));
    // SQLite gives 1 or 0 for the comparison, so the sum counts the rows named "Palier": 1 after
    // an edit or insert, and 0 when nothing was posted.
    QVERIFY(q.exec("SELECT COUNT(*), SUM(SE_NOM = 'Palier') FROM SousEnsemble"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), rowsAfter);
    QCOMPARE(q.value(1).toInt(), how == "browse" ? 0 : 1);
    QVERIFY(prompts.notices().isEmpty());
}

// Each expected list holds the numbers of keys 10, 20, 30 and 40. "Middle row up" takes key 10
// from 3 to 2 and key 30 from 2 to 3, giving {2, 1, 3, 4}. Moving key 30 down swaps the same pair.
// Rows already first or last keep the starting {3, 1, 2, 4}.
void TestSharedRoutines::moveNumberedRow_data() {
    // Rows in number order: 20 (1), 30 (2), 10 (3), 40 (4).
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QList<int>>("numbers"); // of keys 10, 20, 30, 40 afterwards
    QTest::newRow("middle row up") << 10 << true << QList<int>{2, 1, 3, 4};
    QTest::newRow("middle row down") << 30 << false << QList<int>{2, 1, 3, 4};
    QTest::newRow("second row up") << 30 << true << QList<int>{3, 2, 1, 4};
    QTest::newRow("first row up: nothing") << 20 << true << QList<int>{3, 1, 2, 4};
    QTest::newRow("last row down: nothing") << 40 << false << QList<int>{3, 1, 2, 4};
    QTest::newRow("last row up") << 40 << true << QList<int>{4, 1, 2, 3};
}

void TestSharedRoutines::moveNumberedRow() {
    QFETCH(int, key);
    QFETCH(bool, up);
    QFETCH(QList<int>, numbers);
    QVERIFY(table.locate("SE_COMPTEUR", key));

    if (up)
        G_Code::MoveNumberedRowUp(table, "SE_COMPTEUR", "SE_NUMERO");
    else
        G_Code::MoveNumberedRowDown(table, "SE_COMPTEUR", "SE_NUMERO");

    const QMap<int, int> stored = numbersByKey();
    QCOMPARE(stored.values(), numbers);
    // After the swap, the moved row is still the current one and the dataset is back to browsing.
    QCOMPARE(table.value("SE_COMPTEUR").toInt(), key);
    QCOMPARE(table.state(), Dataset::State::Browse);
}

// The name is set on key 30 without a call to edit(), then the row moves down from 2 to 3. The
// file holds both the new name and the new number.
void TestSharedRoutines::moveNumberedRowPostsPendingEdit() {
    QVERIFY(table.locate("SE_COMPTEUR", 30));
    QVERIFY(table.setValue("SE_NOM", "Arbre"));
    G_Code::MoveNumberedRowDown(table, "SE_COMPTEUR", "SE_NUMERO");
    QSqlQuery q(QSqlDatabase::database(kConnection));
    QVERIFY(q.exec("SELECT SE_NOM, SE_NUMERO FROM SousEnsemble WHERE SE_COMPTEUR = 30"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("Arbre"));
    QCOMPARE(q.value(1).toInt(), 3);
}

// Key 10 starts at cost 5 and is cleared, key 20 starts NULL and is cleared too, and key 30 keeps
// its 7 untouched.
void TestSharedRoutines::zeroIfBlank_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("clearText");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("cleared cost becomes 0") << 10 << true << QVariant(0);
    QTest::newRow("empty column shown as 0 becomes 0") << 20 << true << QVariant(0);
    QTest::newRow("typed value stays") << 30 << false << QVariant(7);
}

void TestSharedRoutines::zeroIfBlank() {
    QFETCH(int, key);
    QFETCH(bool, clearText);
    QFETCH(QVariant, expected);
    QDoubleSpinBox edit;
    // A QDoubleSpinBox defaults to the range 0 to 99.99; the wider range keeps stored costs from
    // being clamped by the box.
    edit.setRange(-1e9, 1e9);
    bindNumberEdit(&edit, &table, "SE_COUT");
    QVERIFY(table.locate("SE_COMPTEUR", key));
    if (clearText) {
        // Selecting all and pressing Delete empties the box's text, which is the blank case;
        // cleanText confirms the text really is empty before ZeroIfBlank runs.
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Delete);
        QVERIFY(edit.cleanText().isEmpty());
    }

    G_Code::ZeroIfBlank(&edit);
    QVERIFY(G_Code::PostIfEditing(table));

    QSqlQuery q(QSqlDatabase::database(kConnection));
    q.prepare("SELECT SE_COUT FROM SousEnsemble WHERE SE_COMPTEUR = ?");
    q.addBindValue(key);
    QVERIFY(q.exec() && q.next());
    // The cost ends as a stored 0, not NULL, in both cleared rows, including key 20, which started
    // NULL.
    QVERIFY(!q.value(0).isNull());
    QCOMPARE(q.value(0).toDouble(), expected.toDouble());
}

// The same rule on a plain line edit: row 20's NULL cost becomes the text "0", which is posted as
// a non-NULL 0.
void TestSharedRoutines::zeroIfBlankLineEdit() {
    QLineEdit edit;
    bindLineEdit(&edit, &table, "SE_COUT");
    QVERIFY(table.locate("SE_COMPTEUR", 20));
    G_Code::ZeroIfBlank(&edit);
    QCOMPARE(edit.text(), QString("0"));
    QVERIFY(G_Code::PostIfEditing(table));
    QCOMPARE(table.value("SE_COUT").toInt(), 0);
    QVERIFY(!table.value("SE_COUT").isNull());
}

QTEST_MAIN(TestSharedRoutines)
#include "test_shared_routines.moc"
