// The sample study opened as the program opens it: every sheet and grid editor shows it
// without a message and without changing anything on opening (no column added for a
// function, no grid rebuilt), so that a user exploring it is never asked to save.
#include "ActionTable.h"
#include "Datas_dmd.h"
#include "G_Code.h"
#include "ScriptedPrompts.h"
#include "Sheet.h"
#include "SheetAreas.h"
#include "SheetFixture.h"
#include "SheetRegistry.h"
#include "StudyCommands.h"
#include "StudyLifecycle.h"
#include "frmCaracterisation.h"
#include "frmChangement.h"
#include "frmTaf.h"

#include <QtTest>
#include <functional>
#include <memory>

using namespace zetan;
using namespace zetan::testing;

class TestExampleSheets : public QObject {
    Q_OBJECT
    std::unique_ptr<SheetFixture> fixture;
    ScriptedPrompts prompts;

    // Opens a sheet as its tab would hold it, then closes it without saving.
    void opensQuietly(const QString& what, const std::function<QWidget*(QWidget*)>& create) {
        prompts.clear();
        QWidget tab;
        tab.resize(850, 620);
        QWidget* sheet = create(&tab);
        QVERIFY2(sheet, qPrintable(what));
        tab.show();
        QCoreApplication::processEvents();
        QVERIFY2(prompts.notices().isEmpty(),
                 qPrintable(what + " : " + prompts.notices().join(" / ")));
        QCOMPARE(prompts.unexpected, 0);
        if (auto* s = qobject_cast<Sheet*>(sheet))
            QVERIFY2(!s->hasUnsavedChanges(), qPrintable(what));
    }

private slots:
    void initTestCase() {
        fixture = std::make_unique<SheetFixture>();
        const QString study = fixture->folder.filePath("Exemple.abs");
        QVERIFY(QFile::copy(ZETAN_BUILD_DIR "/Datas/Exemple.abs", study));
        QFile::setPermissions(study, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(openStudyCommand(study));
        QVERIFY(G_Code::StudyOpen);
        registerAllSheets();
    }
    void cleanupTestCase() { fixture.reset(); }

    void everySheetOfTheButtonBar() {
        int opened = 0;
        for (const ActionInfo& action : actionTable()) {
            const SheetEntry* entry = SheetRegistry::instance().find(action.name);
            if (!entry)
                continue;
            opensQuietly(action.name, entry->create);
            ++opened;
        }
        QVERIFY(opened > 10);
    }

    // The editors the lists open on their current row.
    void gridEditors() {
        TdmdDatas& d = dmdDatas();
        QVERIFY(d.tblCaracterisation.first());
        opensQuietly("frmCaracterisation",
                     [](QWidget* tab) { return new TfrmCaracterisation(tab); });
        QVERIFY(d.tblChangement.first());
        opensQuietly("frmChangement", [](QWidget* tab) { return new TfrmChangement(tab); });
        QVERIFY(d.tblTaf.first());
        opensQuietly("frmTaf", [](QWidget* tab) { return new TfrmTaf(tab); });
    }
};

QTEST_MAIN(TestExampleSheets)
#include "test_example_sheets.moc"
