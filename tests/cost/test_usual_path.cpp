// The usual path through the cost tables on a copy of the sample study: a new TAF or CCO
// table opens at once, and the cost-target sub-assemblies are taken over from the value
// analysis in one command.
#include "Datas_dmd.h"
#include "MouseClick.h"
#include "ScriptedPrompts.h"
#include "SheetAreas.h"
#include "SheetTest.h"
#include "frmAjoutChangement.h"
#include "frmCco.h"
#include "frmListeCco.h"
#include "frmListeTaf.h"
#include "frmSousEnsembleCco.h"
#include "frmTaf.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace zetan;
using namespace zetan::testing;

class TestUsualPath : public SheetTest {
    Q_OBJECT

    QString study;

    // The sample's sub-assemblies of a stage, in number order: key, number, name, cost.
    QList<QVariantList> subAssemblies(const QString& table) {
        return inFile("Select SE_COMPTEUR, SE_NUMERO, SE_NOM, SE_COUT From " + table +
                      " Order by SE_NUMERO");
    }

    // "Ajouter" pressed on `list`, the dialog answered with `name` (without model) or
    // cancelled.
    void addThroughDialog(TfrmListeTaf* list, const QString& title, const QString& name) {
        bool answered = false;
        // The dialog is answered once it is up: the mouse click shows the sheet first,
        // which runs the event loop before the button is pressed.
        QTimer waiter;
        waiter.setInterval(10);
        connect(&waiter, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<TfrmAjoutChangement*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            waiter.stop();
            QCOMPARE(dialog->windowTitle(), title);
            if (name.isEmpty()) {
                dialog->btnAnnulerClick();
            } else {
                dialog->edtNom->setText(name);
                dialog->chkSansGrille->setChecked(true);
                dialog->btnValiderClick();
            }
            answered = true;
        });
        waiter.start();
        clickWithMouse(list, "Ajouter");
        QTRY_VERIFY(answered);
    }

private slots:
    void initTestCase() {
        registerValueSheets();
        registerCostSheets();
    }
    void init() {
        fixture = std::make_unique<SheetFixture>();
        study = fixture->folder.filePath("Exemple.abs");
        QVERIFY(QFile::copy(ZETAN_BUILD_DIR "/Datas/Exemple.abs", study));
        QFile::setPermissions(study, QFile::ReadOwner | QFile::WriteOwner);
        QString error;
        QVERIFY2(zetan::openStudy(study, &error), qPrintable(error));
        onglets = std::make_unique<SheetTabs>();
        setSheetHost(onglets.get());
        prompts = std::make_unique<ScriptedPrompts>();
    }
    void cleanup() { endStudy(); }

    // --- a new table opens at once ---

    void newTableOpensAtOnce_data() {
        QTest::addColumn<bool>("cco");
        QTest::addColumn<QString>("name"); // empty: the dialog is cancelled
        QTest::newRow("TAF") << false << "Variante économique";
        QTest::newRow("TAF annulé") << false << "";
        QTest::newRow("CCO") << true << "Objectif 2027";
        QTest::newRow("CCO annulé") << true << "";
    }
    void newTableOpensAtOnce() {
        QFETCH(bool, cco);
        QFETCH(QString, name);
        const QString table = cco ? "Cco" : "Taf";
        const QString nameField = cco ? "CC_NOM" : "TA_NOM";
        const QString editorName = cco ? "frmCco" : "frmTaf";
        TfrmListeTaf* list = cco ? static_cast<TfrmListeTaf*>(open<TfrmListeCco>("frmListeCco"))
                                 : open<TfrmListeTaf>("frmListeTaf");
        QVERIFY(list);
        const auto before = inFile("Select Count(*) From " + table);

        addThroughDialog(list, cco ? "Nouveau Tableau CCO" : "Nouveau TAF", name);

        auto* editor = qobject_cast<TfrmTaf*>(onglets->findSheet(editorName));
        if (name.isEmpty()) {
            QVERIFY(!editor);
            QVERIFY(list->isEnabled());
            QCOMPARE(inFile("Select Count(*) From " + table), before);
            return;
        }
        // The new table, on its own row, is open for typing; the list waits for it.
        QVERIFY(editor);
        QCOMPARE(list->editeur(), static_cast<QWidget*>(editor));
        QVERIFY(!list->isEnabled());
        QCOMPARE(editor->edtNom->text(), name);
        QCOMPARE(inFile("Select Count(*) From " + table + " Where " + nameField + " = '" + name +
                        "'")[0][0]
                     .toInt(),
                 1);
        QCOMPARE(queryFile(study, "Select Count(*) From " + table)[0][0].toInt(),
                 before[0][0].toInt() + 1);
        // Leaving it gives the list back, on the new table.
        QVERIFY(!editor->hasUnsavedChanges());
        clickWithMouse(editor, "Annuler");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!onglets->findSheet(editorName));
        QVERIFY(list->isEnabled());
        Dataset& rows = cco ? d().tblCco : d().tblTaf;
        QCOMPARE(rows.value(nameField).toString(), name);
        QCOMPARE(prompts->unexpected, 0);
    }

    // --- cost-target sub-assemblies taken over from the value analysis ---

    void takingOverSubAssemblies_data() {
        QTest::addColumn<QString>("setUp");    // SQL run on the study first, if any
        QTest::addColumn<QString>("answer");   // answer to the question, if asked
        QTest::addColumn<QString>("asked");    // start of the question expected, if any
        QTest::addColumn<QString>("notice");   // the message expected, if any
        QTest::addColumn<QString>("expected"); // cost-target rows: "key number name cost; ..."

        const QString existing = "La liste compte déjà 5 sous-ensemble(s). Reprendre les 5 ";
        const QString sampleTaken = "1 1 Carrosserie et porte 180; 2 2 Module de préparation "
                                    "310; 3 3 Monnayeur et lecteur de carte 150; 4 4 Carte "
                                    "électronique et clavier 95; 5 5 Réservoirs et distributeur "
                                    "de gobelets 70";
        const QString sampleKept = "1 1 Carrosserie et porte 150; 2 2 Module de préparation "
                                   "260; 3 3 Monnayeur et lecteur de carte 120; 4 4 Carte "
                                   "électronique et clavier 90; 5 5 Réservoirs et distributeur "
                                   "de gobelets 80";
        QTest::newRow("mêmes noms : les coûts, clés et places gardées")
            << ""
            << "oui" << existing << "" << sampleTaken;
        QTest::newRow("question refusée") << ""
                                          << "non" << existing << "" << sampleKept;
        QTest::newRow("liste vide : tout ajouté sans question")
            << "Delete from SousEnsemble_Cco"
            << ""
            << ""
            << ""
            << "6 1 Carrosserie et porte 180; 7 2 Module de préparation 310; 8 3 Monnayeur et "
               "lecteur de carte 150; 9 4 Carte électronique et clavier 95; 10 5 Réservoirs et "
               "distributeur de gobelets 70";
        QTest::newRow("un renommé, un propre au CCO : ajouté à la suite, l'autre reste")
            << "Update SousEnsemble set SE_NOM = 'Châssis' where SE_NUMERO = 1; "
               "Update SousEnsemble_Cco set SE_NOM = 'Emballage' where SE_NUMERO = 5"
            << "oui" << existing << ""
            << "1 1 Carrosserie et porte 150; 2 2 Module de préparation 310; 3 3 Monnayeur et "
               "lecteur de carte 150; 4 4 Carte électronique et clavier 95; 5 5 Emballage 80; "
               "6 6 Châssis 180; 7 7 Réservoirs et distributeur de gobelets 70";
        QTest::newRow("rien à reprendre")
            << "Delete from SousEnsemble"
            << ""
            << ""
            << "L'analyse de la valeur n'a aucun sous-ensemble à reprendre." << sampleKept;
    }
    void takingOverSubAssemblies() {
        QFETCH(QString, setUp);
        QFETCH(QString, answer);
        QFETCH(QString, asked);
        QFETCH(QString, notice);
        QFETCH(QString, expected);
        for (const QString& sql : setUp.split("; ", Qt::SkipEmptyParts))
            exec(sql);
        refresh();
        const QList<QVariantList> valueSide = subAssemblies("SousEnsemble");
        auto* sheet = open<TfrmSousEnsembleCco>("frmSousEnsembleCco");
        QVERIFY(sheet);
        QVERIFY(sheet->btnReprendreTaf);
        QCOMPARE(sheet->btnReprendreTaf->accessibleName(),
                 QStringLiteral("Reprendre les sous-ensembles du TAF"));
        QStringList notices;
        QObject::connect(&d().events, &StudyEvents::subAssembliesChanged, sheet,
                         [&notices](const QString& table) { notices << table; });
        if (answer == "oui")
            prompts->yes();
        else if (answer == "non")
            prompts->no();

        clickWithMouse(sheet->btnReprendreTaf);

        QStringList questions;
        for (const auto& s : prompts->shown)
            if (s.kind == "question")
                questions << s.text;
        if (asked.isEmpty()) {
            QVERIFY(questions.isEmpty());
        } else {
            QCOMPARE(questions.size(), 1);
            QVERIFY2(questions[0].startsWith(asked), qPrintable(questions[0]));
        }
        QCOMPARE(prompts->notices(), notice.isEmpty() ? QStringList() : QStringList{notice});
        QStringList rows;
        for (const QVariantList& r : subAssemblies("SousEnsemble_Cco"))
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString());
        QCOMPARE(rows.join("; "), expected);
        // The value side is read, never changed.
        QCOMPARE(subAssemblies("SousEnsemble"), valueSide);
        // The sheet shows what the file holds, and the grids built on them hear of it.
        const bool changed = answer == "oui" || (asked.isEmpty() && notice.isEmpty());
        QCOMPARE(notices, changed ? QStringList{"SousEnsemble_Cco"} : QStringList());
        QCOMPARE(d().tblSousEnsembleCco.recordCount(), int(rows.size()));
        QVERIFY(prompts->allAnswersUsed());
        QCOMPARE(prompts->unexpected, 0);
    }

    // A name typed in the list and not yet stored is stored first and matched.
    void pendingRowIsStoredFirst() {
        exec("Delete from SousEnsemble_Cco");
        refresh();
        auto* sheet = open<TfrmSousEnsembleCco>("frmSousEnsembleCco");
        QVERIFY(sheet);
        clickWithMouse(sheet, "Ajouter");
        QVERIFY(d().tblSousEnsembleCco.setValue("SE_NOM", "Module de préparation"));
        prompts->yes();
        clickWithMouse(sheet->btnReprendreTaf);
        QCOMPARE(prompts->shown.size(), 1);
        QVERIFY(prompts->shown[0].text.startsWith("La liste compte déjà 1 sous-ensemble(s)."));
        QCOMPARE(inFile("Select SE_NUMERO, SE_NOM, SE_COUT From SousEnsemble_Cco where SE_NOM "
                        "= 'Module de préparation'"),
                 (QList<QVariantList>{{1, "Module de préparation", 310}}));
        QCOMPARE(inFile("Select Count(*) From SousEnsemble_Cco")[0][0].toInt(), 5);
        QVERIFY(!sheet->hasUnsavedChanges());
    }
};

QTEST_MAIN(TestUsualPath)
#include "test_usual_path.moc"
