/*
 * Reads the tables that the study's findings are computed from into one StudyContent. Every query
 * goes through readRows, which skips a table the study lacks and passes each row of a query run
 * through StudyQueries::run to a callback. keyNames, grids and owners are shapes of that reader
 * for column sets that recur across tables. readStudyContent calls them table by table while one
 * FailureScope is alive for the whole read. If that scope is not empty at the end, it returns
 * nullopt and the scope's text instead of the content.
 */
#include "FindingQueries.h"

#include "FailureScope.h"
#include "StudyQueryRun.h"
#include "StudyUpgrade.h"

#include <QSqlQuery>
#include <functional>

namespace zetan::FindingQueries {

namespace {

// Reads every row of `sql` on `table` into `each`; a table the study does not have yet
// reads as empty (the upgrade adds it at the next opening in the program).
void readRows(const QSqlDatabase& db, const QString& table, const QString& sql,
              const std::function<void(const QSqlQuery&)>& each) {
    // An absent table returns here before any query runs, so the caller's list keeps its state,
    // which is empty for the fresh lists of readStudyContent.
    if (!tableExists(db, table))
        return;
    auto q = StudyQueries::run(db, table, sql);
    // When the run yields no query, no row is read and `each` is never called.
    if (q)
        while (q->next())
            each(*q);
}

// Key and name pairs ordered by the key, since %1 is used both as the first column and in Order
// by; for example, Milieu is read as MI_COMPTEUR, MI_NOM.
QList<KeyName> keyNames(const QSqlDatabase& db, const QString& table, const QString& key,
                        const QString& name) {
    QList<KeyName> rows;
    readRows(db, table, QStringLiteral("Select %1, %2 From %3 Order by %1").arg(key, name, table),
             [&](const QSqlQuery& q) {
                 rows.append({q.value(0).toLongLong(), q.value(1).toString()});
             });
    return rows;
}

// `always` false: the grid's bytes are read only when it has no record, the only case they
// are needed in (large grids, read at every change of the study).
QList<GridRow> grids(const QSqlDatabase& db, const QString& table, const QString& key,
                     const QString& name, const QString& grid, const QString& source, bool always) {
    // With `always` false and a record column present, the grid column becomes "Case When
    // Coalesce(CA_SOURCE, '') = '' Then CA_TABLEAU End". A row with a non-empty source then brings
    // a null grid and an empty QByteArray, and a row with a null or empty source brings its bytes.
    QList<GridRow> rows;
    // A study not upgraded yet has no record column: its grids read as never recorded.
    const bool recorded = columnExists(db, table, source);
    // The literal '' gives every row an empty source, which is what an unrecorded grid reads as.
    const QString sourceColumn = recorded ? source : QStringLiteral("''");
    const QString gridColumn =
        always || !recorded
            ? grid
            : QStringLiteral("Case When Coalesce(%1, '') = '' Then %2 End").arg(source, grid);
    // The fifth column tests the length of the real grid column rather than gridColumn, so
    // `stored` is true for any non-empty grid even when its bytes were not fetched.
    readRows(db, table,
             QStringLiteral("Select %1, %2, %3, %4, Coalesce(Length(%5), 0) > 0 From %6 "
                            "Order by %1")
                 .arg(key, name, gridColumn, sourceColumn, grid, table),
             [&](const QSqlQuery& q) {
                 rows.append({q.value(0).toLongLong(), q.value(1).toString(),
                              q.value(2).toByteArray(), q.value(3).toString(),
                              q.value(4).toBool()});
             });
    return rows;
}

// One owner value per row, in the order of the row key; duplicates are kept, so an owner with
// three rows appears three times.
QList<qint64> owners(const QSqlDatabase& db, const QString& table, const QString& key,
                     const QString& owner) {
    QList<qint64> rows;
    readRows(db, table, QStringLiteral("Select %1 From %2 Order by %3").arg(owner, table, key),
             [&](const QSqlQuery& q) { rows.append(q.value(0).toLongLong()); });
    return rows;
}

} // namespace

std::optional<StudyContent> readStudyContent(const QSqlDatabase& db, QString* error) {
    // The scope spans every read below; its state at the end alone decides between the content and
    // nullopt.
    FailureScope failures;
    StudyContent s;
    s.environment = keyNames(db, QStringLiteral("Milieu"), QStringLiteral("MI_COMPTEUR"),
                             QStringLiteral("MI_NOM"));
    // FE_COMPTEUR breaks ties, so two functions with the same FE_NUMERO still come in a fixed
    // order.
    readRows(db, QStringLiteral("Fonction"),
             QStringLiteral("Select FE_COMPTEUR, FE_NUMERO, FE_NOM, FE_M1, FE_M2 From Fonction "
                            "Order by FE_NUMERO, FE_COMPTEUR"),
             [&](const QSqlQuery& q) {
                 s.functions.append({q.value(0).toLongLong(), q.value(1).toInt(),
                                     q.value(2).toString(), q.value(3).toLongLong(),
                                     q.value(4).toLongLong()});
             });
    readRows(db, QStringLiteral("Critere"),
             QStringLiteral("Select CR_COMPTEUR, CR_FONCTION, CR_NOM From Critere "
                            "Order by CR_COMPTEUR"),
             [&](const QSqlQuery& q) {
                 s.criteria.append(
                     {q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString()});
             });
    s.families = keyNames(db, QStringLiteral("Famille"), QStringLiteral("FA_COMPTEUR"),
                          QStringLiteral("FA_NOM"));
    readRows(db, QStringLiteral("FamilleCritere"),
             QStringLiteral("Select FC_COMPTEUR, FC_FAMILLE, FC_CRITERE From FamilleCritere "
                            "Order by FC_COMPTEUR"),
             [&](const QSqlQuery& q) {
                 s.familyLinks.append(
                     {q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong()});
             });
    readRows(
        db, QStringLiteral("Arbre"),
        QStringLiteral("Select AR_COMPTEUR, AR_NOM, AR_DESSIN From Arbre Order by AR_COMPTEUR"),
        [&](const QSqlQuery& q) {
            s.trees.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
        });
    // Only the first row is read, and crossSort stays nullopt when the table is missing or empty.
    readRows(db, QStringLiteral("TriCroise"),
             QStringLiteral("Select TC_COMPTEUR, TC_GRILLE, TC_CALCUL From TriCroise "
                            "Order by TC_COMPTEUR Limit 1"),
             [&](const QSqlQuery& q) {
                 s.crossSort = CrossSortRow{q.value(0).toLongLong(), q.value(1).toByteArray(),
                                            q.value(2).toByteArray()};
             });
    // The column is checked first so that a study without it leaves manualCrossSort false instead
    // of running a query on an unknown column.
    if (columnExists(db, QStringLiteral("Objet"), QStringLiteral("OB_TC_MANUEL")))
        readRows(db, QStringLiteral("Objet"),
                 QStringLiteral("Select OB_TC_MANUEL From Objet Limit 1"),
                 [&](const QSqlQuery& q) { s.manualCrossSort = q.value(0).toBool(); });
    s.characterisations = keyNames(db, QStringLiteral("Caracterisation"),
                                   QStringLiteral("CA_COMPTEUR"), QStringLiteral("CA_NOM"));
    s.changes = keyNames(db, QStringLiteral("Changement"), QStringLiteral("CH_COMPTEUR"),
                         QStringLiteral("CH_NOM"));
    // Characterisation and change grids use `always` false, so they bring their bytes only while
    // unrecorded. Function costs and cost targets below use true and always bring them.
    s.characterisationGrids = grids(
        db, QStringLiteral("Caracterisation"), QStringLiteral("CA_COMPTEUR"),
        QStringLiteral("CA_NOM"), QStringLiteral("CA_TABLEAU"), QStringLiteral("CA_SOURCE"), false);
    s.changeGrids = grids(db, QStringLiteral("Changement"), QStringLiteral("CH_COMPTEUR"),
                          QStringLiteral("CH_NOM"), QStringLiteral("CH_TABLEAU"),
                          QStringLiteral("CH_SOURCE"), false);
    s.functionCosts =
        grids(db, QStringLiteral("Taf"), QStringLiteral("TA_COMPTEUR"), QStringLiteral("TA_NOM"),
              QStringLiteral("TA_TABLEAU"), QStringLiteral("TA_SOURCE"), true);
    s.costTargets =
        grids(db, QStringLiteral("Cco"), QStringLiteral("CC_COMPTEUR"), QStringLiteral("CC_NOM"),
              QStringLiteral("CC_TABLEAU"), QStringLiteral("CC_SOURCE"), true);
    readRows(
        db, QStringLiteral("SousEnsemble"),
        QStringLiteral("Select SE_COMPTEUR, SE_NOM, SE_COUT From SousEnsemble "
                       "Order by SE_COMPTEUR"),
        [&](const QSqlQuery& q) {
            // The cost stays a QVariant so that a null SE_COUT stays apart from a typed zero.
            s.subAssemblies.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2)});
        });
    s.costSubAssemblies = keyNames(db, QStringLiteral("SousEnsemble_Cco"),
                                   QStringLiteral("SE_COMPTEUR"), QStringLiteral("SE_NOM"));
    s.functionCostRowOwners = owners(db, QStringLiteral("Taf_Cout"), QStringLiteral("TC_COMPTEUR"),
                                     QStringLiteral("TC_TAF"));
    s.costTargetRowOwners = owners(db, QStringLiteral("Cco_Cout"), QStringLiteral("OC_COMPTEUR"),
                                   QStringLiteral("OC_CCO"));
    // The reason is copied only when the caller passed somewhere to put it.
    if (!failures.empty()) {
        if (error)
            *error = failures.text();
        return std::nullopt;
    }
    return s;
}

} // namespace zetan::FindingQueries
