// Two sheets holding the same rows open at once, in one window as in the workspace: what
// one sheet's "Annuler" drops is its own changes only. Each pair: sheet A gets a change,
// sheet B is cancelled, sheet A is validated, and the value is read back with plain SQL.
#include "DataGrid.h"
#include "DatasetTableModel.h"
#include "MouseClick.h"
#include "ScriptedPrompts.h"
#include "SheetFixture.h"
#include "StudyFixtures.h"
#include "frmCritere.h"
#include "frmFamilleCritere.h"
#include "frmSaisieContexte.h"
#include "frmSaisieObjet.h"
#include "frmTriCroise.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <functional>
#include <memory>

using namespace zetan;
using namespace zetan::testing;

namespace {

using Opener = std::function<Sheet*(QWidget* parent)>;
using Change = std::function<void(Sheet* sheet)>;

// Gives a factory that builds S as a child of the given parent; S must take a QWidget* and derive
// from Sheet.
template <class S> Opener opener() {
    return [](QWidget* parent) -> Sheet* { return new S(parent); };
}

// Types into a one-line edit as the user does: focus, then keys.
void typeInto(QLineEdit* edit, const QString& text) {
    // selectAll makes the typed text replace what the edit held, e.g. a stored "Cafetière"
    // becoming "Moulin".
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    typeText(edit, text);
}

// A cell of `grid` given a value, as its editor commits it.
void setCell(DataGrid* grid, const QString& field, const QVariant& value) {
    // Finds the column by its field name and sets the current row's cell with the edit role. With
    // no current row (index -1), row 0 is used; a field with no column fails the row.
    DatasetTableModel* model = grid->tableModel();
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->fieldAt(c) == field) {
            const int row = std::max(0, grid->dataset()->currentIndex());
            QVERIFY(model->setData(model->index(row, c), value, Qt::EditRole));
            return;
        }
    QFAIL(qPrintable("no column " + field));
}

// The sheet's own command: a push button (the drawing toolbars have an "Annuler" too).
QAbstractButton* command(QWidget* sheet, const QString& caption) {
    // Only push buttons are searched, and the first with the caption is returned, nullptr when
    // none. This keeps a drawing toolbar's "Annuler" from being matched.
    for (QPushButton* b : sheet->findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

// When sheet A gets its change.
enum class When { BeforeBOpens, WhileBIsOpen, AfterBIsCancelled };

// One scenario: A gets change at the time given by when, and B is cancelled. query must then
// return a single row holding expected.
struct Pair {
    const char* name;
    Opener a;
    Change change; // on sheet A
    Opener b;      // the sheet cancelled
    When when;
    const char* query;
    QVariant expected;
    bool objectStored = false; // the study's object row exists before the sheets open
};

const QList<Pair>& pairs() {
    // Built once; each name becomes a data row tag, and the row carries its index.
    static const QList<Pair> all = {
        {"object named after the context was cancelled", opener<TfrmSaisieObjet>(),
         [](Sheet* s) { typeInto(static_cast<TfrmSaisieObjet*>(s)->edtObjet, "Cafetière"); },
         opener<TfrmSaisieContexte>(), When::AfterBIsCancelled, "SELECT OB_TEXTE FROM Objet",
         "Cafetière"},
        {"object named before the context was cancelled", opener<TfrmSaisieObjet>(),
         [](Sheet* s) { typeInto(static_cast<TfrmSaisieObjet*>(s)->edtObjet, "Cafetière"); },
         opener<TfrmSaisieContexte>(), When::WhileBIsOpen, "SELECT OB_TEXTE FROM Objet",
         "Cafetière"},
        {"object named before the context opened", opener<TfrmSaisieObjet>(),
         [](Sheet* s) { typeInto(static_cast<TfrmSaisieObjet*>(s)->edtObjet, "Cafetière"); },
         opener<TfrmSaisieContexte>(), When::BeforeBOpens, "SELECT OB_TEXTE FROM Objet",
         "Cafetière"},
        {"object named in the context, object sheet cancelled", opener<TfrmSaisieContexte>(),
         [](Sheet* s) { typeInto(static_cast<TfrmSaisieContexte*>(s)->edtObjet, "Moulin"); },
         opener<TfrmSaisieObjet>(), When::WhileBIsOpen, "SELECT OB_TEXTE FROM Objet", "Moulin"},
        {"object named, cross-sort cancelled", opener<TfrmSaisieObjet>(),
         [](Sheet* s) { typeInto(static_cast<TfrmSaisieObjet*>(s)->edtObjet, "Cafetière"); },
         opener<TfrmTriCroise>(), When::WhileBIsOpen, "SELECT OB_TEXTE FROM Objet", "Cafetière"},
        {"stored object renamed, cross-sort cancelled", opener<TfrmSaisieObjet>(),
         [](Sheet* s) { typeInto(static_cast<TfrmSaisieObjet*>(s)->edtObjet, "Moulin"); },
         opener<TfrmTriCroise>(), When::WhileBIsOpen, "SELECT OB_TEXTE FROM Objet", "Moulin", true},
        {"stored object renamed, context cancelled", opener<TfrmSaisieObjet>(),
         [](Sheet* s) { typeInto(static_cast<TfrmSaisieObjet*>(s)->edtObjet, "Moulin"); },
         opener<TfrmSaisieContexte>(), When::WhileBIsOpen, "SELECT OB_TEXTE FROM Objet", "Moulin",
         true},
        {"manual cross-sort switched on, context cancelled", opener<TfrmTriCroise>(),
         [](Sheet* s) {
             // A real click on the manual cross-sort box; the check expects 1 in OB_TC_MANUEL.
             QTest::mouseClick(static_cast<TfrmTriCroise*>(s)->chkManuel, Qt::LeftButton);
         },
         opener<TfrmSaisieContexte>(), When::WhileBIsOpen, "SELECT OB_TC_MANUEL FROM Objet", 1},
        {"environment element renamed, object sheet cancelled", opener<TfrmSaisieContexte>(),
         [](Sheet* s) {
             // Renames the one environment element fillStudy posted, "Cuisine", to "Atelier".
             setCell(static_cast<TfrmSaisieContexte*>(s)->dbgMilieu, "MI_NOM", "Atelier");
         },
         opener<TfrmSaisieObjet>(), When::WhileBIsOpen, "SELECT MI_NOM FROM Milieu", "Atelier"},
        {"criterion named, families cancelled", opener<TfrmCritere>(),
         [](Sheet* s) {
             // Renames the one criterion fillStudy posted, "Temps".
             setCell(static_cast<TfrmCritere*>(s)->dbgCritere, "CR_NOM", "Finesse de mouture");
         },
         opener<TfrmFamilleCritere>(), When::WhileBIsOpen, "SELECT CR_NOM FROM Critere",
         "Finesse de mouture"},
    };
    return all;
}

} // namespace

class TestSheetPairs : public QObject {
    Q_OBJECT
    std::unique_ptr<SheetFixture> fixture;
    // Recreated per row and reset before the fixture, so it never outlives the study it watches.
    std::unique_ptr<ScriptedPrompts> prompts;

    // A study with one environment element, one function and one criterion.
    void fillStudy() {
        // Each key is read after its row's post: the function is tied to the environment element
        // through FE_M1, and the criterion to the function.
        TdmdDatas& d = fixture->datas;
        QVERIFY(d.tblMilieu.append());
        d.tblMilieu.setValue("MI_NOM", "Cuisine");
        QVERIFY(d.tblMilieu.post());
        QVERIFY(d.tblFonction.append());
        d.tblFonction.setValue("FE_NUMERO", 1);
        d.tblFonction.setValue("FE_NOM", "Préparer le café");
        d.tblFonction.setValue("FE_M1", d.tblMilieu.value("MI_COMPTEUR"));
        QVERIFY(d.tblFonction.post());
        QVERIFY(d.tblCritere.append());
        d.tblCritere.setValue("CR_FONCTION", d.tblFonction.value("FE_COMPTEUR"));
        d.tblCritere.setValue("CR_NOM", "Temps");
        QVERIFY(d.tblCritere.post());
    }

private slots:
    void init() {
        fixture = std::make_unique<SheetFixture>();
        QVERIFY(fixture->newStudy());
        prompts = std::make_unique<ScriptedPrompts>();
        fillStudy();
    }
    void cleanup() {
        prompts.reset();
        fixture.reset();
    }

    void cancelOfOneSheetKeepsTheOthersChange_data() {
        QTest::addColumn<int>("pair");
        for (int i = 0; i < pairs().size(); ++i)
            QTest::newRow(pairs()[i].name) << i;
    }
    void cancelOfOneSheetKeepsTheOthersChange() {
        QFETCH(int, pair);
        const Pair& p = pairs()[pair];
        // Rows flagged objectStored post an object named "Cafetière" before any sheet opens, so A
        // renames a stored row instead of creating one.
        if (p.objectStored) {
            Dataset& objet = fixture->datas.tblObjet;
            QVERIFY(objet.append());
            objet.setValue("OB_TEXTE", "Cafetière");
            QVERIFY(objet.post());
        }
        // The workspace in small: one window, one sheet in front at a time.
        QStackedWidget workspace;
        // Both sheets are children of one stacked widget, only the one in front visible, as in the
        // workspace.
        workspace.resize(1300, 800);
        Sheet* a = p.a(&workspace);
        workspace.addWidget(a);
        workspace.show();
        QVERIFY(QTest::qWaitForWindowExposed(&workspace));
        // Waits for the window to be active before any typing or clicking.
        workspace.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&workspace));
        // Exactly one of the three checks on when applies the change: before B exists, after B is
        // built, or after B's cancel.
        if (p.when == When::BeforeBOpens)
            p.change(a);
        Sheet* b = p.b(&workspace);
        workspace.addWidget(b);
        if (p.when == When::WhileBIsOpen)
            p.change(a);
        // B is brought to the front before its own "Annuler" is clicked, then A is brought back.
        workspace.setCurrentWidget(b);
        clickWithMouse(command(b, "Annuler"));
        workspace.setCurrentWidget(a);
        if (p.when == When::AfterBIsCancelled)
            p.change(a);
        // A must still hold its change after B's cancel.
        QVERIFY(a->hasUnsavedChanges());
        clickWithMouse(command(a, "Valider"));
        QVERIFY(!a->isVisible());
        // Read back through a separate query on the file: exactly one row, holding the expected
        // value.
        QCOMPARE(queryFile(G_Code::StudyPath, p.query), (QList<QVariantList>{{p.expected}}));
        // No error prompt may have appeared anywhere in the scenario.
        QStringList errors;
        for (const ScriptedPrompts::Shown& shown : prompts->shown)
            if (shown.kind == "error")
                errors << shown.text;
        QCOMPARE(errors, QStringList());
    }
};

QTEST_MAIN(TestSheetPairs)
#include "test_sheet_pairs.moc"
