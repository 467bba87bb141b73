// Every sheet in the main window at its first size (1114 × 740), on the sample study: what a
// user acts on lies inside the window and is not cut by a scroll area's edge; the sheets keep
// their splitters where the user puts them; "Annuler" asks before unsaved work goes.
#include "ButtonBar.h"
#include "DataGrid.h"
#include "Datas_dmd.h"
#include "G_Code.h"
#include "GridModel.h"
#include "GridView.h"
#include "Main_frm.h"
#include "MouseClick.h"
#include "ScriptedPrompts.h"
#include "Settings.h"
#include "SheetAreas.h"
#include "SheetRegistry.h"
#include "StudyCommands.h"
#include "StudyFixtures.h"
#include "StudyLifecycle.h"
#include "Workspace.h"
#include "frmSaisieContexte.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGraphicsView>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

using namespace zetan;
using namespace zetan::testing;

namespace {
// Delivers pending deleteLater events at once, so closed sheets and the reset window are destroyed
// before the next step reads or reopens anything.
void processDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A widget the user acts on: it takes the focus or is a button.
bool interactive(const QWidget* w) {
    // Labels and frames take no focus and are left out; tab bars count even without focus, so
    // their tabs get checked too.
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QTabBar*>(w) ||
           w->focusPolicy() != Qt::NoFocus;
}

// Inside a view that scrolls its own content on purpose (lists, grids, texts, drawings):
// the view is checked, not its parts.
bool partOfAScrollingView(const QWidget* w, const QWidget* top) {
    // Walks up to the sheet. A QAbstractScrollArea that is not a QScrollArea (a list, grid, text
    // or graphics view) scrolls its own content, so whatever lies under it is skipped. A
    // QScrollArea's children are still checked, so a child cut by its viewport is reported.
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p) && !qobject_cast<const QScrollArea*>(p))
            return true;
    return false;
}

// What is wrong with where `w` lies: outside the window, or cut by one of its parents (a
// scroll area's viewport included). Empty when all of it shows.
QString placeProblem(const QWidget* w, const QWidget* window) {
    // The accessible name is used when set, else the object name, so the message says which widget
    // is at fault.
    const QString name = w->accessibleName().isEmpty() ? w->objectName() : w->accessibleName();
    const QString what = QStringLiteral("%1 « %2 »").arg(w->metaObject()->className(), name);
    // A widget less than 4 pixels wide or high counts as crushed and is reported before any
    // position check.
    if (w->width() < 4 || w->height() < 4)
        return what + " écrasé";
    // The widget's rectangle in window coordinates must lie wholly inside the window; any part
    // past an edge gives "hors de la fenêtre".
    const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
    if (!window->rect().contains(inWindow))
        return what + " hors de la fenêtre";
    // Each ancestor up to the window is tried in turn, and the nearest one that does not hold the
    // whole widget is named, for example a scroll area's viewport smaller than its content.
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        const QRect inParent(w->mapTo(p, QPoint(0, 0)), w->size());
        if (!p->rect().contains(inParent))
            return what + " coupé par " + p->metaObject()->className() + " " + p->objectName();
    }
    return {};
}

// The problems of every interactive widget shown in `sheet`, each tab page of its tab
// controls in turn.
QStringList sheetProblems(QWidget* sheet, QWidget* window) {
    QStringList problems;
    // The lambda checks whatever is visible at that moment. It runs once as the sheet opens, then
    // again after each other tab page is made current.
    auto check = [&] {
        for (QWidget* w : sheet->findChildren<QWidget*>()) {
            // isVisibleTo(window) skips widgets on hidden tab pages, so a pass sees only the
            // current page of each tab control.
            if (!w->isVisibleTo(window) || !interactive(w) || partOfAScrollingView(w, sheet))
                continue;
            if (const QString problem = placeProblem(w, window); !problem.isEmpty())
                problems << problem;
            // Tabs side by side, none behind scroll arrows.
            if (auto* bar = qobject_cast<QTabBar*>(w))
                for (int i = 0; i < bar->count(); ++i)
                    if (!bar->rect().contains(bar->tabRect(i)))
                        problems << "onglet « " + bar->tabText(i) + " » caché";
            // A text shows a few lines.
            auto* text = qobject_cast<QTextEdit*>(w);
            // The viewport must be at least five line spacings high in the text's own font.
            if (text && text->viewport()->height() < 5 * text->fontMetrics().lineSpacing())
                problems << "texte « " + text->accessibleName() + " » de moins de cinq lignes";
        }
    };
    check();
    // Tab controls on hidden pages are skipped. Each visible one has every other page made current
    // and checked in turn, then its starting page is restored, so the sheet is left as it opened.
    for (QTabWidget* tabs : sheet->findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(window))
            continue;
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i)
            if (i != current) {
                tabs->setCurrentIndex(i);
                // Lets the new page show and lay out before it is measured.
                QCoreApplication::processEvents();
                check();
            }
        tabs->setCurrentIndex(current);
    }
    // Widgets outside any tab control are seen on every pass, so the same problem may have been
    // listed several times.
    problems.removeDuplicates();
    return problems;
}
} // namespace

// Each case gets a fresh window on a fresh copy of the sample study, built in init and torn down
// in cleanup.
class TestSheetLayout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void everySheetInsideTheWindow_data();
    void everySheetInsideTheWindow();
    void crossSortResultColumnsShow();
    void functionListShowsEightRowsAndKeepsItsSplitter();
    void drawingUndoIsNotTheSheetsCancel();
    void subAssemblyButtonsToldApart();
    void cancelAsksAboutUnsavedWork_data();
    void cancelAsksAboutUnsavedWork();

private:
    QWidget* open(const QString& action);
    QString study() const { return dir.filePath("Exemple.abs"); }

    // These members are released explicitly in cleanup: the window first, then the desktop and
    // prompts once the study is closed.
    QTemporaryDir dir;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<RecordingDesktop> desktop;
    std::unique_ptr<TfrmMain> window;
};

// The parameters file is copied under a Datas folder inside the temporary folder, which becomes
// the application folder, so settings are written there in zetan.ini.
void TestSheetLayout::initTestCase() {
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("Datas"));
    QVERIFY(
        QFile::copy(ZETAN_BUILD_DIR "/Datas/Parametres.abs", dir.filePath("Datas/Parametres.abs")));
    G_Code::setApplicationFolder(dir.path());
    G_Code::setSettingsFileName(QStringLiteral("zetan.ini"));
    registerAllSheets();
}

void TestSheetLayout::init() {
    // Each case on a fresh copy of the sample study.
    QFile::remove(study());
    QVERIFY(QFile::copy(ZETAN_BUILD_DIR "/Datas/Exemple.abs", study()));
    // The copy is made writable by its owner so that the sheets can store into it.
    QFile::setPermissions(study(), QFile::ReadOwner | QFile::WriteOwner);
    // The global study state and settings are reset, so nothing from the previous case's study or
    // settings carries over.
    G_Code::StudyPath.clear();
    G_Code::StudyOpen = false;
    G_Code::Settings = SettingsValues{};
    prompts = std::make_unique<ScriptedPrompts>();
    desktop = std::make_unique<RecordingDesktop>();
    window = std::make_unique<TfrmMain>();
    QVERIFY(window->formCreate());
    QVERIFY(openStudyCommand(study()));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The layout checks assume this first size; a case that resizes the window leaves no trace,
    // since cleanup destroys the window.
    QCOMPARE(window->size(), QSize(1114, 740));
}

void TestSheetLayout::cleanup() {
    // Sheets are closed from the last tab back, and the first tab stays.
    while (window && window->pgcMain()->count() > 1) {
        window->pgcMain()->setCurrentIndex(window->pgcMain()->count() - 1);
        G_Code::CloseActiveSheet();
    }
    // The closed sheets, then the window, are destroyed before the study is closed.
    processDeferredDeletes();
    window.reset();
    processDeferredDeletes();
    dmdDatas().closeStudy();
    desktop.reset();
    prompts.reset();
}

void TestSheetLayout::cleanupTestCase() {
    dmdDatas().closeParameters();
}

// Returns null when no tab past the first became current, meaning the action opened no sheet;
// otherwise returns the Sheet inside the current tab page.
QWidget* TestSheetLayout::open(const QString& action) {
    window->OpenSheet(action);
    QTabWidget* tabs = window->pgcMain();
    if (tabs->currentIndex() <= 0)
        return nullptr;
    // Layouts settle once the events are through.
    QTest::qWait(20);
    return tabs->currentWidget()->findChild<Sheet*>();
}

void TestSheetLayout::everySheetInsideTheWindow_data() {
    QTest::addColumn<QString>("action");
    for (const char* action : {"actEtatEtude",
                               "actPresentation",
                               "actIdeeDepart",
                               "actAnalyse",
                               "actDiagnostic",
                               "actActeur",
                               "actProcessus",
                               "actObjet",
                               "actEditionObjet",
                               "actContexte",
                               "actListeFonction",
                               "actArbre",
                               "actTriCroise",
                               "actCritere",
                               "actFamilleCritere",
                               "actCaracterisation",
                               "actEditionCdfc",
                               "actSousEnsemble",
                               "actTaf",
                               "actEditionTaf",
                               "actSousEnsembleCco",
                               "actListeCco",
                               "actEditionCco",
                               "actChangement",
                               "actListeVerbe",
                               "actExplication",
                               "actSaisiePresentation"})
        QTest::newRow(action) << QString::fromLatin1(action);
}

// Every interactive widget of the sheet is checked on each of its tab pages. With
// ZETAN_SCREENSHOTS set, an image of the window is saved in that folder under the action's name
// before the verdict.
void TestSheetLayout::everySheetInsideTheWindow() {
    QFETCH(QString, action);
    QWidget* sheet = open(action);
    QVERIFY2(sheet, qPrintable(action + " ne s'ouvre pas"));
    const QStringList problems = sheetProblems(sheet, window.get());
    if (qEnvironmentVariableIsSet("ZETAN_SCREENSHOTS"))
        window->grab().save(qEnvironmentVariable("ZETAN_SCREENSHOTS") + "/" + action + ".png");
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
}

void TestSheetLayout::crossSortResultColumnsShow() {
    QWidget* sheet = open("actTriCroise");
    QVERIFY(sheet);
    auto* grid = sheet->findChild<GridView*>("grdCalcul");
    QVERIFY(grid);
    GridModel* model = grid->model();
    // A wording far longer than the pane: the numbers still show, the wording is cut.
    const QString longName =
        QString("Permettre à l'utilisateur de préparer ").repeated(4).trimmed();
    // Column 1, row 1 gets the phrase four times over, far wider than its column.
    model->setText(1, 1, longName);
    QCoreApplication::processEvents();
    const QRect room = grid->viewport()->rect();
    for (int col = 0; col < model->columnCount(); ++col)
        for (int row : {0, 1, model->rowCount() - 1}) {
            const QRect cell = grid->cellRect(col, row);
            QVERIFY2(!cell.isEmpty() && room.contains(cell),
                     qPrintable(QString("colonne %1 ligne %2").arg(col).arg(row)));
        }
    QCOMPARE(model->displayText(4, 0), QString("% corrigé"));
    // The cell is narrower than the wording's advance in the grid's font, so the wording is cut
    // while the number columns stay whole.
    QVERIFY(grid->cellRect(1, 1).width() < grid->fontMetrics().horizontalAdvance(longName));
    // The whole wording in its tool tip.
    const QPoint at = grid->cellRect(1, 1).center();
    // A tool-tip help event is sent at the cell's centre, as when the mouse rests there;
    // QTRY_COMPARE waits for the tip to show the full text.
    QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(grid->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), longName);
    QToolTip::hideText();

    // A wider window gives the room to the wordings, not to the numbers.
    const int numbers = grid->cellRect(4, 0).width();
    const int before = grid->cellRect(1, 0).width();
    window->resize(1400, 740);
    QTRY_VERIFY(grid->cellRect(1, 0).width() > before);
    QCOMPARE(grid->cellRect(4, 0).width(), numbers);
    QVERIFY(grid->viewport()->rect().contains(grid->cellRect(4, 0)));
}

void TestSheetLayout::functionListShowsEightRowsAndKeepsItsSplitter() {
    QWidget* sheet = open("actListeFonction");
    QVERIFY(sheet);
    auto* list = sheet->findChild<DataGrid*>("dbgFonction");
    QVERIFY(list);
    QCOMPARE(list->model()->rowCount(), 8);
    // The sample study's eight functions show without scrolling.
    QCOMPARE(list->verticalScrollBar()->maximum(), 0);
    // The bottom of row 7, the eighth row, must lie within the viewport's height.
    const int last = list->rowViewportPosition(7) + list->rowHeight(7);
    QVERIFY2(last <= list->viewport()->height(),
             qPrintable(QString("%1 > %2").arg(last).arg(list->viewport()->height())));

    // The user drags the splitter down by 60 pixels.
    auto* splitter = sheet->findChild<QSplitter*>("splDessin");
    QVERIFY(splitter);
    const QList<int> first = splitter->sizes();
    // Handle 0 of a QSplitter is never shown; handle 1 lies between the first and second panes.
    QSplitterHandle* handle = splitter->handle(1);
    const QPoint from = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    // The move is sent by hand as an event with the left button held, so the handle sees a drag of
    // 60 pixels down.
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, 60)),
                     QPointF(handle->mapToGlobal(from + QPoint(0, 60))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(0, 60));
    const QList<int> moved = splitter->sizes();
    // The drag must give the first pane exactly 60 more pixels.
    QCOMPARE(moved[0], first[0] + 60);

    // Kept through the settings file, read back at the next start.
    G_Code::CloseActiveSheet();
    processDeferredDeletes();
    WriteSettings();
    G_Code::Settings = SettingsValues{};
    ReadSettings();
    QFile ini(G_Code::settingsFilePath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    QVERIFY2(text.contains("[Séparateurs]"), qPrintable(text));
    // The sizes are stored under the [Séparateurs] section as sheet name, slash, splitter name,
    // then both pane sizes separated by a semicolon.
    QVERIFY2(text.contains(QString("frmListeFonction/splDessin=%1;%2").arg(moved[0]).arg(moved[1])),
             qPrintable(text));
    sheet = open("actListeFonction");
    QVERIFY(sheet);
    QCOMPARE(sheet->findChild<QSplitter*>("splDessin")->sizes(), moved);
}

// The drawing's undo and the sheet's cancel must each appear once, each with an accessible name
// equal to its caption.
void TestSheetLayout::drawingUndoIsNotTheSheetsCancel() {
    QWidget* sheet = open("actListeFonction");
    QVERIFY(sheet);
    QStringList undo, cancel;
    for (QAbstractButton* b : sheet->findChildren<QAbstractButton*>()) {
        if (b->text() == "Défaire")
            undo << b->accessibleName();
        if (b->text() == "Annuler")
            cancel << b->accessibleName();
    }
    QCOMPARE(undo, QStringList{"Défaire"});
    QCOMPARE(cancel, QStringList{"Annuler"});
}

void TestSheetLayout::subAssemblyButtonsToldApart() {
    // The two buttons captioned "Sous-ensembles" are told apart by their accessible names, each of
    // which adds its group in parentheses.
    auto* bar = window->findChild<ButtonBar*>("btgMain");
    QVERIFY(bar);
    QStringList names;
    for (QToolButton* b : bar->buttons())
        if (b->text() == "Sous-ensembles")
            names << b->accessibleName();
    QCOMPARE(names, (QStringList{"Sous-ensembles (Analyse de la valeur)",
                                 "Sous-ensembles (Conception à coût objectif)"}));
    // A caption used once keeps its own name.
    QCOMPARE(bar->findChild<QToolButton*>("btnTaf")->accessibleName(), QString("TAF"));
}

// answer is the reply scripted for the save question; stored is the object text expected in the
// file afterwards, and empty means the text from before.
void TestSheetLayout::cancelAsksAboutUnsavedWork_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("stored");
    QTest::newRow("Oui: stored, closed") << "oui" << true << "Cafetière";
    QTest::newRow("Non: dropped, closed") << "non" << true << "";
    QTest::newRow("Annuler: kept open") << "annuler" << false << "";
}

void TestSheetLayout::cancelAsksAboutUnsavedWork() {
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    QFETCH(QString, stored);
    // The first Objet row's text before the case, checked not to be the text the case types.
    const QString before = queryFile(study(), "SELECT OB_TEXTE FROM Objet")[0][0].toString();
    QVERIFY(before != "Cafetière");
    // The dashboard may be open beside "Sommaire".
    const int tabs = window->pgcMain()->count();
    auto* sheet = qobject_cast<TfrmSaisieContexte*>(open("actContexte"));
    QVERIFY(sheet);
    // Nothing changed: "Annuler" closes without a word.
    prompts->clear();
    clickWithMouse(sheet, "Annuler");
    QVERIFY(prompts->shown.isEmpty());
    QCOMPARE(window->pgcMain()->count(), tabs);
    // The closed sheet is destroyed before the same action opens it again.
    processDeferredDeletes();

    sheet = qobject_cast<TfrmSaisieContexte*>(open("actContexte"));
    QVERIFY(sheet);
    sheet->edtObjet->setFocus();
    sheet->edtObjet->selectAll();
    typeText(sheet->edtObjet, "Cafetière");
    // The answer is queued before the click, so the question asked by "Annuler" takes it.
    if (answer == "oui")
        prompts->yes();
    else if (answer == "non")
        prompts->no();
    else
        prompts->cancel();
    clickWithMouse(sheet, "Annuler");
    QCOMPARE(prompts->shown.size(), 1);
    QCOMPARE(prompts->shown[0].text, QString("Enregistrer les modifications de « Contexte » ?"));
    // "Oui" and "Non" close the sheet back to the first count, while "Annuler" leaves it open as
    // one more tab.
    QCOMPARE(window->pgcMain()->count(), closes ? tabs : tabs + 1);
    QCOMPARE(queryFile(study(), "SELECT OB_TEXTE FROM Objet")[0][0].toString(),
             stored.isEmpty() ? before : stored);
    if (!closes) {
        // Nothing lost: the typed text is still there to save.
        QCOMPARE(sheet->edtObjet->text(), QString("Cafetière"));
        QVERIFY(sheet->hasUnsavedChanges());
    }
}

QTEST_MAIN(TestSheetLayout)
#include "test_sheet_layout.moc"
