/*
 * Brings study files up to the current schema, creates a new study's first tables, and checks
 * whether a file can be opened as a study. Upgrader wraps one connection: create, addColumns,
 * addIndex and addOrderNumber take their table, column and index definitions from the schema
 * module. upgrade() runs numbered steps, each guarded by a check for the table or column it adds,
 * so a file that is already current receives no statement. inTransaction runs the upgrade or the
 * initial creation as one transaction and passes the Upgrader's `why` back as the caller's error.
 * The checks on a file run on a separate read-only connection opened through onOwnConnection,
 * which registers, hardens, opens, closes and removes a named connection around the work.
 */
#include "StudyUpgrade.h"

#include "Datas_dmd.h"
#include "Schema.h"
#include "SqliteMessages.h"
#include "SqliteSafety.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>
#include <sqlite3.h>

namespace zetan {

namespace {

// The tables every study has had since its first version; a file without them is not a study.
const QStringList kStudyMarkers = {"Arbre",   "Caracterisation", "Critere",
                                   "Famille", "FamilleCritere",  "Fonction",
                                   "Milieu",  "Objet",           "Diagramme"};

// Every step returns false at the first statement that fails, its reason in `why`.
class Upgrader {
public:
    // `log` may be null; when it is set, each batch of lines that succeeded is appended to it,
    // joined by newlines.
    Upgrader(QSqlDatabase database, QStringList* log) : db(database), executed(log) {}

    // Message of the last failure, set by runStatement through run or by fail; inTransaction reads
    // it only after the work has returned false.
    QString why;

    // The lines go to runStatement as one statement, and only a success is logged, so the log
    // lists only what the file actually received.
    bool run(const QStringList& lines) {
        if (!runStatement(db, lines, &why))
            return false;
        if (executed)
            *executed << lines.join('\n');
        return true;
    }

    bool hasTable(const QString& name) { return tableExists(db, name); }
    bool hasColumn(const QString& table, const QString& column) {
        return columnExists(db, table, column);
    }

    // The result of schema::table is dereferenced without a check, so every name passed here must
    // be a table the schema defines.
    const TableDef& def(const char* name) { return *schema::table(QString::fromLatin1(name)); }

    // Creates `name` with its columns (all, or `only`) and the indexes over them.
    bool create(const char* name, const QStringList& only = {}) {
        const TableDef& t = def(name);
        if (!run(schema::createTableLines(t, only)))
            return false;
        // Indexes are made only over the columns actually created, so an index over a column that
        // a later step adds is not attempted here; an empty `only` means every column of the
        // table.
        for (const QStringList& index :
             schema::createIndexStatements(t, only.isEmpty() ? t.columnNames() : only))
            if (!run(index))
                return false;
        return true;
    }

    // Each name must be a column of the schema's table, since t.column is dereferenced unchecked;
    // columns are added one statement at a time, and a failure stops at that column while the
    // earlier ones wait for the transaction's rollback.
    bool addColumns(const char* table, const QStringList& names) {
        const TableDef& t = def(table);
        for (const QString& n : names)
            if (!run(schema::addColumnLines(t.name, *t.column(n))))
                return false;
        return true;
    }

    // The index text comes from the schema's definition, with the name built by sqliteIndexName; a
    // unique index gets "CREATE UNIQUE INDEX", any other "CREATE INDEX".
    bool addIndex(const char* table, const char* index) {
        const TableDef& t = def(table);
        const IndexDef& i = *t.index(QString::fromLatin1(index));
        return run({QStringLiteral("CREATE %1INDEX %2 ON %3(%4)")
                        .arg(i.unique ? "UNIQUE " : "", schema::sqliteIndexName(t.name, i.name),
                             t.name, i.columns.join(", "))});
    }

    // Adds the order number and numbers the existing rows 1, 2, 3 in stored order.
    bool addOrderNumber(const char* table) {
        // The column and its index come first, because the numbering below writes into that
        // column.
        if (!addColumns(table, {"SE_NUMERO"}) || !addIndex(table, "IDX_NUMERO"))
            return false;
        QSqlQuery rows(db);
        // All rowids are read before any update, and the updates run on a second query; rowid
        // order is the stored order.
        if (!rows.exec(QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(table)))
            return fail(rows.lastError());
        QList<qint64> ids;
        while (rows.next())
            ids << rows.value(0).toLongLong();
        QSqlQuery number(db);
        number.prepare(QStringLiteral("UPDATE %1 SET SE_NUMERO = ? WHERE rowid = ?").arg(table));
        // Example: rowids 4, 7 and 9 receive SE_NUMERO 1, 2 and 3; an empty table runs no update.
        for (int i = 0; i < ids.size(); ++i) {
            number.addBindValue(i + 1);
            number.addBindValue(ids[i]);
            if (!number.exec())
                return fail(number.lastError());
        }
        return true;
    }

    // Each step can run at every opening because it is skipped when its table or column is already
    // there. The order matters: steps 15 and 16 number tables created in steps 9 and 11, and step
    // 19 adds columns to tables created in steps 2, 10 and 12.
    bool upgrade() {
        // 1
        if (!hasColumn("Fonction", "FE_MILIEUX") && !addColumns("Fonction", {"FE_MILIEUX"}))
            return false;
        // 2
        if (!hasTable("Changement") && !create("Changement"))
            return false;
        // 3
        if (!hasTable("Idee") && !create("Idee"))
            return false;
        // Only ID_QUI is tested: when it is present, the other five are taken as present too; when
        // it is absent, all six are added.
        if (!hasColumn("Idee", "ID_QUI") &&
            !addColumns("Idee",
                        {"ID_QUI", "ID_QUOI", "ID_OU", "ID_QUAND", "ID_COMMENT", "ID_POURQUOI"}))
            return false;
        // 4
        if (!hasTable("Analyse") && !create("Analyse"))
            return false;
        if (!hasTable("Diagnostic") && !create("Diagnostic"))
            return false;
        // 5
        if (!hasTable("Acteur") && !create("Acteur", {"AC_COMPTEUR", "AC_DESSIN"}))
            return false;
        // A table created just above has only its first two columns, so this check then adds
        // AC_TEXTE; a new table and an old one reach the same shape by the same path.
        if (!hasColumn("Acteur", "AC_TEXTE") && !addColumns("Acteur", {"AC_TEXTE"}))
            return false;
        // 6
        if (!hasTable("Processus") && !create("Processus", {"PR_COMPTEUR", "PR_DESSIN"}))
            return false;
        if (!hasColumn("Processus", "PR_TEXTE") && !addColumns("Processus", {"PR_TEXTE"}))
            return false;
        // 7
        if (!hasColumn("Objet", "OB_DESSIN") && !addColumns("Objet", {"OB_DESSIN"}))
            return false;
        if (!hasColumn("Objet", "OB_TEXTES") && !addColumns("Objet", {"OB_TEXTES"}))
            return false;
        // 8
        if (!hasTable("TriCroise") &&
            !create("TriCroise", {"TC_COMPTEUR", "TC_GRILLE", "TC_CALCUL"}))
            return false;
        if (!hasColumn("TriCroise", "TC_HISTO") && !addColumns("TriCroise", {"TC_HISTO"}))
            return false;
        // 9
        if (hasTable("SousEnsemble")) {
            // An existing table can only lack SE_COUT_PROTO; a missing one is created with four
            // columns, and SE_NUMERO follows in step 15.
            if (!hasColumn("SousEnsemble", "SE_COUT_PROTO") &&
                !addColumns("SousEnsemble", {"SE_COUT_PROTO"}))
                return false;
        } else if (!create("SousEnsemble", {"SE_COMPTEUR", "SE_NOM", "SE_COUT", "SE_COUT_PROTO"})) {
            return false;
        }
        // 10
        if (hasTable("Taf")) {
            if (!hasColumn("Taf", "TA_TEXTE") && !addColumns("Taf", {"TA_TEXTE"}))
                return false;
            // TA_HISTO_1 stands for both history columns, which are added together.
            if (!hasColumn("Taf", "TA_HISTO_1") && !addColumns("Taf", {"TA_HISTO_1", "TA_HISTO_2"}))
                return false;
        } else if (!create("Taf")) {
            return false;
        }
        // 11
        for (const char* t : {"Taf_Cout", "Produit", "Produit_Cco"})
            if (!hasTable(t) && !create(t))
                return false;
        // Created without SE_NUMERO, so step 16 both adds the column and numbers the rows.
        if (!hasTable("SousEnsemble_Cco") &&
            !create("SousEnsemble_Cco", {"SE_COMPTEUR", "SE_NOM", "SE_COUT"}))
            return false;
        // 12
        if (hasTable("Cco")) {
            // CC_HISTO_1 stands for all three history columns.
            if (!hasColumn("Cco", "CC_HISTO_1") &&
                !addColumns("Cco", {"CC_HISTO_1", "CC_HISTO_2", "CC_HISTO_3"}))
                return false;
        } else if (!create("Cco")) {
            return false;
        }
        // 13
        if (!hasTable("Cco_Cout") && !create("Cco_Cout"))
            return false;
        // 14
        if (!hasTable("Planning") &&
            !(create("Planning") &&
              run({"INSERT INTO Planning (PL_GANTT_LG, PL_HISTO_HT, PL_GRILLE)",
                   "VALUES (300, 60, 0)"})))
            return false;
        // 15, 16
        if (!hasColumn("SousEnsemble", "SE_NUMERO") && !addOrderNumber("SousEnsemble"))
            return false;
        // Both sub-assembly tables get their order number the same way, each numbered in its own
        // rowid order.
        if (!hasColumn("SousEnsemble_Cco", "SE_NUMERO") && !addOrderNumber("SousEnsemble_Cco"))
            return false;
        // 17
        if (!hasColumn("Objet", "OB_TC_MANUEL") &&
            !(addColumns("Objet", {"OB_TC_MANUEL"}) && run({"Update Objet set OB_TC_MANUEL = 0"})))
            return false;
        // 18: which function each code of the stored cross-sort stood for.
        if (!hasColumn("TriCroise", "TC_FONCTIONS") && !addColumns("TriCroise", {"TC_FONCTIONS"}))
            return false;
        // 19: what each stored grid was built from (function, criterion, sub-assembly keys).
        for (const auto& [table, column] :
             {std::pair{"Caracterisation", "CA_SOURCE"}, std::pair{"Changement", "CH_SOURCE"},
              std::pair{"Taf", "TA_SOURCE"}, std::pair{"Cco", "CC_SOURCE"}})
            if (!hasColumn(table, column) && !addColumns(table, {QString::fromLatin1(column)}))
                return false;
        return true;
    }

private:
    // Used for query errors that happen outside run, so `why` carries the same kind of message
    // either way.
    bool fail(const QSqlError& error) {
        why = sqliteMessage(error);
        return false;
    }

    QSqlDatabase db;
    QStringList* executed;
};

// Runs `work` in one transaction, rolled back when it fails; `upgrader` says why.
bool inTransaction(QSqlDatabase db, const Upgrader& upgrader, QString* error,
                   const std::function<bool()>& work) {
    // When the transaction cannot begin, the work never ran and `why` is empty, so the database's
    // own error is reported.
    if (!db.transaction()) {
        if (error)
            *error = sqliteMessage(db.lastError());
        return false;
    }
    if (!work()) {
        // The rollback drops every table and column the work added before the failing step, so the
        // file is left as it was.
        db.rollback();
        if (error)
            *error = upgrader.why;
        return false;
    }
    // A failed commit reports the database error and then rolls back.
    if (!db.commit()) {
        if (error)
            *error = sqliteMessage(db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

} // namespace

// Names are compared case-insensitively; a query that fails counts as "no such table".
bool tableExists(QSqlDatabase db, const QString& table) {
    QSqlQuery q(db);
    q.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
    q.addBindValue(table);
    return q.exec() && q.next();
}

QStringList columnNames(QSqlDatabase db, const QString& table) {
    QStringList names;
    QSqlQuery q(db);
    q.prepare("SELECT name FROM pragma_table_info(?)");
    q.addBindValue(table);
    if (q.exec())
        while (q.next())
            names << q.value(0).toString();
    return names;
}

bool columnExists(QSqlDatabase db, const QString& table, const QString& column) {
    return columnNames(db, table).contains(column, Qt::CaseInsensitive);
}

// The internal sqlite_ tables are left out and the rest are sorted by name; a failed query gives
// an empty list.
QStringList tableNames(QSqlDatabase db) {
    QStringList names;
    QSqlQuery q(db);
    if (q.exec("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
               "ORDER BY name"))
        while (q.next())
            names << q.value(0).toString();
    return names;
}

bool upgradeStudy(QSqlDatabase db, QString* error, QStringList* executed) {
    Upgrader upgrader(db, executed);
    return inTransaction(db, upgrader, error, [&] { return upgrader.upgrade(); });
}

// Every base table gets all its columns except Objet, which gets three; the remaining tables and
// columns come from upgradeStudy.
bool createStudyTables(QSqlDatabase db, QString* error) {
    Upgrader creator(db, nullptr);
    return inTransaction(db, creator, error, [&] {
        for (const char* t : {"Arbre", "Caracterisation", "Critere", "Diagramme", "Famille",
                              "FamilleCritere", "Fonction", "Milieu"})
            if (!creator.create(t))
                return false;
        if (!creator.create("Objet", {"OB_TEXTE", "OB_DESSIN", "OB_TEXTES"}))
            return false;
        for (const char* t : {"Version", "Changement", "Idee", "Analyse", "Diagnostic", "Acteur",
                              "Processus", "TriCroise"})
            if (!creator.create(t))
                return false;
        return true;
    });
}

// The checks run in order: the file is readable, it has the SQLite header, its schema can be read,
// it holds no foreign objects, and it has every marker table. The first problem found is returned,
// and an empty text means the file is a study.
QString studyFileProblem(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Le fichier %1 ne peut pas être lu.").arg(path);
    // Every SQLite 3 database begins with this 16-byte header, its closing zero included; an empty
    // or shorter file fails the comparison.
    const QByteArray header = file.read(16);
    file.close();
    if (header != QByteArray("SQLite format 3\0", 16))
        return QStringLiteral("Le fichier %1 n'est pas une étude Zetan : "
                              "ce n'est pas une base de données.")
            .arg(path);

    QString problem;
    QString error;
    // The callback returns true even when it finds a problem, so a false `read` only means that
    // the connection could not be opened or hardened.
    const bool read = onOwnConnection(
        QStringLiteral("BaseVerification"), path, OpenMode::ReadOnly, &error, [&](QSqlDatabase db) {
            // A header alone, or a damaged first page: the schema cannot even be read.
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"))) {
                // SQLite extended result codes keep the primary code in their low byte, so the
                // mask lets extended codes match SQLITE_NOTADB and SQLITE_CORRUPT.
                const int code = probe.lastError().nativeErrorCode().toInt() & 0xff;
                const bool damaged = code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
                problem = (damaged ? QStringLiteral("Le fichier %1 n'est pas une étude Zetan "
                                                    "lisible.\n%2")
                                   : QStringLiteral("Le fichier %1 ne peut pas être ouvert.\n%2"))
                              .arg(path, sqliteMessage(probe.lastError()));
                return true;
            }
            // Checked first: such a file is refused whatever else it holds.
            const QStringList foreign = foreignSchemaObjects(db);
            if (!foreign.isEmpty()) {
                problem = foreignStudyObjectsMessage(foreign);
                return true;
            }
            // Every missing marker is collected, so the message names all of them at once.
            QStringList missing;
            for (const QString& t : kStudyMarkers)
                if (!tableExists(db, t))
                    missing << t;
            if (!missing.isEmpty())
                problem = QStringLiteral("Le fichier %1 n'est pas une étude Zetan : "
                                         "les tables %2 y sont absentes.")
                              .arg(path, missing.join(", "));
            return true;
        });
    if (!read)
        return QStringLiteral("Le fichier %1 ne peut pas être ouvert :\n%2").arg(path, error);
    return problem;
}

// A missing table is listed once by its name, with no entries for its columns; each other gap is
// listed as "Table.COLUMN".
QStringList missingSchemaParts(const QString& path) {
    QStringList missing;
    QString error;
    onOwnConnection(QStringLiteral("BaseControle"), path, OpenMode::ReadOnly, &error,
                    [&](QSqlDatabase db) {
                        for (const TableDef& t : schema::studyTables()) {
                            if (!tableExists(db, t.name)) {
                                missing << t.name;
                                continue;
                            }
                            const QStringList present = columnNames(db, t.name);
                            for (const QString& c : t.columnNames())
                                // TC_MANUEL exists only in created studies; nothing uses it.
                                if (!present.contains(c, Qt::CaseInsensitive) && c != "TC_MANUEL")
                                    missing << t.name + '.' + c;
                        }
                        return true;
                    });
    return missing;
}

// The QSqlDatabase handle lives only inside the inner block, so it is destroyed before
// removeDatabase, which Qt expects when a connection is removed.
bool onOwnConnection(const QString& name, const QString& path, OpenMode mode, QString* error,
                     const std::function<bool(QSqlDatabase)>& work) {
    bool done = false;
    hardenEveryConnection();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // A journal left by a crash can only be rolled back by a connection that may
        // write: read-only, SQLite refuses every read and the study looks empty.
        if (mode == OpenMode::ReadOnly && !QFile::exists(path + QStringLiteral("-journal")))
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            if (error)
                *error = sqliteMessage(db.lastError());
        } else if (hardenConnection(db, error)) {
            // The work runs only on a connection that opened and was hardened; otherwise `done`
            // stays false.
            done = work(db);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

} // namespace zetan
