// zetan-cli export: writes a grid stored in a study as a workbook or a CSV file, for batch use.
#include "CliCommands.h"

#include "FailureScope.h"
#include "GridExcel.h"
#include "GridModel.h"
#include "NumberFormat.h"
#include "SafeWrite.h"
#include "StudyQueries.h"
#include "StudyUpgrade.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>

namespace {

using zetan::StudyQueries::GridKind;

// Links each command-line word to the kind of stored grid that readStoredGrid searches.
struct StoredGridKind {
    const char* word; // on the command line
    GridKind kind;
};

constexpr StoredGridKind Kinds[] = {
    {"grille", GridKind::Characterisation},
    {"taf", GridKind::FunctionCost},
    {"cco", GridKind::CostTarget},
    {"changement", GridKind::Change},
};

int usage() {
    cliErr(QStringLiteral(
        "Usage : zetan-cli export ETUDE.abs grille|taf|cco|changement NOM SORTIE.xlsx|SORTIE.csv\n"
        "Écrit la grille enregistrée sous ce nom : un classeur .xlsx (formules conservées) ou "
        "un CSV en UTF-8 séparé par « ; » (valeurs telles qu'affichées).\n"));
    return 2;
}

// A field containing ';', '"' or a newline is quoted, with inner quotes doubled: a"b;c becomes
// "a""b;c". Any other text is returned unchanged.
QString csvField(const QString& text) {
    if (!text.contains(';') && !text.contains('"') && !text.contains('\n'))
        return text;
    return '"' + QString(text).replace('"', "\"\"") + '"';
}

// A number as a French spreadsheet reads it: decimal comma, no thousands separator;
// a typed number keeps its digits as typed ("0123" stays).
QString csvValue(const zetan::GridModel& grid, int col, int row) {
    // A formula cell returns its shown text, with fr::Space characters removed unless it shows an
    // error or nothing. Text that parseNumber rejects also returns as shown. A typed number loses
    // its spaces and gets a decimal comma, so if parseNumber accepts "1 234.5" it becomes
    // "1234,5".
    QString shown = grid.valueText(col, row);
    if (grid.isFormula(col, row)) {
        if (grid.hasError(col, row) || shown.isEmpty())
            return shown;
        return shown.remove(zetan::fr::Space);
    }
    if (!zetan::fr::parseNumber(shown))
        return shown;
    QString typed = shown.trimmed();
    typed.remove(QLatin1Char(' ')).remove(zetan::fr::Space).remove(QChar(0x202F));
    return typed.replace(QLatin1Char('.'), QLatin1Char(','));
}

// Rows and columns from 1: the fixed headers are the grid's own, not the user's.
bool writeCsv(const zetan::GridModel& grid, const QString& path, QString* error) {
    // Each row, the last one included, ends with "\r\n", and fields are joined with ';'.
    QString out;
    for (int r = 1; r < grid.rowCount(); ++r) {
        QStringList fields;
        for (int c = 1; c < grid.columnCount(); ++c)
            fields << csvField(csvValue(grid, c, r));
        out += fields.join(';') + "\r\n";
    }
    // toUtf8 adds no byte-order mark, so the file starts directly with the first field.
    return zetan::SafeWrite::writeFile(path, out.toUtf8(), error);
}

// Reads the stored grid of that name; the connection is read-only and closed on return.
std::optional<QByteArray> readStoredGrid(const QString& study, const StoredGridKind& kind,
                                         const QString& name, QString* error) {
    // A fresh UUID as the connection name keeps this connection apart from any other in the
    // process; it is removed once the db handle has gone out of scope.
    const QString connection = QUuid::createUuid().toString();
    std::optional<QByteArray> result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(study);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            *error = QStringLiteral("Impossible d'ouvrir l'étude %1 : %2")
                         .arg(study, db.lastError().text());
        } else {
            // Failures are checked first, so a read error is reported even if gridNamed also
            // returned a value.
            zetan::FailureScope failures;
            const std::optional<QByteArray> stored =
                zetan::StudyQueries::gridNamed(db, kind.kind, name);
            if (!failures.empty())
                *error = QStringLiteral("Lecture impossible dans l'étude %1 : %2")
                             .arg(study, failures.text());
            else if (!stored)
                *error = QStringLiteral("L'étude %1 n'a pas de grille « %2 » (%3).")
                             .arg(study, name, QString::fromLatin1(kind.word));
            else if (stored->isEmpty())
                *error = QStringLiteral("La grille « %1 » n'a jamais été enregistrée : elle est "
                                        "vide.")
                             .arg(name);
            else
                result = stored;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return result;
}

} // namespace

int exportCommand(const QStringList& args) {
    if (args.size() != 4)
        return usage();
    // The absolute path is used in every message and in protectPath.
    const QString study = QFileInfo(args[0]).absoluteFilePath();
    const QString output = args[3];
    const StoredGridKind* kind = nullptr;
    // An unknown word leaves kind null, which leads to usage and exit code 2.
    for (const StoredGridKind& k : Kinds)
        if (args[1] == QLatin1String(k.word))
            kind = &k;
    // The extension test ignores case, so OUT.XLSX writes a workbook and Out.Csv writes CSV.
    const bool xlsx = output.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
    const bool csv = output.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    if (!kind || (!xlsx && !csv))
        return usage();

    if (!QFileInfo::exists(study)) {
        cliErr(QStringLiteral("Le fichier %1 n'existe pas.\n").arg(study));
        return 1;
    }
    // A non-empty problem text means the study is refused, and the text is printed as is.
    if (const QString problem = zetan::studyFileProblem(study); !problem.isEmpty()) {
        cliErr(problem + '\n');
        return 1;
    }
    QString error;
    zetan::SafeWrite::protectPath(study, QStringLiteral("l'étude lue"));
    if (!zetan::SafeWrite::checkOutputTarget(output, &error)) {
        cliErr(error + '\n');
        return 1;
    }
    const std::optional<QByteArray> stored = readStoredGrid(study, *kind, args[2], &error);
    if (!stored) {
        cliErr(error + '\n');
        return 1;
    }
    zetan::GridModel grid;
    if (!grid.load(*stored, &error)) {
        cliErr(QStringLiteral("La grille « %1 » est endommagée : %2\n").arg(args[2], error));
        return 1;
    }
    // expandAll runs before either writer, so the xlsx and CSV paths both write the grid in its
    // expanded form.
    grid.expandAll();
    const bool written =
        xlsx ? zetan::writeGridWorkbook(grid, output, &error) : writeCsv(grid, output, &error);
    if (!written) {
        cliErr(error + '\n');
        return 1;
    }
    return 0;
}
