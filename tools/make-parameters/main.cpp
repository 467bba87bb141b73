// Builds Datas/Parametres.abs from the readable sources in data/parametres:
//   make-parameters OUTPUT.abs SOURCE_FOLDER
// verbes.txt: "# Category" opens a category, each following line is a verb, "//" comments.
// explication/EX_*.rtf and presentation/PR_CH*.rtf: the texts, stored as they are.
#include "Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

using namespace zetan;

namespace {

// Every failure in the tool ends here with exit code 1, before the rename at the end, so an
// existing OUTPUT.abs is never replaced by a half-built file.
[[noreturn]] void die(const QString& why) {
    std::fprintf(stderr, "make-parameters: %s\n", why.toUtf8().constData());
    std::exit(1);
}

// The whole file is read as UTF-8, and an unreadable file stops the build with its path.
QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        die(QStringLiteral("impossible de lire %1").arg(path));
    return QString::fromUtf8(file.readAll());
}

void exec(QSqlQuery& query) {
    if (!query.exec())
        die(query.lastError().text());
}

// Each column name doubles as a file name, so one row is built from folder/COLUMN.rtf per column,
// bound in the order of the placeholders; for example, Presentation becomes "INSERT INTO
// Presentation (PR_CH1, PR_CH2, PR_CH3) VALUES (?, ?, ?)" filled from PR_CH1.rtf, PR_CH2.rtf and
// PR_CH3.rtf.
void insertRow(QSqlDatabase db, const QString& table, const QStringList& columns,
               const QString& folder) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, columns.join(", "), QStringList(columns.size(), "?").join(", ")));
    for (const QString& c : columns)
        q.addBindValue(readText(folder + '/' + c + ".rtf"));
    exec(q);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        die(QStringLiteral("usage : make-parameters SORTIE.abs DOSSIER_SOURCES"));
    const QString output = args[1];
    const QString source = args[2];
    // The database is built in OUTPUT.abs.tmp. A leftover work file is removed first, so SQLite
    // starts from an empty file rather than adding tables to an old one.
    const QString work = output + ".tmp";
    QFile::remove(work);

    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "parametres");
        db.setDatabaseName(work);
        if (!db.open())
            die(db.lastError().text());
        // Tables, indexes, verbs and texts all go in one transaction, committed only once every
        // step has succeeded.
        db.transaction();
        for (const TableDef& t : schema::parameterTables()) {
            QSqlQuery q(db);
            if (!q.exec(schema::createTableLines(t).join('\n')))
                die(q.lastError().text());
            for (const QStringList& index : schema::createIndexStatements(t, t.columnNames()))
                if (!q.exec(index.join('\n')))
                    die(q.lastError().text());
        }

        QSqlQuery category(db), verb(db);
        category.prepare("INSERT INTO Verbe_Categorie (VC_NOM) VALUES (?)");
        verb.prepare("INSERT INTO Verbe (VE_NOM, VE_CATEGORIE) VALUES (?, ?)");
        // -1 means no "#" line has been seen yet, so a verb placed before the first category stops
        // the build instead of being stored without a category.
        qint64 current = -1;
        const QStringList lines = readText(source + "/verbes.txt").split('\n');
        for (QString line : lines) {
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith("//"))
                continue;
            if (line.startsWith('#')) {
                category.addBindValue(line.mid(1).trimmed());
                exec(category);
                // The verbs that follow refer to this new category through its row id, until the
                // next "#" line.
                current = category.lastInsertId().toLongLong();
                continue;
            }
            if (current < 0)
                die(QStringLiteral("verbe « %1 » hors de toute catégorie").arg(line));
            verb.addBindValue(line);
            verb.addBindValue(current);
            exec(verb);
        }

        insertRow(db, "Explication",
                  {"EX_IDEE", "EX_ANALYSE", "EX_DIAGNOSTIC", "EX_ACTEUR", "EX_PROCESSUS",
                   "EX_PROBLEMATIQUE", "EX_TRICROISE"},
                  source + "/explication");
        insertRow(db, "Presentation", {"PR_CH1", "PR_CH2", "PR_CH3"}, source + "/presentation");
        if (!db.commit())
            die(db.lastError().text());
        db.close();
    }
    // This is called only after the block has closed, once no QSqlDatabase handle to "parametres"
    // is left.
    QSqlDatabase::removeDatabase("parametres");
    // QFile::rename does not overwrite an existing file, so the old output is removed first.
    QFile::remove(output);
    if (!QFile::rename(work, output))
        die(QStringLiteral("impossible d'écrire %1").arg(output));
    return 0;
}
