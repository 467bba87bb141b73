// The shared study reads on a real study file and the shipped parameter file: their
// orders, bound values, empty cases, and failures reported instead of crashing.
#include "Datas_dmd.h"
#include "FailureScope.h"
#include "G_Code.h"
#include "GridModel.h"
#include "ScriptedPrompts.h"
#include "StudyLifecycle.h"
#include "StudyQueries.h"

#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace zetan;

namespace {
// An application folder with the shipped parameter file, the data module and a new study.
struct Fixture {
    // Members are built in declaration order and destroyed in reverse, so the folder exists before
    // the data module and outlives it, which lets the module close its files before the folder is
    // deleted.
    QTemporaryDir folder;
    TdmdDatas datas;

    // Points the application at the temporary folder, puts a private copy of the shipped parameter
    // file under Datas, then opens it; it must run before any study is created, since the
    // parameter reads in these tests go through this file.
    Fixture() {
        G_Code::setApplicationFolder(folder.path());
        QDir(folder.path()).mkpath(QStringLiteral("Datas"));
        const QString parameters = folder.filePath(QStringLiteral("Datas/Parametres.abs"));
        QFile::copy(QStringLiteral(ZETAN_BUILD_DIR "/Datas/Parametres.abs"), parameters);
        // Gives the copy owner read and write permission whatever mode it had in the build tree.
        QFile::setPermissions(parameters, QFile::ReadOwner | QFile::WriteOwner);
        openParameterFile(nullptr);
    }
};
} // namespace

// Each test starts from a fresh Fixture and a new empty study created in init, and cleanup
// destroys both, so rows added by one test never reach another.
class TestStudyQueries : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fixture;

    // QVERIFY here only leaves this helper; a failed step is still recorded against the running
    // test. The M1 and M2 keys default to 0 for a function tied to no environment element.
    static void addFunction(int number, const QString& name, qint64 m1 = 0, qint64 m2 = 0) {
        Dataset& f = dmdDatas().tblFonction;
        QVERIFY(f.append());
        QVERIFY(f.setValue("FE_NUMERO", number));
        QVERIFY(f.setValue("FE_NOM", name));
        QVERIFY(f.setValue("FE_M1", m1));
        QVERIFY(f.setValue("FE_M2", m2));
        QVERIFY(f.post());
    }

    // Returns the MI_COMPTEUR key the study gives the posted row, or 0 when any step fails, so
    // callers test the result with > 0 rather than relying on QVERIFY, which cannot return a
    // value.
    static qint64 addMilieu(const QString& name) {
        Dataset& m = dmdDatas().tblMilieu;
        if (!m.append() || !m.setValue("MI_NOM", name) || !m.post())
            return 0;
        return m.value("MI_COMPTEUR").toLongLong();
    }

    // Keeps a single cross-sort row: it edits the existing one, or appends one when the table is
    // empty.
    static void storeResult(const QByteArray& bytes) {
        Dataset& tc = dmdDatas().tblTriCroise;
        QVERIFY(tc.isEmpty() ? tc.append() : tc.edit());
        QVERIFY(tc.setValue("TC_CALCUL", bytes));
        QVERIFY(tc.post());
    }

private slots:
    void init() {
        fixture = std::make_unique<Fixture>();
        // Creating the study opens it, so every test body works on an open, empty study.
        QVERIFY(createStudy(fixture->folder.filePath(QStringLiteral("etude.abs")), nullptr));
    }
    void cleanup() { fixture.reset(); }

    void functionsInNumberOrder() {
        // On an empty study the next free number is 1.
        QCOMPARE(StudyQueries::nextFunctionNumber(), std::optional<int>(1));
        QVERIFY(StudyQueries::functionsByNumber().isEmpty());

        const qint64 eau = addMilieu("L'eau");
        const qint64 air = addMilieu("Air");
        // Added out of order (3, 1, 2) so the read has to do the sorting.
        addFunction(3, "Résister à l'eau", eau);
        addFunction(1, "Filtrer l'air", air, eau);
        addFunction(2, "Plaire");

        const auto functions = StudyQueries::functionsByNumber();
        QCOMPARE(functions.size(), 3);
        QCOMPARE(functions[0].number, 1);
        QCOMPARE(functions[0].name, QString("Filtrer l'air"));
        QCOMPARE(functions[0].m1, air);
        QCOMPARE(functions[0].m2, eau);
        QCOMPARE(functions[1].name, QString("Plaire"));
        QCOMPARE(functions[2].number, 3);
        QVERIFY(functions[2].key > 0);
        // With functions 1 to 3 stored, the next free number is 4.
        QCOMPARE(StudyQueries::nextFunctionNumber(), std::optional<int>(4));

        const auto third = StudyQueries::functionNumbered(3);
        QVERIFY(third);
        QCOMPARE(third->name, QString("Résister à l'eau"));
        QCOMPARE(third->m1, eau);
        QVERIFY(!StudyQueries::functionNumbered(9));
    }

    void environmentElementsByNameWithoutUnnamed() {
        const qint64 b = addMilieu("Utilisateur");
        const qint64 a = addMilieu("Air ambiant");
        QVERIFY(addMilieu(QString()) > 0); // stored as null, never listed
        // Inserted as Utilisateur then Air ambiant, read back by name, so their order is reversed.
        const auto elements = StudyQueries::environmentElements();
        QCOMPARE(elements.size(), 2);
        QCOMPARE(elements[0].name, QString("Air ambiant"));
        QCOMPARE(elements[0].key, a);
        QCOMPARE(elements[1].key, b);
    }

    // Accents and case do not split a list sorted by name: the named read, a dataset
    // ordered by its name index (a posted row lands at its French place) and the
    // criteria without family all follow the same order.
    void namesInFrenchOrder() {
        for (const char* name :
             {"Utilisateur", "énergie", "Fiabilité", "Documentation", "Énergie", "zone", "Eau"})
            QVERIFY(addMilieu(QString::fromUtf8(name)) > 0);
        // Accent and case only break ties: énergie and Énergie sit together after Eau, lower case
        // first, rather than after zone as a plain byte order would put them.
        const QStringList expected = {"Documentation", "Eau",         "énergie", "Énergie",
                                      "Fiabilité",     "Utilisateur", "zone"};
        QStringList names;
        for (const auto& e : StudyQueries::environmentElements())
            names << e.name;
        QCOMPARE(names, expected);

        Dataset& milieu = dmdDatas().tblMilieu;
        // Ordering by the name index switches the dataset to the FRENCH collation.
        TdmdDatas::setIndexName(milieu, QStringLiteral("IDX_NOM"));
        QCOMPARE(milieu.orderCollation(), QStringLiteral("FRENCH"));
        auto datasetNames = [&milieu] {
            QStringList list;
            for (int row = 0; row < milieu.recordCount(); ++row)
                if (milieu.moveTo(row))
                    list << milieu.value("MI_NOM").toString();
            return list;
        };
        QCOMPARE(datasetNames(), expected);
        QVERIFY(addMilieu(QStringLiteral("Économie")) > 0);
        QCOMPARE(milieu.value("MI_NOM").toString(), QStringLiteral("Économie"));
        // Économie goes after Eau (a before c) and before énergie (c before n), at position 2
        // behind Documentation and Eau; the posted row is placed there at once.
        QCOMPARE(milieu.currentIndex(), 2); // after "Eau", before "énergie", without a refresh
        QVERIFY(milieu.refresh());
        // A full re-read puts the row at the same place, so the placement on post matches the
        // query order.
        QCOMPARE(datasetNames().indexOf(QStringLiteral("Économie")), 2);
        // An index on numbers keeps SQLite's own order.
        TdmdDatas::setIndexName(milieu, QStringLiteral("IDX_COMPTEUR"));
        QVERIFY(milieu.orderCollation().isEmpty());

        for (const char* name : {"vitesse", "Étanchéité", "Durée", "encombrement"}) {
            Dataset& c = dmdDatas().tblCritere;
            QVERIFY(c.append() && c.setValue("CR_NOM", QString::fromUtf8(name)) && c.post());
        }
        QStringList criteria;
        for (const auto& c : StudyQueries::criteriaWithoutFamily())
            criteria << c.name;
        QCOMPARE(criteria, QStringList({"Durée", "encombrement", QString::fromUtf8("Étanchéité"),
                                        "vitesse"}));

        // The characterisation grids a change grid may start from.
        for (const char* name : {"Usine", "étude de marché", "Atelier"}) {
            Dataset& g = dmdDatas().tblCaracterisation;
            QVERIFY(g.append() && g.setValue("CA_NOM", QString::fromUtf8(name)) && g.post());
        }
        QStringList grids;
        for (const auto& g : StudyQueries::characterisationChoices())
            grids << g.name;
        // Grids follow the same French order: Atelier, then étude de marché, then Usine.
        QCOMPARE(grids, QStringList({"Atelier", QString::fromUtf8("étude de marché"), "Usine"}));
    }

    // The collation lives on the connection, never in the file: the plain SQLite shell
    // reads and checks a study the program wrote.
    void studyStaysReadableWithoutTheCollation() {
        for (const char* name : {"Énergie", "Air"})
            QVERIFY(addMilieu(QString::fromUtf8(name)) > 0);
        // The rows are already in place before the check, so a skip leaves nothing half done.
        const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (sqlite.isEmpty())
            QSKIP("the sqlite3 shell is not installed (scripts/setup.sh installs it)");
        QProcess shell;
        // The shell knows no FRENCH collation, so it sorts by bytes: Air comes before Énergie
        // because the UTF-8 lead byte of É is above every ASCII letter.
        shell.start(sqlite, {G_Code::StudyPath, QStringLiteral("PRAGMA integrity_check; Select "
                                                               "MI_NOM From Milieu Where MI_NOM "
                                                               "is not null Order by MI_NOM;")});
        QVERIFY(shell.waitForFinished(10000));
        QCOMPARE(shell.exitCode(), 0);
        // The first line is the integrity check's ok; the two names follow in byte order.
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
                 QStringList({"ok", "Air", QString::fromUtf8("Énergie")}));
        QSqlQuery schema(dmdDatas().projectDb());
        QVERIFY(schema.exec(QStringLiteral("Select count(*) From sqlite_master Where sql like "
                                           "'%COLLATE%'")));
        QVERIFY(schema.next());
        // No table or index text stored in the file names a collation, which is what lets the
        // shell open the study at all.
        QCOMPARE(schema.value(0).toInt(), 0);
    }

    void verbsOfTheParameterFile() {
        const auto categories = StudyQueries::verbCategories();
        QVERIFY(!categories.isEmpty());
        QStringList names;
        for (const auto& c : categories)
            names << c.name;
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        // Categories arrive sorted by name, compared against a plain sort of the same list.
        QCOMPARE(names, sorted);
        const int usage = int(names.indexOf("Usage"));
        QVERIFY(usage >= 0);
        const QStringList verbs = StudyQueries::verbsOfCategory(categories[usage].key);
        QVERIFY(verbs.contains("accomplir"));
        QVERIFY(verbs.contains("permettre"));
        // A key no category has gives an empty list.
        QVERIFY(StudyQueries::verbsOfCategory(-1).isEmpty());
    }

    void crossSortResultRows() {
        ScriptedPrompts prompts;
        // With no cross-sort row stored the result is empty, and the later check shows this case
        // raises no notice.
        QVERIFY(StudyQueries::crossSortResult().isEmpty()); // never saved

        GridModel grid;
        grid.setColumnCount(5);
        grid.setRowCount(4);
        const QStringList rows[] = {{"N°", "Nom", "Points", "% brut", "% corrigé"},
                                    {"F1", "Filtrer", "2", "40,00", "40"},
                                    {"F2", "Plaire", "3", "60,00", "60"},
                                    {"", "Totaux", "5", "100", "100"}};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 5; ++c)
                grid.setText(c, r, rows[r][c]);
        storeResult(grid.save());

        const auto weights = StudyQueries::crossSortResult();
        // The header row and the totals row (empty code) are dropped, leaving the two function
        // rows; corrige is read from the fifth column.
        QCOMPARE(weights.size(), 2);
        QCOMPARE(weights[0].code, QString("F1"));
        QCOMPARE(weights[0].corrige, QString("40"));
        QCOMPARE(weights[1].name, QString("Plaire"));
        QCOMPARE(weights[1].corrige, QString("60"));
        QVERIFY(prompts.notices().isEmpty());

        storeResult("pas une grille");
        // Bytes that are not a saved grid give an empty result and one notice naming the cross
        // sort.
        QVERIFY(StudyQueries::crossSortResult().isEmpty());
        QCOMPARE(prompts.notices().size(), 1);
        QVERIFY(prompts.lastNotice().contains("tri croisé"));
    }

    // A read that fails says why once and gives nothing; inside a FailureScope the reason
    // is gathered for the command's own message.
    void failuresAreReported_data() {
        QTest::addColumn<bool>("dropTable");
        QTest::addColumn<QString>("reason");
        QTest::newRow("study closed") << false << "n'est pas ouverte";
        QTest::newRow("table dropped") << true << "Fonction";
    }
    void failuresAreReported() {
        QFETCH(bool, dropTable);
        QFETCH(QString, reason);
        // A stored function makes sure the later empty results come from the failure, not from an
        // empty table.
        addFunction(1, "Filtrer");
        if (dropTable)
            QVERIFY(QSqlQuery(dmdDatas().projectDb()).exec("DROP TABLE Fonction"));
        else
            dmdDatas().closeStudy();

        ScriptedPrompts prompts;
        QVERIFY(StudyQueries::functionsByNumber().isEmpty());
        QCOMPARE(prompts.notices().size(), 1);
        QVERIFY2(prompts.lastNotice().contains(reason), qPrintable(prompts.lastNotice()));
        // The single-number read fails the same way and returns an empty optional.
        QVERIFY(!StudyQueries::functionNumbered(1));

        prompts.clear();
        {
            FailureScope scope;
            // Inside the scope the failure gives nullopt and its reason goes into the scope's text
            // instead of a notice.
            QCOMPARE(StudyQueries::nextFunctionNumber(), std::nullopt);
            QVERIFY(scope.text().contains(reason));
        }
        // Nothing was shown, not even after the scope ended.
        QVERIFY(prompts.notices().isEmpty());
    }

    void parameterFileClosed() {
        ScriptedPrompts prompts;
        dmdDatas().closeParameters();
        QVERIFY(StudyQueries::verbCategories().isEmpty());
        QVERIFY(StudyQueries::verbsOfCategory(1).isEmpty());
        // Each of the two failed reads reports once, and the last names the Verbe table.
        QCOMPARE(prompts.notices().size(), 2);
        QVERIFY(prompts.lastNotice().contains("Verbe"));
    }
};

QTEST_MAIN(TestStudyQueries)
#include "test_study_queries.moc"
