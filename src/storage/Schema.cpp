/*
 * Describes the study and parameter tables as lists of TableDef, built once on first use, and
 * turns those descriptions into SQLite statement text. Lookups by table, column and index name
 * ignore case and return the first match or null. columnLine, createTableLines,
 * createIndexStatements and addColumnLines produce each statement as a list of lines, and
 * sqliteType gives the SQLite type written for each ColumnType.
 */
#include "Schema.h"

namespace zetan {

const ColumnDef* TableDef::column(const QString& columnName) const {
    for (const ColumnDef& c : columns)
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const IndexDef* TableDef::index(const QString& indexName) const {
    for (const IndexDef& i : indexes)
        if (i.name.compare(indexName, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

QStringList TableDef::columnNames() const {
    QStringList names;
    for (const ColumnDef& c : columns)
        names << c.name;
    return names;
}

// The first AutoInc column; tables without one, such as Diagramme, Objet, Version, Verbe or Cdfc,
// give an empty name.
QString TableDef::keyColumn() const {
    for (const ColumnDef& c : columns)
        if (c.type == ColumnType::AutoInc)
            return c.name;
    return {};
}

namespace schema {

namespace {
using T = ColumnType;

// Length 0, with an empty default meaning no DEFAULT clause in columnLine.
ColumnDef col(const char* name, ColumnType type, const char* defaultValue = "") {
    return {QString::fromLatin1(name), type, 0, QString::fromLatin1(defaultValue)};
}
// Only columns built here carry a length, which is the only length fieldMaxLength reports.
ColumnDef text(const char* name, int length) {
    return {QString::fromLatin1(name), T::VarChar, length, {}};
}
// Every key index has the same name and is unique; sqliteIndexName prefixes the table, giving for
// example "Arbre_IDX_COMPTEUR", so the names do not clash in one file.
IndexDef key(const char* column) {
    return {"IDX_COMPTEUR", {QString::fromLatin1(column)}, true};
}
IndexDef idx(const char* name, QStringList columns) {
    return {QString::fromLatin1(name), std::move(columns), false};
}

// Column prefixes repeat across tables (TC_ in TriCroise and Taf_Cout, PR_ in Processus, Produit
// and Produit_Cco, DI_ in Diagramme and Diagnostic), so a column name alone does not tell its
// table.
QList<TableDef> buildStudyTables() {
    return {
        {"Arbre",
         {col("AR_COMPTEUR", T::AutoInc), text("AR_NOM", 200),
          col("AR_DESCRIPTIF", T::FormattedMemo), col("AR_DESSIN", T::WideMemo)},
         {key("AR_COMPTEUR"), idx("IDX_NOM", {"AR_NOM"})}},
        {"Caracterisation",
         {col("CA_COMPTEUR", T::AutoInc), text("CA_NOM", 250), col("CA_TABLEAU", T::WideMemo),
          col("CA_NB_FONCTION", T::Integer, "0"), col("CA_SOURCE", T::Memo)},
         {key("CA_COMPTEUR"), idx("IDX_NOM", {"CA_NOM"})}},
        {"Critere",
         {col("CR_COMPTEUR", T::AutoInc), col("CR_FONCTION", T::LargeInt), text("CR_NOM", 250),
          text("CR_NIVEAU", 250), col("CR_FLEXIBILITE", T::SmallInt, "0")},
         {key("CR_COMPTEUR"), idx("IDX_NOM", {"CR_NOM"}),
          idx("IDX_FONCTION", {"CR_FONCTION", "CR_COMPTEUR"}),
          idx("IDX_FLEXIBILITE", {"CR_FLEXIBILITE"})}},
        {"Diagramme", {col("DI_DESSIN", T::WideMemo)}, {}},
        {"Famille", {col("FA_COMPTEUR", T::AutoInc), text("FA_NOM", 200)}, {}},
        {"FamilleCritere",
         {col("FC_COMPTEUR", T::AutoInc), col("FC_FAMILLE", T::LargeInt),
          col("FC_CRITERE", T::LargeInt)},
         {key("FC_COMPTEUR"), idx("IDX_FAMILLE", {"FC_FAMILLE"}),
          idx("IDX_CRITERE", {"FC_CRITERE"})}},
        {"Fonction",
         {col("FE_COMPTEUR", T::AutoInc), col("FE_NUMERO", T::Integer), text("FE_NOM", 255),
          col("FE_M1", T::LargeInt, "0"), col("FE_M2", T::LargeInt, "0"), text("FE_MILIEUX", 255)},
         {key("FE_COMPTEUR"), idx("IDX_NUMERO", {"FE_NUMERO"})}},
        {"Milieu",
         {col("MI_COMPTEUR", T::AutoInc), text("MI_NOM", 255), text("MI_CARACTERISTIQUE", 255)},
         {key("MI_COMPTEUR"), idx("IDX_NOM", {"MI_NOM"})}},
        {"Objet",
         {text("OB_TEXTE", 255), col("OB_DESSIN", T::WideMemo), col("OB_TEXTES", T::Memo),
          col("OB_TC_MANUEL", T::Logical, "False")},
         {}},
        {"Version", {col("VE_NUMERO", T::Integer)}, {}},
        {"Changement",
         {col("CH_COMPTEUR", T::AutoInc), text("CH_NOM", 250), col("CH_TABLEAU", T::WideMemo),
          col("CH_NB_FONCTION", T::Integer, "0"), col("CH_CARACTERISATION", T::Integer, "0"),
          col("CH_SOURCE", T::Memo)},
         {key("CH_COMPTEUR"), idx("IDX_NOM", {"CH_NOM"})}},
        {"Idee",
         {col("ID_COMPTEUR", T::AutoInc), col("ID_DESSIN", T::WideMemo), col("ID_QUI", T::Memo),
          col("ID_QUOI", T::Memo), col("ID_OU", T::Memo), col("ID_QUAND", T::Memo),
          col("ID_COMMENT", T::Memo), col("ID_POURQUOI", T::Memo)},
         {key("ID_COMPTEUR")}},
        {"Analyse",
         {col("AN_COMPTEUR", T::AutoInc), col("AN_DESSIN", T::WideMemo), col("AN_PO", T::Memo),
          col("AN_EN", T::Memo), col("AN_SO", T::Memo), col("AN_TE", T::Memo),
          col("AN_EC", T::Memo), col("AN_LE", T::Memo)},
         {key("AN_COMPTEUR")}},
        {"Diagnostic",
         {col("DI_COMPTEUR", T::AutoInc), col("DI_DESSIN", T::WideMemo), col("DI_S", T::Memo),
          col("DI_W", T::Memo), col("DI_O", T::Memo), col("DI_T", T::Memo)},
         {key("DI_COMPTEUR")}},
        {"Acteur",
         {col("AC_COMPTEUR", T::AutoInc), col("AC_DESSIN", T::WideMemo), col("AC_TEXTE", T::Memo)},
         {key("AC_COMPTEUR")}},
        {"Processus",
         {col("PR_COMPTEUR", T::AutoInc), col("PR_DESSIN", T::WideMemo), col("PR_TEXTE", T::Memo)},
         {key("PR_COMPTEUR")}},
        {"TriCroise",
         {col("TC_COMPTEUR", T::AutoInc), col("TC_GRILLE", T::WideMemo),
          col("TC_CALCUL", T::WideMemo), col("TC_HISTO", T::Graphic), col("TC_MANUEL", T::Logical),
          col("TC_FONCTIONS", T::Memo)},
         {key("TC_COMPTEUR")}},
        {"SousEnsemble",
         {col("SE_COMPTEUR", T::AutoInc), text("SE_NOM", 250), col("SE_COUT", T::Currency),
          col("SE_COUT_PROTO", T::Currency), col("SE_NUMERO", T::Integer)},
         {key("SE_COMPTEUR"), idx("IDX_NOM", {"SE_NOM"}), idx("IDX_NUMERO", {"SE_NUMERO"})}},
        {"Taf",
         {col("TA_COMPTEUR", T::AutoInc), text("TA_NOM", 250), col("TA_TABLEAU", T::WideMemo),
          col("TA_CARACTERISATION", T::Integer), col("TA_NB_FONCTION", T::Integer),
          col("TA_TEXTE", T::FormattedMemo), col("TA_HISTO_1", T::Graphic),
          col("TA_HISTO_2", T::Graphic), col("TA_SOURCE", T::Memo)},
         {key("TA_COMPTEUR"), idx("IDX_NOM", {"TA_NOM"})}},
        {"Taf_Cout",
         {col("TC_COMPTEUR", T::AutoInc), col("TC_TAF", T::Integer), col("TC_ROW", T::Integer)},
         {key("TC_COMPTEUR"), idx("IDX_TAF", {"TC_TAF"}), idx("IDX_ROW", {"TC_ROW"})}},
        {"Produit",
         {col("PR_COMPTEUR", T::AutoInc), text("PR_NOM", 250), col("PR_IMG1", T::Graphic),
          col("PR_IMG2", T::Graphic)},
         {key("PR_COMPTEUR"), idx("IDX_NOM", {"PR_NOM"})}},
        {"Produit_Cco",
         {col("PR_COMPTEUR", T::AutoInc), text("PR_NOM", 250), col("PR_COUT", T::Currency),
          col("PR_IMG1", T::Graphic), col("PR_IMG2", T::Graphic)},
         {key("PR_COMPTEUR"), idx("IDX_NOM", {"PR_NOM"})}},
        {"SousEnsemble_Cco",
         {col("SE_COMPTEUR", T::AutoInc), text("SE_NOM", 250), col("SE_COUT", T::Currency),
          col("SE_NUMERO", T::Integer)},
         {key("SE_COMPTEUR"), idx("IDX_NOM", {"SE_NOM"}), idx("IDX_NUMERO", {"SE_NUMERO"})}},
        {"Cco",
         {col("CC_COMPTEUR", T::AutoInc), text("CC_NOM", 250), col("CC_TABLEAU", T::WideMemo),
          col("CC_CARACTERISATION", T::Integer), col("CC_NB_FONCTION", T::Integer),
          col("CC_TEXTE", T::FormattedMemo), col("CC_HISTO_1", T::Graphic),
          col("CC_HISTO_2", T::Graphic), col("CC_HISTO_3", T::Graphic), col("CC_SOURCE", T::Memo)},
         {key("CC_COMPTEUR"), idx("IDX_NOM", {"CC_NOM"})}},
        {"Cco_Cout",
         {col("OC_COMPTEUR", T::AutoInc), col("OC_CCO", T::Integer), col("OC_ROW", T::Integer)},
         {key("OC_COMPTEUR"), idx("IDX_CCO", {"OC_CCO"}), idx("IDX_ROW", {"OC_ROW"})}},
        {"Planning",
         {col("PL_COMPTEUR", T::AutoInc), col("PL_GANTT_LG", T::Integer),
          col("PL_HISTO_HT", T::Integer), col("PL_GRILLE", T::Integer)},
         {key("PL_COMPTEUR")}},
    };
}

// Here only Verbe_Categorie has a key column; Verbe has one plain index, and the other three
// tables have none.
QList<TableDef> buildParameterTables() {
    return {
        {"Verbe_Categorie",
         {col("VC_COMPTEUR", T::AutoInc), text("VC_NOM", 255)},
         {key("VC_COMPTEUR")}},
        {"Verbe",
         {text("VE_NOM", 255), col("VE_CATEGORIE", T::LargeInt)},
         {idx("IDX_CATEGORIE", {"VE_CATEGORIE"})}},
        {"Explication",
         {col("EX_IDEE", T::FormattedMemo), col("EX_ANALYSE", T::FormattedMemo),
          col("EX_DIAGNOSTIC", T::FormattedMemo), col("EX_ACTEUR", T::FormattedMemo),
          col("EX_PROCESSUS", T::FormattedMemo), col("EX_PROBLEMATIQUE", T::FormattedMemo),
          col("EX_TRICROISE", T::FormattedMemo)},
         {}},
        {"Presentation",
         {col("PR_CH1", T::FormattedMemo), col("PR_CH2", T::FormattedMemo),
          col("PR_CH3", T::FormattedMemo)},
         {}},
        {"Cdfc", {col("CD_PARAGRAPHE", T::Integer), col("CD_TEXTE", T::Memo)}, {}},
    };
}
} // namespace

const QList<TableDef>& studyTables() {
    // The list is built on the first call and kept for the program's life, so the pointers that
    // table() and column() return stay valid.
    static const QList<TableDef> tables = buildStudyTables();
    return tables;
}

const QList<TableDef>& parameterTables() {
    static const QList<TableDef> tables = buildParameterTables();
    return tables;
}

// Study tables are searched before parameter tables; an unknown name gives null.
const TableDef* table(const QString& name) {
    for (const QList<TableDef>* list : {&studyTables(), &parameterTables()})
        for (const TableDef& t : *list)
            if (t.name.compare(name, Qt::CaseInsensitive) == 0)
                return &t;
    return nullptr;
}

// Gives 0 for an unknown table or column and for any column that is not VarChar: ("Milieu",
// "MI_NOM") gives 255, and ("Milieu", "MI_COMPTEUR") gives 0.
int fieldMaxLength(const QString& tableName, const QString& column) {
    const TableDef* def = table(tableName);
    const ColumnDef* c = def ? def->column(column) : nullptr;
    return c && c->type == T::VarChar ? c->length : 0;
}

// AutoInc becomes an INTEGER PRIMARY KEY, which SQLite uses as the row id; the three memo kinds
// all become TEXT.
QString sqliteType(const ColumnDef& column) {
    switch (column.type) {
    case T::AutoInc:
        return "INTEGER PRIMARY KEY AUTOINCREMENT";
    case T::Integer:
        return "INTEGER";
    case T::SmallInt:
        return "SMALLINT";
    case T::LargeInt:
        return "BIGINT";
    case T::Currency:
        return "NUMERIC";
    case T::VarChar:
        return QStringLiteral("VARCHAR(%1)").arg(column.length);
    case T::Memo:
    case T::WideMemo:
    case T::FormattedMemo:
        return "TEXT";
    case T::Graphic:
        return "BLOB";
    case T::Logical:
        return "BOOLEAN";
    }
    // Reached only for a value outside the listed enumerators.
    return "TEXT";
}

QString sqliteIndexName(const QString& table, const QString& index) {
    return table + '_' + index;
}

QString columnLine(const ColumnDef& column) {
    QString line = "  " + column.name + ' ' + sqliteType(column);
    if (!column.defaultValue.isEmpty()) {
        // Boolean defaults spelled "False" or "True" are written as 0 and 1, and others as given;
        // CA_NB_FONCTION gives "  CA_NB_FONCTION INTEGER DEFAULT 0".
        const QString value = column.defaultValue.compare("False", Qt::CaseInsensitive) == 0 ? "0"
                              : column.defaultValue.compare("True", Qt::CaseInsensitive) == 0
                                  ? "1"
                                  : column.defaultValue;
        line += " DEFAULT " + value;
    }
    return line;
}

// An empty `only` keeps every column; otherwise the kept columns follow the table's order, not the
// order of `only`, and every column line but the last ends with a comma.
QStringList createTableLines(const TableDef& table, const QStringList& only) {
    QStringList lines{"CREATE TABLE " + table.name + " ("};
    QStringList columnLines;
    for (const ColumnDef& c : table.columns)
        if (only.isEmpty() || only.contains(c.name, Qt::CaseInsensitive))
            columnLines << columnLine(c);
    for (int i = 0; i < columnLines.size(); ++i)
        lines << columnLines[i] + (i + 1 < columnLines.size() ? "," : "");
    lines << ");";
    return lines;
}

// An index is left out unless all its columns are in `present`; Critere's IDX_FONCTION needs both
// CR_FONCTION and CR_COMPTEUR. Each statement is a one-line list, such as "CREATE UNIQUE INDEX
// Arbre_IDX_COMPTEUR ON Arbre(AR_COMPTEUR)".
QList<QStringList> createIndexStatements(const TableDef& table, const QStringList& present) {
    QList<QStringList> statements;
    for (const IndexDef& index : table.indexes) {
        bool complete = true;
        for (const QString& c : index.columns)
            complete = complete && present.contains(c, Qt::CaseInsensitive);
        if (!complete)
            continue;
        statements << QStringList{QStringLiteral("CREATE %1INDEX %2 ON %3(%4)")
                                      .arg(index.unique ? "UNIQUE " : "",
                                           sqliteIndexName(table.name, index.name), table.name,
                                           index.columns.join(", "))};
    }
    return statements;
}

QStringList addColumnLines(const QString& table, const ColumnDef& column) {
    // Two lines, for example "ALTER TABLE Objet ADD COLUMN" and "OB_TC_MANUEL BOOLEAN DEFAULT 0",
    // with the column line's leading spaces trimmed.
    return {"ALTER TABLE " + table + " ADD COLUMN", columnLine(column).trimmed()};
}

} // namespace schema
} // namespace zetan
