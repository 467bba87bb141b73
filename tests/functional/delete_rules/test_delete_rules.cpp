// Deletions keep the study's references whole: the sheets driven through their buttons on
// a copy of the sample study, what remains read back from the file with SQL of the test's
// own. No criterion points at a function that is gone, no family link at a criterion
// that is gone, and the sheets that show them are told.
#include "DataGrid.h"
#include "Datas_dmd.h"
#include "DatasetColumn.h"
#include "DiagramEditor.h"
#include "DiagramModel.h"
#include "MouseClick.h"
#include "ScriptedPrompts.h"
#include "SheetTest.h"
#include "StudyFindings.h"
#include "StudyFixtures.h"
#include "StudyLifecycle.h"
#include "frmCritere.h"
#include "frmFamilleCritere.h"
#include "frmListeFonction.h"
#include "frmSousEnsemble.h"
#include "frmSousEnsembleCco.h"

#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

using namespace zetan;
using namespace zetan::testing;

namespace {

// What the sample's F3 ("Délivrer une boisson chaude à l'utilisateur") holds: three
// criteria, each in the family "Performances".
constexpr qint64 kF3 = 3;
// The keys of F3's three criteria, compared in this order with what the file returns for F3 before
// its deletion.
const QList<qint64> kF3Criteria = {4, 5, 6};

// Joins keys with commas for the SQL "in (…)" lists below, e.g. {4, 5, 6} gives "4,5,6"; a
// function without criteria gives an empty string, so the F9 row's lists read "in ()".
QString keyList(const QList<qint64>& keys) {
    QStringList texts;
    for (qint64 k : keys)
        texts << QString::number(k);
    return texts.join(',');
}

} // namespace

// Each test works on its own copy of the sample study. It queues answers to the questions asked,
// clicks a sheet's button, then checks the file, the loaded tables and the signals sent.
class TestDeleteRules : public SheetTest {
    Q_OBJECT

    QString study;

    // Reads the first column of the first row as a number. An empty result gives 0, because
    // QList::value returns a default value out of range.
    qint64 count(const QString& sql) { return inFile(sql).value(0).value(0).toLongLong(); }

    // Every reference that points at nothing, named; empty for a whole study.
    QStringList dangling() {
        // One name per broken kind of reference, with its count; a count of 0 adds nothing.
        QStringList found;
        // Criteria whose function is null are not counted: a detached criterion is a kept state,
        // not a broken reference. Links are checked on both ends, the criterion and the family.
        const QList<std::pair<const char*, const char*>> checks = {
            {"critère d'une fonction disparue",
             "Select Count(*) From Critere Where CR_FONCTION is not null and CR_FONCTION not in "
             "(Select FE_COMPTEUR From Fonction)"},
            {"lien vers un critère disparu",
             "Select Count(*) From FamilleCritere Where FC_CRITERE not in "
             "(Select CR_COMPTEUR From Critere)"},
            {"lien vers une famille disparue",
             "Select Count(*) From FamilleCritere Where FC_FAMILLE not in "
             "(Select FA_COMPTEUR From Famille)"},
        };
        // Only non-zero counts are named, e.g. "3 × critère d'une fonction disparue" for a study
        // opened after its F3 went.
        for (const auto& [what, sql] : checks)
            if (const qint64 n = count(sql))
                found << QStringLiteral("%1 × %2").arg(n).arg(what);
        return found;
    }

    // The criteria the shared detail shows all belong to the function it follows.
    void criteriaFollowTheCurrentFunction() {
        // The key of the function now current. Every row the criteria detail holds must carry it,
        // including after a deletion has moved the current record.
        const QVariant function = d().tblFonction.value("FE_COMPTEUR");
        for (int row = 0; row < d().tblCritere.recordCount(); ++row)
            QCOMPARE(d().tblCritere.valueAt(row, "CR_FONCTION"), function);
    }

private slots:
    // A fresh fixture per test gives each test a new folder, so no test sees what an earlier one
    // deleted.
    void init() {
        fixture = std::make_unique<SheetFixture>();
        study = fixture->folder.filePath("Exemple.abs");
        QVERIFY(QFile::copy(ZETAN_BUILD_DIR "/Datas/Exemple.abs", study));
        // Owner read and write are set so the deletions can be written to the copy, whatever
        // permissions the built sample carries.
        QFile::setPermissions(study, QFile::ReadOwner | QFile::WriteOwner);
        QString error;
        QVERIFY2(zetan::openStudy(study, &error), qPrintable(error));
        // The study starts whole, so any dangling reference found later comes from the step under
        // test.
        QVERIFY(dangling().isEmpty());
        prompts = std::make_unique<ScriptedPrompts>();
    }
    void cleanup() {
        prompts.reset();
        closeStudy();
    }

    void deletingAFunction_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("confirm");     // answer to "Voulez-vous réellement..."
        QTest::addColumn<QString>("criteria"); // answer to the criteria question, if asked
        QTest::addColumn<QString>("asked");    // the criteria question expected, if any
        QTest::addColumn<bool>("gone");        // the function is deleted
        QTest::addColumn<QString>("outcome");  // its criteria: kept, deleted, detached

        // The second question, asked only when the confirmed function has criteria; its wording
        // follows the count.
        const QString f3 = "La fonction F3 a 3 critères : les supprimer aussi ?";
        QTest::newRow("F3, Oui") << 3 << true << "oui" << f3 << true << "deleted";
        QTest::newRow("F3, Non") << 3 << true << "non" << f3 << true << "detached";
        QTest::newRow("F3, Annuler") << 3 << true << "annuler" << f3 << false << "kept";
        // A refused confirmation ends there: no criteria question, nothing deleted.
        QTest::newRow("F3, pas confirmé") << 3 << false << ""
                                          << "" << false << "kept";
        // The singular wording for one criterion.
        QTest::newRow("F2, un critère")
            << 2 << true << "oui"
            << "La fonction F2 a 1 critère : le supprimer aussi ?" << true << "deleted";
        // Added by the test: a function without criteria goes at the first answer.
        QTest::newRow("F9, sans critère") << 9 << true << ""
                                          << "" << true << "deleted";
    }

    void deletingAFunction() {
        QFETCH(int, number);
        QFETCH(bool, confirm);
        QFETCH(QString, criteria);
        QFETCH(QString, asked);
        QFETCH(bool, gone);
        QFETCH(QString, outcome);

        // The F9 row inserts its own function. The refresh makes the loaded tables see it before
        // the sheet looks it up.
        if (number == 9) {
            exec("Insert into Fonction (FE_NUMERO, FE_NOM, FE_M1) values (9, 'Sans critère', 1)");
            refresh();
        }
        // The function's key, which criteria refer to through CR_FONCTION, is read from the file
        // by its number.
        const qint64 key =
            inFile(QString("Select FE_COMPTEUR From Fonction Where FE_NUMERO = %1").arg(number))
                .value(0)
                .value(0)
                .toLongLong();
        QVERIFY(key > 0);
        // The function's criteria are collected before the deletion, since afterwards they are no
        // longer found through the function.
        QList<qint64> own;
        for (const QVariantList& r :
             inFile(QString("Select CR_COMPTEUR From Critere Where CR_FONCTION = %1").arg(key)))
            own << r[0].toLongLong();
        // Checks that the sample still holds the three F3 criteria this table's question text
        // counts on.
        if (number == 3)
            QCOMPARE(own, kF3Criteria);
        const QString ownKeys = keyList(own);
        // Totals taken before the click, so the checks after it can show that only this function's
        // rows moved.
        const qint64 criteriaBefore = count("Select Count(*) From Critere");
        const qint64 linksBefore = count("Select Count(*) From FamilleCritere");
        const qint64 ownLinks = count(
            QString("Select Count(*) From FamilleCritere Where FC_CRITERE in (%1)").arg(ownKeys));

        TfrmListeFonction sheet;
        const QString code = "F" + QString::number(number);
        // Whether the function is drawn in the sheet's diagram. A function inserted by SQL need
        // not be, so the later check only asks that a drawn control goes with its function.
        const bool drawn = sheet.editor()->model().findControl(code) != nullptr;
        // The button acts on the current function, so the dataset is moved to it first.
        QVERIFY(d().tblFonction.locate("FE_NUMERO", number));
        QSignalSpy functionsChanged(&d().events, &StudyEvents::functionsChanged);
        QSignalSpy criteriaChanged(&d().events, &StudyEvents::criteriaChanged);

        // Answers are queued in the order the questions come: the confirmation first, then the
        // criteria question. Rows that expect no second question queue no second answer.
        confirm ? prompts->yes() : prompts->no();
        if (criteria == "oui")
            prompts->yes();
        else if (criteria == "non")
            prompts->no();
        else if (criteria == "annuler")
            prompts->cancel();
        // The click goes through the mouse, as a user's would.
        clickWithMouse(&sheet, "Supprimer une fonction");

        QStringList questions;
        for (const ScriptedPrompts::Shown& s : prompts->shown)
            questions << s.text;
        // The confirmation is always asked; the criteria question is added only when the row
        // expects it.
        QStringList expected{"Voulez-vous réellement effacer la fonction ?"};
        if (!asked.isEmpty())
            expected << asked;
        QCOMPARE(questions, expected);
        // Together these checks bind the queued answers to the questions actually shown.
        QVERIFY(prompts->allAnswersUsed());
        QCOMPARE(prompts->unexpected, 0);

        // The deletion must agree in the file, the loaded table, the diagram and the signal: all
        // four change, or none does.
        QCOMPARE(count(QString("Select Count(*) From Fonction Where FE_COMPTEUR = %1").arg(key)),
                 gone ? 0 : 1);
        QCOMPARE(d().tblFonction.locate("FE_COMPTEUR", key), !gone);
        QCOMPARE(sheet.editor()->model().findControl(code) != nullptr, drawn && !gone);
        QCOMPARE(functionsChanged.size(), gone ? 1 : 0);

        // These counts use the keys collected before, so they still find criteria that are now
        // detached.
        const qint64 ownLeft =
            count(QString("Select Count(*) From Critere Where CR_COMPTEUR in (%1)").arg(ownKeys));
        const qint64 ownLinksLeft = count(
            QString("Select Count(*) From FamilleCritere Where FC_CRITERE in (%1)").arg(ownKeys));
        const qint64 attached =
            count(QString("Select Count(*) From Critere Where CR_FONCTION = %1").arg(key));
        // Annuler and a refused confirmation leave the criteria on the function with every link.
        if (outcome == "kept") {
            QCOMPARE(attached, own.size());
            QCOMPARE(ownLinksLeft, ownLinks);
        } else if (outcome == "deleted") {
            QCOMPARE(ownLeft, 0);
            QCOMPARE(ownLinksLeft, 0);
        } else {
            // Detached: still in their families (and so in the grids), without function.
            QCOMPARE(ownLeft, own.size());
            // Detached means every one of them now has a null function.
            QCOMPARE(count(QString("Select Count(*) From Critere Where CR_COMPTEUR in (%1) and "
                                   "CR_FONCTION is null")
                               .arg(ownKeys)),
                     own.size());
            QCOMPARE(ownLinksLeft, ownLinks);
        }
        // Nothing else moved.
        QCOMPARE(count("Select Count(*) From Critere") - ownLeft, criteriaBefore - own.size());
        QCOMPARE(count("Select Count(*) From FamilleCritere") - ownLinksLeft,
                 linksBefore - ownLinks);
        // The criteria signal fires only when the function went and had criteria: not for F9, not
        // for Annuler.
        QCOMPARE(criteriaChanged.size(), gone && !own.isEmpty() ? 1 : 0);
        QCOMPARE(dangling(), QStringList());
        // The shared criteria detail must follow whichever function became current after the
        // deletion.
        criteriaFollowTheCurrentFunction();
        // Deleted criteria must also be gone from the loaded family links and the criteria list,
        // not only from the file.
        if (outcome == "deleted")
            for (qint64 c : own)
                QVERIFY(!d().tblFamilleCritere.locate("FC_CRITERE", c) &&
                        !d().tblListeCritere.locate("CR_COMPTEUR", c));
    }

    // Criteria kept without function are still those of their families: the families
    // sheet shows and deletes them, and the dashboard says they belong to no function.
    void detachedCriteriaStayReachable() {
        // A fourth criterion for F3, with no family link.
        exec("Insert into Critere (CR_FONCTION, CR_NOM) values (3, 'Hors famille')");
        refresh();
        TfrmListeFonction functions;
        QVERIFY(d().tblFonction.locate("FE_COMPTEUR", kF3));
        // Yes to the confirmation, no to the criteria question, so the four criteria are detached.
        prompts->yes().no();
        clickWithMouse(&functions, "Supprimer une fonction");
        QCOMPARE(prompts->shown.value(1).text,
                 QString("La fonction F3 a 4 critères : les supprimer aussi ?"));
        // The three family criteria plus the new one now have no function.
        QCOMPARE(count("Select Count(*) From Critere Where CR_FONCTION is null"), 4);

        QString error;
        const auto findings = Findings::studyFindings(d().projectDb(), &error);
        QVERIFY2(findings, qPrintable(error));
        QStringList orphans;
        for (const Findings::Finding& f : *findings)
            if (f.text.endsWith("ne se rapporte à aucune fonction."))
                orphans << f.text;
        // One finding per detached criterion.
        QCOMPARE(orphans.size(), 4);

        TfrmFamilleCritere families;
        families.show();
        // The families sheet lists criteria without a family: only the one added here.
        QCOMPARE(families.lstCritere->rowCount(), 1);
        QCOMPARE(families.lstCritere->item(0, 0)->text(), QString("Hors famille"));
        QVERIFY(d().tblFamille.locate("FA_NOM", "Performances"));
        QVERIFY(d().tblFamilleCritere.locate("FC_CRITERE", 4));
        // The link's lookup field shows the criterion's name, which proves the detached criterion
        // is still reached through its family.
        QCOMPARE(d().tblFamilleCritere.value("FC_CRITERE_LK").toString(),
                 QString("Température de la boisson"));
        prompts->clear();
        prompts->yes();
        // Deleting from the families sheet removes the criterion itself, and no link is left
        // dangling.
        clickWithMouse(&families, "Supprimer le critère");
        QCOMPARE(count("Select Count(*) From Critere Where CR_COMPTEUR = 4"), 0);
        QCOMPARE(dangling(), QStringList());

        // The criteria sheet gives the others to a function again (F3 merged into F2).
        TfrmCritere criteria;
        // F2 becomes current; it is the function the detached criteria are given to.
        QVERIFY(d().tblFonction.locate("FE_NUMERO", 2));
        const qint64 f2 = d().tblFonction.value("FE_COMPTEUR").toLongLong();
        prompts->clear();
        // The first click is refused and the second accepted, so the three stay detached after the
        // first.
        prompts->no().yes();
        clickWithMouse(&criteria, "Rattacher les critères sans fonction");
        QCOMPARE(count("Select Count(*) From Critere Where CR_FONCTION is null"), 3);
        clickWithMouse(&criteria, "Rattacher les critères sans fonction");
        QCOMPARE(prompts->shown.value(1).text,
                 QString("Rattacher les 3 critères sans fonction à la fonction F2 ?"));
        // F2's own criterion 3, plus 5, 6 and the inserted 13.
        QCOMPARE(inFile(QString("Select CR_COMPTEUR From Critere Where CR_FONCTION = %1 "
                                "Order by CR_COMPTEUR")
                            .arg(f2)),
                 (QList<QVariantList>{{3}, {5}, {6}, {13}}));
        // The criteria detail, which follows F2, shows all four names, reattached ones included.
        QCOMPARE(columnTexts(d().tblCritere, "CR_NOM"),
                 (QStringList{"Moyens de paiement", "Temps de préparation", "Volume du gobelet",
                              "Hors famille"}));
        // With none left detached, a notice is shown instead of a question.
        clickWithMouse(&criteria, "Rattacher les critères sans fonction");
        QCOMPARE(prompts->lastNotice(), QString("Tous les critères ont leur fonction."));
        QVERIFY(prompts->allAnswersUsed());
    }

    // The whole deletion or nothing: a refusal of the last step leaves the criteria and
    // their links as they were.
    void aRefusedDeletionDeletesNothing_data() {
        // Which table the trigger makes refuse deletions; the sheet column picks the button used.
        QTest::addColumn<QString>("refused"); // the table whose deletion the file refuses
        QTest::addColumn<QString>("sheet");
        QTest::newRow("la fonction") << QString("Fonction") << QString("fonctions");
        QTest::newRow("le critère, feuille des critères")
            << QString("Critere") << QString("critères");
        QTest::newRow("le critère, feuille des familles")
            << QString("Critere") << QString("familles");
        QTest::newRow("la famille") << QString("Famille") << QString("famille");
    }

    // The trigger only raises when its table's rows are deleted, so the earlier steps of the
    // deletion run first and must be undone.
    void aRefusedDeletionDeletesNothing() {
        QFETCH(QString, refused);
        QFETCH(QString, sheet);
        // Raised by the engine on the last statement, after the links were deleted.
        exec(QString("Create temp trigger refus before delete on main.%1 begin "
                     "select raise(abort, 'suppression refusée'); end")
                 .arg(refused));
        // A digest of the whole file. Equality afterwards shows that the links already deleted
        // were rolled back too, not only counted back.
        const QByteArray before = fileDigest(study);
        const qint64 links = count("Select Count(*) From FamilleCritere");
        QSignalSpy criteriaChanged(&d().events, &StudyEvents::criteriaChanged);
        if (sheet == "fonctions") {
            TfrmListeFonction functions;
            QVERIFY(d().tblFonction.locate("FE_COMPTEUR", kF3));
            prompts->yes().yes();
            clickWithMouse(&functions, "Supprimer une fonction");
            // The refused function is still drawn.
            QVERIFY(functions.editor()->model().findControl("F3"));
        } else if (sheet == "critères") {
            TfrmCritere criteria;
            QVERIFY(d().tblFonction.locate("FE_COMPTEUR", kF3));
            QVERIFY(d().tblCritere.locate("CR_COMPTEUR", 4));
            prompts->yes();
            clickWithMouse(&criteria, "Supprimer");
            // The refused criterion is still current in the detail.
            QVERIFY(d().tblCritere.locate("CR_COMPTEUR", 4));
        } else if (sheet == "familles") {
            TfrmFamilleCritere families;
            QVERIFY(d().tblFamille.locate("FA_NOM", "Performances"));
            QVERIFY(d().tblFamilleCritere.locate("FC_CRITERE", 4));
            prompts->yes();
            clickWithMouse(&families, "Supprimer le critère");
            QVERIFY(d().tblFamilleCritere.locate("FC_CRITERE", 4));
        } else {
            TfrmFamilleCritere families;
            QVERIFY(d().tblFamille.locate("FA_NOM", "Performances"));
            prompts->yes();
            clickWithMouse(&families, "Supprimer la famille");
            // The family stays current with its four links, and none of its criteria is listed as
            // without family.
            QCOMPARE(d().tblFamille.value("FA_NOM").toString(), QString("Performances"));
            QCOMPARE(d().tblFamilleCritere.recordCount(), 4);
            QCOMPARE(families.lstCritere->rowCount(), 0);
        }
        // The user is told why.
        QCOMPARE(prompts->notices().size(), 1);
        QVERIFY2(prompts->lastNotice().contains("suppression refusée"),
                 qPrintable(prompts->lastNotice()));
        // No sheet is told of a change that did not happen.
        QCOMPARE(criteriaChanged.size(), 0);
        QCOMPARE(count("Select Count(*) From FamilleCritere"), links);
        QCOMPARE(fileDigest(study), before);
    }

    void deletingACriterion_data() {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("button");
        QTest::addColumn<qint64>("criterion");
        QTest::addColumn<bool>("confirm");
        // Criterion 4 is in "Performances"; a second link puts it in "Usage" too.
        QTest::newRow("feuille des critères") << "critères"
                                              << "Supprimer" << qint64(4) << true;
        QTest::newRow("feuille des critères, non") << "critères"
                                                   << "Supprimer" << qint64(4) << false;
        QTest::newRow("famille, Supprimer le critère")
            << "familles"
            << "Supprimer le critère" << qint64(4) << true;
        // Criterion 13, added without family, listed under "Critères sans familles".
        QTest::newRow("sans famille, Supprimer") << "familles"
                                                 << "Supprimer" << qint64(13) << true;
    }

    void deletingACriterion() {
        QFETCH(QString, sheet);
        QFETCH(QString, button);
        QFETCH(qint64, criterion);
        QFETCH(bool, confirm);
        // The second link, in family 1, is the one the comment above calls "Usage".
        exec("Insert into FamilleCritere (FC_FAMILLE, FC_CRITERE) values (1, 4)");
        // Criterion 13, on function 8 and without a family link.
        exec("Insert into Critere (CR_COMPTEUR, CR_FONCTION, CR_NOM) values (13, 8, 'Libre')");
        refresh();
        const qint64 criteria = count("Select Count(*) From Critere");
        const qint64 links = count("Select Count(*) From FamilleCritere");
        // The criterion's links: 2 for criterion 4 once the insert is made, 0 for criterion 13.
        const qint64 ownLinks = count(
            QString("Select Count(*) From FamilleCritere Where FC_CRITERE = %1").arg(criterion));
        QSignalSpy criteriaChanged(&d().events, &StudyEvents::criteriaChanged);

        // The families sheet stays open beside the criteria sheet, as a user has them.
        TfrmFamilleCritere families;
        families.show();
        confirm ? prompts->yes() : prompts->no();
        if (sheet == "critères") {
            TfrmCritere criteriaSheet;
            QVERIFY(d().tblFonction.locate("FE_COMPTEUR", kF3));
            QVERIFY(d().tblCritere.locate("CR_COMPTEUR", criterion));
            clickWithMouse(&criteriaSheet, button);
            // The criteria detail must still follow the current function after its row went.
            criteriaFollowTheCurrentFunction();
        } else if (criterion == 13) {
            // Criterion 13 is picked from the list of criteria without family.
            QVERIFY(families.selectListedCriterion(criterion));
            clickWithMouse(&families, button);
        } else {
            QVERIFY(d().tblFamille.locate("FA_NOM", "Performances"));
            QVERIFY(d().tblFamilleCritere.locate("FC_CRITERE", criterion));
            clickWithMouse(&families, button);
        }
        QVERIFY(prompts->allAnswersUsed());
        // Only the confirmation is asked; deleting a criterion asks nothing more.
        QCOMPARE(prompts->shown.size(), 1);

        QCOMPARE(count("Select Count(*) From Critere"), confirm ? criteria - 1 : criteria);
        QCOMPARE(
            count(QString("Select Count(*) From Critere Where CR_COMPTEUR = %1").arg(criterion)),
            confirm ? 0 : 1);
        // E.g. criterion 4 confirmed: both of its links go, so the total drops by 2.
        QCOMPARE(count("Select Count(*) From FamilleCritere"), confirm ? links - ownLinks : links);
        // Only that the signal came, not how often.
        QCOMPARE(criteriaChanged.size() > 0, confirm);
        QCOMPARE(dangling(), QStringList());
        // What the families sheet shows follows: no link of the criterion in "Usage" either.
        QVERIFY(d().tblFamille.locate("FA_NOM", "Usage"));
        // With "Usage" current, a link to the criterion remains only if the deletion was refused
        // and the criterion had links.
        QCOMPARE(d().tblFamilleCritere.locate("FC_CRITERE", criterion), !confirm && ownLinks > 0);
        // Criterion 13 stays listed only while it exists without links.
        QCOMPARE(families.selectListedCriterion(criterion), !confirm && ownLinks == 0);
    }

    void deletingASubAssembly_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("TAF") << "SousEnsemble"
                             << "SousEnsemble_Cco" << true;
        QTest::newRow("TAF, non") << "SousEnsemble"
                                  << "SousEnsemble_Cco" << false;
        QTest::newRow("CCO") << "SousEnsemble_Cco"
                             << "SousEnsemble" << true;
    }

    void deletingASubAssembly() {
        QFETCH(QString, table);
        QFETCH(QString, other);
        QFETCH(bool, confirm);
        // Either sheet is held through the base type; the Cco sheet works on the other table.
        std::unique_ptr<TfrmSousEnsemble> sheet;
        if (table == "SousEnsemble")
            sheet = std::make_unique<TfrmSousEnsemble>();
        else
            sheet = std::make_unique<TfrmSousEnsembleCco>();
        Dataset& rows = table == "SousEnsemble" ? d().tblSousEnsemble : d().tblSousEnsembleCco;
        // Both tables are counted, so the check can show that a deletion in one leaves the other
        // alone.
        const qint64 inOther = count("Select Count(*) From " + other);
        const qint64 before = count("Select Count(*) From " + table);
        QVERIFY(rows.locate("SE_NOM", "Module de préparation"));
        const qint64 key = rows.value("SE_COMPTEUR").toLongLong();
        QSignalSpy changed(&d().events, &StudyEvents::subAssembliesChanged);

        confirm ? prompts->yes() : prompts->no();
        clickWithMouse(sheet.get(), "Supprimer");
        // Sub-assemblies get the generic confirmation and no second question.
        QCOMPARE(prompts->shown.value(0).text,
                 QString("Voulez-vous réellement effacer l'enregistrement ?"));

        QCOMPARE(
            count(QString("Select Count(*) From %1 Where SE_COMPTEUR = %2").arg(table).arg(key)),
            confirm ? 0 : 1);
        QCOMPARE(count("Select Count(*) From " + table), confirm ? before - 1 : before);
        QCOMPARE(rows.locate("SE_COMPTEUR", key), !confirm);
        QCOMPARE(count("Select Count(*) From " + other), inOther);
        QCOMPARE(changed.size(), confirm ? 1 : 0);
        // The signal names the table that changed.
        if (confirm)
            QCOMPARE(changed[0][0].toString(), table);
        // No table refers to a sub-assembly by key: the cost rows stay those of their grids.
        QCOMPARE(count("Select Count(*) From Taf_Cout Where TC_TAF not in "
                       "(Select TA_COMPTEUR From Taf)"),
                 0);
        QCOMPARE(count("Select Count(*) From Cco_Cout Where OC_CCO not in "
                       "(Select CC_COMPTEUR From Cco)"),
                 0);
    }

    // A study written before these rules, whose criteria point at a function deleted long
    // ago, opens; its sheets show the rest and the dashboard names the orphans.
    void anOldStudyWithOrphansOpens() {
        // The study opened by init is closed, and a new fixture gives a separate copy.
        closeStudy();
        fixture = std::make_unique<SheetFixture>();
        study = fixture->folder.filePath("Ancienne.abs");
        QVERIFY(QFile::copy(ZETAN_BUILD_DIR "/Datas/Exemple.abs", study));
        QFile::setPermissions(study, QFile::ReadOwner | QFile::WriteOwner);
        QString error;
        // F3 is deleted straight in the file, before opening, so criteria 4, 5 and 6 point at a
        // missing function.
        QVERIFY2(runOnFile(study, {"Delete from Fonction where FE_NUMERO = 3"}, &error),
                 qPrintable(error));
        QVERIFY2(zetan::openStudy(study, &error), qPrintable(error));

        // Opening keeps the orphans as they are; it repairs nothing.
        QCOMPARE(dangling(), QStringList{"3 × critère d'une fonction disparue"});
        const auto findings = Findings::studyFindings(d().projectDb(), &error);
        QVERIFY2(findings, qPrintable(error));
        QStringList orphans;
        for (const Findings::Finding& f : *findings)
            if (f.concern.subject == Findings::Subject::Criterion &&
                f.text.endsWith("ne se rapporte à aucune fonction."))
                orphans << QString::number(f.concern.key);
        // The dashboard names each orphan by its criterion key.
        QCOMPARE(orphans, (QStringList{"4", "5", "6"}));

        TfrmCritere criteria;
        TfrmFamilleCritere families;
        families.show();
        // Opening both sheets on such a study raises no notice.
        QCOMPARE(prompts->notices(), QStringList());
        criteriaFollowTheCurrentFunction();
        // Still in their family, and deleted from there with their links.
        QVERIFY(d().tblFamille.locate("FA_NOM", "Performances"));
        QVERIFY(d().tblFamilleCritere.locate("FC_CRITERE", 5));
        prompts->yes();
        // Criterion 5 is deleted from its family; two orphans are left.
        clickWithMouse(&families, "Supprimer le critère");
        QCOMPARE(count("Select Count(*) From FamilleCritere Where FC_CRITERE = 5"), 0);
        QCOMPARE(dangling(), QStringList{"2 × critère d'une fonction disparue"});

        // The others are given to a function from the criteria sheet.
        QVERIFY(d().tblFonction.locate("FE_NUMERO", 4));
        prompts->clear();
        prompts->yes();
        // Only the two remaining orphans are offered, and one yes reattaches both.
        clickWithMouse(&criteria, "Rattacher les critères sans fonction");
        QCOMPARE(prompts->shown.value(0).text,
                 QString("Rattacher les 2 critères sans fonction à la fonction F4 ?"));
        QCOMPARE(dangling(), QStringList());
        QCOMPARE(count("Select Count(*) From Critere Where CR_COMPTEUR in (4, 6) and "
                       "CR_FONCTION = 4"),
                 2);
    }
};

QTEST_MAIN(TestDeleteRules)
#include "test_delete_rules.moc"
