#pragma once

// The base of the tests that drive sheets on a real study file: a new study in a
// temporary application folder, the sheets in pages of their own, scripted prompts;
// statements and reads on the study as the tests write them.

#include "G_Code.h"
#include "ScriptedPrompts.h"
#include "SheetFixture.h"
#include "SheetTabs.h"
#include "StudyFixtures.h"
#include "StudyQueries.h"
#include "StudySql.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QVariant>

#include <memory>

namespace zetan::testing {

// Rereads every table of the study, so that the sheets see what a test wrote past them.
inline void refreshStudy(TdmdDatas& datas = dmdDatas()) {
    for (Dataset* ds : datas.studyDatasets())
        QVERIFY(ds->refresh());
}

// The functions of the sample study, numbered 1, 2, 3 in this order.
inline const QStringList kSampleFunctions = {QStringLiteral("Préparer le café"),
                                             QStringLiteral("Permettre l'accès"),
                                             QStringLiteral("Résister aux chocs")};

// Adds the first `count` sample functions after the functions already there.
inline void addSampleFunctions(TdmdDatas& datas, int count = 3) {
    for (const QString& name : kSampleFunctions.mid(0, count))
        execOrFail(datas.projectDb(),
                   "Insert into Fonction (FE_NUMERO, FE_NOM) values "
                   "((Select ifnull(Max(FE_NUMERO), 0) + 1 From Fonction), ?)",
                   {name});
}

// The sample criteria: "Confort" (Bruit 30 dB flexibility 2, Chaleur without level) and
// "Sécurité" (Chocs 1 m flexibility 0), then `emptyFamilies` without criteria.
inline void addSampleCriteria(TdmdDatas& datas, const QStringList& emptyFamilies = {}) {
    QString families = QStringLiteral("('Confort'), ('Sécurité')");
    QVariantList names;
    for (const QString& name : emptyFamilies) {
        families += QStringLiteral(", (?)");
        names << name;
    }
    execOrFail(datas.projectDb(), "Insert into Famille (FA_NOM) values " + families, names);
    execOrFail(datas.projectDb(),
               "Insert into Critere (CR_NOM, CR_NIVEAU, CR_FLEXIBILITE) values "
               "('Bruit', '30 dB', 2), ('Chaleur', null, null), ('Chocs', '1 m', 0)");
    execOrFail(datas.projectDb(),
               "Insert into FamilleCritere (FC_FAMILLE, FC_CRITERE) values (1, 1), (1, 2), (2, 3)");
}

// The sample criteria as the queries give them: "Confort" (key 1) and "Sécurité" (key 2).
inline QList<StudyQueries::CriteriaFamily> sampleFamilies() {
    return {{1, "Confort", {{"Bruit", "30 dB", 2}, {"Chaleur", QVariant(), QVariant()}}},
            {2, "Sécurité", {{"Chocs", "1 m", 0}}}};
}

// Functions keyed and numbered 1 to `count`, named "Fonction <n>", for plain grids.
inline QList<StudyQueries::StudyFunction> numberedFunctions(int count) {
    QList<StudyQueries::StudyFunction> list;
    for (int i = 1; i <= count; ++i) {
        StudyQueries::StudyFunction f;
        f.key = i;
        f.number = i;
        f.name = QStringLiteral("Fonction %1").arg(i);
        list.append(f);
    }
    return list;
}

// Functions appended through the shared table as a sheet appends them, numbered after
// the last; `firstElement`, when given, is their FE_M1.
inline void appendFunctions(TdmdDatas& datas, const QStringList& names,
                            const QVariant& firstElement = QVariant()) {
    Dataset& f = datas.tblFonction;
    for (const QString& name : names) {
        const int number = f.recordCount() + 1;
        QVERIFY(f.append());
        f.setValue("FE_NUMERO", number);
        f.setValue("FE_NOM", name);
        if (firstElement.isValid())
            f.setValue("FE_M1", firstElement);
        QVERIFY(f.post());
    }
}

class SheetTest : public QObject {
protected:
    std::unique_ptr<SheetFixture> fixture;
    std::unique_ptr<SheetTabs> onglets;
    std::unique_ptr<ScriptedPrompts> prompts;

    TdmdDatas& d() { return fixture->datas; }

    // A new study alone, each sheet a window of its own; for init().
    bool openStudy() {
        fixture = std::make_unique<SheetFixture>();
        return fixture->newStudy();
    }
    // The sheets' deferred deletions done, then the study closed; for cleanup().
    void closeStudy() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fixture.reset();
    }

    // A new study with the sheets' workspace and prompts installed; for init().
    bool startStudy() {
        if (!openStudy())
            return false;
        onglets = std::make_unique<SheetTabs>();
        setSheetHost(onglets.get());
        prompts = std::make_unique<ScriptedPrompts>();
        return true;
    }
    // The sheets closed before the study; for cleanup().
    void endStudy() {
        onglets.reset();
        setSheetHost(nullptr);
        prompts.reset();
        fixture.reset();
    }

    // One statement on the study's connection, its values bound in order.
    void exec(const QString& sql, const QVariantList& values = {}) {
        execOrFail(d().projectDb(), sql, values);
    }
    void refresh() { refreshStudy(d()); }
    // One query on the study file, apart from the program's connections.
    QList<QVariantList> inFile(const QString& sql) { return queryFile(G_Code::StudyPath, sql); }

    // A sheet of its own, as the workspace would hold it.
    template <typename T> T* open(const QString& name) {
        SheetRequest r;
        r.name = name;
        r.create = [](QWidget* page) -> QWidget* { return new T(page); };
        return qobject_cast<T*>(onglets->openSheet(r));
    }
};

} // namespace zetan::testing
