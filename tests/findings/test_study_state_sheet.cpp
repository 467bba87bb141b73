// "État de l'étude" on real study files: the lines of a spoiled study and the one line of
// a clean one, "Ouvrir" to the sheet concerned on its row, "Actualiser" and the study's
// notices after a change, and the main window showing it once a study is opened.
#include "ActionTable.h"
#include "Main_frm.h"
#include "MouseClick.h"
#include "SheetAreas.h"
#include "SheetRegistry.h"
#include "SheetTest.h"
#include "frmEtatEtude.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QtTest>

using namespace zetan;
using namespace zetan::testing;

namespace {

// The sheet shows lines without the stage prefix `Findings::line` adds, since each stage has its
// own heading. These are the lines for the two sample functions.
const QString kNoCriterion1 = QStringLiteral("F1 « Préparer le café » n'a aucun critère.");
const QString kNoCriterion2 = QStringLiteral("F2 « Permettre l'accès » n'a aucun critère.");

// Returns null when the scroll area is absent, so `labels` and `openButtons` then return empty
// lists.
QWidget* lines(TfrmEtatEtude* sheet) {
    auto* scroll = sheet->findChild<QScrollArea*>(QStringLiteral("scbEtapes"));
    return scroll ? scroll->widget() : nullptr;
}

QStringList labels(TfrmEtatEtude* sheet, const QString& name) {
    QStringList texts;
    if (QWidget* content = lines(sheet))
        for (QLabel* label : content->findChildren<QLabel*>(name))
            texts << label->text();
    return texts;
}

// Each button's accessible name is "Ouvrir : " followed by the text of its line, which is how the
// tests tell the buttons apart.
QStringList openButtons(TfrmEtatEtude* sheet) {
    QStringList names;
    if (QWidget* content = lines(sheet))
        for (QPushButton* b : content->findChildren<QPushButton*>(QStringLiteral("btnOuvrir")))
            names << b->accessibleName();
    return names;
}

// Returns nullptr when no line has that exact text.
QPushButton* openButton(TfrmEtatEtude* sheet, const QString& text) {
    for (QPushButton* b : lines(sheet)->findChildren<QPushButton*>(QStringLiteral("btnOuvrir")))
        if (b->accessibleName() == QStringLiteral("Ouvrir : ") + text)
            return b;
    return nullptr;
}

} // namespace

class TestStudyStateSheet : public SheetTest {
    Q_OBJECT

private slots:
    // Every test starts its own study and ends it afterwards, so studies do not leak from one test
    // to the next.
    void initTestCase() { registerAllSheets(); }
    void init() { QVERIFY(startStudy()); }
    void cleanup() { endStudy(); }

    // Two functions, no criterion, no tree, no cross-sort: four points.
    void spoiledStudyShowsItsLines() {
        // Two functions with nothing else give four points: two "no criterion", one "no tree" and
        // one "cross-sort not done". The study is refreshed before the sheet opens so that it
        // reads them.
        addSampleFunctions(d(), 2);
        refresh();
        auto* sheet = open<TfrmEtatEtude>(QStringLiteral("frmEtatEtude"));
        QVERIFY(sheet);
        // The sheet only reads the study, so opening it leaves no unsaved changes.
        QVERIFY(!sheet->hasUnsavedChanges());
        QCOMPARE(sheet->lblResume->text(), QStringLiteral("4 points à corriger dans l'étude."));

        const QStringList headings = labels(sheet, QStringLiteral("lblEtape"));
        // One heading per stage, in the menu's order.
        QCOMPARE(headings.size(), 12);
        QCOMPARE(headings.first(), QStringLiteral("<b>Contexte</b> — À jour"));
        QVERIFY(headings.contains(QStringLiteral("<b>Critères</b> — 2 points à corriger")));
        QVERIFY(headings.contains(QStringLiteral("<b>Tri croisé</b> — 1 point à corriger")));
        QCOMPARE(headings.last(), QStringLiteral("<b>Grilles de changement</b> — À jour"));

        const QStringList toFix = labels(sheet, QStringLiteral("lblACorriger"));
        QVERIFY(toFix.contains(kNoCriterion1));
        QVERIFY(toFix.contains(kNoCriterion2));
        // Each line starts its own sentence.
        QVERIFY(toFix.contains(QStringLiteral(
            "Aucun arbre fonctionnel : les 2 fonctions ne sont rangées dans aucun arbre.")));
        QVERIFY(labels(sheet, QStringLiteral("lblInformation"))
                    .contains(QStringLiteral("2 fonctions.")));
        // One "Ouvrir" per line to fix, none for the counts.
        QCOMPARE(openButtons(sheet).size(), toFix.size());
        QVERIFY(openButtons(sheet).contains(QStringLiteral("Ouvrir : ") + kNoCriterion1));
    }

    // A fresh study has nothing to fix, so every heading reads "À jour" and no "Ouvrir" button
    // appears.
    void cleanStudyHasOneLine() {
        auto* sheet = open<TfrmEtatEtude>(QStringLiteral("frmEtatEtude"));
        QVERIFY(sheet);
        QCOMPARE(sheet->lblResume->text(), QStringLiteral("Rien à corriger."));
        QVERIFY(labels(sheet, QStringLiteral("lblACorriger")).isEmpty());
        QVERIFY(openButtons(sheet).isEmpty());
        for (const QString& heading : labels(sheet, QStringLiteral("lblEtape")))
            QVERIFY2(heading.endsWith(QStringLiteral("— À jour")), qPrintable(heading));
    }

    // A criterion typed elsewhere: gone from the lines after "Actualiser", or on the
    // notice of the sheet that stored it.
    void changesReachTheLines_data() {
        QTest::addColumn<bool>("byNotice");
        QTest::newRow("Actualiser") << false;
        QTest::newRow("notice") << true;
    }
    // The criterion is inserted straight into the file, so the sheet learns of it only through
    // "Actualiser" or the notice. The notice path waits with QTRY_VERIFY; the button path checks
    // at once.
    void changesReachTheLines() {
        QFETCH(bool, byNotice);
        addSampleFunctions(d(), 2);
        refresh();
        auto* sheet = open<TfrmEtatEtude>(QStringLiteral("frmEtatEtude"));
        QVERIFY(labels(sheet, QStringLiteral("lblACorriger")).contains(kNoCriterion1));

        exec("Insert into Critere (CR_FONCTION, CR_NOM) values "
             "((Select FE_COMPTEUR From Fonction Where FE_NUMERO = 1), 'Température')");
        if (byNotice) {
            emit d().events.criteriaChanged();
            QTRY_VERIFY(!labels(sheet, QStringLiteral("lblACorriger")).contains(kNoCriterion1));
        } else {
            clickWithMouse(sheet->btnActualiser);
            QVERIFY(!labels(sheet, QStringLiteral("lblACorriger")).contains(kNoCriterion1));
        }
        // Only F1 got a criterion, so F2's line stays and the "Critères" heading drops to 1.
        QVERIFY(labels(sheet, QStringLiteral("lblACorriger")).contains(kNoCriterion2));
        QVERIFY(labels(sheet, QStringLiteral("lblEtape"))
                    .contains(QStringLiteral("<b>Critères</b> — 1 point à corriger")));
        QVERIFY(prompts->shown.isEmpty());
    }

    // "Fermer" must emit `closed` exactly once.
    void closesThroughFermer() {
        auto* sheet = open<TfrmEtatEtude>(QStringLiteral("frmEtatEtude"));
        QSignalSpy closed(sheet, &Sheet::closed);
        clickWithMouse(sheet->btnFermer);
        QCOMPARE(closed.count(), 1);
    }

    // In the main window: "Ouvrir" on the second function's line opens "Critères" on that
    // function.
    void ouvrirOpensTheSheetOnItsRow() {
        // The test replaces the scripted prompts, and `unexpected` must stay 0 for the whole run
        // in the main window.
        endStudy();
        QVERIFY(openStudy());
        prompts = std::make_unique<ScriptedPrompts>();
        addSampleFunctions(d(), 2);
        refresh();
        TfrmMain window;
        window.OpenSheet(QStringLiteral("actEtatEtude"));
        QTabWidget* tabs = window.pgcMain();
        QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("État de l'étude"));
        auto* sheet = qobject_cast<TfrmEtatEtude*>(
            tabs->currentWidget()->findChild<TfrmEtatEtude*>(QStringLiteral("frmEtatEtude")));
        QVERIFY(sheet);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        clickWithMouse(openButton(sheet, kNoCriterion2));
        QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("Critères"));
        const QList<QVariantList> second =
            inFile("Select FE_COMPTEUR From Fonction Where FE_NUMERO = 2");
        // "Critères" must be positioned on F2's row: the current FE_COMPTEUR must equal F2's key
        // read from the file.
        QCOMPARE(d().tblFonction.value("FE_COMPTEUR").toLongLong(), second[0][0].toLongLong());
        QCOMPARE(prompts->unexpected, 0);

        // Back on its tab, the dashboard reads the study again.
        exec("Insert into Critere (CR_FONCTION, CR_NOM) values (?, 'Badge')", {second[0][0]});
        // The sheet sits inside its tab's page, so the page's index is what brings its tab back.
        tabs->setCurrentIndex(tabs->indexOf(sheet->parentWidget()));
        QTRY_VERIFY(!labels(sheet, QStringLiteral("lblACorriger")).contains(kNoCriterion2));
        window.close();
    }

    void mainWindowShowsItAfterOpeningAStudy() {
        endStudy();
        QVERIFY(openStudy());
        // The first study's path is kept so that the file prompt can answer with it after another
        // study has been made current.
        const QString first = G_Code::StudyPath;
        QVERIFY(fixture->newStudy(QStringLiteral("autre.abs")));
        prompts = std::make_unique<ScriptedPrompts>();
        TfrmMain window;
        QTabWidget* tabs = window.pgcMain();
        QCOMPARE(tabs->count(), 1);

        prompts->file(first);
        window.action(actOuvrir)->trigger();
        QCOMPARE(G_Code::StudyPath, first);
        QCOMPARE(tabs->count(), 2);
        // Opening a study adds one tab and makes "État de l'étude" the current one.
        QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("État de l'étude"));
        QVERIFY(tabs->currentWidget()->findChild<TfrmEtatEtude*>());
    }

    // A study that could not be opened leaves the workspace as it was.
    void noSheetWhenOpeningFails() {
        endStudy();
        QVERIFY(openStudy());
        prompts = std::make_unique<ScriptedPrompts>();
        TfrmMain window;
        // Cancelling the file prompt must leave only the one tab the window starts with.
        prompts->cancel();
        window.action(actOuvrir)->trigger();
        QCOMPARE(window.pgcMain()->count(), 1);
    }
};

QTEST_MAIN(TestStudyStateSheet)
#include "test_study_state_sheet.moc"
