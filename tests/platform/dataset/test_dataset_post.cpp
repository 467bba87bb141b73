// What a post leaves in the cursor without reading the table again: the row as SQLite
// stores it (key, defaults, converted values) at its place in the order.
#include "Dataset.h"
#include "DatasetColumn.h"
#include "StudySql.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace zetan;
using zetan::testing::execOrFail;

class TestDatasetPost : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    const QString connection = "poste";
    int file = 0;

    void exec(const QString& sql) { execOrFail(QSqlDatabase::database(connection), sql); }
    // The row as a fresh read gives it.
    QVariantList stored(const QString& table, qint64 rowId) {
        QSqlQuery q(QSqlDatabase::database(connection));
        q.exec(QString("SELECT * FROM %1 WHERE rowid = %2").arg(table).arg(rowId));
        QVariantList row;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
        return row;
    }
    static QVariantList cached(const Dataset& ds) {
        QVariantList row;
        for (const QString& f : ds.fieldNames())
            row << ds.value(f);
        return row;
    }
    static QStringList column(const Dataset& ds, const QString& field) {
        return zetan::testing::columnTexts(ds, field);
    }

private slots:
    void init() {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(tmp.filePath(QString("p%1.db").arg(++file)));
        QVERIFY(db.open());
        exec("CREATE TABLE Fonction (FE_COMPTEUR INTEGER PRIMARY KEY AUTOINCREMENT, "
             "FE_NUMERO INTEGER, FE_NOM VARCHAR(255), FE_M1 BIGINT DEFAULT 0, "
             "FE_COUT NUMERIC, FE_TAUX REAL, FE_OK BOOLEAN DEFAULT 0, FE_DATA BLOB)");
        exec("INSERT INTO Fonction (FE_NUMERO, FE_NOM) VALUES (10, 'dix'), (20, 'vingt')");
    }
    void cleanup() {
        QSqlDatabase::database(connection).close();
        QSqlDatabase::removeDatabase(connection);
    }

    // Values of every kind the sheets set, in every affinity: the cursor holds what a
    // fresh read gives, type included.
    void postedRowEqualsAFreshRead_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("int in integer") << "FE_NUMERO" << QVariant(7);
        QTest::newRow("text in integer") << "FE_NUMERO" << QVariant("12");
        QTest::newRow("word in integer") << "FE_NUMERO" << QVariant("douze");
        QTest::newRow("int in varchar") << "FE_NOM" << QVariant(42);
        QTest::newRow("real in varchar") << "FE_NOM" << QVariant(2.5);
        QTest::newRow("whole real in numeric") << "FE_COUT" << QVariant(12.0);
        QTest::newRow("real in numeric") << "FE_COUT" << QVariant(12.25);
        QTest::newRow("text in numeric") << "FE_COUT" << QVariant("3,5");
        QTest::newRow("int in real") << "FE_TAUX" << QVariant(3);
        QTest::newRow("bool in boolean") << "FE_OK" << QVariant(true);
        QTest::newRow("bytes in blob") << "FE_DATA" << QVariant(QByteArray("\x00\x01", 2));
        QTest::newRow("text in blob") << "FE_DATA" << QVariant("texte");
        QTest::newRow("large int in bigint") << "FE_M1" << QVariant(qlonglong(1) << 40);
        QTest::newRow("date in varchar") << "FE_NOM" << QVariant(QDate(2024, 2, 29));
    }
    void postedRowEqualsAFreshRead() {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        Dataset ds;
        ds.setConnectionName(connection);
        ds.setTableName("Fonction");
        QVERIFY(ds.open());
        for (bool inserting : {false, true}) {
            QVERIFY(inserting ? ds.append() : ds.edit());
            QVERIFY(ds.setValue(field, value));
            QVERIFY(ds.post());
            const QVariantList fresh = stored("Fonction", ds.currentRowId());
            const QVariantList mine = cached(ds);
            QCOMPARE(mine.size(), fresh.size());
            for (int i = 0; i < fresh.size(); ++i) {
                QCOMPARE(mine[i].isNull(), fresh[i].isNull());
                if (!fresh[i].isNull()) {
                    QCOMPARE(mine[i].typeId(), fresh[i].typeId());
                    QCOMPARE(mine[i], fresh[i]);
                }
            }
        }
    }

    // A posted row moves to its place in the order and stays current; equal keys keep
    // the order of the rowids, as a fresh read would.
    void postedRowTakesItsPlace() {
        Dataset ds;
        ds.setConnectionName(connection);
        ds.setTableName("Fonction");
        ds.setOrderColumns({"FE_NUMERO"});
        QVERIFY(ds.open());
        QSignalSpy moved(&ds, &Dataset::currentChanged);

        QVERIFY(ds.insert());
        QVERIFY(ds.setValue("FE_NUMERO", 15));
        QVERIFY(ds.setValue("FE_NOM", "quinze"));
        QVERIFY(ds.post());
        QCOMPARE(column(ds, "FE_NOM"), (QStringList{"dix", "quinze", "vingt"}));
        QCOMPARE(ds.currentIndex(), 1);
        QCOMPARE(ds.value("FE_COMPTEUR").toInt(), 3);
        QCOMPARE(ds.value("FE_M1").toInt(), 0); // the default, read back
        QVERIFY(moved.count() > 0);             // details follow the posted row

        ds.first();
        QVERIFY(ds.setValue("FE_NUMERO", 20));
        QVERIFY(ds.post());
        QCOMPARE(column(ds, "FE_NOM"), (QStringList{"quinze", "dix", "vingt"}));
        QCOMPARE(ds.currentIndex(), 1);
        QCOMPARE(ds.value("FE_NOM").toString(), QString("dix"));

        QVERIFY(ds.setValue("FE_NUMERO", QVariant()));
        QVERIFY(ds.post());
        QCOMPARE(column(ds, "FE_NOM"), (QStringList{"dix", "quinze", "vingt"}));
        QCOMPARE(ds.currentIndex(), 0);

        Dataset fresh;
        fresh.setConnectionName(connection);
        fresh.setTableName("Fonction");
        fresh.setOrderColumns({"FE_NUMERO"});
        QVERIFY(fresh.open());
        QCOMPARE(column(fresh, "FE_NOM"), column(ds, "FE_NOM"));
    }

    // A detail row given another master's key leaves the rows shown.
    void detailRowMovedToAnotherMaster() {
        exec("CREATE TABLE Critere (CR_COMPTEUR INTEGER PRIMARY KEY AUTOINCREMENT, "
             "CR_FONCTION BIGINT, CR_NOM VARCHAR(250))");
        exec("INSERT INTO Critere (CR_FONCTION, CR_NOM) VALUES (1, 'a'), (1, 'b'), (2, 'c')");
        Dataset functions, criteria;
        for (Dataset* ds : {&functions, &criteria})
            ds->setConnectionName(connection);
        functions.setTableName("Fonction");
        criteria.setTableName("Critere");
        criteria.setMaster(&functions, "FE_COMPTEUR", "CR_FONCTION");
        QVERIFY(functions.open());
        QVERIFY(criteria.open());
        QCOMPARE(column(criteria, "CR_NOM"), (QStringList{"a", "b"}));
        QVERIFY(criteria.setValue("CR_FONCTION", 2));
        QVERIFY(criteria.post());
        QCOMPARE(column(criteria, "CR_NOM"), QStringList{"b"});
        QCOMPARE(criteria.currentIndex(), 0);
    }

    // Pictures, and what is stored after them, are read when first asked for: every
    // row still reads as the file holds it, before and after an edit of another column,
    // and as a master key, a lookup key or an order column.
    void picturesReadWhenAskedFor() {
        exec("CREATE TABLE Taf (TA_COMPTEUR INTEGER PRIMARY KEY AUTOINCREMENT, "
             "TA_NOM VARCHAR(50), TA_HISTO BLOB, TA_RANG INTEGER, TA_SOURCE TEXT)");
        const QByteArray big(300000, 'x'); // spans many pages
        QSqlQuery add(QSqlDatabase::database(connection));
        add.prepare("INSERT INTO Taf (TA_NOM, TA_HISTO, TA_RANG, TA_SOURCE) VALUES (?, ?, ?, ?)");
        const QList<QVariantList> rows = {{"b", big, 2, "src b"},
                                          {"a", QByteArray("\x00\x01", 2), 1, QVariant()},
                                          {"c", QVariant(), 10, "src c"}};
        for (const QVariantList& row : rows) {
            for (const QVariant& v : row)
                add.addBindValue(v);
            QVERIFY(add.exec());
        }
        Dataset taf;
        taf.setConnectionName(connection);
        taf.setTableName("Taf");
        taf.setOrderColumns({"TA_RANG"}); // stored after the picture
        QVERIFY(taf.open());
        QCOMPARE(column(taf, "TA_NOM"), (QStringList{"a", "b", "c"}));
        for (int i = 0; i < taf.recordCount(); ++i) {
            QVERIFY(taf.moveTo(i));
            QCOMPARE(cached(taf), stored("Taf", taf.currentRowId()));
        }
        QCOMPARE(taf.valueAt(1, "TA_HISTO").toByteArray(), big);

        // An edit of the name keeps the picture and what follows it.
        QVERIFY(taf.moveTo(1));
        QVERIFY(taf.setValue("TA_NOM", "bb"));
        QCOMPARE(taf.value("TA_SOURCE").toString(), QString("src b"));
        QVERIFY(taf.post());
        QCOMPARE(cached(taf), stored("Taf", taf.currentRowId()));
        QCOMPARE(taf.value("TA_HISTO").toByteArray(), big);

        // Keys stored after a picture, for a detail and a lookup.
        exec("CREATE TABLE Cout (CO_TAF VARCHAR(20), CO_VALEUR INTEGER)");
        exec("INSERT INTO Cout VALUES ('src c', 5), ('src b', 7), ('src c', 9)");
        Dataset fresh, costs, named;
        for (Dataset* ds : {&fresh, &costs, &named})
            ds->setConnectionName(connection);
        fresh.setTableName("Taf");
        costs.setTableName("Cout");
        costs.setMaster(&fresh, "TA_SOURCE", "CO_TAF");
        named.setTableName("Cout");
        named.addLookupField("NOM", &fresh, "CO_TAF", "TA_SOURCE", "TA_NOM");
        QVERIFY(fresh.open() && costs.open() && named.open());
        QVERIFY(fresh.locate("TA_SOURCE", "src c"));
        QCOMPARE(column(costs, "CO_VALEUR"), (QStringList{"5", "9"}));
        QCOMPARE(column(named, "NOM"), (QStringList{"c", "bb", "c"}));

        // A row gone from the file before its picture was read gives empty values.
        Dataset late;
        late.setConnectionName(connection);
        late.setTableName("Taf");
        QVERIFY(late.open());
        QSignalSpy failed(&late, &Dataset::failed);
        exec("DELETE FROM Taf WHERE TA_NOM = 'c'");
        QVERIFY(late.locate("TA_NOM", "c"));
        QVERIFY(late.value("TA_HISTO").isNull());
        QVERIFY(late.value("TA_SOURCE").isNull());
        QCOMPARE(failed.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDatasetPost)
#include "test_dataset_post.moc"
