/*
 * Turns a failed SQLite call into a French message telling the user what happened and what to do.
 * The QSqlError overload extracts the native code and the engine's text; the int overload reduces
 * the code to its primary part, falls back to matching known English texts when the code is
 * missing or generic, and picks a message per code. Constraint failures and otherwise unmatched
 * texts are searched for the table, column or constraint they name. installSqliteMessages hands
 * this translation to setDatabaseErrorText for the program's database errors.
 */
#include "SqliteMessages.h"

#include "DatabaseErrors.h"

#include <QSqlError>

#include <sqlite3.h>

namespace zetan {

namespace {

// The engine's texts for the cases its result code does not reach us (a driver that
// reports no code, or a message passed on as text).
struct KnownText {
    const char* text;
    int code;
};
// Entries are compared with the lowercased engine text, so they must be written in lowercase; the
// first entry contained in the text wins.
constexpr KnownText kKnownTexts[] = {
    {"file is not a database", SQLITE_NOTADB},
    {"file is encrypted or is not a database", SQLITE_NOTADB},
    {"database disk image is malformed", SQLITE_CORRUPT},
    {"database or disk is full", SQLITE_FULL},
    {"attempt to write a readonly database", SQLITE_READONLY},
    {"database is locked", SQLITE_BUSY},
    {"database table is locked", SQLITE_LOCKED},
    {"unable to open database file", SQLITE_CANTOPEN},
    {"disk i/o error", SQLITE_IOERR},
    {"out of memory", SQLITE_NOMEM},
    {"access permission denied", SQLITE_PERM},
    {"string or blob too big", SQLITE_TOOBIG},
    {"driver not loaded", SQLITE_CANTOPEN},
};

// -1 means no entry matched, and the caller then keeps the code it had.
int codeFromText(const QString& text) {
    const QString lower = text.toLower();
    for (const KnownText& known : kKnownTexts)
        if (lower.contains(QLatin1String(known.text)))
            return known.code;
    return -1;
}

// "no such table: Fonction" → "Fonction".
QString after(const QString& text, const char* lead) {
    // The search ignores case; what follows the lead up to the first newline is returned trimmed,
    // e.g. "no such column: AR_NOM\nUnable to fetch row" gives "AR_NOM". Empty when the lead is
    // absent or nothing follows it, which callers read as no match.
    const qsizetype at = text.indexOf(QLatin1String(lead), 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    return text.mid(at + qsizetype(qstrlen(lead))).section('\n', 0, 0).trimmed();
}

// An empty result lets sqliteMessage go on to its generic messages.
QString errorMessage(const QString& text) {
    // Names of what was missing or refused, in the user's words where it can be.
    if (const QString table = after(text, "no such table:"); !table.isEmpty())
        return QStringLiteral("La table « %1 » est absente du fichier : ce n'est pas une étude "
                              "complète. Ouvrez-la avec Zetan pour la mettre à jour, ou "
                              "reprenez une copie de sauvegarde.")
            .arg(table);
    if (const QString column = after(text, "no such column:"); !column.isEmpty())
        return QStringLiteral("La colonne « %1 » est absente du fichier : ce n'est pas une étude "
                              "complète. Ouvrez-la avec Zetan pour la mettre à jour.")
            .arg(column);
    // Both texts mark an operation SQLite refuses on the schema or on a function; they share one
    // message.
    if (text.contains(QLatin1String("may not be modified"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("unsafe use of"), Qt::CaseInsensitive))
        return QStringLiteral("L'opération est refusée : elle pourrait endommager le fichier.");
    return {};
}

// For example "UNIQUE constraint failed: Arbre.AR_NOM" gives "(Arbre.AR_NOM)"; the foreign key
// text carries no target, so it is matched as a whole.
QString constraintMessage(const QString& text) {
    if (const QString what = after(text, "UNIQUE constraint failed:"); !what.isEmpty())
        return QStringLiteral("La valeur existe déjà (%1) : elle doit être unique.").arg(what);
    if (const QString what = after(text, "NOT NULL constraint failed:"); !what.isEmpty())
        return QStringLiteral("Une valeur obligatoire manque (%1).").arg(what);
    if (const QString what = after(text, "CHECK constraint failed:"); !what.isEmpty())
        return QStringLiteral("La valeur est refusée par le fichier (%1).").arg(what);
    if (text.contains(QLatin1String("FOREIGN KEY constraint failed"), Qt::CaseInsensitive))
        return QStringLiteral("La ligne est encore utilisée ailleurs dans l'étude.");
    // A trigger's RAISE says it in its own words.
    return text;
}

} // namespace

QString sqliteMessage(int code, const QString& engineText) {
    const QString text = engineText.trimmed();
    // Extended codes keep the primary code in the low byte, so SQLITE_IOERR_READ (266) masks to
    // SQLITE_IOERR (10); -1 stands for no code at all.
    int primary = code >= 0 ? (code & 0xff) : -1;
    // SQLITE_ERROR is generic, so a known text refines it: "database is locked" reported with code
    // 1 becomes SQLITE_BUSY.
    if (primary < 0 || primary == SQLITE_ERROR) {
        if (const int fromText = codeFromText(text); fromText >= 0)
            primary = fromText;
    }
    // Tested on the full code, before the switch, because masking would turn it into plain
    // SQLITE_READONLY and its ordinary message; a code taken from text is never this extended one.
    if (code == SQLITE_READONLY_DBMOVED)
        return QStringLiteral("Le fichier a été déplacé, renommé ou supprimé pendant qu'il était "
                              "ouvert : rien ne peut plus y être enregistré. Remettez-le à sa "
                              "place, ou rouvrez-le là où il se trouve maintenant.");
    // Codes not listed fall out of the switch and the text decides.
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
        return QStringLiteral("Le fichier est occupé par une autre commande ou un autre programme "
                              "qui l'écrit en ce moment : attendez quelques secondes, puis "
                              "recommencez.");
    case SQLITE_READONLY:
        return QStringLiteral("Le fichier est en lecture seule : rien ne peut y être enregistré. "
                              "Vérifiez que vous avez le droit d'écrire dans le fichier et dans "
                              "son dossier (un support protégé ne le permet pas), ou travaillez "
                              "sur une copie placée ailleurs.");
    case SQLITE_NOMEM:
        return QStringLiteral("La mémoire manque pour terminer l'opération : fermez d'autres "
                              "programmes, puis recommencez.");
    case SQLITE_IOERR:
        return QStringLiteral("Le disque a refusé une lecture ou une écriture : vérifiez que le "
                              "support est toujours branché ou le dossier réseau accessible, "
                              "puis recommencez.");
    case SQLITE_CORRUPT:
        return QStringLiteral("Le fichier est endommagé et ne peut pas être lu : reprenez une "
                              "copie de sauvegarde de l'étude.");
    case SQLITE_FULL:
        return QStringLiteral("Le disque est plein : la modification n'a pas été enregistrée. "
                              "Libérez de la place sur le disque, puis recommencez.");
    case SQLITE_CANTOPEN:
        return QStringLiteral("Le fichier ne peut pas être ouvert : vérifiez qu'il existe "
                              "toujours, que son dossier est accessible et que vous avez le "
                              "droit d'y lire et d'y écrire.");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("L'accès au fichier est refusé : vérifiez vos droits sur le "
                              "fichier et sur son dossier.");
    case SQLITE_TOOBIG:
        return QStringLiteral("La valeur est trop grande pour être enregistrée dans le fichier.");
    case SQLITE_NOTADB:
        return QStringLiteral("Le fichier n'est pas une base de données Zetan, ou son début est "
                              "endommagé : choisissez un fichier d'étude « .abs ».");
    case SQLITE_CONSTRAINT:
        return constraintMessage(text);
    default:
        break;
    }
    // After the known codes come the known texts, then the empty case, then the engine's own
    // words.
    if (const QString known = errorMessage(text); !known.isEmpty())
        return known;
    if (text.isEmpty())
        return QStringLiteral("Erreur inconnue de la base de données.");
    // Nothing we know: the engine's words stay, as a detail for whoever helps the user.
    return code >= 0 ? QStringLiteral("Erreur de la base de données (code %1) : %2")
                           .arg(QString::number(code), text)
                     : QStringLiteral("Erreur de la base de données : %1").arg(text);
}

// nativeErrorCode is text; empty or non-numeric gives -1, leaving the choice to the engine text
// matching.
QString sqliteMessage(const QSqlError& error) {
    bool isNumber = false;
    const int code = error.nativeErrorCode().toInt(&isNumber);
    // The engine's text alone: Qt's own part ("Unable to fetch row") says nothing more.
    const QString text = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    return sqliteMessage(isNumber ? code : -1, text);
}

// The lambda forwards to the QSqlError overload.
void installSqliteMessages() {
    setDatabaseErrorText([](const QSqlError& error) { return sqliteMessage(error); });
}

} // namespace zetan
