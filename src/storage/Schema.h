#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zetan {

// The one place where the tables of a study and of the parameter file are defined.
// Column types keep the names the study format is known by; `sqliteType` maps them.
enum class ColumnType {
    AutoInc,
    Integer,
    SmallInt,
    LargeInt,
    Currency,
    VarChar,
    Memo,
    WideMemo,
    FormattedMemo,
    Graphic,
    Logical
};

struct ColumnDef {
    QString name;
    ColumnType type;
    int length = 0;       // VARCHAR(n)
    QString defaultValue; // "0" or "False" where the table has a default
};

struct IndexDef {
    QString name; // as the format names it: IDX_COMPTEUR, IDX_NOM ...
    QStringList columns;
    bool unique = false;
};

struct TableDef {
    QString name;
    QList<ColumnDef> columns;
    QList<IndexDef> indexes;

    const ColumnDef* column(const QString& columnName) const;
    const IndexDef* index(const QString& indexName) const;
    QStringList columnNames() const;
    // The automatic key (the AUTOINC column, FE_COMPTEUR...); empty for a one-row table.
    QString keyColumn() const;
};

namespace schema {

// The 26 tables of a study, in the order a new study creates them then the upgrade adds them.
const QList<TableDef>& studyTables();
// Parameter file tables (Verbe_Categorie, Verbe, Explication, Presentation, Cdfc).
const QList<TableDef>& parameterTables();
// A study or parameter table by name (case-insensitive); nullptr when unknown.
const TableDef* table(const QString& name);

// The most characters a text column holds (its VARCHAR length): what an edit bound to it
// accepts. 0 for an unknown column or one without a length.
int fieldMaxLength(const QString& table, const QString& column);

// SQLite type of a column:
//   AUTOINC       INTEGER PRIMARY KEY AUTOINCREMENT (a key is never reused)
//   INTEGER       INTEGER
//   SMALLINT      SMALLINT (integer affinity)
//   LARGEINT      BIGINT (integer affinity)
//   CURRENCY      NUMERIC (amounts as numbers)
//   VARCHAR(n)    VARCHAR(n) (text affinity)
//   MEMO          TEXT
//   WIDEMEMO      TEXT (saved drawings and grids, Unicode)
//   FORMATTEDMEMO TEXT (RTF)
//   GRAPHIC       BLOB (encoded picture bytes)
//   LOGICAL       BOOLEAN holding 0 or 1; DEFAULT False is written DEFAULT 0
QString sqliteType(const ColumnDef& column);
// SQLite index names are global to a file: each table's index gets the table's name in front.
QString sqliteIndexName(const QString& table, const QString& index);
// One column's definition line without the trailing comma: "  AR_NOM VARCHAR(200)".
QString columnLine(const ColumnDef& column);

// CREATE TABLE as a list of lines (first line "CREATE TABLE Arbre (", one line per
// column, closing ");"). `only` restricts the columns (a table created in its older form).
QStringList createTableLines(const TableDef& table, const QStringList& only = {});
// CREATE INDEX statements (one per index) for the indexes whose columns all exist in `present`.
QList<QStringList> createIndexStatements(const TableDef& table, const QStringList& present);
// ALTER TABLE ... ADD COLUMN for one column, as lines.
QStringList addColumnLines(const QString& table, const ColumnDef& column);

} // namespace schema
} // namespace zetan
