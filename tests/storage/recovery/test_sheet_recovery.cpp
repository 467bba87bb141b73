// Recovery after a crash on a real study: the function sheet's drawing and a TAF grid
// changed in a child program killed with SIGKILL, offered back at the next opening,
// recovered exactly and unsaved, the study untouched until the user saves; the copy
// dropped by a clean save, close or end, and by "Supprimer".
#include "Datas_dmd.h"
#include "DiagramDocument.h"
#include "DiagramEditor.h"
#include "FonctionLien.h"
#include "G_Code.h"
#include "GridModel.h"
#include "GridSheet.h"
#include "Main_frm.h"
#include "MouseClick.h"
#include "PreliminarySheet.h"
#include "RecoveryStore.h"
#include "RichTextEdit.h"
#include "ScriptedPrompts.h"
#include "SheetAreas.h"
#include "SheetRecovery.h"
#include "SheetTest.h"
#include "StudyCommands.h"
#include "StudyLifecycle.h"
#include "TafGrille.h"
#include "Workspace.h"
#include "frmListeFonction.h"
#include "frmListeTaf.h"
#include "frmSaisieArbre.h"
#include "frmTaf.h"
#include "frmTriCroise.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTextCursor>
#include <QUndoStack>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <functional>

using namespace zetan;
using namespace zetan::testing;

namespace {

// Workspace names of the two sheets. They are also the sheet key in recovery entries, as the check
// kept[0].sheet == kTaf shows.
const QString kFonctions = QStringLiteral("frmListeFonction");
const QString kTaf = QStringLiteral("frmTaf");
// The cell the child types in, on the second TAF table (not the list's first row).
constexpr int kCol = 2, kRow = 1;

// DI_DESSIN read through a connection of its own.
QString storedDrawing(const QString& study) {
    // Empty if the file cannot be opened or has no Diagramme row.
    QString text;
    {
        // A named connection, so it does not replace the default connection the program itself
        // uses.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "lecture-recuperation");
        db.setDatabaseName(study);
        if (db.open()) {
            QSqlQuery q(db);
            // Reads only the first row.
            if (q.exec("Select DI_DESSIN from Diagramme") && q.next())
                text = q.value(0).toString();
        }
    }
    // Removed after the inner block has destroyed every handle on the connection, which is why the
    // braces are there.
    QSqlDatabase::removeDatabase("lecture-recuperation");
    return text;
}

// A study with two functions, two TAF tables with a stored grid each and a stored
// drawing, so that opening the sheets writes nothing.
void prepareStudy(SheetFixture& fixture) {
    // The fixture sets the study path and the recovery folder that the tests read from G_Code.
    QVERIFY(fixture.newStudy());
    QSqlQuery q(fixture.datas.projectDb());
    // Counters 1 and 2 match the two function columns of the grid below and TA_NB_FONCTION = 2.
    QVERIFY(q.exec("Insert into Fonction (FE_COMPTEUR, FE_NUMERO, FE_NOM) values "
                   "(1, 1, 'Guider'), (2, 2, 'Porter')"));
    // A grid of 4 columns and 3 rows, with F1 and F2 heading columns 1 and 2 of row 0 and
    // "Matière" at column 0, row 1.
    GridModel grid;
    grid.setColumnCount(4);
    grid.setRowCount(3);
    grid.setText(1, 0, QStringLiteral("F1"));
    grid.setText(2, 0, QStringLiteral("F2"));
    grid.setText(0, 1, QStringLiteral("Matière"));
    // Cell (2, 1) holds "10". The child changes it to "75", so a recovered "75" cannot come from
    // the study.
    grid.setText(kCol, kRow, QStringLiteral("10"));
    // The same grid is stored under "Base" and "Variante". The child edits "Variante", so recovery
    // must reopen the second row, not the first.
    for (const char* name : {"Base", "Variante"}) {
        QVERIFY(q.prepare("Insert into Taf (TA_NOM, TA_TABLEAU, TA_NB_FONCTION) values (?, ?, 2)"));
        q.addBindValue(QString::fromLatin1(name));
        q.addBindValue(grid.save());
        QVERIFY(q.exec());
    }
    // A characterisation grid and a tree after the first of each, so that the editors
    // must come back on their own row.
    for (const char* name : {"Grille A", "Grille B"}) {
        QVERIFY(q.prepare("Insert into Caracterisation (CA_NOM, CA_TABLEAU, CA_NB_FONCTION) "
                          "values (?, ?, 2)"));
        q.addBindValue(QString::fromLatin1(name));
        q.addBindValue(grid.save());
        QVERIFY(q.exec());
    }
    // Two trees, so that "Arbre B" is not the first row.
    QVERIFY(q.exec("Insert into Arbre (AR_NOM) values ('Arbre A'), ('Arbre B')"));
    // The datasets are refreshed so they see the rows inserted through SQL.
    refreshStudy(fixture.datas);
    // The drawing row as the sheet stores it.
    ScriptedPrompts prompts;
    auto* sheet = new TfrmListeFonction;
    // The sheet must report success. It is deleted right after, leaving only its stored Diagramme
    // row.
    QVERIFY(sheet->SauveDiagramme());
    delete sheet;
}

// What a user does in the function sheet's drawing: moves the object, adds a note.
void changeDrawing(TfrmListeFonction* sheet) {
    DiagramDocument* document = sheet->editor()->document();
    // Takes a copy of the study object's block, moves it by (37, -12), and hands it back through
    // change so the move goes on the undo stack.
    DiagramControl objet = *document->model().findBlock(FonctionLien::objetEtude);
    objet.rect.translate(37, -12);
    document->change(objet, QStringLiteral("Déplacer"));
    // The note's text is what the parent looks for in the expected drawing.
    document->insert(
        DiagramControl::textBlock(QRectF(20, 30, 140, 40), QStringLiteral("Note « à garder »")));
}

// Opens the TAF list, goes to "Variante" and opens its grid sheet with "Modifier".
TfrmTaf* openSecondTaf(TfrmMain& window) {
    window.OpenSheet(QStringLiteral("actTaf"));
    auto* list = qobject_cast<TfrmListeTaf*>(window.workspace()->findSheet("frmListeTaf"));
    // locate makes "Variante" the current TAF row before "Modifier", because the editor opens on
    // the current row. Returns null if the list did not open or the row is missing.
    if (!list || !Taf::tafData().table.locate(QStringLiteral("TA_NOM"), QStringLiteral("Variante")))
        return nullptr;
    clickWithMouse(list, QStringLiteral("Modifier"));
    // Null if "Modifier" did not open the TAF sheet.
    return qobject_cast<TfrmTaf*>(window.workspace()->findSheet(kTaf));
}

// Opens a list sheet by its action, goes to the row of that name and opens its editor with
// "Modifier".
Sheet* openFromList(TfrmMain& window, const char* action, const char* list, Dataset& table,
                    const char* nameField, const char* name, const char* editor) {
    // Same order as openSecondTaf: the current row of table is set before "Modifier" opens editor
    // on it.
    window.OpenSheet(QString::fromLatin1(action));
    auto* listSheet = qobject_cast<Sheet*>(window.workspace()->findSheet(list));
    if (!listSheet || !table.locate(QString::fromLatin1(nameField), QString::fromLatin1(name)))
        return nullptr;
    clickWithMouse(listSheet, QStringLiteral("Modifier"));
    return qobject_cast<Sheet*>(window.workspace()->findSheet(editor));
}

// The child program: a real main window on the study, both sheets changed, the copies
// written by the timer, then it waits to be killed. argv: folder, study.
int runChild(const QString& folder, const QString& study) {
    // The child points at the parent's fixture folder. It therefore shares the parent's settings
    // and recovery folder, where the parent later looks for the copies.
    G_Code::setApplicationFolder(folder);
    G_Code::setSettingsFileName(QStringLiteral("zetan.ini"));
    // Lives for the whole child run, until the kill.
    TdmdDatas datas;
    // Exit codes 2 to 5 each name the step that failed. The parent prints the code when "PRET"
    // never comes.
    if (!openParameterFileCommand() || !openStudyCommand(study))
        return 2;
    registerAllSheets();
    TfrmMain window;
    window.showStudy();
    window.show();
    window.OpenSheet(QStringLiteral("actListeFonction"));
    auto* fonctions = qobject_cast<TfrmListeFonction*>(window.workspace()->findSheet(kFonctions));
    TfrmTaf* taf = openSecondTaf(window);
    if (!fonctions || !taf)
        return 3;
    changeDrawing(fonctions);
    // Cell (2, 1) of "Variante" goes from "10" to "75".
    taf->grille()->setText(kCol, kRow, QStringLiteral("75"));
    // What the parent must get back, written apart from the recovery machinery.
    QFile expected(QDir(folder).filePath(QStringLiteral("attendu-dessin.txt")));
    if (!expected.open(QIODevice::WriteOnly))
        return 4;
    // The drawing text is taken from the live document before any recovery copy exists. The parent
    // compares the recovered drawing against this file.
    expected.write(fonctions->editor()->document()->saveText().toUtf8());
    expected.close();

    // A 50 ms timer, so the copies are written quickly instead of after the normal interval.
    window.recovery()->setInterval(50);
    const QString recovery = G_Code::recoveryFolder();
    // Waits up to 10 s for one copy per changed sheet, two in all.
    if (!QTest::qWaitFor([&] { return RecoveryStore::entriesFor(recovery, study).size() == 2; },
                         10000))
        return 5;
    // Flushed at once because stdout goes to a pipe and would otherwise stay buffered while the
    // parent waits for "PRET".
    std::puts("PRET");
    std::fflush(stdout);
    // Keeps the event loop running until the parent kills the process, so this return is not
    // reached in the test.
    return QApplication::exec();
}

// A sheet of each kind of unsaved work, changed in a child program that is then killed.
struct SheetCase {
    // Data row name in the parent.
    const char* row;
    QString caption; // as the offer names it
    QString name;    // the sheet's name in the workspace
    std::function<Sheet*(TfrmMain&)> open;
    std::function<void(Sheet*)> change;  // what a user does in it
    std::function<QString(Sheet*)> look; // the state that must come back exactly
    // When true, storedSql is empty and the parent queries the Explication table of the parameter
    // file instead.
    bool inParameters;                   // the sheet stores into the parameter file
    QString storedSql;                   // read back apart once the user saved
    QStringList stored;                  // texts the stored value holds
};

// Null when the action opens no sheet of that name or it is not a Sheet.
Sheet* openAction(TfrmMain& window, const QString& action, const QString& sheet) {
    window.OpenSheet(action);
    return qobject_cast<Sheet*>(window.workspace()->findSheet(sheet));
}

// The first editable RichTextEdit in findChildren order, or null when every one is read-only or
// none exists.
RichTextEdit* firstText(Sheet* sheet) {
    for (RichTextEdit* edit : sheet->findChildren<RichTextEdit*>())
        if (!edit->isReadOnly())
            return edit;
    return nullptr;
}

// Moves to the end before typing, so the text is appended to what the editor holds. The sheet must
// have an editable RichTextEdit.
void typeRichText(Sheet* sheet, const QString& text) {
    RichTextEdit* edit = firstText(sheet);
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, text);
}

// Built once, on first use. The parent passes an index to the child, so both processes rely on the
// same list in the same order.
const QList<SheetCase>& sheetCases() {
    static const QList<SheetCase> cases{
        {"drawing of a preliminary sheet",
         QStringLiteral("Idée de départ"),
         QStringLiteral("frmIdeeDepart"),
         [](TfrmMain& w) { return openAction(w, "actIdeeDepart", "frmIdeeDepart"); },
         [](Sheet* s) {
             // The cast relies on open having returned this sheet's real type, as each case does.
             auto* sheet = static_cast<PreliminarySheet*>(s);
             sheet->editor()->document()->insert(DiagramControl::textBlock(
                 QRectF(320, 40, 160, 40), QStringLiteral("Idée « reprise »")));
         },
         [](Sheet* s) {
             return static_cast<PreliminarySheet*>(s)->editor()->document()->saveText();
         },
         false,
         "Select ID_DESSIN from Idee",
         {QStringLiteral("Idée « reprise »")}},
        {"pending rows of a data-entry sheet",
         QStringLiteral("Contexte"),
         QStringLiteral("frmSaisieContexte"),
         [](TfrmMain& w) { return openAction(w, "actContexte", "frmSaisieContexte"); },
         [](Sheet* s) {
             // Types in the object field, then "Ajouter" starts a new Milieu row that is still
             // pending.
             auto* objet = s->findChild<QLineEdit*>(QStringLiteral("edtObjet"));
             objet->setFocus();
             QTest::keyClicks(objet, QStringLiteral("Moteur repris"));
             clickWithMouse(s, QStringLiteral("Ajouter"));
             // What the grid's cell editor gives the row once left.
             (void)dmdDatas().tblMilieu.setValue(QStringLiteral("MI_NOM"),
                                                 QStringLiteral("Usager « repris »"), s);
         },
         [](Sheet*) {
             // Combines the object text, the Milieu dataset's state as an int, the current MI_NOM
             // and the record count. The pending row must therefore come back in the same state
             // and at the same count.
             const TdmdDatas& d = dmdDatas();
             return QStringLiteral("%1|%2|%3|%4")
                 .arg(d.tblObjet.value("OB_TEXTE").toString())
                 .arg(int(d.tblMilieu.state()))
                 .arg(d.tblMilieu.value("MI_NOM").toString())
                 .arg(d.tblMilieu.recordCount());
         },
         false,
         "Select (Select OB_TEXTE from Objet) || '|' || group_concat(MI_NOM, ';') from Milieu",
         {QStringLiteral("Moteur repris|"), QStringLiteral("Usager « repris »")}},
        {"rich text of a texts sheet",
         QStringLiteral("Textes explicatifs"),
         QStringLiteral("frmSaisieExplication"),
         [](TfrmMain& w) { return openAction(w, "actExplication", "frmSaisieExplication"); },
         [](Sheet* s) { typeRichText(s, QStringLiteral("Texte repris")); },
         [](Sheet* s) { return firstText(s)->rtf(); },
         true,
         {},
         {QStringLiteral("Texte repris")}},
        {"grid and analysis text of a TAF table",
         QStringLiteral("Saisie TAF"),
         QStringLiteral("frmTaf"),
         [](TfrmMain& w) -> Sheet* { return openSecondTaf(w); },
         [](Sheet* s) {
             // Same cell and value as in runChild, plus rich text, so both parts of the TAF sheet
             // must come back.
             static_cast<TfrmTaf*>(s)->grille()->setText(kCol, kRow, QStringLiteral("75"));
             typeRichText(s, QStringLiteral("Analyse reprise"));
         },
         [](Sheet* s) {
             // The grid bytes and the analysis RTF, so a change to either one is caught.
             return static_cast<TfrmTaf*>(s)->grille()->save() + '|' + firstText(s)->rtf();
         },
         false,
         "Select TA_TEXTE || TA_TABLEAU from Taf where TA_NOM = 'Variante'",
         {QStringLiteral("Analyse reprise"), QStringLiteral("75")}},
        {"grid of a characterisation grid opened from its list",
         QStringLiteral("Saisie grille"),
         QStringLiteral("frmCaracterisation"),
         [](TfrmMain& w) {
             // "Grille B" is the second row, so the recovered editor must land on it rather than
             // on the first.
             return openFromList(w, "actCaracterisation", "frmListeGrille",
                                 dmdDatas().tblCaracterisation, "CA_NOM", "Grille B",
                                 "frmCaracterisation");
         },
         [](Sheet* s) {
             static_cast<GridSheet*>(s)->grille()->setText(kCol, kRow, QStringLiteral("Repris"));
         },
         [](Sheet* s) {
             // Includes CA_NOM, so look differs if recovery reopens the grid on the wrong row.
             return QString::fromUtf8(static_cast<GridSheet*>(s)->grille()->save()) + '|' +
                    dmdDatas().tblCaracterisation.value("CA_NOM").toString();
         },
         false,
         "Select CA_TABLEAU from Caracterisation where CA_NOM = 'Grille B'",
         {QStringLiteral("Repris")}},
        {"drawing of a tree opened from its list",
         QStringLiteral("Saisie arbre"),
         QStringLiteral("frmSaisieArbre"),
         [](TfrmMain& w) {
             // Opens "Arbre B", the second tree.
             return openFromList(w, "actArbre", "frmListeArbre", dmdDatas().tblArbre, "AR_NOM",
                                 "Arbre B", "frmSaisieArbre");
         },
         [](Sheet* s) {
             static_cast<TfrmSaisieArbre*>(s)->editor()->document()->insert(
                 DiagramControl::textBlock(QRectF(300, 200, 160, 40),
                                           QStringLiteral("Bloc « repris »")));
         },
         [](Sheet* s) {
             // The tree's drawing plus the current AR_NOM, which checks that the right row comes
             // back.
             return static_cast<TfrmSaisieArbre*>(s)->editor()->document()->saveText() + '|' +
                    dmdDatas().tblArbre.value("AR_NOM").toString();
         },
         false,
         "Select AR_DESSIN from Arbre where AR_NOM = 'Arbre B'",
         {QStringLiteral("Bloc « repris »")}},
        {"comparisons of the cross-sort",
         QStringLiteral("Tri croisé"),
         QStringLiteral("frmTriCroise"),
         [](TfrmMain& w) { return openAction(w, "actTriCroise", "frmTriCroise"); },
         [](Sheet* s) {
             // Changes only the comparison grid. Look also saves the calculated grid, so anything
             // recomputed from the change must match too.
             static_cast<TfrmTriCroise*>(s)->grilleTriCroise()->setText(1, 1, QStringLiteral("V3"));
         },
         [](Sheet* s) {
             auto* sheet = static_cast<TfrmTriCroise*>(s);
             return QString::fromUtf8(sheet->grilleTriCroise()->save() + '|' +
                                      sheet->grilleCalcul()->save());
         },
         false,
         "Select TC_GRILLE from TriCroise",
         {QStringLiteral("V3")}},
    };
    return cases;
}

// The child program of one case: the sheet changed, its copy written by the timer, then
// it waits to be killed. argv: folder, study, case index.
int runSheetChild(const QString& folder, const QString& study, int index) {
    // QList::value gives a default SheetCase for an index out of range. Its empty open fails the
    // check below, and the child exits with 2.
    const SheetCase& c = sheetCases().value(index);
    G_Code::setApplicationFolder(folder);
    G_Code::setSettingsFileName(QStringLiteral("zetan.ini"));
    TdmdDatas datas;
    if (!c.open || !openParameterFileCommand() || !openStudyCommand(study))
        return 2;
    registerAllSheets();
    TfrmMain window;
    window.showStudy();
    window.show();
    Sheet* sheet = c.open(window);
    if (!sheet)
        return 3;
    c.change(sheet);
    QFile expected(QDir(folder).filePath(QStringLiteral("attendu.txt")));
    if (!expected.open(QIODevice::WriteOnly))
        return 4;
    expected.write(c.look(sheet).toUtf8());
    expected.close();
    window.recovery()->setInterval(50);
    const QString recovery = G_Code::recoveryFolder();
    // Waits for exactly one copy, since only one sheet changed.
    if (!QTest::qWaitFor([&] { return RecoveryStore::entriesFor(recovery, study).size() == 1; },
                         10000))
        return 5;
    std::puts("PRET");
    std::fflush(stdout);
    return QApplication::exec();
}

// The first text `sql` reads from `file`, through a connection of its own.
QString readApart(const QString& file, const QString& sql) {
    // Empty when the file cannot be opened or the query returns no row.
    QString text;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "lecture-apart");
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                text = q.value(0).toString();
        }
    }
    // Removed after the block has destroyed the handle, as in storedDrawing.
    QSqlDatabase::removeDatabase("lecture-apart");
    return text;
}

} // namespace

class TestSheetRecovery : public QObject {
    Q_OBJECT

private slots:
    // Registers the sheets once for the parent process. Each child registers its own.
    void initTestCase() { registerAllSheets(); }

    void changesComeBackAfterAKill() {
        SheetFixture fixture;
        prepareStudy(fixture);
        const QString study = G_Code::StudyPath;
        // The study's bytes before the child runs. They must be non-empty for the later equality
        // checks to mean anything.
        const QByteArray before = fileBytes(study);
        QVERIFY(!before.isEmpty());

        QProcess child;
        // The child's stderr goes straight to the parent's, while stdout stays readable for
        // "PRET".
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the child show a real main window without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        // The child is this same test binary; main sends "--enfant" with two arguments to
        // runChild.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--enfant"), fixture.folder.path(), study});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        // Stops early if the child exits without "PRET". The output collected so far becomes the
        // failure message.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         child.waitForReadyRead(100);
                         out += child.readAllStandardOutput();
                         return out.contains("PRET") || child.state() == QProcess::NotRunning;
                     },
                     60000),
                 out.constData());
        // Names the exit code, which maps to the failing step in runChild.
        QVERIFY2(out.contains("PRET"), qPrintable(QStringLiteral("child ended with %1: %2")
                                                      .arg(child.exitCode())
                                                      .arg(QString::fromUtf8(out))));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        // SIGKILL cannot be caught, so the child gets no chance to save or to remove its copies,
        // and Qt reports a crash exit.
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // Both copies kept apart; the study not written.
        QList<RecoveryEntry> kept = RecoveryStore::entriesFor(G_Code::recoveryFolder(), study);
        // Both copies outlive the kill.
        QCOMPARE(kept.size(), 2);
        // The kill left the study exactly as it was.
        QCOMPARE(fileBytes(study), before);
        const QString expectedDrawing =
            QString::fromUtf8(fileBytes(fixture.folder.filePath("attendu-dessin.txt")));
        // Confirms the child really recorded the changed drawing, so the later equality is not
        // between two unchanged drawings.
        QVERIFY(expectedDrawing.contains(QStringLiteral("Note « à garder »")));

        // The next start: the study opened again, each copy offered and taken back.
        QVERIFY(openStudyCommand(study));
        // One scripted "Récupérer" for each expected offer.
        ScriptedPrompts prompts;
        prompts.press(QStringLiteral("Récupérer")).press(QStringLiteral("Récupérer"));
        TfrmMain window;
        window.showStudy();
        // The offers come after showStudy returns, so the count is polled.
        QTRY_COMPARE(prompts.shown.size(), 2);
        QStringList offers;
        for (const auto& shown : prompts.shown) {
            QCOMPARE(shown.kind, QStringLiteral("choice"));
            offers << shown.text;
        }
        // Sorted because the offers may come in either order. Both say "moins d'une minute", since
        // the copies are only seconds old.
        offers.sort();
        QCOMPARE(offers,
                 (QStringList{"Récupérer les modifications non enregistrées de « Fonctions » "
                              "(il y a moins d'une minute) ?",
                              "Récupérer les modifications non enregistrées de « Saisie TAF » "
                              "(il y a moins d'une minute) ?"}));
        // No prompt beyond the two offers was shown.
        QCOMPARE(prompts.unexpected, 0);

        auto* fonctions =
            qobject_cast<TfrmListeFonction*>(window.workspace()->findSheet(kFonctions));
        auto* taf = qobject_cast<TfrmTaf*>(window.workspace()->findSheet(kTaf));
        QVERIFY(fonctions && taf);
        // "Récupérer" reopened both sheets with the exact saved drawing and cell. The TAF dataset
        // is back on "Variante".
        QCOMPARE(fonctions->editor()->document()->saveText(), expectedDrawing);
        QCOMPARE(taf->grille()->text(kCol, kRow), QStringLiteral("75"));
        QCOMPARE(Taf::tafData().table.value("TA_NOM").toString(), QStringLiteral("Variante"));
        // Recovered work is still unsaved, so closing would ask before losing it.
        QVERIFY(fonctions->hasUnsavedChanges());
        QVERIFY(taf->hasUnsavedChanges());
        // Offered once per opening; nothing written to the study yet.
        window.offerRecovery();
        // A second call shows nothing more, because the copies were already offered in this
        // opening.
        QCOMPARE(prompts.shown.size(), 2);
        QCOMPARE(fileBytes(study), before);

        // Saved by the user: the drawing in the study, its copy gone, the grid's kept.
        window.show();
        // Makes the function sheet the current tab before clicking on it.
        window.pgcMain()->setCurrentWidget(fonctions->parentWidget());
        clickWithMouse(fonctions, QStringLiteral("Enregistrer"));
        // Stops here if the click helper already failed a check, so later checks do not pile up
        // errors.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(prompts.notices(), QStringList());
        // Only the user's save puts the drawing in the study.
        QCOMPARE(storedDrawing(study), expectedDrawing);
        QVERIFY(!fonctions->hasUnsavedChanges());
        kept = RecoveryStore::entriesFor(G_Code::recoveryFolder(), study);
        // Saving one sheet removes only that sheet's copy; the TAF copy remains.
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].sheet, kTaf);
        window.pgcMain()->setCurrentWidget(taf->parentWidget());
        prompts.no(); // "Enregistrer les modifications de « ... » ?": the changes go
        // Cancelling with "no" closes the TAF sheet without saving, which must also remove its
        // copy.
        clickWithMouse(taf, QStringLiteral("Annuler"));
        QVERIFY(!window.workspace()->findSheet(kTaf));
        QVERIFY(RecoveryStore::entriesFor(G_Code::recoveryFolder(), study).isEmpty());
    }

    // Each kind of unsaved work comes back exactly after a kill, unsaved, and only the
    // user's save writes it.
    void sheetsComeBackAfterAKill_data() {
        // One row per SheetCase, with the index the child receives.
        QTest::addColumn<int>("index");
        for (int i = 0; i < sheetCases().size(); ++i)
            QTest::newRow(sheetCases()[i].row) << i;
    }
    void sheetsComeBackAfterAKill() {
        QFETCH(int, index);
        const SheetCase& c = sheetCases()[index];
        SheetFixture fixture;
        prepareStudy(fixture);
        const QString study = G_Code::StudyPath;
        const QString parameters = G_Code::ParameterFilePath;
        const QByteArray before = fileBytes(study);
        // The parameter file is also snapshotted, since the texts sheet stores there.
        const QByteArray parametersBefore = fileBytes(parameters);

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        // "--feuille" with three arguments makes main run runSheetChild for this case.
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--feuille"), fixture.folder.path(), study, QString::number(index)});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        QVERIFY(QTest::qWaitFor(
            [&] {
                child.waitForReadyRead(100);
                out += child.readAllStandardOutput();
                return out.contains("PRET") || child.state() == QProcess::NotRunning;
            },
            60000));
        QVERIFY2(out.contains("PRET"),
                 qPrintable(QStringLiteral("child ended with %1").arg(child.exitCode())));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));
        // Neither file was written by the child before or at the kill.
        QCOMPARE(fileBytes(study), before);
        QCOMPARE(fileBytes(parameters), parametersBefore);
        const QString expected =
            QString::fromUtf8(fileBytes(fixture.folder.filePath("attendu.txt")));
        QVERIFY(!expected.isEmpty());

        // The parent reopens both files as a new start would, before the window offers the copy.
        QVERIFY(openParameterFileCommand());
        QVERIFY(openStudyCommand(study));
        ScriptedPrompts prompts;
        prompts.press(QStringLiteral("Récupérer"));
        TfrmMain window;
        window.show();
        window.showStudy();
        QTRY_COMPARE(prompts.shown.size(), 1);
        // Only the caption changes between cases.
        QCOMPARE(prompts.shown[0].text,
                 QStringLiteral("Récupérer les modifications non enregistrées de « %1 » "
                                "(il y a moins d'une minute) ?")
                     .arg(c.caption));
        QCOMPARE(prompts.notices(), QStringList());
        auto* sheet = qobject_cast<Sheet*>(window.workspace()->findSheet(c.name));
        QVERIFY(sheet);
        // The state recorded by the child comes back exactly, and nothing is written to either
        // file until the user saves.
        QCOMPARE(c.look(sheet), expected);
        QVERIFY(sheet->hasUnsavedChanges());
        QCOMPARE(fileBytes(study), before);
        QCOMPARE(fileBytes(parameters), parametersBefore);

        window.pgcMain()->setCurrentWidget(sheet->parentWidget());
        clickWithMouse(sheet, QStringLiteral("Enregistrer"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(prompts.notices(), QStringList());
        QVERIFY(!sheet->hasUnsavedChanges());
        // After a clean save, no copy is left for the study.
        QVERIFY(RecoveryStore::entriesFor(G_Code::recoveryFolder(), study).isEmpty());
        const QString file = c.inParameters ? parameters : study;
        // For the texts sheet, the column is the editor's objectName with its first three
        // characters dropped.
        const QString sql = c.inParameters ? QStringLiteral("Select %1 from Explication")
                                                 .arg(firstText(sheet)->objectName().mid(3))
                                           : c.storedSql;
        const QString stored = readApart(file, sql);
        // Each expected text must appear in the stored value. The message shows its first 400
        // characters.
        for (const QString& text : c.stored)
            QVERIFY2(stored.contains(text), qPrintable(stored.left(400)));
    }

    // A copy lives only while the work it keeps is unsaved.
    void copyGoesWithTheUnsavedWork_data() {
        // studyWritten is true only for the endings that save: "Enregistrer" and "Valider".
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("studyWritten");
        QTest::newRow("Enregistrer") << "Enregistrer" << true;
        QTest::newRow("Valider") << "Valider" << true;
        QTest::newRow("Annuler") << "Annuler" << false;
        QTest::newRow("changes undone") << "undo" << false;
        QTest::newRow("program closed, changes let go") << "quit" << false;
    }
    void copyGoesWithTheUnsavedWork() {
        QFETCH(QString, end);
        QFETCH(bool, studyWritten);
        SheetFixture fixture;
        prepareStudy(fixture);
        const QString study = G_Code::StudyPath;
        const QString folder = G_Code::recoveryFolder();
        const QByteArray before = fileBytes(study);
        ScriptedPrompts prompts;
        TfrmMain window;
        window.show();
        window.OpenSheet(QStringLiteral("actListeFonction"));
        auto* sheet = qobject_cast<TfrmListeFonction*>(window.workspace()->findSheet(kFonctions));
        QVERIFY(sheet);
        // Nothing changed, nothing kept.
        window.recovery()->writeCopies();
        QVERIFY(RecoveryStore::entriesFor(folder, study).isEmpty());
        changeDrawing(sheet);
        window.recovery()->writeCopies();
        // One copy once the drawing differs from the stored one.
        QCOMPARE(RecoveryStore::entriesFor(folder, study).size(), 1);

        if (end == "undo") {
            // Index 0 undoes both the move and the note, so the sheet matches the study again and
            // the next writeCopies drops its copy.
            sheet->editor()->document()->undoStack()->setIndex(0);
            window.recovery()->writeCopies();
        } else if (end == "quit") {
            prompts.no(); // "Enregistrer les modifications de « Fonctions » ?"
            // The window must accept closing once the save question is answered "no".
            QVERIFY(window.close());
        } else {
            // The drawing's toolbar has an undo of its own ("Défaire").
            if (end == "Annuler")
                prompts.no(); // "Enregistrer les modifications de « Fonctions » ?"
            // The button is found by objectName, for example "btnAnnuler", not by its text.
            clickWithMouse(sheet->findChild<QAbstractButton*>("btn" + end));
        }
        QCOMPARE(prompts.notices(), QStringList());
        // Every scripted answer was consumed, so the expected question really came.
        QVERIFY(prompts.allAnswersUsed());
        QVERIFY(RecoveryStore::entriesFor(folder, study).isEmpty());
        // The study changed exactly when the ending saves.
        QCOMPARE(fileBytes(study) != before, studyWritten);
    }

    // The answers to the offer, and copies that cannot be taken back.
    void offerAnswers_data() {
        // kept means the copy is still there afterwards, and opened means the sheet is in the
        // workspace. error is the start of the last notice, empty when none is expected.
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QString>("answer"); // empty: the question closed
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("error");
        // A bare drawing header with no blocks.
        const QByteArray drawing = "ZETAN-DESSIN 1\n";
        QTest::newRow("Supprimer")
            << kFonctions << "Fonctions" << drawing << "Supprimer" << false << false << "";
        // Closing the question keeps the copy, so it can be offered at a later opening.
        QTest::newRow("question closed")
            << kFonctions << "Fonctions" << drawing << "" << true << false << "";
        // The sheet opens but the drawing cannot be read. A notice is shown and the copy is
        // dropped.
        QTest::newRow("damaged drawing")
            << kFonctions << "Fonctions" << QByteArray("ZETAN-DESSIN 1\nbloc ???") << "Récupérer"
            << false << true << "Le diagramme récupéré ne peut pas être lu.";
        // The state names TAF key 99, which the prepared study does not have.
        QTest::newRow("TAF table deleted since")
            << kTaf << "Saisie TAF" << QByteArray("cle: 99\n\n") << "Récupérer" << false << false
            << "Les modifications de « Saisie TAF » ne peuvent pas être rouvertes : ce qu'elles "
               "modifiaient n'existe plus dans l'étude.";
        // A sheet name that no registered sheet answers to.
        QTest::newRow("sheet unknown to this version")
            << "frmDisparue"
            << "Ancienne" << QByteArray("x") << "Récupérer" << false << false
            << "Les modifications de « Ancienne » ne peuvent pas être rouvertes : ce qu'elles "
               "modifiaient n'existe plus dans l'étude.";
    }
    void offerAnswers() {
        QFETCH(QString, sheet);
        QFETCH(QString, caption);
        QFETCH(QByteArray, state);
        QFETCH(QString, answer);
        QFETCH(bool, kept);
        QFETCH(bool, opened);
        QFETCH(QString, error);
        SheetFixture fixture;
        prepareStudy(fixture);
        const QString study = G_Code::StudyPath;
        const QString folder = G_Code::recoveryFolder();
        const QByteArray before = fileBytes(study);
        // The copy is dated three minutes back, so the offer must say "il y a 3 minutes".
        QVERIFY(RecoveryStore::write(
            folder, RecoveryEntry{study, sheet, caption,
                                  QDateTime::currentDateTimeUtc().addSecs(-180), state}));
        ScriptedPrompts prompts;
        // An empty answer closes the question instead of pressing a button.
        if (answer.isEmpty())
            prompts.cancel();
        else
            prompts.press(answer);
        TfrmMain window;
        // Offered directly, without showStudy or showing the window.
        window.offerRecovery();
        // value(0) yields an empty prompt when nothing was shown, so the comparison fails instead
        // of indexing past the end.
        QCOMPARE(prompts.shown.value(0).text,
                 QStringLiteral("Récupérer les modifications non enregistrées de « %1 » "
                                "(il y a 3 minutes) ?")
                     .arg(caption));
        QCOMPARE(prompts.unexpected, 0);
        QCOMPARE(RecoveryStore::entriesFor(folder, study).size(), kept ? 1 : 0);
        QCOMPARE(window.workspace()->findSheet(sheet) != nullptr, opened);
        if (error.isEmpty())
            QCOMPARE(prompts.notices(), QStringList());
        else
            QVERIFY2(prompts.lastNotice().startsWith(error), qPrintable(prompts.lastNotice()));
        // The study stays unchanged whatever the answer, since nothing here saves.
        QCOMPARE(fileBytes(study), before);
    }
};

int main(int argc, char** argv) {
    // The application exists before dispatch, so both child modes and the tests have one.
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The argument count includes the program path: "--enfant" takes folder and study, and
    // "--feuille" adds a case index.
    if (args.size() == 4 && args[1] == QLatin1String("--enfant"))
        return runChild(args[2], args[3]);
    if (args.size() == 5 && args[1] == QLatin1String("--feuille"))
        return runSheetChild(args[2], args[3], args[4].toInt());
    TestSheetRecovery test;
    // Any other command line runs the tests with Qt Test's own options.
    return QTest::qExec(&test, argc, argv);
}

#include "test_sheet_recovery.moc"
