// The five preliminary sheets driven through their buttons on a real study file, the
// results read back with independent SQL.
#include "DiagramDocument.h"
#include "DiagramEditor.h"
#include "DiagramToolbar.h"
#include "FileLock.h"
#include "RichTextEdit.h"
#include "ScriptedPrompts.h"
#include "SheetTest.h"
#include "StudyFixtures.h"
#include "frmActeurs.h"
#include "frmAnalyse.h"
#include "frmDiagnostic.h"
#include "frmIdeeDepart.h"
#include "frmProcessus.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QUndoStack>
#include <QtTest>

#include <functional>
#include <memory>

using namespace zetan;
using namespace zetan::testing;

namespace {

// Each fixed box shows its heading, a line break and this text until the user types.
const QString placeholder = QStringLiteral("Saisissez votre texte...");

using SheetMaker = std::function<PreliminarySheet*()>;

// Keyed by window heading; the keys also name the rows of lockedFileKeepsTheSheetOpen. value() on
// an unknown name returns an empty std::function, and calling that throws std::bad_function_call.
QMap<QString, SheetMaker> makers() {
    return {{"Idée de départ", [] { return new TfrmIdeeDepart; }},
            {"Analyse de l'écosystème", [] { return new TfrmAnalyse; }},
            {"Diagnostic", [] { return new TfrmDiagnostic; }},
            {"Acteurs et enjeux", [] { return new TfrmActeurs; }},
            {"Processus", [] { return new TfrmProcessus; }}};
}

// Reads the study file directly, not through the sheet's datasets. Returns the first column of the
// first row, or an invalid QVariant when the query gives no rows.
QVariant stored(const QString& sql) {
    const QList<QVariantList> rows = queryFile(G_Code::StudyPath, sql);
    return rows.isEmpty() ? QVariant() : rows[0].value(0);
}

// The table name is pasted into the SQL, so it must be a plain table name.
int rowCount(const QString& table) {
    return stored("SELECT COUNT(*) FROM " + table).toInt();
}

// selectNone first so that only this box is deleted, through the toolbar action a user would
// press. A QVERIFY failing here returns from this helper only; the failure is still recorded, but
// the caller runs on.
void deleteBlock(PreliminarySheet& sheet, const QString& name) {
    const DiagramControl* box = sheet.editor()->model().findBlock(name);
    QVERIFY2(box, qPrintable(name));
    sheet.editor()->selectNone();
    sheet.editor()->select(box->id);
    sheet.toolbar()->deleteAction()->trigger();
    QVERIFY(!sheet.editor()->model().findBlock(name));
}

// Each block's name, place and text, back to front.
QStringList boxes(const DiagramModel& model) {
    QStringList list;
    for (int i = 0; i < model.blockCount(); ++i) {
        const DiagramControl* b = model.blockAt(i);
        list << QString("%1 %2,%3 %4x%5 %6")
                    .arg(b->name)
                    .arg(b->rect.x())
                    .arg(b->rect.y())
                    .arg(b->rect.width())
                    .arg(b->rect.height())
                    .arg(b->text.text);
    }
    return list;
}

// The pairs of boxes that cover each other, as "A/B".
QStringList coveredBoxes(const DiagramModel& model) {
    QStringList found;
    for (int i = 0; i < model.blockCount(); ++i)
        for (int j = i + 1; j < model.blockCount(); ++j)
            if (model.blockAt(i)->rect.intersects(model.blockAt(j)->rect))
                found << model.blockAt(i)->name + "/" + model.blockAt(j)->name;
    return found;
}

// findText matches exactly and case-sensitively, so heading must be the combo's full caption.
void chooseItem(PreliminarySheet& sheet, const QString& heading) {
    const int index = sheet.cbxItem->findText(heading);
    QVERIFY2(index >= 0, qPrintable(heading));
    sheet.cbxItem->setCurrentIndex(index);
}

} // namespace

// init and cleanup run around every test function and every data row, so each row starts on a
// freshly opened study.
class TestMethodSheets : public SheetTest {
    Q_OBJECT

private slots:
    void init() { QVERIFY(openStudy()); }
    void cleanup() { closeStudy(); }

    // First opening on a new study: the cascade of standard boxes; saving writes the
    // drawing and copies each box's text into its column.
    void defaultDrawingAndFirstSave_data() {
        QTest::addColumn<QString>("sheetName");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<double>("width");
        QTest::newRow("idée") << "Idée de départ"
                              << "Idee"
                              << QStringList{"QUI", "QUOI", "OÙ", "QUAND", "COMMENT", "POURQUOI"}
                              << QStringList{"Qui", "Quoi", "Ou", "Quand", "Comment", "Pourquoi"}
                              << QStringList{"ID_QUI",   "ID_QUOI",    "ID_OU",
                                             "ID_QUAND", "ID_COMMENT", "ID_POURQUOI"}
                              << 250.0;
        QTest::newRow("analyse") << "Analyse de l'écosystème"
                                 << "Analyse"
                                 << QStringList{"POLITIQUE",     "ENVIRONNEMENT", "SOCIOCULTUREL",
                                                "TECHNOLOGIQUE", "ÉCONOMIQUE",    "LÉGAL"}
                                 << QStringList{"Politique",     "Environnement", "Socioculturel",
                                                "Technologique", "Economique",    "Legal"}
                                 << QStringList{"AN_PO", "AN_EN", "AN_SO",
                                                "AN_TE", "AN_EC", "AN_LE"}
                                 << 250.0;
        QTest::newRow("diagnostic")
            << "Diagnostic"
            << "Diagnostic"
            << QStringList{"STRENGTHS (Forces en interne)", "WEAKNESSES (Faiblesses en interne)",
                           "OPPORTUNITIES (Opportunités à l'externe)",
                           "THREATS (Menaces à l'externe)"}
            << QStringList{"Forces", "Faiblesses", "Opportunites", "Menaces"}
            << QStringList{"DI_S", "DI_W", "DI_O", "DI_T"} << 270.0;
    }
    void defaultDrawingAndFirstSave() {
        QFETCH(QString, sheetName);
        QFETCH(QString, table);
        QFETCH(QStringList, headings);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, columns);
        QFETCH(double, width);
        ScriptedPrompts prompts;
        std::unique_ptr<PreliminarySheet> sheet(makers().value(sheetName)());
        const DiagramModel& model = sheet->editor()->model();
        QCOMPARE(model.blockCount(), keys.size());
        for (int i = 0; i < keys.size(); ++i) {
            const DiagramControl* box = model.blockAt(i);
            QCOMPARE(box->name, keys[i]);
            QCOMPARE(box->text.text, headings[i] + "\n" + placeholder);
            // Side by side, 20 pixels apart: two by two for SWOT, three to a row otherwise.
            const int columns = keys.size() == 4 ? 2 : 3;
            // Example for the sixth idée box, i = 5: column 5 % 3 = 2, so x = 10 + 2 × 270 = 550,
            // and row 5 / 3 = 1, so y = 130; the fourth SWOT box, i = 3, goes to 10 + 1 × 290 =
            // 300, 130.
            QCOMPARE(box->rect, QRectF(10 + (i % columns) * (width + 20), 10 + (i / columns) * 120,
                                       width, 100));
            QCOMPARE(box->kind, ControlKind::Block);
            QCOMPARE(box->shape, BlockShape::Rectangle);
            QCOMPARE(box->pen, (DiagramPen{QColor(128, 128, 128), 2, false}));
            QCOMPARE(box->font.size, 10);
            QCOMPARE(box->font.colour, QColor(Qt::black));
            QCOMPARE(box->text.hAlign, HAlign::Left);
            QCOMPARE(box->text.vAlign, VAlign::Top);
            QVERIFY(box->text.wordWrap);
            QCOMPARE(box->linkPoints, (QList<LinkPoint>{{LinkSide::Up, {0.5, 0}},
                                                        {LinkSide::Down, {0.5, 1}},
                                                        {LinkSide::Left, {0, 0.5}},
                                                        {LinkSide::Right, {1, 0.5}}}));
        }
        // The sheet's own set-up is neither undoable nor stored yet.
        QVERIFY(!sheet->hasUnsavedChanges());
        QCOMPARE(rowCount(table), 0);

        // "Enregistrer" saves and leaves the sheet open, which the rest of the test depends on.
        findButton(sheet.get(), "Enregistrer")->click();
        QCOMPARE(prompts.notices(), QStringList());
        QCOMPARE(rowCount(table), 1);
        // Each column holds its box's full text, heading and placeholder included.
        const QList<QVariantList> rows =
            queryFile(G_Code::StudyPath, "SELECT " + columns.join(", ") + " FROM " + table);
        for (int i = 0; i < columns.size(); ++i)
            QCOMPARE(rows[0][i].toString(), headings[i] + "\n" + placeholder);

        // A second opening reads the drawing back, names and texts included.
        const QString saved = sheet->editor()->document()->saveText();
        // Destroying the first sheet forces the second one to read the drawing back from the
        // study.
        sheet.reset();
        std::unique_ptr<PreliminarySheet> again(makers().value(sheetName)());
        QCOMPARE(again->editor()->document()->saveText(), saved);
        QVERIFY(again->editor()->model().findBlock(keys.last()));
        findButton(again.get(), "Enregistrer")->click();
        // A second save of the same sheet updates the existing row instead of adding one.
        QCOMPARE(rowCount(table), 1);
    }

    // Deleting a box leaves the text last saved in its column; only the drawing loses the box.
    void deletedItemKeepsItsColumn() {
        ScriptedPrompts prompts;
        TfrmIdeeDepart sheet;
        DiagramDocument* document = sheet.editor()->document();
        document->setText(sheet.editor()->model().findBlock("Quand")->id, "QUAND\nDemain");
        findButton(&sheet, "Enregistrer")->click();
        QCOMPARE(stored("SELECT ID_QUAND FROM Idee"), QVariant("QUAND\nDemain"));

        deleteBlock(sheet, "Quand");
        document->setText(sheet.editor()->model().findBlock("Qui")->id, "QUI\nLes cuisiniers");
        // The text change goes through the document, so it counts as an unsaved edit.
        QVERIFY(sheet.hasUnsavedChanges());
        findButton(&sheet, "Valider")->click();
        QCOMPARE(prompts.notices(), QStringList());
        QCOMPARE(queryFile(G_Code::StudyPath, "SELECT ID_QUI, ID_QUAND FROM Idee"),
                 (QList<QVariantList>{{"QUI\nLes cuisiniers", "QUAND\nDemain"}}));
        QVERIFY(!stored("SELECT ID_DESSIN FROM Idee").toString().contains("Quand"));
    }

    void addingAnItem_data() {
        QTest::addColumn<QString>("sheetName");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("key");
        QTest::newRow("idée") << "Idée de départ"
                              << "QUI"
                              << "Qui";
        // Added boxes are 250 wide here too, although the default ones are 270.
        QTest::newRow("diagnostic") << "Diagnostic"
                                    << "OPPORTUNITIES (Opportunités à l'externe)"
                                    << "Opportunites";
    }
    void addingAnItem() {
        QFETCH(QString, sheetName);
        QFETCH(QString, heading);
        QFETCH(QString, key);
        ScriptedPrompts prompts;
        std::unique_ptr<PreliminarySheet> sheet(makers().value(sheetName)());
        const DiagramModel& model = sheet->editor()->model();
        const int boxes = model.blockCount();
        QAbstractButton* add = findButton(sheet.get(), "Ajouter un item");

        // Nothing chosen in the combo: a notice and no new box.
        add->click();
        QCOMPARE(prompts.notices(), QStringList{"Veuillez sélectionner un item !"});
        QCOMPARE(model.blockCount(), boxes);

        prompts.clear();
        chooseItem(*sheet, heading);
        add->click();
        // An item whose box is still in the drawing is refused.
        QCOMPARE(prompts.notices(), QStringList{"Cet item existe déjà !"});
        QCOMPARE(model.blockCount(), boxes);

        prompts.clear();
        // Taken before deletion because the deleted box's place is where the new one must appear.
        const QPointF deletedAt = model.findBlock(key)->rect.topLeft();
        deleteBlock(*sheet, key);
        add->click();
        QCOMPARE(prompts.notices(), QStringList());
        const DiagramControl* box = model.findBlock(key);
        QVERIFY(box);
        // Back in the place the deleted box left, clear of the others.
        QCOMPARE(box->rect, QRectF(deletedAt, QSizeF(250, 100)));
        QCOMPARE(coveredBoxes(model), QStringList());
        QCOMPARE(box->text.text, heading + "\n" + placeholder);
        QCOMPARE(box->pen.width, 2);
        // After one deletion and one addition the count is back where it started.
        QCOMPARE(model.blockCount(), boxes);
        add->click();
        QCOMPARE(prompts.notices(), QStringList{"Cet item existe déjà !"});
    }

    // Text typed in place that does not fit makes the box taller, in the step that undoes
    // the typing; its width and place stay.
    void aBoxGrowsToHoldItsText() {
        ScriptedPrompts prompts;
        std::unique_ptr<PreliminarySheet> sheet(makers().value("Idée de départ")());
        DiagramEditor* editor = sheet->editor();
        const DiagramControl* qui = editor->model().findBlock("Qui");
        const QRectF before = qui->rect;
        QString text = "QUI";
        for (int i = 0; i < 10; ++i)
            text += "\nLes utilisateurs de la machine à café au bureau, le matin";
        editor->editText(qui->id);
        // The in-place text editor exists only while editText is active.
        QVERIFY(editor->textEditor());
        editor->textEditor()->setPlainText(text);
        editor->commitTextEdit();
        const DiagramControl* grown = editor->model().findBlock("Qui");
        QCOMPARE(grown->text.text, text);
        QCOMPARE(grown->rect.topLeft(), before.topLeft());
        QCOMPARE(grown->rect.width(), before.width());
        QVERIFY2(grown->rect.height() >= 10 * 12,
                 qPrintable(QString::number(grown->rect.height())));
        editor->document()->undoStack()->undo();
        QCOMPARE(editor->model().findBlock("Qui")->rect, before);
    }

    void resetAsksFirst() {
        ScriptedPrompts prompts;
        TfrmAnalyse sheet;
        DiagramDocument* document = sheet.editor()->document();
        const QStringList initialBoxes = boxes(sheet.editor()->model());
        // Two changes, a deletion and an added "Note" box, so the reset has something to discard.
        deleteBlock(sheet, "Legal");
        document->insert(PreliminarySheet::standardBox(QRectF(300, 300, 100, 50), "Note"));
        const QString changed = document->saveText();

        // Scripts the answer to the next question before the click that asks it.
        prompts.no();
        findButton(&sheet, "Nouvelle analyse")->click();
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown[0].kind, QString("question"));
        QCOMPARE(prompts.shown[0].text, QString("Voulez-vous effacer les données existantes ?"));
        // Answering no leaves the drawing exactly as changed.
        QCOMPARE(document->saveText(), changed);

        prompts.yes();
        findButton(&sheet, "Nouvelle analyse")->click();
        QCOMPARE(sheet.editor()->model().blockCount(), 6);
        // The new drawing is the default one, as one step the user can undo; nothing stored.
        QCOMPARE(boxes(sheet.editor()->model()), initialBoxes);
        QVERIFY(sheet.hasUnsavedChanges());
        // Resetting only changes the drawing; the study file still has no Analyse row.
        QCOMPARE(rowCount("Analyse"), 0);
        document->undoStack()->undo();
        QCOMPARE(document->saveText(), changed);
    }

    void actorsAndProcessesSaveEveryBox_data() {
        QTest::addColumn<QString>("sheetName");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QString>("column");
        QTest::newRow("acteurs") << "Acteurs et enjeux"
                                 << "Ajouter un acteur"
                                 << "ACTEUR\n" + placeholder + "\n\nENJEUX\n" + placeholder
                                 << QSizeF(270, 150) << "AC_TEXTE FROM Acteur";
        QTest::newRow("processus")
            << "Processus"
            << "Ajouter une activité"
            << "ACTIVITÉ\n" + placeholder << QSizeF(270, 80) << "PR_TEXTE FROM Processus";
    }
    void actorsAndProcessesSaveEveryBox() {
        QFETCH(QString, sheetName);
        QFETCH(QString, button);
        QFETCH(QString, boxText);
        QFETCH(QSizeF, size);
        QFETCH(QString, column);
        ScriptedPrompts prompts;
        std::unique_ptr<PreliminarySheet> sheet(makers().value(sheetName)());
        const DiagramModel& model = sheet->editor()->model();
        QCOMPARE(model.count(), 0);
        findButton(sheet.get(), button)->click();
        findButton(sheet.get(), button)->click();
        QCOMPARE(model.blockCount(), 2);
        // The second under the first, 20 pixels apart.
        QCOMPARE(model.blockAt(0)->rect, QRectF(QPointF(10, 10), size));
        // For actors the second box is at y = 10 + 150 + 20 = 180; for processes at 10 + 80 + 20 =
        // 110.
        QCOMPARE(model.blockAt(1)->rect, QRectF(QPointF(10, 10 + size.height() + 20), size));
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(model.blockAt(i)->text.text, boxText);
            // These boxes have no name, unlike the fixed items of the other sheets.
            QCOMPARE(model.blockAt(i)->name, QString());
            QCOMPARE(model.blockAt(i)->pen.colour, QColor(128, 128, 128));
        }
        sheet->editor()->document()->setText(model.blockAt(1)->id, "Client\nPayer moins");
        findButton(sheet.get(), "Valider")->click();
        QCOMPARE(prompts.notices(), QStringList());
        // The stored text is every box's text in drawing order, each followed by "\r\n\r\n"; line
        // breaks inside a box stay "\n".
        QCOMPARE(stored("SELECT " + column).toString(),
                 boxText + "\r\n\r\nClient\nPayer moins\r\n\r\n");
    }

    void explanatoryTextIsShownReadOnly() {
        Dataset& explication = fixture->datas.tblExplication;
        // Edits the fixture's first explanation row, so that row must exist.
        QVERIFY(explication.first() && explication.edit());
        explication.setValue("EX_DIAGNOSTIC", "{\\rtf1\\ansi Forces et faiblesses\\par}");
        QVERIFY(explication.post());
        TfrmDiagnostic sheet;
        QVERIFY(sheet.explanation()->isReadOnly());
        // trimmed so line breaks around the paragraph do not count.
        QCOMPARE(sheet.explanation()->toPlainText().trimmed(), QString("Forces et faiblesses"));
    }

    // Cancelling a sheet opened for the first time closes it without a prompt, leaves no row and
    // does not leave the dataset editing.
    void cancelOnFirstOpeningStoresNothing() {
        ScriptedPrompts prompts;
        TfrmIdeeDepart sheet;
        QSignalSpy closed(&sheet, &Sheet::closed);
        // By name: the drawing toolbar's undo button has the same caption.
        sheet.findChild<QPushButton*>("btnAnnuler")->click();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(rowCount("Idee"), 0);
        QVERIFY(!fixture->datas.tblIdee.isEditing());
        QCOMPARE(prompts.shown.size(), 0);
    }

    void lockedFileKeepsTheSheetOpen_data() {
        QTest::addColumn<QString>("sheetName");
        QTest::addColumn<bool>("savedBefore"); // the row exists when the save fails
        for (const QString& name : makers().keys()) {
            QTest::newRow(qPrintable(name + " (nouvelle ligne)")) << name << false;
            QTest::newRow(qPrintable(name + " (ligne existante)")) << name << true;
        }
    }
    void lockedFileKeepsTheSheetOpen() {
        QFETCH(QString, sheetName);
        QFETCH(bool, savedBefore);
        // Locked writes fail after the busy wait: keep it short.
        QSqlQuery(fixture->datas.projectDb()).exec("PRAGMA busy_timeout = 100");
        ScriptedPrompts prompts;
        std::unique_ptr<PreliminarySheet> sheet(makers().value(sheetName)());
        const QString table = sheet->form().table->tableName();
        const QString column = sheet->form().drawingColumn;
        // With the row saved first, the failing save is an update instead of an insert.
        if (savedBefore)
            findButton(sheet.get(), "Enregistrer")->click();
        // A recognisable box, so the later successful save can be identified in the stored
        // drawing.
        sheet->editor()->document()->insert(
            PreliminarySheet::standardBox(QRectF(400, 40, 120, 60), "Note du jour"));
        QSignalSpy closed(sheet.get(), &Sheet::closed);
        prompts.clear();
        {
            // The lock is held only inside this block; its end releases the file before the second
            // attempt.
            FileLock lock(G_Code::StudyPath);
            QVERIFY(lock.locked);
            findButton(sheet.get(), "Valider")->click();
            QCOMPARE(closed.count(), 0);
            QCOMPARE(prompts.shown.size(), 1);
            QCOMPARE(prompts.shown[0].kind, QString("error"));
            QVERIFY2(prompts.lastNotice().startsWith(QString("Les modifications de « %1 » n'ont "
                                                             "pas été enregistrées.")
                                                         .arg(sheet->windowTitle())),
                     qPrintable(prompts.lastNotice()));
            QVERIFY(sheet->hasUnsavedChanges());
            // The failed save leaves no edit pending on the table, so the retry below starts
            // clean.
            QVERIFY(!sheet->form().table->isEditing());
        }
        prompts.clear();
        findButton(sheet.get(), "Valider")->click();
        QCOMPARE(prompts.notices(), QStringList());
        QCOMPARE(closed.count(), 1);
        // Still one row, including when the row existed before the failure.
        QCOMPARE(rowCount(table), 1);
        QVERIFY(stored("SELECT " + column + " FROM " + table).toString().contains("Note du jour"));
    }

    // A stored drawing that cannot be read gives an error on opening, and the sheet then asks
    // before overwriting it.
    void unreadableDrawingIsKeptUnlessReplaced() {
        Dataset& processus = fixture->datas.tblProcessus;
        QVERIFY(processus.append());
        processus.setValue("PR_DESSIN", "pas un dessin");
        QVERIFY(processus.post());
        ScriptedPrompts prompts;
        TfrmProcessus sheet;
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown[0].kind, QString("error"));
        // Adds a box so there is a new drawing to save.
        findButton(&sheet, "Ajouter une activité")->click();

        prompts.clear();
        prompts.no();
        // Answering no keeps the unreadable text in the column and shows one notice saying so.
        findButton(&sheet, "Enregistrer")->click();
        QCOMPARE(stored("SELECT PR_DESSIN FROM Processus"), QVariant("pas un dessin"));
        QCOMPARE(prompts.notices().size(), 1);
        QVERIFY(prompts.lastNotice().contains("Le dessin enregistré a été conservé."));

        prompts.clear();
        prompts.yes();
        // Answering yes replaces it with the current drawing, which holds the added activity box.
        findButton(&sheet, "Enregistrer")->click();
        QCOMPARE(prompts.notices(), QStringList());
        QVERIFY(stored("SELECT PR_DESSIN FROM Processus").toString().contains("ACTIVITÉ"));
    }

    void pictureExport() {
        ScriptedPrompts prompts;
        TfrmDiagnostic sheet;
        // The size fixes the drawing area the exported picture is taken from.
        sheet.resize(850, 620);
        const QString path = fixture->folder.filePath("Documents/Diagnostic.bmp");
        // Scripts the save dialog's answer with this path.
        prompts.file(path);
        sheet.actExporter->trigger();
        QCOMPARE(prompts.notices(), QStringList());
        // Loading the file back checks that a readable picture was written there.
        QImage picture(path);
        QVERIFY(!picture.isNull());

        // Cancelled: nothing written, nothing said.
        prompts.clear();
        prompts.cancel();
        sheet.actExporter->trigger();
        QCOMPARE(prompts.shown.size(), 1);
        // The only prompt is the save dialog itself.
        QCOMPARE(prompts.shown[0].kind, QString("save"));
    }

    void linkButtonStartsARightAngledLine() {
        TfrmActeurs sheet;
        QAbstractButton* link = findButton(&sheet, "Ajoute un lien");
        QVERIFY(link);
        // After the click the editor is in insert mode, waiting for the user to draw the line.
        link->click();
        QVERIFY(sheet.editor()->isInserting());
    }
};

QTEST_MAIN(TestMethodSheets)
#include "test_method_sheets.moc"
