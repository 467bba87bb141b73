// Table cursors over a real SQLite file: states, moving while editing, master-detail,
// lookups, order, locate, refresh, the grid model, bindings and the navigator.
#include "DataGrid.h"
#include "Dataset.h"
#include "DatasetColumn.h"
#include "DatasetTableModel.h"
#include "FailureScope.h"
#include "FieldBindings.h"
#include "Navigator.h"
#include "ScriptedPrompts.h"
#include "StudySql.h"

#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace zetan;
using zetan::testing::execOrFail;

class TestDataset : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    // One connection name shared by every helper, and set up again before each test.
    const QString connection = "donnees";

    // Fails the current test when the SQL does not run.
    void exec(const QString& sql) { execOrFail(QSqlDatabase::database(connection), sql); }
    // Reads straight from the database without any Dataset. This shows what was really written,
    // not what a cursor holds in memory.
    int count(const QString& table) {
        QSqlQuery q(QSqlDatabase::database(connection));
        q.exec("SELECT COUNT(*) FROM " + table);
        q.next();
        return q.value(0).toInt();
    }
    static QStringList column(const Dataset& ds, const QString& field) {
        return zetan::testing::columnTexts(ds, field);
    }
    // Only configures the dataset; each test calls open() itself.
    void setup(Dataset& ds, const QString& table, const QStringList& order = {}) {
        ds.setConnectionName(connection);
        ds.setTableName(table);
        ds.setOrderColumns(order);
    }

private slots:
    // Failures reported through FailureScope are sent to prompts().error. This is how a
    // ScriptedPrompts in a test sees a failed post.
    void initTestCase() {
        // What the data module does in the program: failures reach the prompts.
        connect(FailureScope::notifier(), &FailureNotifier::failureReported, this,
                [](const QString& message) { prompts().error(message); });
    }

    // Each test gets a new database file with a random name under the temporary directory, so no
    // test sees another's rows. Verbe has no primary key. Category 1 holds three verbs, category 2
    // two, and category 3 none.
    void init() {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(
            tmp.filePath(QString("d%1.db").arg(QRandomGenerator::global()->generate())));
        QVERIFY(db.open());
        exec("CREATE TABLE Categorie (CA_COMPTEUR INTEGER PRIMARY KEY AUTOINCREMENT, CA_NOM TEXT)");
        exec("CREATE TABLE Verbe (VE_NOM TEXT, VE_CATEGORIE BIGINT, VE_NOTE INTEGER DEFAULT 5)");
        exec("CREATE TABLE Lien (LI_COMPTEUR INTEGER PRIMARY KEY AUTOINCREMENT, LI_VERBE TEXT, "
             "LI_CATEGORIE BIGINT)");
        exec("CREATE TABLE Unique1 (U_TEXTE TEXT)");
        exec("INSERT INTO Categorie (CA_NOM) VALUES ('Usage'), ('Protection'), ('Apparence')");
        exec("INSERT INTO Verbe (VE_NOM, VE_CATEGORIE) VALUES ('utiliser', 1), ('permettre', 1), "
             "('protéger', 2), ('assurer', 1), ('isoler', 2)");
    }
    // The connection is closed before it is removed, because the same name is added again by the
    // next init().
    void cleanup() {
        QSqlDatabase::database(connection).close();
        QSqlDatabase::removeDatabase(connection);
    }

    void openOrderAndMoves() {
        Dataset ds;
        setup(ds, "Verbe", {"VE_NOM"});
        QVERIFY(ds.open());
        QCOMPARE(ds.state(), Dataset::State::Browse);
        QCOMPARE(column(ds, "VE_NOM"),
                 (QStringList{"assurer", "isoler", "permettre", "protéger", "utiliser"}));
        // Opening places the cursor on the first row of the order, "assurer".
        QVERIFY(ds.bof());
        QCOMPARE(ds.value("VE_NOM").toString(), QString("assurer"));
        int seen = 0;
        // The loop stops once next() fails at the last row. eof() then holds and the index stays
        // 4.
        for (ds.first(); !ds.eof(); ds.next())
            ++seen;
        QCOMPARE(seen, 5);
        QCOMPARE(ds.currentIndex(), 4);
        QVERIFY(ds.last());
        QVERIFY(ds.eof());
        // next() past the end fails, and the index does not move.
        QVERIFY(!ds.next());
        QCOMPARE(ds.currentIndex(), 4);
        QVERIFY(ds.prior());
        QCOMPARE(ds.value("VE_NOM").toString(), QString("protéger"));

        // Stored order when no column is given; changing the order keeps the current row.
        ds.setOrderColumns({});
        QCOMPARE(ds.value("VE_NOM").toString(), QString("protéger"));
        QCOMPARE(column(ds, "VE_NOM").first(), QString("utiliser"));
        // In insertion order "isoler" is the fifth row, at index 4.
        QVERIFY(ds.locate("VE_NOM", "isoler"));
        QCOMPARE(ds.currentIndex(), 4);
        // A failed locate leaves the cursor where it was.
        QVERIFY(!ds.locate("VE_NOM", "absent"));
        QCOMPARE(ds.currentIndex(), 4);
    }

    void editPostCancel() {
        Dataset ds;
        setup(ds, "Categorie", {"CA_NOM"});
        QVERIFY(ds.open());
        // Records every state change, to count them at the end.
        QSignalSpy states(&ds, &Dataset::stateChanged);
        QVERIFY(ds.locate("CA_NOM", "Protection"));
        QVERIFY(ds.edit());
        QCOMPARE(ds.state(), Dataset::State::Edit);
        QVERIFY(ds.setValue("CA_NOM", "Sécurité"));
        QCOMPARE(ds.value("CA_NOM").toString(), QString("Sécurité"));
        // Cancelling throws away the unposted value and returns to Browse.
        ds.cancel();
        QCOMPARE(ds.state(), Dataset::State::Browse);
        QCOMPARE(ds.value("CA_NOM").toString(), QString("Protection"));

        // Setting a field in browse state starts the edit; posting re-sorts and keeps the row.
        QVERIFY(ds.setValue("CA_NOM", "Sécurité"));
        QCOMPARE(ds.state(), Dataset::State::Edit);
        QVERIFY(ds.post());
        QCOMPARE(ds.value("CA_NOM").toString(), QString("Sécurité"));
        // Under CA_NOM order, "Sécurité" sorts between "Apparence" and "Usage", at index 1.
        QCOMPARE(ds.currentIndex(), 1);
        QCOMPARE(column(ds, "CA_NOM"), (QStringList{"Apparence", "Sécurité", "Usage"}));
        // At least two trips to Edit and two back to Browse.
        QVERIFY(states.size() >= 4);
        // A field the table does not have returns false.
        QVERIFY(!ds.setValue("CA_INCONNU", 1));
    }

    void insertAppendAndKeys() {
        Dataset ds;
        setup(ds, "Categorie");
        QVERIFY(ds.open());
        // Stored order is Usage, Protection, Apparence.
        ds.moveTo(1);
        // insert() puts the new row at the current index, pushing the others down. The in-memory
        // count rises to 4 before anything is written.
        QVERIFY(ds.insert());
        QCOMPARE(ds.state(), Dataset::State::Insert);
        QCOMPARE(ds.currentIndex(), 1);
        QCOMPARE(ds.recordCount(), 4);
        QVERIFY(ds.value("CA_COMPTEUR").isNull());
        ds.setValue("CA_NOM", "Guidage");
        QVERIFY(ds.post());
        // The automatic key is read back and the new row stays current.
        QCOMPARE(ds.value("CA_COMPTEUR").toInt(), 4);
        QCOMPARE(ds.value("CA_NOM").toString(), QString("Guidage"));
        QCOMPARE(count("Categorie"), 4);

        // append() adds at the end, index 4. cancel() drops the row again and moves the cursor to
        // the new last row, index 3.
        QVERIFY(ds.append());
        QCOMPARE(ds.currentIndex(), 4);
        ds.cancel();
        QCOMPARE(ds.recordCount(), 4);
        QCOMPARE(ds.currentIndex(), 3);
        QCOMPARE(count("Categorie"), 4);

        // A row posted with no field set gets the table's defaults.
        Dataset verbs;
        setup(verbs, "Verbe");
        QVERIFY(verbs.open());
        // A row posted with nothing set still gets VE_NOTE 5 from the column default.
        QVERIFY(verbs.append());
        QVERIFY(verbs.post());
        QCOMPARE(verbs.value("VE_NOTE").toInt(), 5);
        QVERIFY(verbs.value("VE_NOM").isNull());
        // An empty text is a null name, as the readers of names expect.
        verbs.setValue("VE_NOM", QString("x"));
        // setValue in Browse opened an edit, which post() writes.
        QVERIFY(verbs.post());
        verbs.setValue("VE_NOM", QString(""));
        QVERIFY(verbs.post());
        QVERIFY(verbs.value("VE_NOM").isNull());
    }

    void movingWhileEditingPostsFirst_data() {
        QTest::addColumn<QString>("move");
        // Each row makes a different move while an edit is pending. The database must then hold
        // the edit.
        QTest::newRow("next") << "next";
        QTest::newRow("prior") << "prior";
        QTest::newRow("first") << "first";
        QTest::newRow("last") << "last";
        QTest::newRow("locate") << "locate";
        QTest::newRow("refresh") << "refresh";
        QTest::newRow("append") << "append";
    }

    void movingWhileEditingPostsFirst() {
        QFETCH(QString, move);
        Dataset ds;
        setup(ds, "Categorie");
        QVERIFY(ds.open());
        ds.moveTo(1);
        // Edits row 2, "Protection", without posting it.
        ds.setValue("CA_NOM", "Protection modifiée");
        if (move == "next")
            ds.next();
        if (move == "prior")
            ds.prior();
        if (move == "first")
            ds.first();
        if (move == "last")
            ds.last();
        if (move == "locate")
            ds.locate("CA_NOM", "Usage");
        if (move == "refresh")
            ds.refresh();
        if (move == "append")
            QVERIFY(ds.append());
        QSqlQuery q(QSqlDatabase::database(connection));
        // Checks the database itself, so it is the posted value that is seen, not the cursor's
        // copy.
        q.exec("SELECT CA_NOM FROM Categorie WHERE CA_COMPTEUR = 2");
        q.next();
        QCOMPARE(q.value(0).toString(), QString("Protection modifiée"));
    }

    void insertingAndMovingPostsTheNewRow() {
        Dataset ds;
        setup(ds, "Categorie");
        QVERIFY(ds.open());
        // The appended row is never posted explicitly; first() must post it.
        QVERIFY(ds.append());
        ds.setValue("CA_NOM", "Nouvelle");
        ds.first();
        QCOMPARE(count("Categorie"), 4);
        QCOMPARE(ds.state(), Dataset::State::Browse);
    }

    void removeKeepsAPosition() {
        Dataset ds;
        setup(ds, "Categorie");
        QVERIFY(ds.open());
        // Removing the last row, "Apparence", leaves the cursor on the new last row, index 1.
        ds.last();
        QVERIFY(ds.remove());
        QCOMPARE(ds.recordCount(), 2);
        QCOMPARE(ds.currentIndex(), 1);
        ds.first();
        QVERIFY(ds.remove());
        QCOMPARE(ds.value("CA_NOM").toString(), QString("Protection"));
        QVERIFY(ds.remove());
        QVERIFY(ds.isEmpty());
        // An empty dataset is both at its beginning and at its end.
        QVERIFY(ds.eof() && ds.bof());
        // There is nothing left to remove, so remove() fails.
        QVERIFY(!ds.remove());
        QCOMPARE(count("Categorie"), 0);
        // Editing an empty table starts a new row.
        QVERIFY(ds.edit());
        QCOMPARE(ds.state(), Dataset::State::Insert);
    }

    void tableWithoutKeyUsesItsRows() {
        Dataset ds;
        setup(ds, "Unique1");
        QVERIFY(ds.open());
        QVERIFY(ds.isEmpty());
        // Unique1 has no key, so the posted row is found again by its contents.
        QVERIFY(ds.append());
        ds.setValue("U_TEXTE", "un");
        QVERIFY(ds.post());
        ds.setValue("U_TEXTE", "deux");
        // The second post updates the same row instead of adding one, so the count stays 1.
        QVERIFY(ds.post());
        QCOMPARE(count("Unique1"), 1);
        QCOMPARE(ds.value("U_TEXTE").toString(), QString("deux"));
    }

    void detailFollowsItsMaster() {
        Dataset categories, verbs;
        setup(categories, "Categorie");
        setup(verbs, "Verbe", {"VE_NOM"});
        // The detail shows the Verbe rows whose VE_CATEGORIE equals the master's current
        // CA_COMPTEUR.
        verbs.setMaster(&categories, "CA_COMPTEUR", "VE_CATEGORIE");
        QVERIFY(categories.open());
        QVERIFY(verbs.open());
        QCOMPARE(column(verbs, "VE_NOM"), (QStringList{"assurer", "permettre", "utiliser"}));
        categories.next();
        QCOMPARE(column(verbs, "VE_NOM"), (QStringList{"isoler", "protéger"}));
        // Category 3 has no verbs yet.
        categories.next();
        QVERIFY(verbs.isEmpty());

        // Filled on insert with the master's key.
        QVERIFY(verbs.append());
        verbs.setValue("VE_NOM", "décorer");
        QVERIFY(verbs.post());
        // VE_CATEGORIE was never set. The master's current key, 3, was written on insert.
        QCOMPARE(verbs.value("VE_CATEGORIE").toInt(), 3);

        // A detail being edited is posted when the master moves.
        verbs.setValue("VE_NOM", "embellir");
        categories.first();
        QCOMPARE(verbs.state(), Dataset::State::Browse);
        categories.last();
        QCOMPARE(column(verbs, "VE_NOM"), QStringList{"embellir"});

        // A master row being inserted has no key yet: its detail is empty.
        QVERIFY(categories.append());
        QVERIFY(verbs.isEmpty());
        categories.setValue("CA_NOM", "Information");
        QVERIFY(categories.post());
        QVERIFY(verbs.append());
        verbs.setValue("VE_NOM", "informer");
        QVERIFY(verbs.post());
        // After the master post, its automatic key is read back and used for the new detail row.
        QCOMPARE(verbs.value("VE_CATEGORIE").toInt(), categories.value("CA_COMPTEUR").toInt());
    }

    void lookupFields() {
        Dataset categories, links;
        setup(categories, "Categorie", {"CA_NOM"});
        setup(links, "Lien");
        // LI_CATEGORIE_LK shows the CA_NOM of the Categorie row whose CA_COMPTEUR equals
        // LI_CATEGORIE.
        links.addLookupField("LI_CATEGORIE_LK", &categories, "LI_CATEGORIE", "CA_COMPTEUR",
                             "CA_NOM");
        exec("INSERT INTO Lien (LI_VERBE, LI_CATEGORIE) VALUES ('isoler', 2), ('orphelin', 99), "
             "('sans', NULL)");
        QVERIFY(categories.open());
        QVERIFY(links.open());
        // Key 2 finds "Protection". Key 99 finds no row and a NULL key finds nothing, so both show
        // empty text.
        QCOMPARE(column(links, "LI_CATEGORIE_LK"), (QStringList{"Protection", "", ""}));
        QVERIFY(links.isLookupField("LI_CATEGORIE_LK"));
        QVERIFY(links.fieldNames().contains("LI_CATEGORIE_LK"));

        // Follows the key being typed, and the source after its refresh.
        links.first();
        // The lookup is worked out again from the key being typed, before any post.
        links.setValue("LI_CATEGORIE", 1);
        QCOMPARE(links.value("LI_CATEGORIE_LK").toString(), QString("Usage"));
        links.cancel();
        exec("UPDATE Categorie SET CA_NOM = 'Sûreté' WHERE CA_COMPTEUR = 2");
        // The lookup reads the rows already loaded in the source dataset. A change made directly
        // in the database only shows after the source refreshes.
        QCOMPARE(links.value("LI_CATEGORIE_LK").toString(), QString("Protection"));
        categories.refresh();
        QCOMPARE(links.value("LI_CATEGORIE_LK").toString(), QString("Sûreté"));
    }

    void refreshKeepsTheCurrentRow() {
        Dataset ds;
        setup(ds, "Categorie", {"CA_NOM"});
        QVERIFY(ds.open());
        QVERIFY(ds.locate("CA_NOM", "Protection"));
        // Rows added behind the dataset's back, which refresh() must load.
        exec("INSERT INTO Categorie (CA_NOM) VALUES ('Adaptation'), ('Maintien')");
        QVERIFY(ds.refresh());
        QCOMPARE(ds.recordCount(), 5);
        // After reloading, the cursor is back on the same row even though new rows sort before it.
        QCOMPARE(ds.value("CA_NOM").toString(), QString("Protection"));
        // The current row deleted elsewhere: a neighbour becomes current.
        exec("DELETE FROM Categorie WHERE CA_NOM = 'Protection'");
        QVERIFY(ds.refresh());
        QCOMPARE(ds.recordCount(), 4);
        QVERIFY(ds.currentIndex() >= 0);
    }

    void failedPostKeepsTheEdit() {
        // A NOT NULL column, so posting an empty row fails in the database.
        exec("CREATE TABLE Strict (S_NOM TEXT NOT NULL)");
        Dataset ds;
        setup(ds, "Strict");
        QVERIFY(ds.open());
        ScriptedPrompts prompts;
        QVERIFY(ds.append());
        // The failed post keeps the row in Insert, so it can be corrected and posted again.
        QVERIFY(!ds.post());
        QCOMPARE(ds.state(), Dataset::State::Insert);
        // The failure arrives through the connection made in initTestCase, as exactly one notice
        // naming the table.
        QCOMPARE(prompts.notices().size(), 1);
        QVERIFY(prompts.lastNotice().contains("Strict"));
        ds.setValue("S_NOM", "rempli");
        QVERIFY(ds.post());
        QCOMPARE(count("Strict"), 1);
    }

    void tableModelShowsAndEdits() {
        Dataset ds;
        setup(ds, "Categorie", {"CA_NOM"});
        QVERIFY(ds.open());
        DatasetTableModel model(&ds);
        // The third member set to true makes the "Clé" column read-only.
        model.setColumns({{"CA_NOM", "Désignation"}, {"CA_COMPTEUR", "Clé", true}});
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QString("Désignation"));
        QCOMPARE(model.data(model.index(2, 0), Qt::DisplayRole).toString(), QString("Usage"));
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
        // Editing a cell moves the dataset to that row and starts an edit there.
        QVERIFY(model.setData(model.index(0, 0), "Aspect", Qt::EditRole));
        QCOMPARE(ds.currentIndex(), 0);
        QCOMPARE(ds.state(), Dataset::State::Edit);
        // The row header of the row being edited shows "I".
        QCOMPARE(model.headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QString("I"));
        // Editing another row posts the first one.
        QVERIFY(model.setData(model.index(2, 0), "Utilisation", Qt::EditRole));
        QCOMPARE(count("Categorie"), 3);
        QVERIFY(ds.post());
        QCOMPARE(column(ds, "CA_NOM"), (QStringList{"Aspect", "Protection", "Utilisation"}));
    }

    void dataGridFollowsTheDataset() {
        Dataset ds;
        setup(ds, "Categorie");
        QVERIFY(ds.open());
        DataGrid grid(&ds);
        // Shown so that the grid's current index is kept up to date.
        grid.show();
        ds.moveTo(2);
        // The dataset's cursor drives the grid's current row, and the next step checks the reverse
        // direction.
        QCOMPARE(grid.currentIndex().row(), 2);
        grid.setCurrentIndex(grid.model()->index(1, 0));
        QCOMPARE(ds.currentIndex(), 1);
    }

    void bindingsShowAndWrite() {
        Dataset ds;
        setup(ds, "Verbe");
        QVERIFY(ds.open());
        QLineEdit edit;
        bindLineEdit(&edit, &ds, "VE_NOM");
        QCOMPARE(edit.text(), QString("utiliser"));
        ds.next();
        QCOMPARE(edit.text(), QString("permettre"));
        edit.setFocus();
        // Typing starts an edit and writes the text into the field straight away.
        QTest::keyClicks(&edit, "!");
        QCOMPARE(ds.state(), Dataset::State::Edit);
        QCOMPARE(ds.value("VE_NOM").toString(), QString("permettre!"));
        ds.cancel();
        // Cancelling puts the stored value back into the edit box.
        QCOMPARE(edit.text(), QString("permettre"));

        QCheckBox box;
        exec("CREATE TABLE Drapeau (D_ON BOOLEAN DEFAULT 0)");
        exec("INSERT INTO Drapeau DEFAULT VALUES");
        Dataset flags;
        setup(flags, "Drapeau");
        QVERIFY(flags.open());
        bindCheckBox(&box, &flags, "D_ON");
        QVERIFY(!box.isChecked());
        // The click writes 1 into the field. The check after refresh shows it was stored and read
        // back.
        box.click();
        QCOMPARE(flags.value("D_ON").toInt(), 1);
        QVERIFY(flags.post());
        flags.refresh();
        QVERIFY(box.isChecked());
    }

    void pictureViewShowsStoredBytes() {
        exec("CREATE TABLE Image (IM_IMG BLOB)");
        QImage red(40, 20, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
        QSqlQuery q(QSqlDatabase::database(connection));
        q.prepare("INSERT INTO Image VALUES (?)");
        q.addBindValue(png);
        QVERIFY(q.exec());
        exec("INSERT INTO Image VALUES (NULL)");
        // A NULL and four bytes that no image format reads.
        exec("INSERT INTO Image VALUES (X'00112233')");

        Dataset ds;
        setup(ds, "Image");
        QVERIFY(ds.open());
        QLabel view;
        view.resize(80, 80);
        bindPicture(&view, &ds, "IM_IMG");
        // Scaled to the view, keeping its proportions.
        QCOMPARE(view.pixmap().size(), QSize(80, 40));
        QCOMPARE(view.pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
        ds.next(); // no picture
        QVERIFY(view.pixmap().isNull());
        ds.next(); // bytes that are not a picture
        QVERIFY(view.pixmap().isNull());
    }

    void navigator() {
        Dataset ds;
        setup(ds, "Categorie");
        QVERIFY(ds.open());
        Navigator nav(&ds);
        // At the first row, First is disabled. Post is disabled while nothing is being edited.
        QVERIFY(!nav.button(Navigator::First)->isEnabled());
        QVERIFY(!nav.button(Navigator::Post)->isEnabled());
        QCOMPARE(nav.button(Navigator::Next)->accessibleName(), QString("Enregistrement suivant"));
        nav.button(Navigator::Last)->click();
        QCOMPARE(ds.currentIndex(), 2);
        // At the last row, Next is disabled.
        QVERIFY(!nav.button(Navigator::Next)->isEnabled());
        nav.button(Navigator::Insert)->click();
        QVERIFY(nav.button(Navigator::Post)->isEnabled());
        nav.button(Navigator::Cancel)->click();
        QCOMPARE(ds.recordCount(), 3);

        ScriptedPrompts prompts;
        // The first delete is answered no, so nothing is removed; the second is answered yes.
        prompts.no().yes();
        nav.button(Navigator::Delete)->click();
        QCOMPARE(ds.recordCount(), 3);
        nav.button(Navigator::Delete)->click();
        QCOMPARE(ds.recordCount(), 2);
        QCOMPARE(prompts.shown.first().text,
                 QString("Voulez-vous réellement supprimer l'enregistrement ?"));

        // Only the buttons named in the mask stay visible.
        nav.setVisibleButtons(Navigator::First | Navigator::Last);
        QVERIFY(nav.button(Navigator::Insert)->isHidden());
        QVERIFY(!nav.button(Navigator::First)->isHidden());
    }
};

// Builds the application object that the widgets in these tests need, and runs each private slot
// in turn.
QTEST_MAIN(TestDataset)
#include "test_dataset.moc"
