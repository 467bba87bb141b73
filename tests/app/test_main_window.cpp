// The main window driven offscreen: actions, workspace tabs, start and end, window keys.
#include "ActionTable.h"
#include "ButtonBar.h"
#include "Datas_dmd.h"
#include "DiagramEditor.h"
#include "DiagramToolbar.h"
#include "G_Code.h"
#include "IniFile.h"
#include "Main_frm.h"
#include "ScriptedPrompts.h"
#include "Settings.h"
#include "SheetRegistry.h"
#include "SingleInstance.h"
#include "StudyCommands.h"
#include "StudyLifecycle.h"
#include "Workspace.h"
#include "frmListeFonction.h"
#include "frmSaisieContexte.h"

#include <QAction>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlQuery>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zetan;

namespace {
// A sheet standing for the real ones: counts how often it is built and leaves through
// its "Fermer" button.
class FakeSheet : public Sheet {
public:
    // Each build adds to `created`, which `init` sets back to 0 per test. The "Fermer" button
    // calls `Sheet::closeSheet`, so a test can close the sheet with a mouse click as a user would.
    explicit FakeSheet(QWidget* parent) : Sheet(parent) {
        ++created;
        auto* close = new QPushButton(QStringLiteral("Fermer"), this);
        close->setObjectName(QStringLiteral("btnFermer"));
        connect(close, &QPushButton::clicked, this, &Sheet::closeSheet);
    }
    // Shared by every fake sheet; tests compare it with how many sheets the workspace should have
    // built, for example 1 after the same action ran twice.
    static inline int created = 0;
};

// An unreadable or missing file gives an empty string, so a `contains` check on the settings file
// simply fails.
QString readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Runs the `deleteLater` requests queued so far, so that a `QPointer` to a closed sheet turns null
// and the workspace no longer holds it.
void processDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

// Each slot starts from a fresh temporary application folder made by `init`, with prompts answered
// by `ScriptedPrompts` and desktop calls recorded by `RecordingDesktop` instead of shown.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuAndButtonBarFollowTheTable();
    void actionsWithoutSheetAreDisabled();
    void actionRunTwiceOpensOneTab();
    void sharedSheetBetweenTwoActions();
    void closedSheetIsBuiltAgain();
    void sheetClosesItsOwnTab();
    void closeActiveSheetKeepsSommaire();
    void sheetNotBuiltLeavesNoTab_data();
    void sheetNotBuiltLeavesNoTab();
    void editorSheetKeepsListDisabled();
    void studyActionsNeedAStudy_data();
    void studyActionsNeedAStudy();
    void studyCommandsRefusedWhileSheetOpen_data();
    void studyCommandsRefusedWhileSheetOpen();
    void captionAndLabelFollowTheStudy();
    void startReopensLastStudy_data();
    void startReopensLastStudy();
    void startOpensGivenStudy_data();
    void startOpensGivenStudy();
    void missingParameterFileEndsStart();
    void tempEmptiedAndDocumentsKept();
    void settingsWrittenOnClose();
    void drawingToolsReachableInTheDefaultWindow();
    void buttonBarCaptionsShowWhole_data();
    void buttonBarCaptionsShowWhole();
    void quitAsksAboutUnsavedWork_data();
    void quitAsksAboutUnsavedWork();
    void savedSizeAppliedWhenShown();
    void databaseToolKey_data();
    void databaseToolKey();
    void databaseToolKeyTwiceOneTab();
    void f12OpensProgramFolder();
    void f10CopiesScreen();
    void hintsGoToStatusBar();
    void secondInstanceAsksFirstToShow();
    void recentStudiesKeptAndCapped();
    void recentStudyRefusedOrGone();
    void secondStartForwardsItsStudy();
    void droppedStudyOpens();
    void leftSocketTakenOver_data();
    void leftSocketTakenOver();

private:
    QString folder() const { return dir->path(); }
    // A window after its creation step.
    std::unique_ptr<TfrmMain> startWindow();
    void createStudy(const QString& path);

    // Removed in `cleanup`, which deletes the test's whole folder, settings file and studies
    // included.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<RecordingDesktop> desktopDouble;
};

// The settings file name and the data module are set up once for the whole run; each test then
// resets the state in `init`.
void TestMainWindow::initTestCase() {
    G_Code::setSettingsFileName(QStringLiteral("zetan.ini"));
    dmdDatas();
}

// Every test gets its own folder holding Datas/Parametres.abs copied from the build, no open
// study, default settings and a registry of fake sheets only. A test that needs a real sheet
// registers it itself.
void TestMainWindow::init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QVERIFY(QDir().mkpath(folder() + "/Datas"));
    QVERIFY(QFile::copy(QStringLiteral(ZETAN_BUILD_DIR "/Datas/Parametres.abs"),
                        folder() + "/Datas/Parametres.abs"));
    G_Code::setApplicationFolder(folder());
    G_Code::StudyPath.clear();
    G_Code::StudyOpen = false;
    G_Code::Settings = SettingsValues{};
    dmdDatas().closeStudy();
    prompts = std::make_unique<ScriptedPrompts>();
    desktopDouble = std::make_unique<RecordingDesktop>();
    FakeSheet::created = 0;
    SheetRegistry& registry = SheetRegistry::instance();
    // Cleared first, so a real sheet registered by an earlier test is not found by a later one.
    registry.clear();
    registerSheet<FakeSheet>("actListeVerbe", "frmListeVerbe");
    registerSheet<FakeSheet>("actContexte", "frmSaisieContexte");
    // Two actions name the same sheet, which `sharedSheetBetweenTwoActions` relies on.
    registerSheet<FakeSheet>("actPresentation", "frmSaisiePresentation");
    registerSheet<FakeSheet>("actSaisiePresentation", "frmSaisiePresentation");
}

void TestMainWindow::cleanup() {
    // Pending deletions run before the study and parameter files are closed and the folder is
    // removed.
    processDeferredDeletes();
    dmdDatas().closeStudy();
    dmdDatas().closeParameters();
    desktopDouble.reset();
    prompts.reset();
    // Starting the window makes the application folder the current directory, so the test moves
    // out of it before the folder is deleted.
    QDir::setCurrent(QDir::tempPath());
    dir.reset();
}

// Returns null when `formCreate` fails, for example without Parametres.abs; tests that care check
// the pointer.
std::unique_ptr<TfrmMain> TestMainWindow::startWindow() {
    auto window = std::make_unique<TfrmMain>();
    if (!window->formCreate())
        return nullptr;
    return window;
}

// A `QVERIFY` failing here returns only from this helper, but the calling test is still marked
// failed.
void TestMainWindow::createStudy(const QString& path) {
    QVERIFY(openParameterFile(nullptr));
    QVERIFY(zetan::createStudy(path, nullptr));
}

void TestMainWindow::menuAndButtonBarFollowTheTable() {
    TfrmMain window;
    const QList<QStringList> expected = {
        {"Fichier", "Ouvrir un projet...", "Nouveau projet...", "-", "Quitter"},
        {"Accueil", "État de l'étude", "Présentation"},
        {"Analyse préliminaire", "Idée de départ", "Analyse de l'écosystème",
         "Diagnostic de la situation actuelle", "Acteurs et enjeux", "Processus",
         "Objet de l'étude", "-", "Edition"},
        {"Analyse fonctionnelle", "Contexte", "Fonctions", "Arbres fonctionnels", "Tri croisé",
         "Critères", "Familles de critères", "Caractérisation"},
        {"Analyse de la valeur", "Sous-ensembles", "TAF", "Edition TAF"},
        {"Conception à coût objectif", "Sous-ensembles", "Tableaux CCO", "Edition CCO"},
        {"Pilotage du changement", "Grilles de changement"},
        {"Paramètres", "Verbes d'actions", "Textes explicatifs", "Présentation"},
    };
    // Each menu is flattened into its title followed by its items, with separators written "-", to
    // compare with `expected` in one step.
    QList<QStringList> menus;
    for (QAction* menu : window.menuBar()->actions()) {
        QStringList items{menu->text()};
        for (QAction* item : menu->menu()->actions())
            items << (item->isSeparator() ? "-" : item->text());
        menus << items;
    }
    QCOMPARE(menus, expected);

    // Every action is reachable from the menu or the button bar.
    QSet<QAction*> reachable;
    for (QAction* menu : window.menuBar()->actions())
        for (QAction* item : menu->menu()->actions())
            reachable << item;
    for (QToolButton* button : window.findChildren<QToolButton*>()) {
        // Buttons Qt adds on its own have names beginning with "qt_" and are not part of the bar.
        if (button->objectName().startsWith("qt_"))
            continue; // Qt's own menu bar extension
        if (button->defaultAction())
            reachable << button->defaultAction();
        QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->objectName()));
    }
    // Each entry of the action table must be reachable through its `QAction` from the menu or a
    // button's default action.
    for (const ActionInfo& info : actionTable())
        QVERIFY2(reachable.contains(window.action(info.name)), qPrintable(info.name));
    QVERIFY(window.findChild<QToolButton*>("btnEditionCdfc"));
    QVERIFY(window.findChild<QToolButton*>("btnCopieEcran"));
    QCOMPARE(window.pgcMain()->tabText(0), QString("Sommaire"));
}

// An action whose sheet is not registered is disabled together with its button. "Nouveau" and
// "Quitter" open no sheet and stay enabled. Registering the sheet and calling `updateActions`
// enables the action.
void TestMainWindow::actionsWithoutSheetAreDisabled() {
    TfrmMain window;
    QVERIFY(window.action("actListeVerbe")->isEnabled());
    QVERIFY(!window.action("actListeFonction")->isEnabled());
    QVERIFY(!window.findChild<QToolButton*>("btnListeFonction")->isEnabled());
    QVERIFY(window.action(actNouveau)->isEnabled());
    QVERIFY(window.action(actQuitter)->isEnabled());

    registerSheet<FakeSheet>("actListeFonction", "frmListeFonction");
    window.updateActions();
    QVERIFY(window.action("actListeFonction")->isEnabled());
}

// The first trigger adds a tab after "Sommaire", named "ts" plus the sheet name, with the sheet
// filling it. A second trigger from "Sommaire" only brings that tab back, building nothing.
void TestMainWindow::actionRunTwiceOpensOneTab() {
    auto window = startWindow();
    QVERIFY(window);
    QTabWidget* tabs = window->pgcMain();
    window->action("actListeVerbe")->trigger();
    QCOMPARE(tabs->count(), 2);
    QWidget* page = tabs->currentWidget();
    QCOMPARE(page->objectName(), QString("tsfrmListeVerbe"));
    QCOMPARE(tabs->tabText(1), QString("Verbes d'actions"));
    QVERIFY(!tabs->tabIcon(1).isNull());
    auto* sheet = page->findChild<FakeSheet*>("frmListeVerbe");
    QVERIFY(sheet);
    QCOMPARE(sheet->geometry().size(), page->contentsRect().size());

    tabs->setCurrentIndex(0);
    window->action("actListeVerbe")->trigger();
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->currentWidget(), page);
    QCOMPARE(FakeSheet::created, 1);
}

// "actPresentation" and "actSaisiePresentation" share "frmSaisiePresentation", so the second
// action shows the first one's tab instead of building a sheet.
void TestMainWindow::sharedSheetBetweenTwoActions() {
    auto window = startWindow();
    window->action("actPresentation")->trigger();
    window->pgcMain()->setCurrentIndex(0);
    window->action("actSaisiePresentation")->trigger();
    QCOMPARE(window->pgcMain()->count(), 2);
    QCOMPARE(window->pgcMain()->currentIndex(), 1);
    QCOMPARE(FakeSheet::created, 1);
}

// Closing removes the tab at once, while the sheet itself is deleted later. Running the action in
// between must still build a new sheet rather than find the one being deleted.
void TestMainWindow::closedSheetIsBuiltAgain() {
    auto window = startWindow();
    window->action("actListeVerbe")->trigger();
    QPointer<FakeSheet> first = window->pgcMain()->currentWidget()->findChild<FakeSheet*>();
    QTest::mouseClick(first->findChild<QPushButton*>("btnFermer"), Qt::LeftButton);
    QCOMPARE(window->pgcMain()->count(), 1);
    QCOMPARE(window->pgcMain()->currentIndex(), 0);

    // Run again before the old sheet is destroyed: a fresh one all the same.
    window->action("actListeVerbe")->trigger();
    QCOMPARE(FakeSheet::created, 2);
    QCOMPARE(window->pgcMain()->count(), 2);
    auto* second = window->pgcMain()->currentWidget()->findChild<FakeSheet*>();
    QVERIFY(second != first);
    processDeferredDeletes();
    // Only after the deferred deletes does the old sheet disappear, and the workspace then finds
    // the new one under the name.
    QVERIFY(!first);
    QCOMPARE(window->workspace()->findSheet("frmListeVerbe"), second);
}

// A study is made first because "actContexte" needs one. The sheet that is not current closes its
// own tab, and the remaining sheet's tab stays current, now at index 1.
void TestMainWindow::sheetClosesItsOwnTab() {
    auto window = startWindow();
    createStudy(folder() + "/Datas/etude.abs");
    window->action("actListeVerbe")->trigger();
    auto* tri = window->pgcMain()->currentWidget()->findChild<FakeSheet*>();
    window->action("actContexte")->trigger();
    QCOMPARE(window->pgcMain()->count(), 3);

    tri->closeSheet();
    QCOMPARE(window->pgcMain()->count(), 2);
    QCOMPARE(window->pgcMain()->widget(1)->objectName(), QString("tsfrmSaisieContexte"));
    QCOMPARE(window->pgcMain()->currentIndex(), 1);
}

void TestMainWindow::closeActiveSheetKeepsSommaire() {
    auto window = startWindow();
    G_Code::CloseActiveSheet();
    QCOMPARE(window->pgcMain()->count(), 1);
    QCOMPARE(window->pgcMain()->tabText(0), QString("Sommaire"));

    // A sheet shown outside the workspace takes no tab with it when it closes.
    window->action("actListeVerbe")->trigger();
    // With no parent, the sheet belongs to no tab, so closing it only hides it and leaves the
    // workspace's two tabs.
    FakeSheet loose(nullptr);
    loose.show();
    loose.closeSheet();
    QVERIFY(!loose.isVisible());
    QCOMPARE(window->pgcMain()->count(), 2);
}

void TestMainWindow::sheetNotBuiltLeavesNoTab_data() {
    QTest::addColumn<bool>("closesItself");
    QTest::newRow("factory gives no sheet") << false;
    QTest::newRow("sheet closes while being built") << true;
}

// Both ways a factory can fail, returning null or returning a sheet that already closed, leave
// only the tab opened before.
void TestMainWindow::sheetNotBuiltLeavesNoTab() {
    QFETCH(bool, closesItself);
    auto window = startWindow();
    window->action("actListeVerbe")->trigger();
    // This registration takes the place of the fake factory `init` gave "actPresentation", as the
    // outcome below shows.
    registerSheet("actPresentation", "frmSaisiePresentation", [closesItself](QWidget* tab) {
        if (!closesItself)
            return static_cast<QWidget*>(nullptr);
        auto* sheet = new FakeSheet(tab);
        sheet->closeSheet();
        return static_cast<QWidget*>(sheet);
    });

    window->action("actPresentation")->trigger();
    processDeferredDeletes();

    QCOMPARE(window->pgcMain()->count(), 2);
    QCOMPARE(window->pgcMain()->widget(1)->objectName(), QString("tsfrmListeVerbe"));
    QVERIFY(!window->workspace()->findSheet("frmSaisiePresentation"));
}

// While the editor opened from the list is shown, the list is disabled; closing the editor enables
// the list again and removes the editor's tab.
void TestMainWindow::editorSheetKeepsListDisabled() {
    auto window = startWindow();
    window->action("actListeVerbe")->trigger();
    QWidget* list = window->pgcMain()->currentWidget()->findChild<FakeSheet*>();
    QWidget* editor = openEditorSheet(
        list, SheetRequest{"frmGrille", [](QWidget* tab) { return new FakeSheet(tab); }, "Grille",
                           QIcon(), false});
    QVERIFY(editor);
    QVERIFY(!list->isEnabled());
    QCOMPARE(window->pgcMain()->count(), 3);
    QCOMPARE(window->pgcMain()->currentWidget()->objectName(), QString("tsfrmGrille"));

    static_cast<Sheet*>(editor)->closeSheet();
    QVERIFY(list->isEnabled());
    QCOMPARE(window->pgcMain()->count(), 2);
}

void TestMainWindow::studyActionsNeedAStudy_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("studyOpen");
    QTest::addColumn<bool>("opens");
    QTest::newRow("study action without study") << "actContexte" << false << false;
    QTest::newRow("study action with a study") << "actContexte" << true << true;
    QTest::newRow("action without the study mark") << "actListeVerbe" << false << true;
}

// "actContexte" needs an open study: without one, it opens no tab and gives one notice.
// "actListeVerbe" opens with or without a study.
void TestMainWindow::studyActionsNeedAStudy() {
    QFETCH(QString, action);
    QFETCH(bool, studyOpen);
    QFETCH(bool, opens);
    auto window = startWindow();
    if (studyOpen)
        createStudy(folder() + "/Datas/etude.abs");

    window->action(action)->trigger();

    QCOMPARE(window->pgcMain()->count(), opens ? 2 : 1);
    QCOMPARE(prompts->notices(),
             opens ? QStringList() : QStringList{"Veuillez ouvrir une étude !"});
}

void TestMainWindow::studyCommandsRefusedWhileSheetOpen_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("new") << actNouveau
                         << "Veuillez fermer tous les onglets pour créer un nouveau projet !";
    QTest::newRow("open") << actOuvrir
                          << "Veuillez fermer tous les onglets pour ouvrir un projet !";
}

// With any sheet open, "Nouveau" and "Ouvrir" are refused with a notice before any dialog. The
// scripted file answer is left unused, and no study opens.
void TestMainWindow::studyCommandsRefusedWhileSheetOpen() {
    QFETCH(QString, action);
    QFETCH(QString, refusal);
    auto window = startWindow();
    window->action("actListeVerbe")->trigger();
    prompts->file(folder() + "/Datas/etude.abs");

    window->action(action)->trigger();

    QCOMPARE(prompts->notices(), QStringList{refusal});
    QVERIFY(!prompts->allAnswersUsed()); // no dialog was shown
    QVERIFY(!G_Code::StudyOpen);
    QCOMPARE(window->windowTitle(), QString("Zetan"));
}

// The caption becomes "Zetan - " plus the study's path, and the label asking for a study hides
// once one is open.
void TestMainWindow::captionAndLabelFollowTheStudy() {
    auto window = startWindow();
    QCOMPARE(window->windowTitle(), QString("Zetan"));
    QVERIFY(!window->studyLabel()->isHidden());
    QCOMPARE(window->studyLabel()->text(), QString("Veuillez ouvrir ou créer une étude"));

    // A name typed without the extension gets ".abs".
    prompts->file(folder() + "/Datas/Moteur");
    window->action(actNouveau)->trigger();
    const QString created = folder() + "/Datas/Moteur.abs";
    QVERIFY(QFileInfo::exists(created));
    QCOMPARE(window->windowTitle(), "Zetan - " + created);
    QVERIFY(window->studyLabel()->isHidden());

    // Cancelling the open dialog changes nothing.
    prompts->cancel();
    window->action(actOuvrir)->trigger();
    QCOMPARE(window->windowTitle(), "Zetan - " + created);

    createStudy(folder() + "/Datas/Pompe.abs");
    // StudyPath is set back to Moteur before Pompe is opened through the action, so the caption is
    // seen to change from one study to the other.
    G_Code::StudyPath = created;
    prompts->file(folder() + "/Datas/Pompe.abs");
    window->action(actOuvrir)->trigger();
    QCOMPARE(window->windowTitle(), "Zetan - " + folder() + "/Datas/Pompe.abs");
    // Opening writes the settings at once, so the next start reopens it.
    QVERIFY(readFile(folder() + "/zetan.ini").contains("Pompe.abs"));
}

void TestMainWindow::startReopensLastStudy_data() {
    QTest::addColumn<bool>("fileExists");
    QTest::newRow("study file present") << true;
    QTest::newRow("study file gone") << false;
}

// The settings name a study, and the start reopens it without a notice. When the file is gone, the
// path stays in StudyPath but no study opens and the caption stays "Zetan".
void TestMainWindow::startReopensLastStudy() {
    QFETCH(bool, fileExists);
    const QString path = folder() + "/Datas/etude.abs";
    createStudy(path);
    dmdDatas().closeStudy();
    G_Code::StudyOpen = false;
    if (!fileExists)
        QVERIFY(QFile::remove(path));
    WriteSettings();
    G_Code::StudyPath.clear();

    auto window = startWindow();
    QVERIFY(window);
    QCOMPARE(G_Code::StudyPath, path);
    QCOMPARE(G_Code::StudyOpen, fileExists);
    QCOMPARE(window->windowTitle(), fileExists ? "Zetan - " + path : QString("Zetan"));
    QCOMPARE(window->studyLabel()->isHidden(), fileExists);
    QVERIFY(prompts->notices().isEmpty());
}

void TestMainWindow::startOpensGivenStudy_data() {
    QTest::addColumn<bool>("lastDamaged");
    QTest::addColumn<bool>("givenExists");
    QTest::addColumn<bool>("givenOpens");
    QTest::newRow("given replaces the last") << false << true << true;
    // The last study is never opened, so its problem is not told.
    QTest::newRow("damaged last left alone") << true << true << true;
    QTest::newRow("given missing, last opens") << false << false << false;
}

// A study opened from the file manager: the start opens it, not the last one first.
void TestMainWindow::startOpensGivenStudy() {
    QFETCH(bool, lastDamaged);
    QFETCH(bool, givenExists);
    QFETCH(bool, givenOpens);
    const QString last = folder() + "/Datas/derniere.abs";
    const QString given = folder() + "/Datas/donnee.abs";
    createStudy(last);
    if (givenExists)
        QVERIFY(zetan::createStudy(given, nullptr));
    dmdDatas().closeStudy();
    G_Code::StudyOpen = false;
    if (lastDamaged) {
        QFile file(last);
        // The last study is overwritten with text that is not a database.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("pas une base de données");
    }
    G_Code::StudyPath = last;
    WriteSettings();
    G_Code::StudyPath.clear();

    TfrmMain window;
    // The study passed to `formCreate` wins over the one in the settings. When it is missing, one
    // notice names it, the last study opens instead, and the settings file then names the study
    // that opened.
    QVERIFY(window.formCreate(given));
    const QString open = givenOpens ? given : last;
    QVERIFY(G_Code::StudyOpen);
    QCOMPARE(G_Code::StudyPath, open);
    QCOMPARE(window.windowTitle(), "Zetan - " + open);
    QVERIFY(readFile(folder() + "/zetan.ini").contains(QFileInfo(open).fileName()));
    if (givenOpens) {
        QVERIFY(prompts->notices().isEmpty());
    } else {
        QCOMPARE(prompts->notices().size(), 1);
        QCOMPARE(prompts->lastNotice(), "Le fichier " + given + " n'existe pas.");
    }
}

// Without the parameter file the start fails, telling the user once that the program will end.
void TestMainWindow::missingParameterFileEndsStart() {
    QVERIFY(QFile::remove(folder() + "/Datas/Parametres.abs"));
    TfrmMain window;
    QVERIFY(!window.formCreate());
    QCOMPARE(prompts->notices().size(), 1);
    QVERIFY(prompts->lastNotice().startsWith("Le fichier "));
    QVERIFY(prompts->lastNotice().endsWith(" est manquant, l'application va se terminer !"));
}

// A read-only file left in a subfolder of Temp must still be removed. Temp itself stays, Documents
// is untouched, and the current directory becomes the application folder.
void TestMainWindow::tempEmptiedAndDocumentsKept() {
    QVERIFY(QDir().mkpath(folder() + "/Temp/ancien"));
    QFile stale(folder() + "/Temp/ancien/image.png");
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("x");
    stale.close();
    QVERIFY(stale.setPermissions(QFileDevice::ReadOwner));
    QVERIFY(QDir().mkpath(folder() + "/Documents"));
    QFile kept(folder() + "/Documents/rapport.docx");
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.close();

    auto window = startWindow();
    QVERIFY(window);
    QVERIFY(QFileInfo(folder() + "/Temp").isDir());
    QVERIFY(QDir(folder() + "/Temp").isEmpty());
    QVERIFY(QFileInfo::exists(folder() + "/Documents/rapport.docx"));
    // Compared in canonical form, as the temporary folder's path may pass through a link.
    QCOMPARE(QDir::currentPath(), QDir(folder()).canonicalPath());
    QVERIFY(window->versionPanel()->text().startsWith("Version " ZETAN_VERSION " - "));
}

void TestMainWindow::settingsWrittenOnClose() {
    auto window = startWindow();
    prompts->file(folder() + "/Datas/etude.abs");
    window->action(actNouveau)->trigger();
    QVERIFY(G_Code::StudyOpen);
    // Creating a study here does not write the settings file; quitting writes it with the section,
    // the study path and the window's size.
    QVERIFY(!QFileInfo::exists(folder() + "/zetan.ini")); // written at the end only
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->resize(900, 600);

    window->action(actQuitter)->trigger();

    QVERIFY(!window->isVisible());
    const QString ini = readFile(folder() + "/zetan.ini");
    QVERIFY2(ini.contains("[Base projet]"), qPrintable(ini));
    QVERIFY2(ini.contains("Chemin=" + folder() + "/Datas/etude.abs"), qPrintable(ini));
    QVERIFY2(ini.contains("Hauteur=600"), qPrintable(ini));
    QVERIFY2(ini.contains("Largeur=900"), qPrintable(ini));
}

void TestMainWindow::buttonBarCaptionsShowWhole_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("lines"); // the most lines a caption may take
    QTest::addColumn<bool>("scrolls");
    // Even at the default size the six open groups show whole, with no scrolling.
    QTest::newRow("taille par défaut") << QSize(1114, 740) << 2 << false;
    QTest::newRow("grand écran") << QSize(1920, 1080) << 2 << false;
}

void TestMainWindow::buttonBarCaptionsShowWhole() {
    // Every group header and button of the left bar shows its whole caption: the text,
    // wrapped as it is drawn, fits the room the button gives it, and the button fits the
    // bar.
    QFETCH(QSize, size);
    QFETCH(int, lines);
    QFETCH(bool, scrolls);
    auto window = startWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->resize(size);
    QTRY_COMPARE(window->size(), size);
    auto* bar = window->findChild<ButtonBar*>(QStringLiteral("btgMain"));
    QVERIFY(bar);
    const auto* scroll = window->findChild<QScrollArea*>();
    QVERIFY(scroll);
    QCOMPARE(scroll->widget(), bar);
    QTRY_COMPARE(scroll->verticalScrollBar()->isVisible(), scrolls);
    // The bar follows the viewport's width, so a caption wraps within the room the window gives
    // it.
    QTRY_COMPARE(bar->width(), scroll->viewport()->width());
    // A bar is no wider than the panel the window designs for it.
    QVERIFY2(bar->width() <= 185 + 4, qPrintable(QString::number(bar->width())));

    const QList<QToolButton*> buttons = bar->findChildren<QToolButton*>();
    // Six group headers plus 23 action buttons; a button added to the groups changes this count.
    QCOMPARE(buttons.size(), 6 + 23); // six headers, one button per action of the groups
    for (QToolButton* button : buttons) {
        const QString text = button->text();
        const QRect room = ButtonBar::captionRect(button);
        QVERIFY2(room.isValid(), qPrintable(text));
        const QFontMetrics metrics(button->font());
        const QRect drawn =
            metrics.boundingRect(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
        QVERIFY2(room.contains(drawn), qPrintable(text));
        // Each word alone fits the room, so wrapping never has to cut a word.
        for (const QString& word : text.split(' ', Qt::SkipEmptyParts))
            QVERIFY2(metrics.horizontalAdvance(word) <= room.width(), qPrintable(word));
        QVERIFY2(drawn.height() <= lines * metrics.lineSpacing(), qPrintable(text));
        // The button itself is whole inside the bar's visible part.
        const QRect inViewport(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size());
        QVERIFY2(scroll->viewport()->rect().contains(inViewport), qPrintable(text));
    }
    // The longest captions take two lines at the default size, and stay whole.
    auto* diagnostic = bar->findChild<QToolButton*>(QStringLiteral("btnDiagnostic"));
    QVERIFY(diagnostic);
    QCOMPARE(diagnostic->text(), QString("Diagnostic de la situation actuelle"));
    QVERIFY(diagnostic->height() >= 2 * QFontMetrics(diagnostic->font()).lineSpacing());
    // With ZETAN_SCREENSHOTS set, the window is saved as main_WIDTHxHEIGHT.png in that folder for
    // a look by eye.
    if (qEnvironmentVariableIsSet("ZETAN_SCREENSHOTS"))
        window->grab().save(qEnvironmentVariable("ZETAN_SCREENSHOTS") +
                            QStringLiteral("/main_%1x%2.png").arg(size.width()).arg(size.height()));
}

void TestMainWindow::drawingToolsReachableInTheDefaultWindow() {
    // The sheet shares the window with the button bar: at the window's first size every
    // drawing tool must show whole, with nothing left in a toolbar's overflow menu.
    registerSheet<TfrmListeFonction>("actListeFonction", "frmListeFonction");
    auto window = startWindow();
    prompts->file(folder() + "/etude.abs");
    window->action(actNouveau)->trigger();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The window's first size, before any saved size applies, is 1114×740.
    QCOMPARE(window->size(), QSize(1114, 740));
    window->OpenSheet("actListeFonction");
    auto* sheet = window->pgcMain()->findChild<TfrmListeFonction*>();
    QVERIFY(sheet);
    QTest::qWait(50);
    const DiagramControl* objet = sheet->editor()->model().findBlock("ObjetEtude");
    QVERIFY(objet);
    // The tools are checked with the study object block selected.
    sheet->editor()->select(objet->id);
    for (QToolBar* bar : sheet->toolbar()->findChildren<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            QWidget* tool = bar->widgetForAction(action);
            const QString name = action->toolTip();
            QVERIFY2(tool && tool->isVisible(), qPrintable(name + " caché"));
            // Each tool's rectangle, mapped into the sheet, must lie inside the sheet, so none is
            // cut off at the edge.
            const QRect place(tool->mapTo(sheet, QPoint(0, 0)), tool->size());
            QVERIFY2(sheet->rect().contains(place), qPrintable(name + " coupé"));
        }
    }
}

void TestMainWindow::quitAsksAboutUnsavedWork_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("quits");
    QTest::addColumn<QString>("stored");
    // "Oui" saves the designation, "Non" quits without it, and "Annuler" keeps the window open
    // with the text still typed.
    QTest::newRow("Oui") << "oui" << true << "Cafetiere";
    QTest::newRow("Non") << "non" << true << "";
    QTest::newRow("Annuler") << "annuler" << false << "";
}

void TestMainWindow::quitAsksAboutUnsavedWork() {
    QFETCH(QString, answer);
    QFETCH(bool, quits);
    QFETCH(QString, stored);
    registerSheet<TfrmSaisieContexte>("actContexte", "frmSaisieContexte");
    auto window = startWindow();
    prompts->file(folder() + "/etude.abs");
    window->action(actNouveau)->trigger();
    QVERIFY(G_Code::StudyOpen);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->OpenSheet("actContexte");
    auto* sheet = window->pgcMain()->findChild<TfrmSaisieContexte*>();
    QVERIFY(sheet);
    // The object row is stored on opening; the designation typed stays pending.
    QVERIFY(dmdDatas().tblObjet.post());
    sheet->edtObjet->setFocus();
    QTest::keyClicks(sheet->edtObjet, "Cafetiere");
    QVERIFY(sheet->hasUnsavedChanges());

    prompts->clear();
    if (answer == "oui")
        prompts->yes();
    else if (answer == "non")
        prompts->no();
    else
        prompts->cancel();
    window->action(actQuitter)->trigger();

    QCOMPARE(prompts->shown.size(), 1);
    QCOMPARE(prompts->shown[0].text, QString("Enregistrer les modifications de « Contexte » ?"));
    QCOMPARE(window->isVisible(), !quits);
    // A separate connection named "relecture" reads what is really stored in the file. The inner
    // block ends the query before the connection is closed, and the handle is dropped before
    // `removeDatabase`, so the connection is no longer in use when it is removed.
    QSqlDatabase check = QSqlDatabase::addDatabase("QSQLITE", "relecture");
    {
        check.setDatabaseName(folder() + "/etude.abs");
        QVERIFY(check.open());
        QSqlQuery q(check);
        QVERIFY(q.exec("SELECT OB_TEXTE FROM Objet"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), stored);
    }
    check.close();
    check = QSqlDatabase();
    QSqlDatabase::removeDatabase("relecture");
    // Kept open, nothing was lost: the text is still there to save.
    if (!quits)
        QCOMPARE(sheet->edtObjet->text(), QString("Cafetiere"));
    // The pending edit is cancelled so `cleanup` closes the study with nothing pending.
    dmdDatas().tblObjet.cancel();
}

void TestMainWindow::savedSizeAppliedWhenShown() {
    G_Code::Settings.height = 520;
    G_Code::Settings.width = 830;
    WriteSettings();
    G_Code::Settings = SettingsValues{};
    // The saved size is not applied when the window is created, which keeps 1114×740. It is
    // applied when the window is shown.
    auto window = startWindow();
    QCOMPARE(window->size(), QSize(1114, 740));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->size(), QSize(830, 520));
}

void TestMainWindow::databaseToolKey_data() {
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opens");
    // Only Ctrl+Alt+B opens the database tool; adding Shift or leaving out Alt does nothing.
    QTest::newRow("Ctrl+Alt+B") << int(Qt::ControlModifier | Qt::AltModifier) << true;
    QTest::newRow("Ctrl+Shift+Alt+B")
        << int(Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier) << false;
    QTest::newRow("Ctrl+B") << int(Qt::ControlModifier) << false;
}

void TestMainWindow::databaseToolKey() {
    QFETCH(int, modifiers);
    QFETCH(bool, opens);
    auto window = startWindow();
    createStudy(folder() + "/Datas/etude.abs");
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QTest::keyClick(window.get(), Qt::Key_B, Qt::KeyboardModifiers(modifiers));

    QCOMPARE(window->pgcMain()->count(), opens ? 2 : 1);
    if (opens) {
        QCOMPARE(window->pgcMain()->currentWidget()->objectName(), QString("tsfrmOutilsBase"));
        QCOMPARE(window->pgcMain()->tabText(1), QString("Base de données"));
    }
    QVERIFY(prompts->notices().isEmpty());
}

void TestMainWindow::databaseToolKeyTwiceOneTab() {
    auto window = startWindow();
    window->action("actListeVerbe")->trigger();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The key reaches the window even while a sheet's control has the focus.
    auto* focused = window->pgcMain()->currentWidget()->findChild<QPushButton*>();
    focused->setFocus();
    const auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;

    // The key pressed on a button of the sheet still reaches the window.
    QTest::keyClick(focused, Qt::Key_B, ctrlAlt);
    QCOMPARE(window->pgcMain()->count(), 3);
    // Without a study the tool opens all the same and says why its list is empty.
    QCOMPARE(prompts->notices().size(), 1);
    window->pgcMain()->setCurrentIndex(1);
    // A second press from another tab brings back the existing tool's tab. The notice count stays
    // 1, so the notice comes only when the tool opens.
    QTest::keyClick(window->pgcMain()->currentWidget(), Qt::Key_B, ctrlAlt);
    QCOMPARE(window->pgcMain()->count(), 3);
    QCOMPARE(window->pgcMain()->currentWidget()->objectName(), QString("tsfrmOutilsBase"));
    QCOMPARE(prompts->notices().size(), 1);
}

void TestMainWindow::f12OpensProgramFolder() {
    auto window = startWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Shift+F12 asks the desktop to open the application folder, which the double records.
    QTest::keyClick(window.get(), Qt::Key_F12, Qt::ShiftModifier);
    QCOMPARE(desktopDouble->opened, QList<QUrl>{QUrl::fromLocalFile(folder())});
}

void TestMainWindow::f10CopiesScreen() {
    auto window = startWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The clipboard gets a known text so the test can tell whether Shift+F10 touched it.
    setClipboardText("avant");

    // Shift+F10 opens pop-up menus: the clipboard keeps what the user copied.
    QTest::keyClick(window.get(), Qt::Key_F10, Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("avant"));

    QTest::keyClick(window.get(), Qt::Key_F10);

    QVERIFY(!QGuiApplication::clipboard()->image().isNull());
    auto* notice = window->findChild<QLabel*>("ntfNotification");
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QVERIFY(notice->text().contains("Copie écran"));
    QVERIFY(notice->text().contains("Copie écran copiée dans le presse-papier"));

    // The button does the same.
    QGuiApplication::clipboard()->clear();
    window->findChild<QToolButton*>("btnCopieEcran")->click();
    QVERIFY(!QGuiApplication::clipboard()->image().isNull());
}

void TestMainWindow::hintsGoToStatusBar() {
    auto window = startWindow();
    auto* button = window->findChild<QToolButton*>("btnNouveau");
    // Entering a button shows its hint in the hint panel, and a status tip sent to the window
    // shows there too.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(button, &enter);
    QCOMPARE(window->hintPanel()->text(), QString("Crée un nouveau projet"));

    QStatusTipEvent tip("Affiche la liste des fonctions");
    QApplication::sendEvent(window.get(), &tip);
    QCOMPARE(window->hintPanel()->text(), QString("Affiche la liste des fonctions"));
}

void TestMainWindow::secondInstanceAsksFirstToShow() {
    // The key carries the process id so parallel test runs do not meet. The second instance finds
    // the first, which asks for its window to show within 2 s.
    const QString key = QStringLiteral("zetan-test-%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(key);
    QVERIFY(!first.anotherIsRunning());
    QSignalSpy asked(&first, &SingleInstance::activationRequested);

    SingleInstance second(key);
    QVERIFY(second.anotherIsRunning());
    QVERIFY(asked.wait(2000));
}

namespace {
// The recent studies as "Fichier" lists them: their captions, the separator left out.
QStringList recentCaptions(const TfrmMain& window) {
    QStringList captions;
    for (QAction* a : window.recentStudyActions())
        if (!a->isSeparator())
            captions << a->text();
    return captions;
}
QString recentCaption(int n, const QString& path) {
    const QFileInfo info(path);
    // recentCaption(1, "/d/Datas/a.abs") gives "&1 a.abs (/d/Datas)".
    return QStringLiteral("&%1 %2 (%3)").arg(n).arg(info.fileName(), info.path());
}
QStringList recentInFile(const QString& ini) {
    IniFile file;
    file.load(ini);
    QStringList paths;
    // All nine slots are read, so a test can check that the ninth stays empty.
    for (int i = 1; i <= 9; ++i)
        paths << file.value("Études récentes", QStringLiteral("Étude%1").arg(i));
    return paths;
}
} // namespace

// The last eight studies opened are kept in the settings file, newest first, each once,
// listed in "Fichier" between "Nouveau projet..." and "Quitter", and open from there.
void TestMainWindow::recentStudiesKeptAndCapped() {
    QStringList studies;
    createStudy(folder() + "/Datas/amorce.abs");
    for (int i = 0; i < 10; ++i) {
        studies << folder() + QStringLiteral("/Datas/étude %1.abs").arg(i);
        QVERIFY(zetan::createStudy(studies.last(), nullptr));
    }
    dmdDatas().closeStudy();
    G_Code::StudyOpen = false;
    G_Code::StudyPath.clear();
    auto window = startWindow();
    QVERIFY(window);
    QCOMPARE(recentCaptions(*window), QStringList());
    for (const QString& study : studies)
        window->openStudyFile(study);
    QCOMPARE(G_Code::StudyPath, studies[9]);

    // Written when a study is opened: eight slots, the ninth never.
    QStringList expected;
    // After ten studies are opened, the last eight remain, newest first: studies 9 down to 2.
    for (int i = 9; i >= 2; --i)
        expected << studies[i];
    QCOMPARE(recentInFile(folder() + "/zetan.ini"), expected + QStringList{QString()});
    QStringList captions;
    for (int i = 0; i < 8; ++i)
        captions << recentCaption(i + 1, expected[i]);
    QCOMPARE(recentCaptions(*window), captions);
    QStringList fileMenu;
    for (QAction* a : window->menuBar()->actions().first()->menu()->actions())
        fileMenu << (a->isSeparator() ? "-" : a->text());
    QCOMPARE(fileMenu, QStringList({"Ouvrir un projet...", "Nouveau projet...", "-"}) + captions +
                           QStringList({"-", "Quitter"}));

    // Opened again under another spelling, a study moves to the top and is listed once.
    window->openStudyFile(folder() + "/Datas/../Datas//étude 5.abs");
    QCOMPARE(G_Code::StudyPath, studies[5]);
    expected.removeAll(studies[5]);
    expected.prepend(studies[5]);
    QCOMPARE(recentInFile(folder() + "/zetan.ini"), expected + QStringList{QString()});
    QCOMPARE(recentCaptions(*window).first(), recentCaption(1, studies[5]));

    // A recent entry opens its study.
    window->recentStudyActions().at(3)->trigger();
    QCOMPARE(G_Code::StudyPath, expected[2]);
    QCOMPARE(window->windowTitle(), "Zetan - " + expected[2]);
    QCOMPARE(prompts->notices(), QStringList());

    // The list outlives the program.
    window->close();
    window.reset();
    dmdDatas().closeStudy();
    G_Code::Settings = SettingsValues{};
    auto next = startWindow();
    QVERIFY(next);
    // A fresh start reopens the study opened last and rebuilds the full list of eight from the
    // settings file.
    QCOMPARE(G_Code::StudyPath, expected[2]);
    QCOMPARE(G_Code::Settings.recentStudies.first(), expected[2]);
    QCOMPARE(recentCaptions(*next).size(), 8);
}

// A recent study is not opened over open sheets; one that is gone leaves the list; the
// study already open stays as it is.
void TestMainWindow::recentStudyRefusedOrGone() {
    const QString first = folder() + "/Datas/premier.abs";
    const QString second = folder() + "/Datas/second.abs";
    createStudy(first);
    QVERIFY(zetan::createStudy(second, nullptr));
    dmdDatas().closeStudy();
    G_Code::StudyOpen = false;
    G_Code::StudyPath.clear();
    auto window = startWindow();
    window->openStudyFile(first);
    window->openStudyFile(second);
    QCOMPARE(recentCaptions(*window),
             QStringList({recentCaption(1, second), recentCaption(2, first)}));

    // The open study: nothing happens, not even a question.
    window->recentStudyActions().at(1)->trigger();
    QCOMPARE(G_Code::StudyPath, second);
    QVERIFY(prompts->shown.isEmpty());

    window->OpenSheet("actListeVerbe");
    // With a sheet open, the older study is refused with the usual notice and the current one
    // stays.
    window->recentStudyActions().at(2)->trigger();
    QCOMPARE(prompts->notices(),
             QStringList{"Veuillez fermer tous les onglets pour ouvrir un projet !"});
    QCOMPARE(G_Code::StudyPath, second);
    auto* sheet = window->pgcMain()->findChild<FakeSheet*>();
    QVERIFY(sheet);
    sheet->closeSheet();
    processDeferredDeletes();

    prompts->clear();
    QVERIFY(QFile::remove(first));
    // A recent study whose file is gone gives a notice and leaves the list, while the open study
    // stays open; quitting then writes that study alone.
    window->recentStudyActions().at(2)->trigger();
    QCOMPARE(prompts->notices(), QStringList{"Le fichier " + first + " n'existe pas."});
    QCOMPARE(G_Code::StudyPath, second);
    QVERIFY(G_Code::StudyOpen);
    QCOMPARE(recentCaptions(*window), QStringList{recentCaption(1, second)});
    window->close();
    QCOMPARE(recentInFile(folder() + "/zetan.ini").first(), second);
    QCOMPARE(recentInFile(folder() + "/zetan.ini").at(1), QString());
}

// `zetan ETUDE.abs` while Zetan runs: the running window comes to the front and opens it.
void TestMainWindow::secondStartForwardsItsStudy() {
    // Accents, a comma and spaces in the path must survive the message between instances.
    const QString study = folder() + "/Datas/Étude du café, version 2.abs";
    createStudy(study);
    dmdDatas().closeStudy();
    G_Code::StudyOpen = false;
    G_Code::StudyPath.clear();
    auto window = startWindow();
    QVERIFY(!G_Code::StudyOpen);

    const QString key =
        QStringLiteral("zetan-test-open-%1").arg(QCoreApplication::applicationPid());
    SingleInstance running(key);
    QVERIFY(!running.anotherIsRunning());
    connect(&running, &SingleInstance::openRequested, window.get(), &TfrmMain::openStudyFile);
    QSignalSpy shown(&running, &SingleInstance::activationRequested);
    QSignalSpy asked(&running, &SingleInstance::openRequested);

    // A bare second start only brings the window forward.
    QVERIFY(SingleInstance(key).anotherIsRunning());
    QVERIFY(shown.wait(2000));
    QCOMPARE(asked.count(), 0);

    // A path that would break the message is not sent; the others are, in order.
    QVERIFY(SingleInstance(key).anotherIsRunning({"/tmp/deux\nlignes.abs", study}));
    QTRY_COMPARE(shown.count(), 2);
    QTRY_COMPARE(asked.count(), 1);
    QCOMPARE(asked.at(0).at(0).toString(), study);
    QTRY_COMPARE(G_Code::StudyPath, study);
    QVERIFY(G_Code::StudyOpen);
    QCOMPARE(G_Code::Settings.recentStudies.first(), study);
}

// A study dropped on the window opens; another kind of file is refused at the door.
void TestMainWindow::droppedStudyOpens() {
    // The study is renamed to an upper-case ".ABS" to show that the extension check ignores case.
    const QString study = folder() + "/Datas/déposée.ABS";
    createStudy(folder() + "/Datas/déposée.abs");
    dmdDatas().closeStudy();
    QVERIFY(QFile::rename(folder() + "/Datas/déposée.abs", study));
    G_Code::StudyOpen = false;
    G_Code::StudyPath.clear();
    auto window = startWindow();
    QVERIFY(window->acceptDrops());

    const auto dragOver = [&window](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
        // The event starts unaccepted, so its state afterwards is the window's own decision.
        enter.setAccepted(false);
        QApplication::sendEvent(window.get(), &enter);
        // As in a real drag, the drop is sent only when the window accepted the drag.
        if (enter.isAccepted()) {
            QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(window.get(), &drop);
        }
        return enter.isAccepted();
    };
    const QString text = folder() + "/notes.txt";
    // A text file alone and a remote URL are refused; a list holding one local study among other
    // files is accepted, and that study opens.
    QVERIFY(!dragOver({QUrl::fromLocalFile(text)}));
    QVERIFY(!dragOver({QUrl("https://example.org/etude.abs")}));
    QVERIFY(dragOver({QUrl::fromLocalFile(text), QUrl::fromLocalFile(study)}));
    QTRY_VERIFY2(G_Code::StudyPath == study, qPrintable(prompts->notices().join('\n')));
    QVERIFY(G_Code::StudyOpen);
    QCOMPARE(window->windowTitle(), "Zetan - " + study);
}

void TestMainWindow::leftSocketTakenOver_data() {
    QTest::addColumn<bool>("boundSocket");
    QTest::newRow("socket of a killed program") << true;
    QTest::newRow("plain file in its place") << false;
}

// What a killed instance left does not stop the next start from becoming the running one.
void TestMainWindow::leftSocketTakenOver() {
    QFETCH(bool, boundSocket);
    const QString key =
        QStringLiteral("zetan-test-left-%1").arg(QCoreApplication::applicationPid());
    const QString path = SingleInstance::socketPath(key);
    QFile::remove(path);
    if (boundSocket) {
        // A socket bound and then closed without unlinking leaves its file on disk, as a killed
        // instance would.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFileInfo::exists(path));

    {
        SingleInstance first(key);
        QVERIFY(!first.anotherIsRunning());
        // The socket the new instance makes has every group and other read and write bit cleared.
        QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                                  QFileDevice::ReadGroup | QFileDevice::WriteGroup),
                 QFileDevice::Permissions());
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        // The leftover file does not stop the first instance from listening, since a second one
        // reaches it.
        SingleInstance second(key);
        QVERIFY(second.anotherIsRunning());
        QVERIFY(asked.wait(2000));
    }
    // A clean end leaves no socket behind.
    QVERIFY(!QFileInfo::exists(path));
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
