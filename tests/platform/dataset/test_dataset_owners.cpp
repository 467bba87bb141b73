// Pending changes of one row held by several owners (sheets): a cancel by one drops only
// its own changes, on a real SQLite file.
#include "Dataset.h"
#include "DatasetTableModel.h"
#include "FieldBindings.h"
#include "StudySql.h"

#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace zetan;
using zetan::testing::execOrFail;

// Each test function, and each data row, runs against its own SQLite file under one named
// connection. init opens the file and creates the two-column table, and cleanup closes and drops
// the connection so the next init can add it again.
class TestDatasetOwners : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    // exec, stored, open, init and cleanup all look the database up by this name through
    // QSqlDatabase::database.
    const QString connection = "proprietaires";
    // Pre-incremented in init, so the files are o1.db, o2.db and so on, and rows from one case
    // never reach the next.
    int fileNumber = 0;

    void exec(const QString& sql) { execOrFail(QSqlDatabase::database(connection), sql); }
    // Every stored row as "first|second", nulls as "-".
    QStringList stored() {
        // Example: the stored row with D_A posted as 'a' reads "a|y", and a new row with only D_B
        // set reads "-|b".
        QStringList rows;
        QSqlQuery q(QSqlDatabase::database(connection));
        // Ordering by rowid gives insertion order, so the list compares stably with the expected
        // one.
        q.exec("SELECT D_A, D_B FROM Deux ORDER BY rowid");
        while (q.next())
            rows << (q.value(0).isNull() ? "-" : q.value(0).toString()) + "|" +
                        (q.value(1).isNull() ? "-" : q.value(1).toString());
        return rows;
    }
    void open(Dataset& ds) {
        ds.setConnectionName(connection);
        ds.setTableName("Deux");
        QVERIFY(ds.open());
    }

private slots:
    void init() {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        // The file lives in the QTemporaryDir, which is removed with the test object.
        db.setDatabaseName(tmp.filePath(QString("o%1.db").arg(++fileNumber)));
        QVERIFY(db.open());
        // Both columns are plain TEXT with no defaults, so an unset field stays NULL and shows as
        // "-".
        exec("CREATE TABLE Deux (D_A TEXT, D_B TEXT)");
    }
    void cleanup() {
        // The handle from database() is a temporary, so no copy is still held when removeDatabase
        // drops the name.
        QSqlDatabase::database(connection).close();
        QSqlDatabase::removeDatabase(connection);
    }

    // `start`: who begins editing ("A", "B", "-" for nobody in particular), on a new row or
    // the stored row "x|y". `sets`: "owner:field=value" in order. `cancelBy`: "A", "B" or
    // "" (everything); "B gone" destroys B before A cancels. Then whatever is left is posted.
    void cancelDropsOnlyTheOwnersChanges_data() {
        // true appends a fresh row; false first stores "x|y" and edits it.
        QTest::addColumn<bool>("newRow");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<QString>("cancelBy");
        QTest::addColumn<bool>("stillEditing");
        QTest::addColumn<QStringList>("afterPost");

        QTest::newRow("new row of A, B cancels with nothing of its own")
            << true << "A" << QStringList{"A:D_A=a"} << "B" << true << QStringList{"a|-"};
        QTest::newRow("new row of A, B cancels its own field")
            << true << "A" << QStringList{"A:D_A=a", "B:D_B=b"} << "B" << true
            << QStringList{"a|-"};
        // Worked case: A starts a new row and sets D_A, B sets D_B, and A cancels. D_A is dropped,
        // B's change keeps the insert alive, and the post stores "-|b".
        QTest::newRow("new row of A, A cancels while B has a field")
            << true << "A" << QStringList{"A:D_A=a", "B:D_B=b"} << "A" << true
            << QStringList{"-|b"};
        QTest::newRow("new row of A, A cancels alone")
            << true << "A" << QStringList{"A:D_A=a"} << "A" << false << QStringList{};
        // Nobody set anything and B cancels, yet the row stays in Insert and posts as all nulls,
        // "-|-".
        QTest::newRow("new row of A, untouched, B cancels")
            << true << "A" << QStringList{} << "B" << true << QStringList{"-|-"};
        QTest::newRow("new row of nobody, typed in by A, B cancels")
            << true << "-" << QStringList{"A:D_A=a"} << "B" << true << QStringList{"a|-"};
        // The owner "-" maps to nullptr, so this change belongs to nobody, and B's cancel takes it
        // with the row.
        QTest::newRow("new row of nobody, B cancels")
            << true << "-" << QStringList{"-:D_A=a"} << "B" << false << QStringList{};
        // An empty cancelBy maps to nullptr, and cancel(nullptr) drops every owner's changes.
        QTest::newRow("new row, cancel of everything")
            << true << "A" << QStringList{"A:D_A=a", "B:D_B=b"} << "" << false << QStringList{};
        QTest::newRow("stored row, B cancels its field, A's stays")
            << false << "A" << QStringList{"A:D_A=a", "B:D_B=b"} << "B" << true
            << QStringList{"a|y"};
        QTest::newRow("stored row, a change of nobody goes with B's cancel")
            << false << "A" << QStringList{"A:D_A=a", "-:D_B=b"} << "B" << true
            << QStringList{"a|y"};
        QTest::newRow("stored row, B cancels with nothing of its own")
            << false << "B" << QStringList{"A:D_A=a"} << "B" << true << QStringList{"a|y"};
        QTest::newRow("stored row, A cancels alone")
            << false << "A" << QStringList{"A:D_A=a"} << "A" << false << QStringList{"x|y"};
        // Once B is destroyed, A's cancel ends the edit and B's D_B change is gone too, so the
        // stored row is unchanged.
        QTest::newRow("stored row, the other owner was closed")
            << false << "A" << QStringList{"A:D_A=a", "B:D_B=b"} << "B gone" << false
            << QStringList{"x|y"};
    }
    void cancelDropsOnlyTheOwnersChanges() {
        QFETCH(bool, newRow);
        QFETCH(QString, start);
        QFETCH(QStringList, sets);
        QFETCH(QString, cancelBy);
        QFETCH(bool, stillEditing);
        QFETCH(QStringList, afterPost);

        if (!newRow)
            exec("INSERT INTO Deux VALUES ('x', 'y')");
        Dataset ds;
        open(ds);
        // a lives to the end of the test. b is held by a unique_ptr so the "B gone" case can
        // destroy it part-way through.
        QObject a;
        auto b = std::make_unique<QObject>();
        // Any name but "A" or "B" ("-", "" or "B gone") gives nullptr, and after b.reset() "B"
        // gives nullptr as well.
        auto owner = [&](const QString& name) -> QObject* {
            return name == "A" ? &a : name == "B" ? b.get() : nullptr;
        };
        QVERIFY(newRow ? ds.append(owner(start)) : ds.edit(owner(start)));
        for (const QString& set : sets) {
            // Example: "A:D_A=a" gives who "A", field "D_A" (the part after the first ':' cut at
            // '='), and value "a".
            const QString who = set.section(':', 0, 0);
            const QString field = set.section(':', 1).section('=', 0, 0);
            QVERIFY(ds.setValue(field, set.section('=', 1), owner(who)));
        }
        if (cancelBy == "B gone") {
            b.reset();
            ds.cancel(&a);
        } else {
            ds.cancel(owner(cancelBy));
        }
        QCOMPARE(ds.isEditing(), stillEditing);
        if (stillEditing) {
            QCOMPARE(ds.state(), newRow ? Dataset::State::Insert : Dataset::State::Edit);
            // At least one owner still holds pending changes, which is what keeps the edit open.
            QVERIFY(ds.hasChangesOf(&a) || ds.hasChangesOf(b.get()));
            // The empty cancelBy is let through because owner("") is nullptr.
            QVERIFY(!ds.hasChangesOf(owner(cancelBy)) || cancelBy.isEmpty());
        }
        // The post runs even when no edit is left, and must succeed in every row.
        QVERIFY(ds.post());
        QCOMPARE(stored(), afterPost);
        // The shown row is the stored one.
        if (!afterPost.isEmpty()) {
            // A null value's toString() is empty, so the expected text drops its "-" marks. For
            // example, "-|b" becomes "|b".
            const QString shown = ds.value("D_A").toString() + "|" + ds.value("D_B").toString();
            QCOMPARE(shown, QString(afterPost.last()).replace("-", ""));
        }
    }

    // Widgets on a marked owner write their changes as that owner's, through a bound edit
    // as through a grid cell, and a reverted field shows its value again.
    void widgetsWriteAsTheirSheet() {
        exec("INSERT INTO Deux VALUES ('x', 'y')");
        Dataset ds;
        open(ds);
        QWidget sheetA, sheetB;
        Dataset::markOwner(&sheetA);
        Dataset::markOwner(&sheetB);
        // panel is not marked, so the check below shows editA's owner is found past it, on sheetA.
        auto* panel = new QWidget(&sheetA);
        auto* editA = new QLineEdit(panel);
        bindLineEdit(editA, &ds, "D_A");
        auto* editB = new QLineEdit(&sheetB);
        bindLineEdit(editB, &ds, "D_B");
        QCOMPARE(Dataset::ownerOf(editA), &sheetA);
        // The dataset has no parent, so it has no owner.
        QCOMPARE(Dataset::ownerOf(&ds), nullptr);

        editA->setText("a");
        // setText does not emit textEdited, so the signal is emitted by hand to stand in for
        // typing.
        emit editA->textEdited("a");
        DatasetTableModel grid(&ds, &sheetB);
        // Row 0 is the stored row and column 1 is D_B; the grid's edit counts as sheetB's.
        QVERIFY(grid.setData(grid.index(0, 1), QString("b"), Qt::EditRole));
        QVERIFY(ds.hasChangesOf(&sheetA));
        QVERIFY(ds.hasChangesOf(&sheetB));

        ds.cancel(&sheetB);
        // Reverting sheetB's field shows the stored "y" again in its bound edit, while sheetA's
        // pending "a" stays.
        QCOMPARE(editB->text(), QString("y"));
        QCOMPARE(editA->text(), QString("a"));
        QVERIFY(!ds.hasChangesOf(&sheetB));
        // What is left pending is sheet A's alone: sheet B's grid leaves it to A.
        QVERIFY(ds.onlyOthersChanges(&sheetB));
        QVERIFY(!ds.onlyOthersChanges(&sheetA));
        QVERIFY(ds.post());
        QCOMPARE(stored(), QStringList{"a|y"});
    }
};

// QTEST_MAIN builds a QApplication, which the QLineEdit widgets need.
QTEST_MAIN(TestDatasetOwners)
#include "test_dataset_owners.moc"
