// zetan-cli grid: compute a grid given as CSV, write it as a workbook, or show a saved grid.
#include "CliCommands.h"

#include "GridExcel.h"
#include "GridModel.h"
#include "NumberFormat.h"
#include "SafeWrite.h"

#include <QFile>
#include <QStringList>

namespace {

// Every call the grid command cannot parse ends here. Status 2 keeps argument errors apart from
// the status 1 that failed reads and writes return.
int usage() {
    cliErr(QStringLiteral("Usage :\n"
                          "  zetan-cli grid eval FICHIER.csv\n"
                          "  zetan-cli grid xlsx ENTREE.csv SORTIE.xlsx\n"
                          "  zetan-cli grid show GRILLE.txt\n"
                          "Le CSV est en UTF-8, champs séparés par « ; » : la ligne k est la "
                          "ligne k de la grille, le champ j sa colonne j.\n"
                          "show lit une grille enregistrée et affiche toutes ses cases, "
                          "en-têtes compris, une ligne par ligne de la grille.\n"));
    return 2;
}

// One CSV line: fields separated by ";", a field may be quoted with '"' (doubled inside).
QStringList splitLine(const QString& line) {
    // Example: a;"b;""c""";d gives three fields, a, b;"c" and d. Inside quotes the semicolon is
    // kept and each doubled quote becomes one quote.
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && field.isEmpty()) {
            quoted = true;
        } else if (c == ';') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field is always added, so an empty line gives one empty field and a line ending in
    // ; gives an empty last field.
    fields << field;
    return fields;
}

// For scripts: a computed value keeps the decimal point ("1500.00"), rounded as the
// grid shows it.
QString scriptValue(const zetan::GridModel& grid, int col, int row) {
    // Only a formula with a non-empty value and no error is reformatted. QString::number with 'f'
    // writes a point and exactly two decimals whatever the display text looks like, while other
    // cells, errors included, go out as displayed.
    if (grid.isFormula(col, row) && !grid.hasError(col, row) && !grid.valueText(col, row).isEmpty())
        return QString::number(zetan::fr::round(grid.number(col, row).value_or(0), 2), 'f', 2);
    return grid.displayText(col, row);
}

QString quoteField(const QString& text) {
    // Plain values pass unchanged. Inner quotes are doubled so that splitLine reads the field
    // back: a"b becomes "a""b".
    if (!text.contains(';') && !text.contains('"'))
        return text;
    return '"' + QString(text).replace('"', "\"\"") + '"';
}

// Reads the CSV into the grid; the lines' field counts are kept for printing.
bool readCsv(const QString& path, zetan::GridModel& grid, QList<int>& widths) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        cliErr(QStringLiteral("Impossible de lire le fichier %1.\n").arg(path));
        return false;
    }
    QString content = QString::fromUtf8(file.readAll());
    // CRLF becomes LF before splitting. Only the one trailing empty line left by a final newline
    // is dropped, so a blank line elsewhere becomes a row with one empty field.
    content.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = content.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QList<QStringList> rows;
    int columns = 0;
    for (const QString& line : lines) {
        rows << splitLine(line);
        columns = std::max(columns, int(rows.last().size()));
        // widths keeps each line's own field count, so eval prints exactly the fields each line
        // had instead of padding every line to the widest.
        widths << int(rows.last().size());
    }
    // Checked before the grid allocates rows × columns cells.
    const qint64 gridColumns = qint64(columns) + 1, gridRows = qint64(rows.size()) + 1;
    if (gridColumns > zetan::GridModel::MaxColumns || gridRows > zetan::GridModel::MaxRows ||
        gridColumns * gridRows > zetan::GridModel::MaxCells) {
        cliErr(QStringLiteral("Le fichier %1 est trop grand pour une grille : %2 colonnes et %3 "
                              "lignes, au plus %4 colonnes, %5 lignes et %6 cases.\n")
                   .arg(path)
                   .arg(gridColumns)
                   .arg(gridRows)
                   .arg(zetan::GridModel::MaxColumns)
                   .arg(zetan::GridModel::MaxRows)
                   .arg(zetan::GridModel::MaxCells));
        return false;
    }
    grid.beginUpdate();
    // Recalculation stays off while the texts go in. The single recalculate() then computes
    // formulas once, with every cell they may refer to already filled.
    grid.setAutoRecalculate(false);
    grid.setColumnCount(columns + 1);
    grid.setRowCount(int(rows.size()) + 1);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            grid.setText(c + 1, r + 1, rows[r][c]);
    grid.setAutoRecalculate(true);
    grid.recalculate();
    grid.endUpdate();
    return true;
}

} // namespace

int gridCommand(const QStringList& args) {
    if (args.isEmpty())
        return usage();
    const QString verb = args.first();
    zetan::GridModel grid;
    grid.setFloatFormat(QStringLiteral("%.2f"));
    QList<int> widths;
    if (verb == "eval" && args.size() == 2) {
        if (!readCsv(args[1], grid, widths))
            return 1;
        QString out;
        // Rows and columns start at 1, so the header row and column are skipped, and each line
        // gets as many fields as it had in the file.
        for (int r = 0; r < widths.size(); ++r) {
            QStringList fields;
            for (int c = 0; c < widths[r]; ++c)
                fields << quoteField(scriptValue(grid, c + 1, r + 1));
            out += fields.join(';') + '\n';
        }
        cliOut(out);
        return 0;
    }
    if (verb == "show" && args.size() == 2) {
        QFile file(args[1]);
        if (!file.open(QIODevice::ReadOnly)) {
            cliErr(QStringLiteral("Impossible de lire le fichier %1.\n").arg(args[1]));
            return 1;
        }
        QString error;
        if (!grid.load(file.readAll(), &error)) {
            cliErr(error + '\n');
            return 1;
        }
        QString out;
        // Unlike eval, this prints every cell from row 0 and column 0, headers included, with its
        // display text and not scriptValue.
        for (int r = 0; r < grid.rowCount(); ++r) {
            QStringList fields;
            for (int c = 0; c < grid.columnCount(); ++c)
                fields << quoteField(grid.displayText(c, r));
            out += fields.join(';') + '\n';
        }
        cliOut(out);
        return 0;
    }
    if (verb == "xlsx" && args.size() == 3) {
        QString error;
        // The CSV is registered with SafeWrite before the output is checked, as the report command
        // does with its study. The check also runs before reading, so a refused output fails with
        // no work done.
        zetan::SafeWrite::protectPath(args[1], QStringLiteral("le fichier lu"));
        if (!zetan::SafeWrite::checkOutputTarget(args[2], &error)) {
            cliErr(error + '\n');
            return 1;
        }
        if (!readCsv(args[1], grid, widths))
            return 1;
        if (!zetan::writeGridWorkbook(grid, args[2], &error)) {
            cliErr(error + '\n');
            return 1;
        }
        return 0;
    }
    return usage();
}
