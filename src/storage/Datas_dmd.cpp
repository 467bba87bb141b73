/*
 * Holds the program's datasets over two SQLite connections: dbProjet for the open study and
 * dbParametres for the parameter file. It opens and closes each connection together with its
 * datasets. The constructor names each dataset and its table, then sets index orders,
 * master-detail links and lookup fields between them. One instance is recorded as running;
 * instance() creates it on first use, and only that instance turns failures reported through
 * FailureScope into error prompts. connectStudy and connectParameters close what was open first,
 * so calling them again switches files.
 */
#include "Datas_dmd.h"

#include "FailureScope.h"
#include "FrenchCollation.h"
#include "Prompts.h"
#include "Schema.h"
#include "SqliteMessages.h"
#include "SqliteSafety.h"

#include <QSqlError>

#include <algorithm>

namespace zetan {

namespace {
// The first instance constructed, or the one instance() creates; cleared when that instance is
// destroyed.
TdmdDatas* running = nullptr;

QSqlDatabase openConnection(const QString& name, const QString& path) {
    hardenEveryConnection();
    // A connection already open under this name is closed and removed first, so opening again
    // replaces the old file.
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    // Names are listed in French order on both files (elements, criteria, verbs).
    if (db.open()) {
        hardenConnection(db);
        FrenchCollation::registerOn(db);
    }
    return db;
}
} // namespace

// The lines are joined with newlines into one statement. error is optional; when given, it
// receives sqliteMessage's text.
bool runStatement(QSqlDatabase db, const QStringList& lines, QString* error) {
    QSqlQuery query(db);
    if (query.exec(lines.join('\n')))
        return true;
    if (error)
        *error = sqliteMessage(query.lastError());
    return false;
}

TdmdDatas::TdmdDatas(QObject* parent) : QObject(parent) {
    installSqliteMessages();
    // Study tables use dbProjet, and the verb, text and Cdfc tables use dbParametres. Both
    // tblCritere and tblListeCritere read Critere: one is tied to the current function, the other
    // is the whole list in IDX_NOM order.
    configure(tblFonction, "tblFonction", dbProjet, "Fonction");
    configure(tblMilieu, "tblMilieu", dbProjet, "Milieu");
    configure(tblObjet, "tblObjet", dbProjet, "Objet");
    configure(tblDiagramme, "tblDiagramme", dbProjet, "Diagramme");
    configure(tblArbre, "tblArbre", dbProjet, "Arbre");
    configure(tblCritere, "tblCritere", dbProjet, "Critere");
    configure(tblListeCritere, "tblListeCritere", dbProjet, "Critere");
    configure(tblFamille, "tblFamille", dbProjet, "Famille");
    configure(tblFamilleCritere, "tblFamilleCritere", dbProjet, "FamilleCritere");
    configure(tblCaracterisation, "tblCaracterisation", dbProjet, "Caracterisation");
    configure(tblChangement, "tblChangement", dbProjet, "Changement");
    configure(tblIdee, "tblIdee", dbProjet, "Idee");
    configure(tblAnalyse, "tblAnalyse", dbProjet, "Analyse");
    configure(tblDiagnostic, "tblDiagnostic", dbProjet, "Diagnostic");
    configure(tblActeur, "tblActeur", dbProjet, "Acteur");
    configure(tblProcessus, "tblProcessus", dbProjet, "Processus");
    configure(tblTriCroise, "tblTriCroise", dbProjet, "TriCroise");
    configure(tblSousEnsemble, "tblSousEnsemble", dbProjet, "SousEnsemble");
    configure(tblTaf, "tblTaf", dbProjet, "Taf");
    configure(tblTafCout, "tblTafCout", dbProjet, "Taf_Cout");
    configure(tblProduit, "tblProduit", dbProjet, "Produit");
    configure(tblSousEnsembleCco, "tblSousEnsembleCco", dbProjet, "SousEnsemble_Cco");
    configure(tblProduitCco, "tblProduitCco", dbProjet, "Produit_Cco");
    configure(tblCco, "tblCco", dbProjet, "Cco");
    configure(tblCcoCout, "tblCcoCout", dbProjet, "Cco_Cout");
    configure(tblPlanning, "tblPlanning", dbProjet, "Planning");
    configure(tblVerbeCategorie, "tblVerbeCategorie", dbParametres, "Verbe_Categorie");
    configure(tblVerbe, "tblVerbe", dbParametres, "Verbe");
    configure(tblExplication, "tblExplication", dbParametres, "Explication");
    configure(tblPresentation, "tblPresentation", dbParametres, "Presentation");
    configure(tblCdfc, "tblCdfc", dbParametres, "Cdfc");

    // Orders and master-detail links shared by the sheets.
    setIndexName(tblCritere, "IDX_FONCTION");
    // Criteria follow the current function: CR_FONCTION matches the function's FE_COMPTEUR.
    tblCritere.setMaster(&tblFonction, "FE_COMPTEUR", "CR_FONCTION");
    setIndexName(tblListeCritere, "IDX_NOM");
    setIndexName(tblFamilleCritere, "IDX_FAMILLE");
    tblFamilleCritere.setMaster(&tblFamille, "FA_COMPTEUR", "FC_FAMILLE");
    // Each family link shows its criterion's name, level and flexibility by looking up FC_CRITERE
    // in the full criteria list.
    tblFamilleCritere.addLookupField("FC_CRITERE_LK", &tblListeCritere, "FC_CRITERE",
                                     "CR_COMPTEUR", "CR_NOM");
    tblFamilleCritere.addLookupField("FC_NIVEAU_LK", &tblListeCritere, "FC_CRITERE",
                                     "CR_COMPTEUR", "CR_NIVEAU");
    tblFamilleCritere.addLookupField("FC_FLEXIBILITE_LK", &tblListeCritere, "FC_CRITERE",
                                     "CR_COMPTEUR", "CR_FLEXIBILITE");
    // Names shown for the keys a function, a change grid or a cost table holds.
    tblFonction.addLookupField("FE_M1_LK", &tblMilieu, "FE_M1", "MI_COMPTEUR", "MI_NOM");
    tblFonction.addLookupField("FE_M2_LK", &tblMilieu, "FE_M2", "MI_COMPTEUR", "MI_NOM");
    tblChangement.addLookupField("CH_CARACTERISATION_LK", &tblCaracterisation, "CH_CARACTERISATION",
                                 "CA_COMPTEUR", "CA_NOM");
    tblTaf.addLookupField("TA_CARACTERISATION_LK", &tblCaracterisation, "TA_CARACTERISATION",
                          "CA_COMPTEUR", "CA_NOM");
    tblCco.addLookupField("CC_CARACTERISATION_LK", &tblCaracterisation, "CC_CARACTERISATION",
                          "CA_COMPTEUR", "CA_NOM");
    setIndexName(tblTafCout, "IDX_TAF");
    tblTafCout.setMaster(&tblTaf, "TA_COMPTEUR", "TC_TAF");
    setIndexName(tblCcoCout, "IDX_CCO");
    tblCcoCout.setMaster(&tblCco, "CC_COMPTEUR", "OC_CCO");
    setIndexName(tblVerbe, "IDX_CATEGORIE");
    tblVerbe.setMaster(&tblVerbeCategorie, "VC_COMPTEUR", "VE_CATEGORIE");

    // The first instance constructed becomes the running one, even one built directly rather than
    // through instance().
    if (!running)
        running = this;
    // Failures no command gathers reach the user as a message; only the module the
    // sheets share shows them, so that each one is shown once.
    if (running == this)
        connect(FailureScope::notifier(), &FailureNotifier::failureReported, this,
                [](const QString& message) { prompts().error(message); });
}

TdmdDatas::~TdmdDatas() {
    // Both connections are closed on destruction, and closeStudy also releases the study lock.
    closeStudy();
    closeParameters();
    if (running == this)
        running = nullptr;
}

TdmdDatas& TdmdDatas::instance() {
    if (!running)
        running = new TdmdDatas(); // lives until the program ends
    return *running;
}

void TdmdDatas::configure(Dataset& ds, const char* objectName, const QString& connection,
                          const QString& table) {
    ds.setObjectName(QString::fromLatin1(objectName));
    ds.setConnectionName(connection);
    ds.setTableName(table);
}

void TdmdDatas::setIndexName(Dataset& dataset, const QString& indexName) {
    // If the table or index is unknown, columns is empty, which clears the order.
    const TableDef* table = schema::table(dataset.tableName());
    const IndexDef* index = table ? table->index(indexName) : nullptr;
    const QStringList columns = index ? index->columns : QStringList();
    // An order by a name follows French order, in SQL and when a posted row is placed.
    const bool byName = std::any_of(columns.begin(), columns.end(), [](const QString& c) {
        return c.endsWith(QStringLiteral("_NOM"), Qt::CaseInsensitive);
    });
    // Setting the collation reads the rows again: only when it changes.
    const QString collation = byName ? FrenchCollation::Name : QString();
    if (dataset.orderCollation() != collation)
        dataset.setOrderCollation(collation, &FrenchCollation::compare);
    dataset.setOrderColumns(columns);
}

// connectStudy opens, and closeStudy closes, only the datasets listed here, so every study dataset
// must appear in this list.
QList<Dataset*> TdmdDatas::studyDatasets() {
    return {&tblObjet,        &tblMilieu,         &tblFonction,     &tblDiagramme,
            &tblArbre,        &tblCritere,        &tblFamille,      &tblListeCritere,
            &tblFamilleCritere, &tblCaracterisation, &tblChangement, &tblIdee,
            &tblAnalyse,      &tblDiagnostic,     &tblActeur,       &tblProcessus,
            &tblTriCroise,    &tblSousEnsemble,   &tblTaf,          &tblTafCout,
            &tblProduit,      &tblProduitCco,     &tblSousEnsembleCco, &tblCco,
            &tblCcoCout,      &tblPlanning};
}

// tblCdfc is left out, so connectParameters never opens it; closeParameters closes it separately.
QList<Dataset*> TdmdDatas::parameterDatasets() {
    return {&tblVerbeCategorie, &tblVerbe, &tblPresentation, &tblExplication};
}

bool TdmdDatas::connectStudy(const QString& path) {
    closeStudy();
    if (!openConnection(dbProjet, path).isOpen())
        return false;
    for (Dataset* ds : studyDatasets())
        if (!ds->open())
            return false;
    return true;
}

void TdmdDatas::closeStudy() {
    for (Dataset* ds : studyDatasets())
        ds->close();
    // database(name, false) fetches the connection without reopening it, so only an open
    // connection is closed.
    if (QSqlDatabase::contains(dbProjet)) {
        QSqlDatabase::database(dbProjet, false).close();
        QSqlDatabase::removeDatabase(dbProjet);
    }
    // Called every time, whether or not a study was connected.
    studyLock.release();
}

bool TdmdDatas::connectParameters(const QString& path) {
    closeParameters();
    if (!openConnection(dbParametres, path).isOpen())
        return false;
    for (Dataset* ds : parameterDatasets())
        if (!ds->open())
            return false;
    return true;
}

void TdmdDatas::closeParameters() {
    for (Dataset* ds : parameterDatasets())
        ds->close();
    tblCdfc.close();
    // Same order as closeStudy: datasets first, then the connection is closed and removed.
    if (QSqlDatabase::contains(dbParametres)) {
        QSqlDatabase::database(dbParametres, false).close();
        QSqlDatabase::removeDatabase(dbParametres);
    }
}

} // namespace zetan
