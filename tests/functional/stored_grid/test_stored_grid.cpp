// A grid stored in a memo column, on a real study file: the function counter and the
// newest function's column (an empty counter reads as 0), loading a damaged stream, the
// checksum that tells a changed grid, and saving read back with independent SQL.
#include "Datas_dmd.h"
#include "GridModel.h"
#include "SheetFixture.h"
#include "StoredGrid.h"
#include "StudyFixtures.h"
#include "StudyQueries.h"

#include <QtTest>

using namespace zetan;
using namespace zetan::testing;

Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// A function-cost row: its counter column has no default, so it may be empty.
const QString GridField = QStringLiteral("TA_TABLEAU");
const QString CountField = QStringLiteral("TA_NB_FONCTION");

Dataset& taf() {
    return dmdDatas().tblTaf;
}

void addFunction(int number, const QString& name) {
    Dataset& f = dmdDatas().tblFonction;
    QVERIFY(f.append());
    QVERIFY(f.setValue("FE_NUMERO", number));
    QVERIFY(f.setValue("FE_NOM", name));
    QVERIFY(f.post());
}

// A TAF row holding `grid` (none when empty) and `count` (null when nullopt), posted.
void addTaf(const QByteArray& grid, std::optional<qint64> count) {
    QVERIFY(taf().append());
    QVERIFY(taf().setValue("TA_NOM", QStringLiteral("Coûts")));
    if (!grid.isEmpty())
        QVERIFY(taf().setValue(GridField, grid));
    if (count)
        QVERIFY(taf().setValue(CountField, *count));
    QVERIFY(taf().post());
}

// Two function columns after the seven fixed ones, a formula over them.
QByteArray smallGrid() {
    GridModel grid;
    grid.setColumnCount(9);
    grid.setRowCount(4);
    grid.setText(7, 1, "F1 : Filtrer");
    grid.setText(8, 1, "F2 : Plaire");
    grid.setText(7, 3, "2");
    grid.setText(8, 3, "3");
    grid.setText(6, 3, "=SUM(G3:H3)");
    grid.makeNode(2, 2);
    grid.recalculate();
    return grid.save();
}

QList<QVariantList> inFile(const QString& sql) {
    return queryFile(G_Code::StudyPath, sql);
}

// The grid bytes of the only TAF row, read apart from the program's connection.
QByteArray storedBytes() {
    const QList<QVariantList> rows = inFile("Select TA_TABLEAU From Taf");
    return rows.size() == 1 ? rows[0][0].toByteArray() : QByteArray("(no single row)");
}

} // namespace

class TestStoredGrid : public QObject {
    Q_OBJECT
    std::unique_ptr<SheetFixture> fixture;

private slots:
    void init() {
        fixture = std::make_unique<SheetFixture>();
        QVERIFY(fixture->newStudy());
    }
    void cleanup() { fixture.reset(); }

    // Functions keys 1, 2, 3 numbered 1, 3, 2; `deleted` of them removed again.
    void newestFunctionColumn_data() {
        QTest::addColumn<std::optional<qint64>>("recorded");
        QTest::addColumn<int>("functions");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QString>("newColumn"); // header of the column added, empty: none
        QTest::addColumn<QVariant>("countAfter");
        // A grid stored before any function existed, its counter never written: nothing
        // to add, and nothing to save.
        QTest::newRow("empty counter, no function")
            << std::optional<qint64>() << 0 << false << QString() << QVariant();
        QTest::newRow("empty counter, functions since")
            << std::optional<qint64>() << 3 << true << "F2 : Trois" << QVariant(3);
        QTest::newRow("zero, no function")
            << std::optional<qint64>(0) << 0 << false << QString() << QVariant(0);
        QTest::newRow("up to date")
            << std::optional<qint64>(3) << 3 << false << QString() << QVariant(3);
        QTest::newRow("one new function")
            << std::optional<qint64>(2) << 3 << true << "F2 : Trois" << QVariant(3);
        // Keys are never reused: the newest functions were deleted, no column.
        QTest::newRow("newest deleted")
            << std::optional<qint64>(5) << 3 << true << QString() << QVariant(3);
    }
    void newestFunctionColumn() {
        QFETCH(std::optional<qint64>, recorded);
        QFETCH(int, functions);
        QFETCH(bool, moved);
        QFETCH(QString, newColumn);
        QFETCH(QVariant, countAfter);
        const QStringList names{"Un", "Deux", "Trois"};
        const int numbers[] = {1, 3, 2};
        for (int i = 0; i < functions; ++i)
            addFunction(numbers[i], names[i]);
        addTaf(smallGrid(), recorded);

        StoredGrid stored(taf(), GridField, CountField);
        GridModel grid;
        QString error;
        QVERIFY(stored.load(grid, &error));
        const std::optional<bool> result = stored.addNewestFunctionColumn(grid, &error);
        QCOMPARE(result, std::optional<bool>(moved));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(grid.columnCount(), newColumn.isEmpty() ? 9 : 10);
        if (!newColumn.isEmpty())
            QCOMPARE(grid.text(9, 1), newColumn);
        QCOMPARE(stored.changed(grid), !newColumn.isEmpty());
        // The counter waits in the row for the grid's post.
        QCOMPARE(taf().isEditing(), moved);
        if (countAfter.isValid())
            QCOMPARE(taf().value(CountField), countAfter);
        else
            QVERIFY(taf().value(CountField).isNull());
        QCOMPARE(stored.functionCount(), countAfter.toLongLong());
        if (moved) {
            QVERIFY(stored.save(grid, &error));
            QCOMPARE(inFile("Select TA_NB_FONCTION From Taf"), (QList<QVariantList>{{countAfter}}));
            QCOMPARE(storedBytes(), grid.save());
        }
    }

    // The base grid records the highest key of the study's functions with the grid.
    void baseGridRecordsItsCounter() {
        addFunction(2, "Deux");
        addFunction(1, "Un");
        addTaf({}, 2);
        StoredGrid stored(taf(), GridField, CountField);
        QVERIFY(stored.isEmpty());
        GridModel grid;
        QString error;
        QVERIFY(stored.buildBase(grid, Caracterisation::Variant::ChangeAndCost, &error));
        QCOMPARE(grid.text(7, Caracterisation::TitleRow), QString("F1 : Un"));
        QCOMPARE(grid.text(8, Caracterisation::TitleRow), QString("F2 : Deux"));
        // Already recorded: the row is not put into edit for nothing.
        QVERIFY(!taf().isEditing());
        QVERIFY(stored.changed(grid));
        QCOMPARE(stored.addNewestFunctionColumn(grid, &error), std::optional<bool>(false));

        addFunction(3, "Trois");
        QVERIFY(stored.buildBase(grid, Caracterisation::Variant::ChangeAndCost, &error));
        QCOMPARE(taf().value(CountField), QVariant(3));
        QVERIFY(stored.save(grid, &error));
        QVERIFY(!stored.isEmpty());
        QCOMPARE(inFile("Select TA_NB_FONCTION From Taf"), (QList<QVariantList>{{3}}));
    }

    // The opening step of the sheets: loaded, or the base grid in place of none or a
    // damaged one, then the newest function's column.
    void opening_data() {
        QTest::addColumn<QString>("stored"); // "none", "grid", "damaged"
        QTest::addColumn<bool>("withBase");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("message");
        // Base grid: the seven fixed columns and one per function, here two.
        QTest::newRow("stored") << "grid" << true << 9 << false << QString();
        QTest::newRow("none") << "none" << true << 9 << true << QString();
        QTest::newRow("damaged") << "damaged" << true << 9 << true
                                 << "\nUne grille de base est créée à partir des familles de "
                                    "critères.";
        // No base layout (a cost-target table): the grid stays as it was (-1: a new grid's).
        QTest::newRow("none, no base") << "none" << false << -1 << true << QString();
    }
    void opening() {
        QFETCH(QString, stored);
        QFETCH(bool, withBase);
        QFETCH(int, columns);
        QFETCH(bool, changed);
        QFETCH(QString, message);
        addFunction(1, "Un");
        addFunction(2, "Deux");
        QByteArray bytes = stored == "none" ? QByteArray() : smallGrid();
        if (stored == "damaged")
            bytes.chop(10);
        addTaf(bytes, 2);
        StoredGrid stored_(taf(), GridField, CountField);
        GridModel grid;
        QString error;
        std::optional<Caracterisation::Variant> base;
        if (withBase)
            base = Caracterisation::Variant::ChangeAndCost;
        QCOMPARE(stored_.open(grid, base, &error), message.isEmpty());
        QVERIFY2(error.endsWith(message), qPrintable(error));
        QCOMPARE(grid.columnCount(), columns < 0 ? GridModel().columnCount() : columns);
        QCOMPARE(stored_.changed(grid), changed);
        QCOMPARE(taf().value(CountField), QVariant(2));
    }

    void damagedStream_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("grid") << QString() << "La grille enregistrée n'a pas pu être lue : ";
        QTest::newRow("cost table") << "Le tableau enregistré n'a pas pu être lu : %1"
                                    << "Le tableau enregistré n'a pas pu être lu : ";
    }
    void damagedStream() {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QByteArray damaged = smallGrid();
        damaged.chop(10);
        addTaf(damaged, 2);
        StoredGrid stored(taf(), GridField, CountField);
        if (!message.isEmpty())
            stored.setDamagedMessage(message);
        QVERIFY(!stored.isEmpty());
        GridModel grid;
        grid.setColumnCount(3);
        grid.setText(1, 1, "avant");
        QString error;
        QVERIFY(!stored.load(grid, &error));
        QVERIFY2(error.startsWith(expected) && error.size() > expected.size(), qPrintable(error));
        // The grid as it was, the bytes in the study until another grid is saved.
        QCOMPARE(grid.columnCount(), 3);
        QCOMPARE(grid.text(1, 1), QString("avant"));
        QVERIFY(stored.changed(grid));
        QCOMPARE(storedBytes(), damaged);
    }

    // The checksum tells content apart, not edits: a value typed back is no change.
    void changedFollowsTheContent() {
        addTaf(smallGrid(), 2);
        StoredGrid stored(taf(), GridField, CountField);
        GridModel grid;
        QVERIFY(stored.load(grid, nullptr));
        QCOMPARE(grid.text(6, 3), QString("=SUM(G3:H3)"));
        QCOMPARE(grid.valueText(6, 3), QString("5,00"));
        QVERIFY(!stored.changed(grid));

        grid.setText(7, 3, "4");
        QVERIFY(stored.changed(grid));
        grid.setText(7, 3, "2");
        QVERIFY(!stored.changed(grid));
        grid.setBold(1, 1, true);
        QVERIFY(stored.changed(grid));
        grid.setBold(1, 1, false);
        stored.markChanged(); // rebuilt or recovered: the user's to save all the same
        QVERIFY(stored.changed(grid));

        // Stored expanded, whatever the user folded.
        grid.setCollapsed(2, true);
        QString error;
        QVERIFY(stored.save(grid, &error));
        QVERIFY(!stored.changed(grid));
        QVERIFY(!grid.isCollapsed(2));
        QCOMPARE(storedBytes(), grid.save());
        QCOMPARE(StoredGrid::checksum(grid), StoredGrid::checksum(grid));
        GridModel other;
        QVERIFY(other.load(grid.save()));
        QCOMPARE(StoredGrid::checksum(other), StoredGrid::checksum(grid));
        other.setText(1, 1, "x");
        QVERIFY(StoredGrid::checksum(other) != StoredGrid::checksum(grid));
    }

    // A refused post keeps the grid unsaved and says why; nothing reaches the file.
    void refusedSaveIsSaid() {
        addTaf(smallGrid(), 2);
        execOrFail(dmdDatas().projectDb(), "CREATE TRIGGER refus BEFORE UPDATE ON Taf "
                                           "BEGIN SELECT RAISE(ABORT, 'tableau refusé'); END");
        StoredGrid stored(taf(), GridField, CountField);
        GridModel grid;
        QVERIFY(stored.load(grid, nullptr));
        grid.setText(7, 3, "9");
        QString error;
        QVERIFY(!stored.save(grid, &error));
        QVERIFY2(error.contains("tableau refusé"), qPrintable(error));
        QVERIFY(stored.changed(grid));
        QCOMPARE(storedBytes(), smallGrid());
        taf().cancel();
    }
};

QTEST_MAIN(TestStoredGrid)
#include "test_stored_grid.moc"
