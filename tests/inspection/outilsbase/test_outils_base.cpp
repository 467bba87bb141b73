// The database inspection tool on a real study and parameter file.
#include "DataGrid.h"
#include "Datas_dmd.h"
#include "G_Code.h"
#include "Navigator.h"
#include "OutilsBase_frm.h"
#include "ScriptedPrompts.h"
#include "StudyLifecycle.h"
#include "Workspace.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace zetan;

namespace {
// Returns the first item whose text matches exactly, or null when none does, so a misspelt name
// reaches the test as a null item.
QListWidgetItem* itemNamed(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// Collects every item's text in display order, so tests can check membership and counts without
// holding on to widget items.
QStringList texts(QListWidget* list) {
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->item(i)->text();
    return all;
}
} // namespace

// Each test gets a fresh temporary application folder holding a copied parameter file and a newly
// created study, built in init and torn down in cleanup.
class TestOutilsBase : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listsTheTablesOfANewStudy();
    void tableClickShowsColumnsRowsAndCount();
    void detailDrawsPicturesAndTexts();
    void doubleClickCopiesName_data();
    void doubleClickCopiesName();
    void editsReachTheFileBesideSharedConnection();
    void noStudyGivesAMessage_data();
    void noStudyGivesAMessage();
    void fermerClosesTabAndConnections();

private:
    // The study sits in the temporary folder's Datas subfolder, beside the copied parameter file.
    QString studyPath() const { return dir->filePath("Datas/etude.abs"); }
    // Recreated for each test in init and released last in cleanup, after the databases inside it
    // are closed.
    std::unique_ptr<QTemporaryDir> dir;
    // Holds the scripted answers and the recorded notices; tests call yes or no before an action
    // that asks, and read the notices afterwards.
    std::unique_ptr<ScriptedPrompts> prompts;
};

// Order matters: the folder and parameter file must exist and G_Code must point at them before
// openParameterFile and createStudy run.
void TestOutilsBase::init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(dir->filePath("Datas")));
    // The parameter file is copied from the build folder, so each test works on its own copy.
    QVERIFY(QFile::copy(QStringLiteral(ZETAN_BUILD_DIR "/Datas/Parametres.abs"),
                        dir->filePath("Datas/Parametres.abs")));
    G_Code::setApplicationFolder(dir->path());
    // Clears the study state a previous test left, so each test starts with no study open.
    G_Code::StudyPath.clear();
    G_Code::StudyOpen = false;
    // Created before the files are opened, so it is already in place for any prompt they raise.
    prompts = std::make_unique<ScriptedPrompts>();
    QVERIFY(openParameterFile(nullptr));
    QVERIFY(createStudy(studyPath(), nullptr));
}

void TestOutilsBase::cleanup() {
    // Deferred deletes are flushed first, so widgets scheduled for deletion go before the study
    // and parameter connections are closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dmdDatas().closeStudy();
    dmdDatas().closeParameters();
    prompts.reset();
    // The temporary folder goes last, once no connection holds its files.
    dir.reset();
}

// A freshly created study gives the full table list, the parameter tables, a zero count and no
// notice.
void TestOutilsBase::listsTheTablesOfANewStudy() {
    TfrmOutilsBase tool;
    const QStringList tables = texts(tool.tableList());
    QCOMPARE(tables.size(), 26);
    for (const char* name : {"Version", "Planning", "Fonction", "SousEnsemble_Cco", "Cco_Cout"})
        QVERIFY2(tables.contains(name), name);
    const QStringList parameters = texts(tool.parameterTableList());
    for (const char* name : {"Verbe", "Verbe_Categorie", "Explication", "Presentation"})
        QVERIFY2(parameters.contains(name), name);
    // With no table selected, the count label reads zero records.
    QCOMPARE(tool.countLabel()->text(), QString("0 eng."));
    QCOMPARE(tool.windowTitle(), QString("Base de données"));
    QVERIFY(prompts->notices().isEmpty());
}

void TestOutilsBase::tableClickShowsColumnsRowsAndCount() {
    // Rows are added through the shared dataset before the tool is built, so the tool must see
    // what the shared connection wrote.
    Dataset& functions = dmdDatas().tblFonction;
    for (const char* name : {"Assurer l'étanchéité", "Résister aux chocs", "Plaire"}) {
        QVERIFY(functions.append());
        functions.setValue("FE_NOM", QString::fromUtf8(name));
        QVERIFY(functions.post());
    }
    TfrmOutilsBase tool;
    // Selecting a table fills the column list, the grid, the count label and the per-field detail
    // widgets.
    tool.tableList()->setCurrentItem(itemNamed(tool.tableList(), "Fonction"));

    QVERIFY(texts(tool.columnList()).contains("FE_NOM"));
    QVERIFY(texts(tool.columnList()).contains("FE_MILIEUX"));
    QCOMPARE(tool.countLabel()->text(), QString("3 eng."));
    // Child widgets are found by object name; detail widgets are named "det" plus the field name.
    auto* grid = tool.findChild<DataGrid*>("dbgDonnees");
    QCOMPARE(grid->model()->rowCount(), 3);
    auto* detail = tool.findChild<QWidget*>("detFE_NOM");
    QVERIFY(detail);
    // The browse table is expected on the first inserted row right after selection.
    QCOMPARE(tool.browseTable().value("FE_NOM").toString(), QString("Assurer l'étanchéité"));

    // Another table: the columns and the count follow.
    tool.tableList()->setCurrentItem(itemNamed(tool.tableList(), "Planning"));
    // Switching tables replaces the columns and removes the old detail widgets; a new study's
    // Planning table holds one row.
    QVERIFY(!texts(tool.columnList()).contains("FE_NOM"));
    QCOMPARE(tool.countLabel()->text(), QString("1 eng."));
    QVERIFY(!tool.findChild<QWidget*>("detFE_NOM"));
}

void TestOutilsBase::detailDrawsPicturesAndTexts() {
    // A real 40 by 30 PNG goes into PR_IMG1 and 13 plain bytes into PR_IMG2, so both the picture
    // view and the raw-bytes view of a blob are reached.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(picture.save(&buffer, "PNG"));
    // Inserted by direct SQL on the project connection, bypassing the datasets.
    QSqlQuery q(dmdDatas().projectDb());
    QVERIFY(q.prepare("INSERT INTO Produit (PR_NOM, PR_IMG1, PR_IMG2) VALUES (?, ?, ?)"));
    q.addBindValue("Cafetière");
    q.addBindValue(png);
    q.addBindValue(QByteArray("not a picture"));
    QVERIFY(q.exec());
    // The embedded newline checks that a memo field is shown in a multi-line editor with its line
    // break kept.
    QVERIFY(q.exec("INSERT INTO Idee (ID_QUI) VALUES ('Les utilisateurs\net les vendeurs')"));

    TfrmOutilsBase tool;
    tool.tableList()->setCurrentItem(itemNamed(tool.tableList(), "Produit"));
    // Each detail field is a stacked widget; the page it currently shows tells which view the
    // field got: label, picture or text editor.
    auto shown = [&tool](const char* field) {
        auto* value = tool.findChild<QStackedWidget*>(QString("det") + field);
        return value ? value->currentWidget() : nullptr;
    };
    auto* name = qobject_cast<QLabel*>(shown("PR_NOM"));
    QVERIFY(name);
    QCOMPARE(name->text(), QString("Cafetière"));
    auto* image = qobject_cast<QLabel*>(shown("PR_IMG1"));
    QVERIFY(image);
    // The pixmap keeps the stored picture's own size.
    QCOMPARE(image->pixmap().size(), QSize(40, 30));
    auto* bytes = qobject_cast<QLabel*>(shown("PR_IMG2"));
    QVERIFY(bytes);
    // Bytes that do not decode as a picture are shown as a size: "not a picture" is 3 + 1 + 1 + 1
    // + 7 = 13 bytes.
    QVERIFY(bytes->text().contains("13 octets"));

    tool.tableList()->setCurrentItem(itemNamed(tool.tableList(), "Idee"));
    auto* memo = qobject_cast<QPlainTextEdit*>(shown("ID_QUI"));
    QVERIFY(memo);
    QCOMPARE(memo->toPlainText(), QString("Les utilisateurs\net les vendeurs"));
}

// Both lists copy an item's name on double-click: a column from lstChamps and a table from
// lstTables.
void TestOutilsBase::doubleClickCopiesName_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("name");
    QTest::newRow("column") << "lstChamps"
                            << "FE_NOM";
    QTest::newRow("table") << "lstTables"
                           << "Fonction";
}

void TestOutilsBase::doubleClickCopiesName() {
    QFETCH(QString, list);
    QFETCH(QString, name);
    TfrmOutilsBase tool;
    // The window must be shown and exposed so mouse events land on real positions in the list
    // viewports.
    tool.resize(900, 600);
    tool.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tool));
    // Fonction is selected so lstChamps holds FE_NOM for the column row.
    tool.tableList()->setCurrentItem(itemNamed(tool.tableList(), "Fonction"));
    // The clipboard is seeded, so the final comparison proves the double-click changed it.
    setClipboardText("avant");

    auto* target = tool.findChild<QListWidget*>(list);
    QListWidgetItem* item = itemNamed(target, name);
    QVERIFY(item);
    // Scrolled into view first, so the centre of the item's rectangle lies inside the viewport.
    target->scrollToItem(item);
    const QPoint at = target->visualItemRect(item).center();
    // A double-click is a click followed by the second press.
    QTest::mouseClick(target->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(target->viewport(), Qt::LeftButton, {}, at);

    QCOMPARE(clipboardText(), name);
}

// Edits go through the tool's own dataset; the test then checks that the shared project connection
// still works and sees them.
void TestOutilsBase::editsReachTheFileBesideSharedConnection() {
    TfrmOutilsBase tool;
    tool.tableList()->setCurrentItem(itemNamed(tool.tableList(), "Milieu"));
    Dataset& rows = tool.browseTable();
    QVERIFY(rows.append());
    QVERIFY(rows.setValue("MI_NOM", "Utilisateur"));
    QVERIFY(rows.post());
    QCOMPARE(tool.countLabel()->text(), QString("1 eng."));

    // The shared connection still works and sees the row.
    QSqlQuery q(dmdDatas().projectDb());
    QVERIFY(q.exec("SELECT MI_NOM FROM Milieu"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("Utilisateur"));
    q.finish(); // an unfinished read keeps the file locked against the tool's writes
    // tblMilieu was opened before the row existed, so it must be refreshed before it counts it.
    QVERIFY(dmdDatas().tblMilieu.refresh());
    QCOMPARE(dmdDatas().tblMilieu.recordCount(), 1);

    // Deleting asks first; only Yes deletes, and the count follows.
    auto* navigator = tool.findChild<Navigator*>("navDonnees");
    // The answer is scripted before the click because Delete asks before acting; No leaves the row
    // in place.
    prompts->no();
    navigator->click(Navigator::Delete);
    QCOMPARE(tool.countLabel()->text(), QString("1 eng."));
    prompts->yes();
    navigator->click(Navigator::Delete);
    QCOMPARE(tool.countLabel()->text(), QString("0 eng."));
    // The last prompt shown is the delete confirmation.
    QVERIFY(prompts->shown.last().text.startsWith("Voulez-vous réellement"));
}

// Two ways to lack a study: no path at all, and a path to a file that does not exist.
void TestOutilsBase::noStudyGivesAMessage_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("no study chosen")
        << ""
        << "Aucune étude n'est ouverte : la liste des tables du projet restera vide.";
    QTest::newRow("study file gone") << "gone.abs"
                                     << "introuvable";
}

void TestOutilsBase::noStudyGivesAMessage() {
    QFETCH(QString, path);
    QFETCH(QString, message);
    // An empty path clears the study path; otherwise it points inside the temporary folder at a
    // file that is never created.
    G_Code::StudyPath = path.isEmpty() ? QString() : dir->filePath(path);
    TfrmOutilsBase tool;
    // Building the tool raises exactly one notice; the project table list stays empty while the
    // parameter tables still load.
    QCOMPARE(prompts->notices().size(), 1);
    QVERIFY2(prompts->lastNotice().contains(message), qPrintable(prompts->lastNotice()));
    QCOMPARE(tool.tableList()->count(), 0);
    QVERIFY(tool.parameterTableList()->count() > 0);
    // Looking for the missing study must not create it.
    if (!path.isEmpty())
        QVERIFY(!QFileInfo::exists(dir->filePath(path)));
}

// Runs the tool inside a Workspace tab to check that Fermer removes the tab, deletes the widget,
// drops its connections and saves the pending row.
void TestOutilsBase::fermerClosesTabAndConnections() {
    QTabWidget tabs;
    // A first tab is kept, so the count after closing shows that only the tool's tab went.
    tabs.addTab(new QWidget, "Sommaire");
    Workspace workspace(&tabs);
    // A QPointer becomes null when its widget is deleted, which is how the test sees the deletion.
    QPointer<QWidget> tool = workspace.openSheet(
        SheetRequest{"frmOutilsBase", [](QWidget* tab) { return new TfrmOutilsBase(tab); },
                     "Base de données", QIcon(), false});
    QVERIFY(tool);
    auto* tables = tool->findChild<QListWidget*>("lstTables");
    tables->setCurrentItem(itemNamed(tables, "Objet"));
    // The row is appended and filled but never posted, so only Fermer can write it.
    Dataset& rows = static_cast<TfrmOutilsBase*>(tool.data())->browseTable();
    QVERIFY(rows.append());
    QVERIFY(rows.setValue("OB_TEXTE", "Cafetière à piston"));
    // The connection names before closing, compared afterwards to show that the tool released at
    // least one.
    const QStringList before = QSqlDatabase::connectionNames();

    QTest::mouseClick(tool->findChild<QPushButton*>("btnFermer"), Qt::LeftButton);

    QCOMPARE(tabs.count(), 1);
    // The widget is deleted later, so deferred deletes are flushed before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!tool);
    QVERIFY(QSqlDatabase::connectionNames().size() < before.size());
    // Any remaining connection whose name starts with OutilsBase is one the tool did not remove.
    for (const QString& name : QSqlDatabase::connectionNames())
        QVERIFY2(!name.startsWith("OutilsBase"), qPrintable(name));
    // "Fermer" saves the pending row first.
    QSqlQuery q(dmdDatas().projectDb());
    QVERIFY(q.exec("SELECT OB_TEXTE FROM Objet"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("Cafetière à piston"));
}

QTEST_MAIN(TestOutilsBase)
#include "test_outils_base.moc"
