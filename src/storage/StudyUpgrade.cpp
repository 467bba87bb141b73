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
#include <stdexcept>

namespace zetan {

namespace {

struct StepFailed : std::runtime_error {
    explicit StepFailed(const QString& why) : std::runtime_error(why.toStdString()) {}
};

// The tables every study has had since its first version; a file without them is not a study.
const QStringList kStudyMarkers = {"Arbre",   "Caracterisation", "Critere",
                                   "Famille", "FamilleCritere",  "Fonction",
                                   "Milieu",  "Objet",           "Diagramme"};

class Upgrader {
public:
    Upgrader(QSqlDatabase database, QStringList* log) : db(database), executed(log) {}

    void run(const QStringList& lines) {
        QString why;
        if (!runStatement(db, lines, &why))
            throw StepFailed(why);
        if (executed)
            *executed << lines.join('\n');
    }

    bool hasTable(const QString& name) { return tableExists(db, name); }
    bool hasColumn(const QString& table, const QString& column) {
        return columnExists(db, table, column);
    }

    const TableDef& def(const char* name) { return *schema::table(QString::fromLatin1(name)); }

    // Creates `name` with its columns (all, or `only`) and the indexes over them.
    void create(const char* name, const QStringList& only = {}) {
        const TableDef& t = def(name);
        run(schema::createTableLines(t, only));
        for (const QStringList& index :
             schema::createIndexStatements(t, only.isEmpty() ? t.columnNames() : only))
            run(index);
    }

    void addColumns(const char* table, const QStringList& names) {
        const TableDef& t = def(table);
        for (const QString& n : names)
            run(schema::addColumnLines(t.name, *t.column(n)));
    }

    void addIndex(const char* table, const char* index) {
        const TableDef& t = def(table);
        const IndexDef& i = *t.index(QString::fromLatin1(index));
        run({QStringLiteral("CREATE %1INDEX %2 ON %3(%4)")
                 .arg(i.unique ? "UNIQUE " : "", schema::sqliteIndexName(t.name, i.name), t.name,
                      i.columns.join(", "))});
    }

    // Adds the order number and numbers the existing rows 1, 2, 3 in stored order.
    void addOrderNumber(const char* table) {
        addColumns(table, {"SE_NUMERO"});
        addIndex(table, "IDX_NUMERO");
        QSqlQuery rows(db);
        if (!rows.exec(QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(table)))
            throw StepFailed(sqliteMessage(rows.lastError()));
        QList<qint64> ids;
        while (rows.next())
            ids << rows.value(0).toLongLong();
        QSqlQuery number(db);
        number.prepare(QStringLiteral("UPDATE %1 SET SE_NUMERO = ? WHERE rowid = ?").arg(table));
        for (int i = 0; i < ids.size(); ++i) {
            number.addBindValue(i + 1);
            number.addBindValue(ids[i]);
            if (!number.exec())
                throw StepFailed(sqliteMessage(number.lastError()));
        }
    }

    void upgrade() {
        // 1
        if (!hasColumn("Fonction", "FE_MILIEUX"))
            addColumns("Fonction", {"FE_MILIEUX"});
        // 2
        if (!hasTable("Changement"))
            create("Changement");
        // 3
        if (!hasTable("Idee"))
            create("Idee");
        if (!hasColumn("Idee", "ID_QUI"))
            addColumns("Idee",
                       {"ID_QUI", "ID_QUOI", "ID_OU", "ID_QUAND", "ID_COMMENT", "ID_POURQUOI"});
        // 4
        if (!hasTable("Analyse"))
            create("Analyse");
        if (!hasTable("Diagnostic"))
            create("Diagnostic");
        // 5
        if (!hasTable("Acteur"))
            create("Acteur", {"AC_COMPTEUR", "AC_DESSIN"});
        if (!hasColumn("Acteur", "AC_TEXTE"))
            addColumns("Acteur", {"AC_TEXTE"});
        // 6
        if (!hasTable("Processus"))
            create("Processus", {"PR_COMPTEUR", "PR_DESSIN"});
        if (!hasColumn("Processus", "PR_TEXTE"))
            addColumns("Processus", {"PR_TEXTE"});
        // 7
        if (!hasColumn("Objet", "OB_DESSIN"))
            addColumns("Objet", {"OB_DESSIN"});
        if (!hasColumn("Objet", "OB_TEXTES"))
            addColumns("Objet", {"OB_TEXTES"});
        // 8
        if (!hasTable("TriCroise"))
            create("TriCroise", {"TC_COMPTEUR", "TC_GRILLE", "TC_CALCUL"});
        if (!hasColumn("TriCroise", "TC_HISTO"))
            addColumns("TriCroise", {"TC_HISTO"});
        // 9
        if (hasTable("SousEnsemble")) {
            if (!hasColumn("SousEnsemble", "SE_COUT_PROTO"))
                addColumns("SousEnsemble", {"SE_COUT_PROTO"});
        } else {
            create("SousEnsemble", {"SE_COMPTEUR", "SE_NOM", "SE_COUT", "SE_COUT_PROTO"});
        }
        // 10
        if (hasTable("Taf")) {
            if (!hasColumn("Taf", "TA_TEXTE"))
                addColumns("Taf", {"TA_TEXTE"});
            if (!hasColumn("Taf", "TA_HISTO_1"))
                addColumns("Taf", {"TA_HISTO_1", "TA_HISTO_2"});
        } else {
            create("Taf");
        }
        // 11
        for (const char* t : {"Taf_Cout", "Produit", "Produit_Cco"})
            if (!hasTable(t))
                create(t);
        if (!hasTable("SousEnsemble_Cco"))
            create("SousEnsemble_Cco", {"SE_COMPTEUR", "SE_NOM", "SE_COUT"});
        // 12
        if (hasTable("Cco")) {
            if (!hasColumn("Cco", "CC_HISTO_1"))
                addColumns("Cco", {"CC_HISTO_1", "CC_HISTO_2", "CC_HISTO_3"});
        } else {
            create("Cco");
        }
        // 13
        if (!hasTable("Cco_Cout"))
            create("Cco_Cout");
        // 14
        if (!hasTable("Planning")) {
            create("Planning");
            run({"INSERT INTO Planning (PL_GANTT_LG, PL_HISTO_HT, PL_GRILLE)",
                 "VALUES (300, 60, 0)"});
        }
        // 15, 16
        if (!hasColumn("SousEnsemble", "SE_NUMERO"))
            addOrderNumber("SousEnsemble");
        if (!hasColumn("SousEnsemble_Cco", "SE_NUMERO"))
            addOrderNumber("SousEnsemble_Cco");
        // 17
        if (!hasColumn("Objet", "OB_TC_MANUEL")) {
            addColumns("Objet", {"OB_TC_MANUEL"});
            run({"Update Objet set OB_TC_MANUEL = 0"});
        }
    }

private:
    QSqlDatabase db;
    QStringList* executed;
};

bool inTransaction(QSqlDatabase db, QString* error, const std::function<void()>& work) {
    if (!db.transaction()) {
        if (error)
            *error = sqliteMessage(db.lastError());
        return false;
    }
    try {
        work();
    } catch (const StepFailed& failed) {
        db.rollback();
        if (error)
            *error = QString::fromStdString(failed.what());
        return false;
    }
    if (!db.commit()) {
        if (error)
            *error = sqliteMessage(db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

} // namespace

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
    return inTransaction(db, error, [&] { upgrader.upgrade(); });
}

bool createStudyTables(QSqlDatabase db, QString* error) {
    Upgrader creator(db, nullptr);
    return inTransaction(db, error, [&] {
        for (const char* t : {"Arbre", "Caracterisation", "Critere", "Diagramme", "Famille",
                              "FamilleCritere", "Fonction", "Milieu"})
            creator.create(t);
        creator.create("Objet", {"OB_TEXTE", "OB_DESSIN", "OB_TEXTES"});
        for (const char* t : {"Version", "Changement", "Idee", "Analyse", "Diagnostic", "Acteur",
                              "Processus", "TriCroise"})
            creator.create(t);
    });
}

QString studyFileProblem(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Le fichier %1 ne peut pas être lu.").arg(path);
    const QByteArray header = file.read(16);
    file.close();
    if (header != QByteArray("SQLite format 3\0", 16))
        return QStringLiteral("Le fichier %1 n'est pas une étude Zetan : "
                              "ce n'est pas une base de données.")
            .arg(path);

    QString problem;
    QString error;
    const bool read = onOwnConnection(
        QStringLiteral("BaseVerification"), path, OpenMode::ReadOnly, &error, [&](QSqlDatabase db) {
            // A header alone, or a damaged first page: the schema cannot even be read.
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"))) {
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
        } else if (!hardenConnection(db)) {
            if (error)
                *error = QStringLiteral("Les protections de la base de données n'ont pas pu être "
                                        "activées sur ce fichier.");
        } else {
            done = work(db);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

} // namespace zetan
