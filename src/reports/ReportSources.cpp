#include "ReportSources.h"

#include "Datas_dmd.h"
#include "FrenchCollation.h"
#include "StudyQueryRun.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace zetan::ReportSources {

namespace {

// Every row of `sql` (its fields as variants); reported and empty on failure.
QList<QVariantList> rows(const QString& table, const QString& sql,
                         const QVariantList& values = {}) {
    QList<QVariantList> result;
    std::optional<QSqlQuery> query = StudyQueries::run(dmdDatas().projectDb(), table, sql, values);
    if (!query)
        return result;
    while (query->next()) {
        QVariantList row;
        for (int i = 0; i < query->record().count(); ++i)
            row << query->value(i);
        result << row;
    }
    return result;
}

QString byName(const QString& field) {
    return QStringLiteral(" Order by %1 COLLATE %2").arg(field, FrenchCollation::Name);
}

QList<NamedTable> namedTables(const QString& table, const QString& key, const QString& name) {
    QList<NamedTable> list;
    for (const QVariantList& r :
         rows(table,
              QStringLiteral("Select %1, %2 From %3 Where %2 is not null").arg(key, name, table) +
                  byName(name) + ", " + key))
        list.append({r[0].toLongLong(), r[1].toString()});
    return list;
}

QList<StoredGrid> storedGrids(const QString& table, const QString& prefix) {
    QList<StoredGrid> list;
    for (const QVariantList& r :
         rows(table,
              QStringLiteral("Select %1_COMPTEUR, %1_NOM, %1_TABLEAU From %2 Order by %1_COMPTEUR")
                  .arg(prefix, table)))
        list.append({r[0].toLongLong(), r[1].toString(), r[2].toByteArray()});
    return list;
}

std::optional<CostTable> costTable(const QString& table, const QString& prefix, int pictures,
                                   qint64 key) {
    QStringList fields{prefix + "_TABLEAU", prefix + "_TEXTE"};
    for (int i = 1; i <= pictures; ++i)
        fields << QStringLiteral("%1_HISTO_%2").arg(prefix).arg(i);
    fields << prefix + "_NOM";
    const QList<QVariantList> found = rows(table,
                                           QStringLiteral("Select %1 From %2 Where %3_COMPTEUR = ?")
                                               .arg(fields.join(", "), table, prefix),
                                           {key});
    if (found.isEmpty())
        return std::nullopt;
    CostTable result;
    result.grid = found[0][0].toByteArray();
    result.text = found[0][1].toByteArray();
    for (int i = 0; i < pictures; ++i)
        result.pictures << found[0][2 + i].toByteArray();
    result.name = found[0][2 + pictures].toString();
    return result;
}

} // namespace

std::optional<QVariantList> singleRow(const QString& table, const QStringList& fields) {
    const QList<QVariantList> found =
        rows(table, QStringLiteral("Select %1 From %2 Limit 1").arg(fields.join(", "), table));
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

QList<Criterion> criteriaOfFunction(qint64 functionKey) {
    QList<Criterion> list;
    for (const QVariantList& r :
         rows(QStringLiteral("Critere"),
              QStringLiteral("Select CR_NOM, CR_NIVEAU, CR_FLEXIBILITE From Critere "
                             "Where CR_FONCTION = ? Order by CR_COMPTEUR"),
              {functionKey}))
        list.append({r[0].toString(), r[1].toString(), r[2].toString()});
    return list;
}

QList<Family> families() {
    QList<Family> list;
    for (const QVariantList& r :
         rows(QStringLiteral("Famille"),
              QStringLiteral("Select FA_COMPTEUR, FA_NOM From Famille Order by FA_COMPTEUR"))) {
        Family family{r[0].toLongLong(), r[1].toString(), {}};
        for (const QVariantList& c :
             rows(QStringLiteral("FamilleCritere"),
                  QStringLiteral("Select CR_NOM From FamilleCritere, Critere "
                                 "Where CR_COMPTEUR = FC_CRITERE and FC_FAMILLE = ? "
                                 "Order by FC_COMPTEUR"),
                  {family.key}))
            family.criteria << c[0].toString();
        list << family;
    }
    return list;
}

QList<Tree> trees() {
    QList<Tree> list;
    for (const QVariantList& r :
         rows(QStringLiteral("Arbre"),
              QStringLiteral("Select AR_COMPTEUR, AR_NOM, AR_DESSIN, "
                             "AR_DESCRIPTIF From Arbre Order by AR_COMPTEUR")))
        list.append({r[0].toLongLong(), r[1].toString(), r[2].toString(), r[3].toByteArray()});
    return list;
}

QList<StoredGrid> characterisationGrids() {
    return storedGrids(QStringLiteral("Caracterisation"), QStringLiteral("CA"));
}

QList<StoredGrid> changeGrids() {
    return storedGrids(QStringLiteral("Changement"), QStringLiteral("CH"));
}

QList<SubAssembly> valueSubAssemblies() {
    QList<SubAssembly> list;
    for (const QVariantList& r :
         rows(QStringLiteral("SousEnsemble"),
              QStringLiteral("Select SE_NOM, SE_COUT, SE_COUT_PROTO From SousEnsemble") +
                  byName(QStringLiteral("SE_NOM"))))
        list.append({r[0].toString(), r[1], r[2]});
    return list;
}

QStringList costTargetSubAssemblies() {
    QStringList list;
    for (const QVariantList& r : rows(QStringLiteral("SousEnsemble_Cco"),
                                      QStringLiteral("Select SE_NOM From SousEnsemble_Cco") +
                                          byName(QStringLiteral("SE_NOM"))))
        list << r[0].toString();
    return list;
}

QList<NamedTable> tafTables() {
    return namedTables(QStringLiteral("Taf"), QStringLiteral("TA_COMPTEUR"),
                       QStringLiteral("TA_NOM"));
}

QList<NamedTable> ccoTables() {
    return namedTables(QStringLiteral("Cco"), QStringLiteral("CC_COMPTEUR"),
                       QStringLiteral("CC_NOM"));
}

std::optional<CostTable> tafTable(qint64 key) {
    return costTable(QStringLiteral("Taf"), QStringLiteral("TA"), 2, key);
}

std::optional<CostTable> ccoTable(qint64 key) {
    return costTable(QStringLiteral("Cco"), QStringLiteral("CC"), 3, key);
}

} // namespace zetan::ReportSources
