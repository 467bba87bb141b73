// A document built from a study whose grids no longer match it: zetan-cli says what is
// left to fix before building, and the report sheet offers to bring the grids in line
// first, to build all the same, or to stop. Documents read back by LibreOffice.
#include "CliRun.h"
#include "Datas_dmd.h"
#include "GridModel.h"
#include "LibreOffice.h"
#include "ReportSheet.h"
#include "ReportSources.h"
#include "ScriptedPrompts.h"
#include "SheetFixture.h"
#include "StudyFixtures.h"

#include <QSqlQuery>
#include <QtTest>

using namespace zetan;
using namespace zetan::testing;

namespace {

// Each test works on a copy of this built sample, so the original is never modified.
const QString Sample = QStringLiteral(ZETAN_BUILD_DIR "/Datas/Exemple.abs");
// Headers take the form "F<n> : <name>". The old header is F3 before the rename, the new one is F3
// after it, and the added one is the F9 inserted by changeFunctions.
const QString OldHeader = QStringLiteral("F3 : Délivrer une boisson chaude à l'utilisateur");
const QString NewHeader = QStringLiteral("F3 : Servir une boisson chaude");
const QString AddedHeader = QStringLiteral("F9 : Informer l'utilisateur");

// The sample with F3 renamed and F9 added after its grids were made.
void changeFunctions(const QString& study) {
    // Uses its own named connection so the one used by dmdDatas() is left alone. The inner scope
    // destroys the query before close(), and the handle is cleared before removeDatabase so that
    // no copy of the connection is still held.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "change");
    {
        db.setDatabaseName(study);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("Update Fonction set FE_NOM = 'Servir une boisson chaude' "
                       "where FE_COMPTEUR = 3"));
        // F9 is inserted without FE_COMPTEUR, so its counter comes from the database.
        QVERIFY(q.exec("Insert into Fonction (FE_NUMERO, FE_NOM) "
                       "values (9, 'Informer l''utilisateur')"));
    }
    db.close();
    db = {};
    QSqlDatabase::removeDatabase("change");
}

QString documentText(const QString& docx, const QString& work) {
    // Returns an empty string when LibreOffice fails, so callers can detect the failure with
    // isEmpty().
    if (!convertWithLibreOffice({docx}, kUtf8TextFilter, work))
        return {};
    return convertedFileText(docx, "txt", work);
}

QByteArray storedCharacterisation(const QString& study) {
    // Indexes the first row, so the study must hold at least one Caracterisation row.
    return queryFile(study, "Select CA_TABLEAU From Caracterisation")[0][0].toByteArray();
}

} // namespace

class TestReportFindings : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void cliSaysWhatIsLeftAndBuilds() {
        const QString sample = dir.filePath("Exemple.abs");
        QVERIFY(QFile::copy(Sample, sample));
        // Gives the owner write permission on the copy, whatever permissions it was copied with,
        // so the study can be updated.
        QFile::setPermissions(sample, QFile::ReadOwner | QFile::WriteOwner);
        CliOptions quiet;
        quiet.environment = quietEnvironment();
        CliRun run = runCli({"report", "cdfc", sample, dir.filePath("net.docx")}, quiet);
        QCOMPARE(run.code, 0);
        QVERIFY2(!run.err.contains("ne correspond plus"), qPrintable(run.err));

        // The first run happens before the change, as a baseline: grids that still match produce
        // no "ne correspond plus" warning.
        changeFunctions(sample);
        run = runCli({"report", "cdfc", sample, dir.filePath("cdfc.docx")}, quiet);
        QCOMPARE(run.code, 0);
        // The document is still written (exit code 0). The warning names both changes, the added
        // F9 and the renamed F3.
        QVERIFY2(run.err.contains("Caractérisation : « Caractérisation du distributeur » ne "
                                  "correspond plus à l'étude : F9 ajoutée, F3 renommée.\n"),
                 qPrintable(run.err));
        QVERIFY(run.err.contains("Grilles de changement : « Changement du distributeur »"));
        QVERIFY(QFileInfo::exists(dir.filePath("cdfc.docx")));
        // The value document speaks of its own stages only.
        run = runCli({"report", "av", sample, dir.filePath("av.docx")}, quiet);
        QCOMPARE(run.code, 0);
        QVERIFY(run.err.contains("TAF : « Fonctions-coûts du distributeur »"));
        // The "av" report warns about its TAF only and is silent about the characterisation.
        QVERIFY(!run.err.contains("Caractérisation :"));
    }

    // A tree not reopened since a function was renamed shows the new wording in the
    // documents, with its blocks where they were.
    void treesShowTheFunctionsAsTheyAre() {
        SheetFixture fixture;
        const QString study = fixture.folder.filePath("Exemple.abs");
        QVERIFY(QFile::copy(Sample, study));
        QFile::setPermissions(study, QFile::ReadOwner | QFile::WriteOwner);
        // The study is changed before it is opened. The tree therefore still holds the old wording
        // when the reports read it.
        changeFunctions(study);
        QString error;
        QVERIFY2(openStudy(study, &error), qPrintable(error));
        // The stored drawing keeps the old name, while ReportSources::trees() returns the new one.
        // The rewording is done on reading, not written back to the study.
        const QString stored = queryFile(study, "Select AR_DESSIN From Arbre")[0][0].toString();
        QVERIFY(stored.contains("Délivrer une boisson chaude"));
        const QList<ReportSources::Tree> trees = ReportSources::trees();
        QCOMPARE(trees.size(), 1);
        QVERIFY(trees[0].drawing.contains("Servir une boisson chaude"));
        QVERIFY(!trees[0].drawing.contains("Délivrer une boisson chaude"));
        dmdDatas().closeStudy();
    }

    // The cross-sort not reopened since F4 and F5 were swapped: the documents show each
    // function's result under its new code.
    void crossSortFollowsAMove() {
        SheetFixture fixture;
        const QString study = fixture.folder.filePath("Exemple.abs");
        QVERIFY(QFile::copy(Sample, study));
        QFile::setPermissions(study, QFile::ReadOwner | QFile::WriteOwner);
        GridModel before;
        QVERIFY(
            before.load(queryFile(study, "Select TC_CALCUL From TriCroise")[0][0].toByteArray()));
        // Finds the row labelled F5 in column 0. Its name in column 1 and its share in the last
        // column are the values the F4 row must show after the move.
        const int f5 = before.findText("F5", SearchIn::Column, 0, true).y();
        QVERIFY(f5 > 0);
        const int last = before.columnCount() - 1;
        const QString name = before.text(1, f5), share = before.displayText(last, f5);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "move");
            db.setDatabaseName(study);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // What the function list notes before its first move in an old study.
            QVERIFY(q.exec("Update TriCroise set TC_FONCTIONS = "
                           "'F1=1;F2=2;F3=3;F4=4;F5=5;F6=6;F7=7;F8=8'"));
            // The swap goes through 99, so the two functions never hold the same number at once.
            QVERIFY(q.exec("Update Fonction set FE_NUMERO = 99 where FE_COMPTEUR = 5"));
            QVERIFY(q.exec("Update Fonction set FE_NUMERO = 5 where FE_COMPTEUR = 4"));
            QVERIFY(q.exec("Update Fonction set FE_NUMERO = 4 where FE_COMPTEUR = 5"));
            db.close();
        }
        QSqlDatabase::removeDatabase("move");
        QString error;
        QVERIFY2(openStudy(study, &error), qPrintable(error));
        const std::optional<ReportSources::CrossSort> crossSort = ReportSources::crossSort();
        QVERIFY(crossSort);
        GridModel after;
        QVERIFY(after.load(crossSort->results));
        // After the swap, counter 5 carries number 4. The row labelled F4 must therefore show what
        // F5 showed before.
        const int f4 = after.findText("F4", SearchIn::Column, 0, true).y();
        QVERIFY(f4 > 0);
        QCOMPARE(after.text(1, f4), name);
        QCOMPARE(after.displayText(after.columnCount() - 1, f4), share);
        dmdDatas().closeStudy();
    }

    void sheetOffersToUpdateTheGrids_data() {
        // choice is the button pressed. built says whether the .docx must exist, and updated says
        // whether the stored characterisation must have changed.
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("built");
        QTest::addColumn<bool>("updated");
        QTest::newRow("update then build")
            << "Mettre à jour les grilles puis éditer" << true << true;
        QTest::newRow("build all the same") << "Editer quand même" << true << false;
        QTest::newRow("cancel") << "Annuler" << false << false;
    }

    void sheetOffersToUpdateTheGrids() {
        QFETCH(QString, choice);
        QFETCH(bool, built);
        QFETCH(bool, updated);

        SheetFixture fixture;
        const QString study = fixture.folder.filePath("Exemple.abs");
        QVERIFY(QFile::copy(Sample, study));
        QFile::setPermissions(study, QFile::ReadOwner | QFile::WriteOwner);
        changeFunctions(study);
        QVERIFY(QFile::copy(ZETAN_BUILD_DIR "/Datas/Modele_Cdfc.docx",
                            fixture.folder.filePath("Datas/Modele_Cdfc.docx")));
        QString error;
        QVERIFY2(openStudy(study, &error), qPrintable(error));
        const QByteArray before = storedCharacterisation(study);

        ScriptedPrompts prompts;
        const QString output = fixture.folder.filePath("Documents/cdfc");
        // Answers are queued in order. A file name is queued only when building goes ahead,
        // because cancelling asks for none.
        prompts.press(choice);
        if (built)
            prompts.file(output);
        TfrmEditionCdfc sheet;
        sheet.show();
        findButton(&sheet, "Editer")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isBuilding(), 60000);
        QVERIFY(!prompts.shown.isEmpty());
        // The first prompt shown is the mismatch warning, naming both changes.
        QVERIFY2(prompts.shown[0].text.contains("F9 ajoutée, F3 renommée"),
                 qPrintable(prompts.shown[0].text));
        QCOMPARE(QFileInfo::exists(output + ".docx"), built);

        GridModel grid;
        QVERIFY(grid.load(storedCharacterisation(study)));
        // When not updated, the stored grid must be byte for byte what it was before pressing
        // Editer.
        if (!updated) {
            QCOMPARE(storedCharacterisation(study), before);
        } else {
            // When updated, row 1 holds the new and added headers, and CA_SOURCE is no longer
            // empty.
            QVERIFY(grid.findText(NewHeader, SearchIn::Row, 1, true).x() > 0);
            QVERIFY(grid.findText(AddedHeader, SearchIn::Row, 1, true).x() > 0);
            QVERIFY(!queryFile(study, "Select CA_SOURCE From Caracterisation")[0][0]
                         .toString()
                         .isEmpty());
        }
        if (built) {
            const QString text = documentText(output + ".docx", fixture.folder.path());
            QVERIFY(!text.isEmpty());
            // The built document shows the added function only after an update, and shows the old
            // wording only without one.
            QCOMPARE(text.contains(AddedHeader), updated);
            QCOMPARE(text.contains(OldHeader), !updated);
        }
        sheet.close();
        dmdDatas().closeStudy();
    }
};

QTEST_MAIN(TestReportFindings)
#include "test_report_findings.moc"
