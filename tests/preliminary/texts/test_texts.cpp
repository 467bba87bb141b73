// The explanatory texts and the presentation, driven through their buttons on a real
// parameter file, read back with queries of their own.
#include "FileLock.h"
#include "Main_frm.h"
#include "RichTextEdit.h"
#include "RtfReader.h"
#include "ScriptedPrompts.h"
#include "SheetAreas.h"
#include "SheetRegistry.h"
#include "SheetTest.h"
#include "StudyFixtures.h"
#include "TextFormatCommands.h"
#include "frmSaisieExplication.h"
#include "frmSaisiePresentation.h"
#include "frmTriCroise.h"

#include <QAction>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <functional>
#include <memory>

using namespace zetan;
using namespace zetan::testing;

namespace {

// First column of the first row; QList::value returns a default value out of range, so an empty
// table yields an invalid QVariant instead of a crash.
QVariant parameter(const QString& sql) {
    return queryFile(G_Code::ParameterFilePath, sql).value(0).value(0);
}

// Stored chapters and texts are RTF; reading them into a throwaway document lets tests compare the
// text regardless of markup.
QString plainText(const QString& rtf) {
    QTextDocument document;
    RtfReader::read(rtf, &document);
    return document.toPlainText();
}

// Returns the path when the file opened for writing and an empty string otherwise; what write()
// returns is not checked.
QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return path;
}

// The text of a PDF page by page, with the position of each word (pdftotext -bbox).
QString runTool(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    // waitForFinished also returns false when the tool could not start, so a missing tool or a run
    // over 30 s gives empty output and the later matches fail.
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestTexts : public SheetTest {
    Q_OBJECT

private slots:
    void init() { QVERIFY(openStudy()); }
    void cleanup() { closeStudy(); }

    void explanationTabsFollowTheColumns() {
        ScriptedPrompts prompts;
        TfrmSaisieExplication sheet;
        // tabs and columns are parallel: tab i must hold the editor of column i, showing that
        // column's shipped text.
        const QStringList tabs = {"Idée de départ",
                                  "Analyse de l'écosystème",
                                  "Diagnostic de la situation actuelle",
                                  "Acteurs et enjeux",
                                  "Processus",
                                  "Problématique et objet étudié",
                                  "Tri croisé"};
        const QStringList columns = {"EX_IDEE",     "EX_ANALYSE",   "EX_DIAGNOSTIC",
                                     "EX_ACTEUR",   "EX_PROCESSUS", "EX_PROBLEMATIQUE",
                                     "EX_TRICROISE"};
        QCOMPARE(sheet.pgcTextes->count(), tabs.size());
        QCOMPARE(sheet.pgcTextes->currentIndex(), 0);
        for (int i = 0; i < tabs.size(); ++i) {
            QCOMPARE(sheet.pgcTextes->tabText(i), tabs[i]);
            RichTextEdit* edit = sheet.editor(columns[i]);
            QVERIFY(edit);
            QCOMPARE(sheet.pgcTextes->widget(i), edit);
            QVERIFY(!edit->isReadOnly());
            // The shipped text of that column, not another one.
            QCOMPARE(edit->toPlainText(),
                     plainText(parameter("SELECT " + columns[i] + " FROM Explication").toString()));
        }
        QVERIFY(!sheet.hasUnsavedChanges());
        if (qEnvironmentVariableIsSet("ZETAN_SCREENSHOTS")) {
            sheet.resize(850, 620);
            sheet.grab().save(qEnvironmentVariable("ZETAN_SCREENSHOTS") +
                              "/frmSaisieExplication.png");
        }
    }

    void crossSortTextIsShownOnTheCrossSortSheetOfAnyStudy() {
        ScriptedPrompts prompts;
        const QVariant idee = parameter("SELECT EX_IDEE FROM Explication");
        {
            TfrmSaisieExplication sheet;
            // Index 6 is the "Tri croisé" tab; activeEditor follows the current tab, so it must be
            // the EX_TRICROISE editor.
            sheet.pgcTextes->setCurrentIndex(6);
            RichTextEdit* edit = sheet.activeEditor();
            QCOMPARE(edit, sheet.editor("EX_TRICROISE"));
            edit->selectAll();
            typeText(edit, "Comparez les fonctions deux à deux.");
            QVERIFY(sheet.hasUnsavedChanges());
            findButton(&sheet, "Enregistrer")->click();
            QVERIFY(!sheet.hasUnsavedChanges());
            QCOMPARE(prompts.notices(), QStringList());
        }
        QCOMPARE(plainText(parameter("SELECT EX_TRICROISE FROM Explication").toString()),
                 QString("Comparez les fonctions deux à deux."));
        // EX_IDEE is unchanged, so the save wrote only the edited column.
        QCOMPARE(parameter("SELECT EX_IDEE FROM Explication"), idee);

        // The text lives in the parameter file, so it shows on the cross-sort sheet of the
        // existing study and of a newly created "autre.abs" alike.
        for (const char* study : {"etude.abs", "autre.abs"}) {
            if (QString(study) != "etude.abs")
                QVERIFY(fixture->newStudy(study));
            TfrmTriCroise crossSort;
            auto* shown = crossSort.findChild<RichTextEdit*>("edtExplication");
            QVERIFY(shown);
            QCOMPARE(shown->toPlainText(), QString("Comparez les fonctions deux à deux."));
        }
    }

    void formatAndAlignmentAreStored() {
        ScriptedPrompts prompts;
        TfrmSaisieExplication sheet;
        // Tab 1 is "Analyse de l'écosystème", stored in EX_ANALYSE.
        sheet.pgcTextes->setCurrentIndex(1);
        RichTextEdit* edit = sheet.activeEditor();
        QCOMPARE(sheet.formatTexte->editor(), edit);
        edit->selectAll();
        typeText(edit, "PESTEL");
        edit->selectAll();
        QFont chosen("DejaVu Sans", 16);
        chosen.setBold(true);
        // Scripts the font dialog's answer; allAnswersUsed then confirms "Texte..." really asked
        // for a font.
        prompts.chooseFont(chosen);
        findButton(&sheet, "Texte...")->click();
        QVERIFY(prompts.allAnswersUsed());
        findButton(&sheet, "Centrer")->click();
        findButton(&sheet, "Valider")->click();

        QTextDocument stored;
        RtfReader::read(parameter("SELECT EX_ANALYSE FROM Explication").toString(), &stored);
        QCOMPARE(stored.toPlainText(), QString("PESTEL"));
        QTextBlock block = stored.firstBlock();
        // Only the horizontal bits are compared, since the stored alignment may also carry
        // vertical flags.
        QCOMPARE(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // Format of the first fragment of the first block, i.e. of "PESTEL" itself.
        const QTextCharFormat format = block.begin().fragment().charFormat();
        QVERIFY(format.font().bold());
        QCOMPARE(format.font().pointSize(), 16);
    }

    void annulerDropsTheTypedText() {
        ScriptedPrompts prompts;
        const QVariant before = parameter("SELECT EX_IDEE FROM Explication");
        TfrmSaisieExplication sheet;
        QSignalSpy closed(&sheet, &Sheet::closed);
        typeText(sheet.activeEditor(), "brouillon");
        QVERIFY(sheet.hasUnsavedChanges());
        findButton(&sheet, "Annuler")->click();
        QCOMPARE(closed.count(), 1);
        // "Annuler" must leave the table out of edit mode; otherwise the PostIfEditing below would
        // store "brouillon".
        QVERIFY(!dmdDatas().tblExplication.isEditing());
        // A later save elsewhere must not store the dropped text.
        QVERIFY(G_Code::PostIfEditing(dmdDatas().tblExplication));
        QCOMPARE(parameter("SELECT EX_IDEE FROM Explication"), before);
    }

    void presentationTabs() {
        ScriptedPrompts prompts;
        RecordingDesktop desktopDouble;
        TfrmSaisiePresentation sheet;
        QCOMPARE(sheet.windowTitle(), QString("Présentation"));
        QCOMPARE(sheet.pgcChapitres->count(), 3);
        QCOMPARE(sheet.pgcChapitres->currentIndex(), 0);
        const QStringList tabs = {"Introduction", "Méthodologie", "Logiciel"};
        const QStringList columns = {"PR_CH1", "PR_CH2", "PR_CH3"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(sheet.pgcChapitres->tabText(i), tabs[i]);
            // Each chapter tab's widget is taken to be a RichTextEdit.
            auto* edit = static_cast<RichTextEdit*>(sheet.pgcChapitres->widget(i));
            // Only the introduction is typed in place.
            QCOMPARE(edit->isReadOnly(), i != 0);
            QCOMPARE(
                edit->toPlainText(),
                plainText(parameter("SELECT " + columns[i] + " FROM Presentation").toString()));
        }
        QCOMPARE(findButton(&sheet, "Importer un fichier \"Rtf\""), sheet.btnImporter);
        if (qEnvironmentVariableIsSet("ZETAN_SCREENSHOTS")) {
            sheet.resize(850, 620);
            sheet.grab().save(qEnvironmentVariable("ZETAN_SCREENSHOTS") +
                              "/frmSaisiePresentation.png");
        }

        RichTextEdit* intro = sheet.activeEditor();
        intro->moveCursor(QTextCursor::End);
        typeText(intro, " Bonne étude !");
        // Typing puts the presentation table into edit mode; "Fermer" then posts it, so the stored
        // chapter ends with the typed words.
        QVERIFY(dmdDatas().tblPresentation.isEditing());
        QSignalSpy closed(&sheet, &Sheet::closed);
        findButton(&sheet, "Fermer")->click();
        QCOMPARE(closed.count(), 1);
        QVERIFY(plainText(parameter("SELECT PR_CH1 FROM Presentation").toString())
                    .endsWith("Bonne étude !"));
    }

    void importReplacesTheActiveChapterOnly_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("column");
        // Each row gives a tab index and the column it must write.
        QTest::newRow("Introduction") << 0 << "PR_CH1";
        QTest::newRow("Méthodologie") << 1 << "PR_CH2";
        QTest::newRow("Logiciel") << 2 << "PR_CH3";
    }

    void importReplacesTheActiveChapterOnly() {
        QFETCH(int, tab);
        QFETCH(QString, column);
        const QString sql = "SELECT PR_CH1, PR_CH2, PR_CH3 FROM Presentation";
        // The three chapters before the import, so the two untouched ones can be compared
        // afterwards.
        const QVariantList before = queryFile(G_Code::ParameterFilePath, sql).value(0);
        // Written by a word processor: \'hh escapes and a link.
        const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\n"
                               "\\pard Version 2 de l\\'92atelier {\\field{\\*\\fldinst HYPERLINK "
                               "\"https://zetan.example/\"}{\\fldrslt site}}\\par\n}";
        const QString file = writeFile(fixture->folder.filePath("chapitre.rtf"), rtf);

        ScriptedPrompts prompts;
        TfrmSaisiePresentation sheet;
        sheet.pgcChapitres->setCurrentIndex(tab);
        prompts.file(file);
        sheet.btnImporter->click();
        QCOMPARE(prompts.notices(), QStringList());
        QCOMPARE(prompts.shown.value(0).kind, QString("open"));

        const QVariantList after = queryFile(G_Code::ParameterFilePath, sql).value(0);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(after[i], i == tab ? QVariant(QString::fromLatin1(rtf)) : before[i]);
        QCOMPARE(sheet.activeEditor()->toPlainText(), QString("Version 2 de l’atelier site"));
        // The import stores at once, leaving nothing unsaved on the sheet.
        QVERIFY(!sheet.hasUnsavedChanges());

        // A click on the imported link opens it with the desktop.
        RecordingDesktop desktopDouble;
        sheet.resize(850, 620);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        RichTextEdit* edit = sheet.activeEditor();
        QTextCursor cursor(edit->document());
        cursor.movePosition(QTextCursor::End);
        // Two characters back from the end falls inside "site", the link's visible text.
        cursor.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, 2);
        const QPoint onLink = edit->cursorRect(cursor).center();
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, onLink);
        // One click on it opens exactly the link's target, recorded by the desktop double.
        QCOMPARE(desktopDouble.opened, QList<QUrl>{QUrl("https://zetan.example/")});
    }

    void importRefusals() {
        // The three chapters are concatenated into one value, so a change to any of them shows in
        // a single comparison.
        const QString sql = "SELECT PR_CH1 || PR_CH2 || PR_CH3 FROM Presentation";
        const QVariant before = parameter(sql);
        ScriptedPrompts prompts;
        TfrmSaisiePresentation sheet;
        sheet.pgcChapitres->setCurrentIndex(2);

        // A cancelled file dialog gives no notice.
        prompts.cancel();
        sheet.btnImporterClick();
        QCOMPARE(prompts.notices(), QStringList());

        const QString notRtf = writeFile(fixture->folder.filePath("notes.rtf"), "Pas du RTF\n");
        prompts.file(notRtf);
        sheet.btnImporterClick();
        // A file without an RTF header is refused, naming it with native separators.
        QCOMPARE(prompts.lastNotice(), QString("Le fichier « %1 » n'est pas au format Rtf.")
                                           .arg(QDir::toNativeSeparators(notRtf)));

        // A missing file is refused with a "cannot be read" notice.
        prompts.file(fixture->folder.filePath("absent.rtf"));
        sheet.btnImporterClick();
        QVERIFY2(prompts.lastNotice().startsWith("Le fichier « "),
                 qPrintable(prompts.lastNotice()));
        QVERIFY(prompts.lastNotice().contains("ne peut pas être lu"));

        // No refusal stores anything or leaves unsaved changes.
        QCOMPARE(parameter(sql), before);
        QVERIFY(!sheet.hasUnsavedChanges());
    }

    void firstImportCreatesTheRow() {
        Dataset& presentation = dmdDatas().tblPresentation;
        QVERIFY(presentation.first());
        // With the only presentation row removed, no chapter exists yet.
        QVERIFY(presentation.remove());
        ScriptedPrompts prompts;
        TfrmSaisiePresentation sheet;
        // Nothing to type into until a chapter exists.
        QVERIFY(sheet.activeEditor()->isReadOnly());
        sheet.pgcChapitres->setCurrentIndex(1);
        const QString file =
            writeFile(fixture->folder.filePath("methode.rtf"), "{\\rtf1\\ansi Analyse\\par}");
        prompts.file(file);
        sheet.btnImporterClick();
        const QList<QVariantList> rows =
            queryFile(G_Code::ParameterFilePath, "SELECT PR_CH1, PR_CH2 FROM Presentation");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toString(), QString());
        QCOMPARE(rows[0][1].toString(), QString("{\\rtf1\\ansi Analyse\\par}"));
        // Once the row exists, the introduction becomes editable.
        QVERIFY(!static_cast<RichTextEdit*>(sheet.pgcChapitres->widget(0))->isReadOnly());
    }

    void printedChapterIsA4With15mmMargins() {
        QTextDocument chapter;
        QString html = "<p>Premier paragraphe du chapitre.</p>";
        // 120 extra paragraphs are meant to push the chapter past one page, checked by the page
        // count below.
        for (int i = 1; i <= 120; ++i)
            html += QString("<p>Ligne %1 de la méthodologie.</p>").arg(i);
        chapter.setHtml(html);
        const QString pdf = fixture->folder.filePath("chapitre.pdf");
        QVERIFY(writeChapterPdf(chapter, pdf));

        const QString info = runTool("pdfinfo", {pdf});
        QVERIFY2(
            info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts")),
            qPrintable(info));
        QRegularExpressionMatch pages = QRegularExpression("Pages:\\s+(\\d+)").match(info);
        QVERIFY(pages.hasMatch());
        QVERIFY(pages.captured(1).toInt() >= 2);

        const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(text.contains("Premier paragraphe du chapitre."));
        QVERIFY(text.contains("Ligne 120 de la méthodologie."));
        // Every line starts at the left margin: 15 mm = 42.5 pt.
        const QString boxes = runTool("pdftotext", {"-bbox", pdf, "-"});
        QRegularExpression word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>Premier<");
        QRegularExpressionMatch first = word.match(boxes);
        QVERIFY2(first.hasMatch(), qPrintable(boxes.left(500)));
        // 15 mm is 15 / 25.4 × 72 ≈ 42.52 pt; the first word's left edge must lie within 1.5 pt of
        // it.
        QVERIFY2(qAbs(first.captured(1).toDouble() - 42.52) < 1.5, qPrintable(first.captured(1)));
        // Its top must sit just below the 42.5 pt top margin, between 42 and 50 pt.
        QVERIFY2(first.captured(2).toDouble() >= 42.0 && first.captured(2).toDouble() < 50,
                 qPrintable(first.captured(2)));
        // No line starts in the bottom margin.
        QRegularExpression any("yMin=\"([0-9.]+)\"");
        for (auto it = any.globalMatch(boxes); it.hasNext();) {
            const double top = it.next().captured(1).toDouble();
            // 841.89 − 42.5 = 799.39 pt: no word may start below that, inside the bottom margin.
            QVERIFY2(top < 841.89 - 42.5, qPrintable(QString::number(top)));
        }
    }

    void pdfToAnUnwritablePlaceFails() {
        QTextDocument chapter;
        chapter.setPlainText("Texte");
        // The folder "absent" does not exist, so writing must report failure.
        QVERIFY(!writeChapterPdf(chapter, fixture->folder.filePath("absent/chapitre.pdf")));
    }

    void failedSaveKeepsTheSheetOpen_data() {
        QTest::addColumn<QString>("sheetName");
        QTest::newRow("Textes explicatifs") << "Textes explicatifs";
        QTest::newRow("Présentation") << "Présentation";
    }

    void failedSaveKeepsTheSheetOpen() {
        QFETCH(QString, sheetName);
        // Short busy timeouts, so saving into the locked parameter file fails quickly.
        for (QSqlDatabase db : {dmdDatas().projectDb(), dmdDatas().parametersDb()})
            QSqlQuery(db).exec("PRAGMA busy_timeout = 100");
        ScriptedPrompts prompts;
        // One owner for either sheet type lets the lock-and-retry steps below be shared.
        std::unique_ptr<Sheet> sheet;
        QString button, check;
        if (sheetName == "Textes explicatifs") {
            auto* s = new TfrmSaisieExplication;
            sheet.reset(s);
            typeText(s->activeEditor(), "Texte gardé ");
            // "Valider" saves the explanations, while the presentation saves on "Fermer".
            button = "Valider";
            check = "SELECT EX_IDEE FROM Explication";
        } else {
            auto* s = new TfrmSaisiePresentation;
            sheet.reset(s);
            typeText(s->activeEditor(), "Texte gardé ");
            button = "Fermer";
            check = "SELECT PR_CH1 FROM Presentation";
        }
        QSignalSpy closed(sheet.get(), &Sheet::closed);
        {
            // While the parameter file is held, the save fails with one notice and the sheet stays
            // open with its changes.
            FileLock lock(G_Code::ParameterFilePath);
            QVERIFY(lock.locked);
            findButton(sheet.get(), button)->click();
            QCOMPARE(closed.count(), 0);
            QCOMPARE(prompts.notices().size(), 1);
            QVERIFY2(prompts.lastNotice().contains("n'ont pas été enregistrées"),
                     qPrintable(prompts.lastNotice()));
            QVERIFY(sheet->hasUnsavedChanges());
        }
        prompts.clear();
        findButton(sheet.get(), button)->click();
        QCOMPARE(prompts.notices(), QStringList());
        QCOMPARE(closed.count(), 1);
        // After the lock is released, the retry stores the typed text.
        QVERIFY(plainText(parameter(check).toString()).startsWith("Texte gardé "));
    }

    void bothPresentationActionsShareOneTab() {
        // The registry is cleared and refilled with the preliminary sheets only, so the main
        // window opens them from a known set.
        SheetRegistry::instance().clear();
        registerPreliminarySheets();
        ScriptedPrompts prompts;
        TfrmMain window;
        QVERIFY(window.formCreate());
        QTabWidget* tabs = window.pgcMain();

        window.action("actSaisiePresentation")->trigger();
        // Two tabs: the one already there plus the new presentation tab.
        QCOMPARE(tabs->count(), 2);
        auto* sheet = qobject_cast<TfrmSaisiePresentation*>(
            tabs->widget(1)->findChild<TfrmSaisiePresentation*>());
        QVERIFY(sheet);
        QCOMPARE(tabs->widget(1)->objectName(), QString("tsfrmSaisiePresentation"));
        QCOMPARE(tabs->tabText(1), QString("Présentation"));
        // Opened through actSaisiePresentation, the sheet offers the import.
        QVERIFY(sheet->isImportVisible());

        tabs->setCurrentIndex(0);
        // actPresentation switches to the existing tab instead of opening a second one, and the
        // import stays visible.
        window.action("actPresentation")->trigger();
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->currentIndex(), 1);
        QVERIFY(sheet->isImportVisible());

        // Closed, then opened from "Accueil": a fresh sheet without the import.
        sheet->btnFermerClick();
        // Deferred deletions are delivered so the closed tab is really gone before counting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(tabs->count(), 1);
        window.action("actPresentation")->trigger();
        QCOMPARE(tabs->count(), 2);
        auto* reading = tabs->widget(1)->findChild<TfrmSaisiePresentation*>();
        QVERIFY(reading);
        // Opened first through actPresentation, the sheet hides the import; triggering
        // actSaisiePresentation afterwards reuses that tab and keeps the import hidden.
        QVERIFY(!reading->isImportVisible());
        QVERIFY(!reading->btnImporter->isVisibleTo(reading));
        window.action("actSaisiePresentation")->trigger();
        QCOMPARE(tabs->count(), 2);
        QVERIFY(!reading->isImportVisible());
    }
};

QTEST_MAIN(TestTexts)
#include "test_texts.moc"
