/*
 * Reads and writes the study and the parameter file through one helper, run(). run() prepares the
 * statement, binds values in order, executes it on a given connection, reports any failure through
 * FailureScope and then returns no query. Readers turn rows into plain structs. Readers that must
 * tell failure from absence return std::optional, while list readers give an empty list both when
 * there are no rows and when the query fails. Grid tables and their columns come from a fixed
 * table indexed by GridKind, and key columns from the schema. Deletions, links and the stage
 * takeover run inside inOneTransaction, so a failing step rolls back every step before it.
 */
#include "StudyQueries.h"
#include "StudyQueryRun.h"

#include "Datas_dmd.h"
#include "FailureScope.h"
#include "FrenchCollation.h"
#include "GridModel.h"
#include "Schema.h"
#include "SqliteMessages.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantList>

#include <functional>

namespace zetan::StudyQueries {

// Every failure is reported before nullopt is returned, so callers only check has_value() and add
// no message of their own.
std::optional<QSqlQuery> run(const QSqlDatabase& db, const QString& table, const QString& sql,
                             const QVariantList& values) {
    if (!db.isOpen()) {
        FailureScope::report(
            QStringLiteral("La base de données de la table %1 n'est pas ouverte.").arg(table));
        return std::nullopt;
    }
    QSqlQuery query(db);
    // Each result is read once, in order, so a forward-only query is enough.
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    if (ok) {
        // Values are bound by position to the '?' marks, so their number and order must match the
        // SQL text.
        for (const QVariant& v : values)
            query.addBindValue(v);
        ok = query.exec();
    }
    if (!ok) {
        FailureScope::report(QStringLiteral("Erreur de la base de données sur la table %1 :\n%2")
                                 .arg(table, sqliteMessage(query.lastError())));
        return std::nullopt;
    }
    return query;
}

namespace {

// functionOf reads the columns by position, so their order here must stay FE_COMPTEUR, FE_NUMERO,
// FE_NOM, FE_M1, FE_M2, FE_MILIEUX.
const QString functionColumns =
    QStringLiteral("Select FE_COMPTEUR, FE_NUMERO, FE_NOM, FE_M1, FE_M2, FE_MILIEUX From Fonction");

StudyFunction functionOf(const QSqlQuery& q) {
    return {q.value(0).toLongLong(), q.value(1).toInt(),      q.value(2).toString(),
            q.value(3).toLongLong(), q.value(4).toLongLong(), q.value(5).toString()};
}

// The query is taken as an optional. A failed query gives the same empty list as a query with no
// rows.
QList<NamedKey> namedKeys(std::optional<QSqlQuery> q) {
    QList<NamedKey> list;
    if (q)
        while (q->next())
            list.append({q->value(0).toLongLong(), q->value(1).toString()});
    return list;
}

} // namespace

QList<StudyFunction> functionsByNumber() {
    QList<StudyFunction> functions;
    auto q = run(dmdDatas().projectDb(), QStringLiteral("Fonction"),
                 functionColumns + QStringLiteral(" Order by FE_NUMERO, FE_COMPTEUR"));
    if (q)
        while (q->next())
            functions.append(functionOf(*q));
    return functions;
}

// With a highest number of 7 this gives 8. The value is optional, so a query failure stays apart
// from an empty table.
std::optional<int> nextFunctionNumber() {
    auto q = run(dmdDatas().projectDb(), QStringLiteral("Fonction"),
                 QStringLiteral("Select Max(FE_NUMERO) From Fonction"));
    if (!q)
        return std::nullopt;
    // Max of no row is null, read as 0.
    return q->next() ? q->value(0).toInt() + 1 : 1;
}

// Several functions may share a number; the one with the lowest FE_COMPTEUR is returned.
std::optional<StudyFunction> functionNumbered(int number) {
    auto q = run(dmdDatas().projectDb(), QStringLiteral("Fonction"),
                 functionColumns + QStringLiteral(" Where FE_NUMERO = ? Order by FE_COMPTEUR"),
                 {number});
    if (!q || !q->next())
        return std::nullopt;
    return functionOf(*q);
}

// SQLite fails a statement whose collation is unknown, so the FRENCH collation must exist on the
// study connection.
QList<NamedKey> environmentElements() {
    return namedKeys(
        run(dmdDatas().projectDb(), QStringLiteral("Milieu"),
            QStringLiteral("Select MI_COMPTEUR, MI_NOM From Milieu "
                           "Where MI_NOM is not null Order by MI_NOM COLLATE FRENCH")));
}

// Keeps only criteria with no FamilleCritere row. A criterion in any family is left out, and ties
// on name are ordered by key.
QList<StudyCriterion> criteriaWithoutFamily() {
    QList<StudyCriterion> criteria;
    auto q = run(dmdDatas().projectDb(), QStringLiteral("Critere"),
                 QStringLiteral("Select CR_COMPTEUR, CR_NOM, CR_NIVEAU, CR_FLEXIBILITE\n"
                                "From Critere\n"
                                "where not exists (\n"
                                "Select * From FamilleCritere where CR_COMPTEUR=FC_CRITERE)\n"
                                "Order by CR_NOM COLLATE FRENCH, CR_COMPTEUR"));
    // The flexibility stays a QVariant, so a null value is kept distinct from zero.
    if (q)
        while (q->next())
            criteria.append({q->value(0).toLongLong(), q->value(1).toString(),
                             q->value(2).toString(), q->value(3)});
    return criteria;
}

// Verbs and their categories are read from the parameter file, not from the study.
QList<NamedKey> verbCategories() {
    return namedKeys(
        run(dmdDatas().parametersDb(), QStringLiteral("Verbe_Categorie"),
            QStringLiteral("Select VC_COMPTEUR, VC_NOM From Verbe_Categorie "
                           "Where VC_NOM is not null Order by VC_NOM COLLATE FRENCH")));
}

// The category key is bound as a value, and unnamed verbs are skipped.
QStringList verbsOfCategory(qint64 category) {
    QStringList verbs;
    auto q =
        run(dmdDatas().parametersDb(), QStringLiteral("Verbe"),
            QStringLiteral(
                "Select VE_NOM From Verbe "
                "Where VE_NOM is not null and VE_CATEGORIE = ? Order by VE_NOM COLLATE FRENCH"),
            {category});
    if (q)
        while (q->next())
            verbs << q->value(0).toString();
    return verbs;
}

// Families are read first, then one criteria query runs per family, ordered by link key, which is
// the order the links were added.
QList<CriteriaFamily> familiesWithCriteria() {
    QList<CriteriaFamily> families;
    const QSqlDatabase db = dmdDatas().projectDb();
    auto q = run(db, QStringLiteral("Famille"),
                 QStringLiteral("Select FA_COMPTEUR, FA_NOM From Famille Order by FA_COMPTEUR"));
    if (!q)
        return families;
    while (q->next())
        families.append({q->value(0).toLongLong(), q->value(1).toString(), {}});
    for (CriteriaFamily& family : families) {
        auto c = run(db, QStringLiteral("Critere"),
                     QStringLiteral("Select CR_NOM, CR_NIVEAU, CR_FLEXIBILITE, CR_COMPTEUR\n"
                                    "From Critere, FamilleCritere\n"
                                    "Where FC_FAMILLE=? and FC_CRITERE=CR_COMPTEUR\n"
                                    "Order by FC_COMPTEUR"),
                     {family.key});
        // A failing criteria query discards every family read so far, so the caller gets the same
        // empty list as on a first-query failure.
        if (!c)
            return {};
        while (c->next())
            family.criteria.append(
                {c->value(0).toString(), c->value(1), c->value(2), c->value(3).toLongLong()});
    }
    return families;
}

// An empty table gives 0, which is the highest key before any function exists.
std::optional<qint64> highestFunctionKey() {
    auto q = run(dmdDatas().projectDb(), QStringLiteral("Fonction"),
                 QStringLiteral("Select Max(FE_COMPTEUR) From Fonction"));
    if (!q)
        return std::nullopt;
    // Max of no row is null, read as 0.
    return q->next() ? q->value(0).toLongLong() : 0;
}

// Name, count and grid stay QVariants, so a null column is kept apart from an empty one.
std::optional<StoredCharacterisation> characterisationGrid(qint64 key) {
    auto q = run(dmdDatas().projectDb(), QStringLiteral("Caracterisation"),
                 QStringLiteral("Select CA_NOM, CA_NB_FONCTION, CA_TABLEAU\n"
                                "From Caracterisation\n"
                                "Where CA_COMPTEUR=?"),
                 {key});
    if (!q || !q->next())
        return std::nullopt;
    return StoredCharacterisation{q->value(0), q->value(1), q->value(2)};
}

QList<NamedKey> characterisationChoices() {
    QList<NamedKey> choices;
    auto q = run(dmdDatas().projectDb(), QStringLiteral("Caracterisation"),
                 QStringLiteral("Select CA_COMPTEUR, CA_NOM\n"
                                "From Caracterisation\n"
                                "Where CA_NOM is not null\n"
                                "Order by CA_NOM COLLATE FRENCH"));
    // The loop tests q before next(), so a failed query gives an empty list.
    while (q && q->next())
        choices.append({q->value(0).toLongLong(), q->value(1).toString()});
    return choices;
}

// Besides its own grid, a change row carries CH_CARACTERISATION, returned as a variant.
std::optional<StoredChange> changeGrid(qint64 key) {
    auto q = run(dmdDatas().projectDb(), QStringLiteral("Changement"),
                 QStringLiteral("Select CH_NOM, CH_NB_FONCTION, CH_TABLEAU, CH_CARACTERISATION\n"
                                "From Changement\n"
                                "Where CH_COMPTEUR=?"),
                 {key});
    if (!q || !q->next())
        return std::nullopt;
    return StoredChange{q->value(0), q->value(1), q->value(2), q->value(3)};
}

// Only the first TriCroise row by key is read. An empty blob gives an empty list without a report,
// while a blob that cannot be loaded is reported.
QList<CrossSortWeight> crossSortResult() {
    QList<CrossSortWeight> weights;
    auto q = run(dmdDatas().projectDb(), QStringLiteral("TriCroise"),
                 QStringLiteral("Select TC_CALCUL From TriCroise Order by TC_COMPTEUR"));
    if (!q || !q->next())
        return weights;
    const QByteArray stored = q->value(0).toByteArray();
    if (stored.isEmpty())
        return weights;
    GridModel grid;
    QString error;
    if (!grid.load(stored, &error)) {
        FailureScope::report(
            QStringLiteral("La grille des résultats du tri croisé n'a pas pu être lue : %1")
                .arg(error));
        return weights;
    }
    // Row 0 holds the headers and the last row the totals.
    for (int row = 1; row < grid.rowCount() - 1; ++row)
        weights.append({grid.text(0, row), grid.text(1, row), grid.valueText(4, row)});
    return weights;
}

// The table name comes from the callers' constants, never from the user.
std::optional<int> nextSubAssemblyNumber(const QString& table) {
    // The table name is put into the text because SQLite cannot bind table names. With a highest
    // SE_NUMERO of 4, the next number is 5.
    auto q = run(dmdDatas().projectDb(), table,
                 QStringLiteral("Select Max(SE_NUMERO) from %1").arg(table));
    if (!q)
        return std::nullopt;
    // Max of no row is null, read as 0.
    return q->next() ? q->value(0).toInt() + 1 : 1;
}

// The raw stored grid, for callers that load it themselves. It is empty on failure, when no row
// exists, or when the column is null.
QByteArray crossSortResultGrid() {
    auto q = run(dmdDatas().projectDb(), QStringLiteral("TriCroise"),
                 QStringLiteral("Select TC_CALCUL From TriCroise Order by TC_COMPTEUR"));
    return q && q->next() ? q->value(0).toByteArray() : QByteArray();
}

// Table and field names come from the callers' constants, never from the user.
QList<int> costRows(const CostRowTable& rows, qint64 owner) {
    QList<int> list;
    // Row numbers are read with toInt(), so a null row field gives 0.
    auto q = run(dmdDatas().projectDb(), rows.table,
                 QStringLiteral("Select %1\nFrom %2\nWhere %3=?\nOrder by %1")
                     .arg(rows.rowField, rows.table, rows.ownerField),
                 {owner});
    if (q)
        while (q->next())
            list.append(q->value(0).toInt());
    return list;
}

// Deletes every row of the owner. It succeeds even when none matched, and fails only when the
// statement fails.
bool deleteCostRows(const CostRowTable& rows, qint64 owner) {
    return run(dmdDatas().projectDb(), rows.table,
               QStringLiteral("Delete from %1 where %2=?").arg(rows.table, rows.ownerField),
               {owner})
        .has_value();
}

std::optional<StoredGridRow> storedGridRow(const QString& table, const QString& keyField,
                                           const QString& nameField, const QString& gridField,
                                           qint64 key) {
    // The field and table names are put into the text, while the key is bound. Name and grid come
    // back as variants, so null stays visible.
    auto q = run(dmdDatas().projectDb(), table,
                 QStringLiteral("Select %1, %2\nFrom %3\nWhere %4=?")
                     .arg(nameField, gridField, table, keyField),
                 {key});
    if (!q || !q->next())
        return std::nullopt;
    return StoredGridRow{q->value(0), q->value(1)};
}

std::optional<bool> gridNameTaken(const QString& table, const QString& keyField,
                                  const QString& nameField, const QString& name,
                                  std::optional<qint64> key) {
    // Every row of the table is read and compared here, which makes the result independent of SQL
    // collation.
    auto q = run(dmdDatas().projectDb(), table,
                 QStringLiteral("Select %1, %2\nFrom %3").arg(keyField, nameField, table));
    if (!q)
        return std::nullopt;
    // Compared here: SQLite's lower() and trim() know only ASCII.
    const QString wanted = name.trimmed();
    while (q->next()) {
        // `key` leaves out the row being renamed, so keeping a row's own name never counts as
        // taken.
        if (key && q->value(0).toLongLong() == *key)
            continue;
        // "  Étude " and "étude" count as the same name: both are trimmed and Qt's
        // case-insensitive compare folds É to é.
        if (q->value(1).toString().trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    // Only a query failure gives nullopt, so the caller can tell "not taken" from "not checked".
    return false;
}

} // namespace zetan::StudyQueries

namespace zetan::StudyQueries {

namespace {

QString byName(const QString& field) {
    // The collation's name comes from FrenchCollation, so it follows whatever name that module
    // gives it.
    return QStringLiteral(" Order by %1 COLLATE %2").arg(field, FrenchCollation::Name);
}

// The fields of every row, as variants.
QList<QVariantList> allRows(std::optional<QSqlQuery> q) {
    QList<QVariantList> rows;
    while (q && q->next()) {
        QVariantList row;
        // Columns are taken by position in the SELECT list, so callers index each row in the order
        // they asked for the fields.
        for (int i = 0; i < q->record().count(); ++i)
            row << q->value(i);
        rows << row;
    }
    return rows;
}

GridTable gridTableOf(const char* table, const char* name, const char* grid, const char* count,
                      const char* source) {
    // The key column is looked up in the schema, once, when the static table is built.
    const QString t = QString::fromLatin1(table);
    return {t,
            keyField(t),
            QString::fromLatin1(name),
            QString::fromLatin1(grid),
            QString::fromLatin1(count),
            QString::fromLatin1(source)};
}

} // namespace

QString keyField(const QString& table) {
    const TableDef* def = schema::table(table);
    // A table the schema does not know gives an empty key field. A statement built with it then
    // fails in run() and is reported.
    return def ? def->keyColumn() : QString();
}

const GridTable& gridTable(GridKind kind) {
    static const GridTable tables[] = {
        gridTableOf("Caracterisation", "CA_NOM", "CA_TABLEAU", "CA_NB_FONCTION", "CA_SOURCE"),
        gridTableOf("Changement", "CH_NOM", "CH_TABLEAU", "CH_NB_FONCTION", "CH_SOURCE"),
        gridTableOf("Taf", "TA_NOM", "TA_TABLEAU", "TA_NB_FONCTION", "TA_SOURCE"),
        gridTableOf("Cco", "CC_NOM", "CC_TABLEAU", "CC_NB_FONCTION", "CC_SOURCE"),
    };
    // The array is indexed by int(kind), so its order must follow GridKind's values.
    return tables[int(kind)];
}

QList<NamedGrid> storedGrids(GridKind kind) {
    const GridTable& t = gridTable(kind);
    QList<NamedGrid> grids;
    // Rows come back ordered by key, each with its id, name, grid blob and source text.
    for (const QVariantList& r :
         allRows(run(dmdDatas().projectDb(), t.table,
                     QStringLiteral("Select %1, %2, %3, %4 From %5 Order by %1")
                         .arg(t.keyField, t.nameField, t.gridField, t.sourceField, t.table))))
        grids.append({r[0].toLongLong(), r[1].toString(), r[2].toByteArray(), r[3].toString()});
    return grids;
}

QList<NamedKey> namedGrids(GridKind kind) {
    const GridTable& t = gridTable(kind);
    // Grids with no name are left out. Names are ordered with the French collation, and ties by
    // key.
    return namedKeys(run(dmdDatas().projectDb(), t.table,
                         QStringLiteral("Select %1, %2 From %3 Where %2 is not null")
                                 .arg(t.keyField, t.nameField, t.table) +
                             byName(t.nameField) + QStringLiteral(", ") + t.keyField));
}

// The connection is a parameter, so a grid can be looked up in a study other than the open one.
// When names repeat, the lowest key wins.
std::optional<QByteArray> gridNamed(const QSqlDatabase& db, GridKind kind, const QString& name) {
    const GridTable& t = gridTable(kind);
    auto q = run(db, t.table,
                 QStringLiteral("Select %1 From %2 Where %3 = ? Order by %4")
                     .arg(t.gridField, t.table, t.nameField, t.keyField),
                 {name});
    if (!q || !q->next())
        return std::nullopt;
    return q->value(0).toByteArray();
}

std::optional<QVariantList> rowFields(const QString& table, const QStringList& fields, qint64 key) {
    // The fields are joined into the SELECT list, and the key column comes from the schema.
    const QList<QVariantList> rows =
        allRows(run(dmdDatas().projectDb(), table,
                    QStringLiteral("Select %1 From %2 Where %3 = ?")
                        .arg(fields.join(QStringLiteral(", ")), table, keyField(table)),
                    {key}));
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

std::optional<QVariantList> firstRow(const QString& table, const QStringList& fields) {
    // There is no Order by, so "first" is whichever row SQLite returns first.
    const QList<QVariantList> rows = allRows(run(
        dmdDatas().projectDb(), table,
        QStringLiteral("Select %1 From %2 Limit 1").arg(fields.join(QStringLiteral(", ")), table)));
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

QList<StudyCriterion> criteriaOfFunction(qint64 function) {
    QList<StudyCriterion> criteria;
    // Criteria are linked to a function through CR_FONCTION and come back in key order.
    for (const QVariantList& r :
         allRows(run(dmdDatas().projectDb(), QStringLiteral("Critere"),
                     QStringLiteral("Select CR_COMPTEUR, CR_NOM, CR_NIVEAU, CR_FLEXIBILITE "
                                    "From Critere Where CR_FONCTION = ? Order by CR_COMPTEUR"),
                     {function})))
        criteria.append({r[0].toLongLong(), r[1].toString(), r[2].toString(), r[3]});
    return criteria;
}

QList<StoredTree> trees() {
    QList<StoredTree> list;
    for (const QVariantList& r :
         allRows(run(dmdDatas().projectDb(), QStringLiteral("Arbre"),
                     QStringLiteral("Select AR_COMPTEUR, AR_NOM, AR_DESSIN, AR_DESCRIPTIF "
                                    "From Arbre Order by AR_COMPTEUR"))))
        list.append({r[0].toLongLong(), r[1].toString(), r[2].toString(), r[3].toByteArray()});
    return list;
}

QList<SubAssemblyCost> subAssemblyCosts() {
    QList<SubAssemblyCost> list;
    // Both costs stay variants, so a cost that was never entered stays null.
    for (const QVariantList& r :
         allRows(run(dmdDatas().projectDb(), QStringLiteral("SousEnsemble"),
                     QStringLiteral("Select SE_NOM, SE_COUT, SE_COUT_PROTO From SousEnsemble") +
                         byName(QStringLiteral("SE_NOM")))))
        list.append({r[0].toString(), r[1], r[2]});
    return list;
}

bool storeFollowedGrid(GridKind kind, qint64 key, const QByteArray& grid, const QString& source,
                       qint64 functionCount) {
    const GridTable& t = gridTable(kind);
    // Grid, source and function count are written in one statement, so they change together. An
    // Update that matches no key still succeeds.
    return run(dmdDatas().projectDb(), t.table,
               QStringLiteral("Update %1 set %2 = ?, %3 = ?, %4 = ? where %5 = ?")
                   .arg(t.table, t.gridField, t.sourceField, t.countField, t.keyField),
               {grid, source, functionCount, key})
        .has_value();
}

// The table name comes from the callers' constants, never from the user.
QList<SubAssemblyRow> subAssemblyRows(const QString& table) {
    QList<SubAssemblyRow> list;
    for (const QVariantList& r :
         allRows(run(dmdDatas().projectDb(), table,
                     QStringLiteral("Select SE_COMPTEUR, SE_NOM, SE_COUT From %1 "
                                    "Order by SE_NUMERO, SE_COMPTEUR")
                         .arg(table))))
        list.append({r[0].toLongLong(), r[1].toString(), r[2].toDouble()});
    return list;
}

// The table name comes from the callers' constants, never from the user.
QStringList subAssemblyNames(const QString& table) {
    QStringList names;
    // Names are sorted with the French collation and may repeat.
    for (const QVariantList& r : allRows(run(dmdDatas().projectDb(), table,
                                             QStringLiteral("Select SE_NOM From %1").arg(table) +
                                                 byName(QStringLiteral("SE_NOM")))))
        names << r[0].toString();
    return names;
}

} // namespace zetan::StudyQueries

// ---- Deletions that keep references whole ----
namespace zetan::StudyQueries {

namespace {

// Runs `steps` between BEGIN and COMMIT on the study; a failing step or commit rolls
// everything back.
bool inOneTransaction(const QString& table, const std::function<bool(const QSqlDatabase&)>& steps) {
    QSqlDatabase db = dmdDatas().projectDb();
    if (!db.isOpen()) {
        FailureScope::report(
            QStringLiteral("La base de données de la table %1 n'est pas ouverte.").arg(table));
        return false;
    }
    // A failure to begin the transaction is reported here, since no step has run yet.
    if (!db.transaction()) {
        FailureScope::report(QStringLiteral("Erreur de la base de données sur la table %1 :\n%2")
                                 .arg(table, sqliteMessage(db.lastError())));
        return false;
    }
    if (!steps(db)) {
        // The failing step already reported through run(), so only the rollback is left.
        db.rollback(); // the failing step was reported
        return false;
    }
    if (db.commit())
        return true;
    // The error is kept before rollback(), which may replace lastError().
    const QSqlError error = db.lastError();
    db.rollback();
    FailureScope::report(QStringLiteral("Erreur de la base de données sur la table %1 :\n%2")
                             .arg(table, sqliteMessage(error)));
    return false;
}

bool runStep(const QSqlDatabase& db, const QString& table, const QString& sql,
             const QVariantList& values = {}) {
    // Reports through run() and keeps only whether the step succeeded.
    return run(db, table, sql, values).has_value();
}

} // namespace

std::optional<int> criteriaCountOfFunction(qint64 function) {
    auto q = run(dmdDatas().projectDb(), QStringLiteral("Critere"),
                 QStringLiteral("Select Count(*) From Critere where CR_FONCTION = ?"), {function});
    if (!q || !q->next())
        return std::nullopt;
    // Count(*) always gives one row, so nullopt means the query failed.
    return q->value(0).toInt();
}

bool deleteFunction(qint64 function, FunctionCriteria criteria) {
    return inOneTransaction(QStringLiteral("Fonction"), [&](const QSqlDatabase& db) {
        // With Detach, the criteria stay and lose their function. Otherwise their family links are
        // deleted before the criteria, so no FamilleCritere row points to a missing criterion. The
        // function row goes last, and && stops at the first failing step.
        const bool criteriaKept =
            criteria == FunctionCriteria::Detach
                ? runStep(db, QStringLiteral("Critere"),
                          QStringLiteral("Update Critere set CR_FONCTION = null "
                                         "where CR_FONCTION = ?"),
                          {function})
                : runStep(db, QStringLiteral("FamilleCritere"),
                          QStringLiteral("Delete from FamilleCritere where FC_CRITERE in ("
                                         "Select CR_COMPTEUR From Critere where CR_FONCTION = ?)"),
                          {function}) &&
                      runStep(db, QStringLiteral("Critere"),
                              QStringLiteral("Delete from Critere where CR_FONCTION = ?"),
                              {function});
        return criteriaKept &&
               runStep(db, QStringLiteral("Fonction"),
                       QStringLiteral("Delete from Fonction where FE_COMPTEUR = ?"), {function});
    });
}

bool deleteCriteria(const QList<qint64>& criteria) {
    return inOneTransaction(QStringLiteral("Critere"), [&](const QSqlDatabase& db) {
        // For each criterion, its links go first, then its row. A failure part way rolls back the
        // criteria already deleted. An empty list commits an empty transaction.
        for (const qint64 criterion : criteria)
            if (!runStep(db, QStringLiteral("FamilleCritere"),
                         QStringLiteral("Delete from FamilleCritere where FC_CRITERE = ?"),
                         {criterion}) ||
                !runStep(db, QStringLiteral("Critere"),
                         QStringLiteral("Delete from Critere where CR_COMPTEUR = ?"), {criterion}))
                return false;
        return true;
    });
}

bool deleteFamily(qint64 family) {
    return inOneTransaction(QStringLiteral("Famille"), [&](const QSqlDatabase& db) {
        // The links go before the family, so no FamilleCritere row keeps a deleted family. The
        // criteria themselves stay.
        return runStep(db, QStringLiteral("FamilleCritere"),
                       QStringLiteral("Delete from FamilleCritere where FC_FAMILLE = ?"),
                       {family}) &&
               runStep(db, QStringLiteral("Famille"),
                       QStringLiteral("Delete from Famille where FA_COMPTEUR = ?"), {family});
    });
}

namespace {
// The "is null" test is needed because "null not in (...)" is null in SQL, which would leave
// unlinked criteria out of the match.
const QString withoutFunction =
    QStringLiteral("CR_FONCTION is null or CR_FONCTION not in (Select FE_COMPTEUR From Fonction)");
}

// Counts the same criteria that attachCriteriaWithoutFunction moves, both using withoutFunction.
std::optional<int> criteriaWithoutFunctionCount() {
    auto q = run(dmdDatas().projectDb(), QStringLiteral("Critere"),
                 QStringLiteral("Select Count(*) From Critere where ") + withoutFunction);
    if (!q || !q->next())
        return std::nullopt;
    return q->value(0).toInt();
}

bool attachCriteriaWithoutFunction(qint64 function) {
    // One statement gives every criterion with no function, or a missing one, to `function`. It
    // succeeds even when none match.
    return run(dmdDatas().projectDb(), QStringLiteral("Critere"),
               QStringLiteral("Update Critere set CR_FONCTION = ? where ") + withoutFunction,
               {function})
        .has_value();
}

bool deleteSubAssembly(const QString& table, qint64 subAssembly) {
    // The table name goes into the SQL text: only the two stages' tables are accepted.
    if (table != QLatin1String("SousEnsemble") && table != QLatin1String("SousEnsemble_Cco")) {
        FailureScope::report(
            QStringLiteral("La table %1 n'est pas une table de sous-ensembles.").arg(table));
        return false;
    }
    // A single delete, run in a transaction so a failed commit is reported like a failed step.
    return inOneTransaction(table, [&](const QSqlDatabase& db) {
        return runStep(db, table, QStringLiteral("Delete from %1 where SE_COMPTEUR = ?").arg(table),
                       {subAssembly});
    });
}

} // namespace zetan::StudyQueries

// ---- Sub-assemblies taken over from one stage to the other ----
namespace zetan::StudyQueries {

bool takeOverValueSubAssemblies() {
    const QString table = QStringLiteral("SousEnsemble_Cco");
    // The costs of rows already in the second stage are updated first, and then the value-stage
    // rows not yet present are inserted. The update therefore touches only rows that existed
    // before.
    return inOneTransaction(table, [&](const QSqlDatabase& db) {
        // Matched by name ("is": two unnamed rows match too); the first in number order
        // gives its cost when the value stage holds a name twice.
        return runStep(db, table,
                       QStringLiteral(
                           "Update SousEnsemble_Cco set SE_COUT = (Select s.SE_COUT From "
                           "SousEnsemble s where s.SE_NOM is SousEnsemble_Cco.SE_NOM Order by "
                           "s.SE_NUMERO, s.SE_COMPTEUR Limit 1)\n"
                           "where exists (Select 1 From SousEnsemble s where s.SE_NOM is "
                           "SousEnsemble_Cco.SE_NOM)"),
                       {}) &&
               runStep(db, table,
                       QStringLiteral(
                           "Insert into SousEnsemble_Cco (SE_NUMERO, SE_NOM, SE_COUT)\n"
                           "Select (Select ifnull(Max(SE_NUMERO), 0) From SousEnsemble_Cco) + "
                           "row_number() over (Order by s.SE_NUMERO, s.SE_COMPTEUR), s.SE_NOM, "
                           "s.SE_COUT\n"
                           "From SousEnsemble s where not exists (Select 1 From "
                           "SousEnsemble_Cco c where c.SE_NOM is s.SE_NOM)\n"
                           "Order by s.SE_NUMERO, s.SE_COMPTEUR"),
                       {});
    });
}

bool addCriteriaToFamily(qint64 family, const QList<qint64>& criteria) {
    const QString table = QStringLiteral("FamilleCritere");
    return inOneTransaction(table, [&](const QSqlDatabase& db) {
        // Family and criterion are bound twice because the marks are positional. An existing link
        // is skipped, and a list holding the same criterion twice adds it once, since the
        // transaction sees its own earlier insert.
        for (qint64 criterion : criteria)
            if (!runStep(db, table,
                         QStringLiteral("Insert into FamilleCritere (FC_FAMILLE, FC_CRITERE)\n"
                                        "Select ?, ? where not exists (Select 1 From "
                                        "FamilleCritere where FC_FAMILLE = ? and FC_CRITERE = ?)"),
                         {family, criterion, family, criterion}))
                return false;
        return true;
    });
}

} // namespace zetan::StudyQueries
