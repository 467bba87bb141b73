/*
 * Writes a GridModel to an .xlsx file through libxlsxwriter, cell by cell, with grid column and
 * row 1 going to the sheet's first column and row. Each cell's look (fill, bold, alignment, number
 * format) is turned into a workbook format by Formats, which builds one format per distinct look
 * and reuses it for every cell sharing that look. writeCell chooses between a formula with its
 * cached result, a number, a string or a styled blank. writeGridWorkbook checks the size against
 * the format's limits, writes into a temporary file and only then puts it in place of the target.
 */
#include "GridExcel.h"

#include "GridModel.h"
#include "NumberFormat.h"
#include "SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <cerrno>
#include <cmath>
#include <optional>
#include <xlsxwriter.h>

namespace zetan {

namespace {

// Sheet limits of the file format; a reference past them would make the file unreadable.
constexpr int MaxSheetColumns = 16384;
// Grid indices start at 1 for data, so a reference to row 1048576 is still inside the sheet.
constexpr int MaxSheetRows = 1048576;
// Longer texts are cut to this length before they are written.
constexpr int MaxStringLength = 32767;

// "0.00" for a "%.2f" display; general for the other formats.
QString numberFormatFor(const QString& printfFormat) {
    // Only a fixed "%.Nf" with one or two digits matches: "%.3f" gives "0.000", "%.0f" gives "0",
    // and "%e", "%g" or anything with a prefix give an empty format, which leaves the cell in the
    // general format.
    static const QRegularExpression fixed(QStringLiteral("^%\\.(\\d{1,2})f$"));
    const QRegularExpressionMatch m = fixed.match(printfFormat);
    if (!m.hasMatch())
        return {};
    const int decimals = m.captured(1).toInt();
    return decimals == 0 ? QStringLiteral("0") : "0." + QString(decimals, '0');
}

// Decimals as typed: "12.50" keeps two.
QString numberFormatOfText(const QString& text) {
    QString t = text.trimmed();
    // A French comma counts as the decimal point: "12,5" gives "0.0". Texts with no point or with
    // an exponent, such as "1e5", keep the general format, and "12." has no decimals so it also
    // gets none.
    t.replace(',', '.');
    const qsizetype dot = t.indexOf('.');
    if (dot < 0 || t.contains('e', Qt::CaseInsensitive))
        return {};
    const qsizetype decimals = t.size() - dot - 1;
    return decimals == 0 ? QString() : "0." + QString(decimals, '0');
}

// As the grid reads it: "1 234,50" is a number.
std::optional<double> plainNumber(const QString& text) {
    return fr::parseNumber(text);
}

// Cache of workbook formats keyed by fill, bold, alignment and number format, so a sheet with many
// cells of the same look adds one format to the workbook, not one per cell. The formats belong to
// the workbook given at construction and must not be used after it is closed.
class Formats {
public:
    explicit Formats(lxw_workbook* book) : m_book(book) {}
    lxw_format* get(const GridModel& grid, int col, int row, const QString& numberFormat) {
        const QColor bg = grid.background(col, row);
        const bool bold = grid.isBold(col, row);
        const CellAlignment align = grid.alignment(col, row);
        const QString key = QStringLiteral("%1|%2|%3|%4")
                                .arg(bg.isValid() ? bg.name() : QString())
                                .arg(int(bold))
                                .arg(int(align))
                                .arg(numberFormat);
        if (lxw_format* f = m_cache.value(key))
            return f;
        lxw_format* f = workbook_add_format(m_book);
        // Every format wraps text and centres it vertically, whatever the cell's own settings.
        format_set_text_wrap(f);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        format_set_align(f, align == CellAlignment::Right    ? LXW_ALIGN_RIGHT
                            : align == CellAlignment::Centre ? LXW_ALIGN_CENTER
                                                             : LXW_ALIGN_LEFT);
        if (bold)
            format_set_bold(f);
        if (bg.isValid()) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            // The alpha byte is masked off, since the workbook colour is plain RGB.
            format_set_bg_color(f, lxw_color_t(bg.rgb() & 0xffffff));
        }
        if (!numberFormat.isEmpty())
            format_set_num_format(f, numberFormat.toUtf8().constData());
        m_cache.insert(key, f);
        return f;
    }

private:
    lxw_workbook* m_book;
    QHash<QString, lxw_format*> m_cache;
};

// Only the far corner of each reference is checked; a formula referring past the sheet's last
// column or row is written as text instead.
bool formulaFitsSheet(const Formula& f) {
    for (const CellRange& r : f.references())
        if (r.col2 > MaxSheetColumns || r.row2 > MaxSheetRows)
            return false;
    return true;
}

void writeCell(lxw_worksheet* sheet, Formats& formats, const GridModel& grid, int col, int row,
               const QString& resultFormat) {
    // Grid row and column 1 become the sheet's zero-based 0, which drops the fixed row and column
    // 0.
    const lxw_row_t r = lxw_row_t(row - 1);
    const lxw_col_t c = lxw_col_t(col - 1);
    const QString text = grid.text(col, row).left(MaxStringLength);
    if (grid.isFormula(col, row)) {
        const Formula f = Formula::compile(text);
        if (f.isValid() && !f.isEmpty() && formulaFitsSheet(f)) {
            const QByteArray formula = Formula::excelText(text).toUtf8();
            // The formula keeps its text and gets the grid's computed result as its cached value:
            // "Error" as a string for a failed evaluation, otherwise the number in the grid's
            // float format, with 0 when the grid has no number.
            if (grid.hasError(col, row))
                worksheet_write_formula_str(sheet, r, c, formula.constData(),
                                            formats.get(grid, col, row, {}), "Error");
            else
                worksheet_write_formula_num(sheet, r, c, formula.constData(),
                                            formats.get(grid, col, row, resultFormat),
                                            grid.number(col, row).value_or(0));
            return;
        }
        // A formula that compiles to nothing is written as a blank that keeps the cell's look.
        if (f.isEmpty()) {
            worksheet_write_blank(sheet, r, c, formats.get(grid, col, row, {}));
            return;
        }
        // A formula that does not compile goes as its text, so the file stays readable.
    }
    // Numbers are tried before strings, so "1 234,50" goes in as a number with the format "0.00"
    // taken from its two typed decimals.
    if (const std::optional<double> v = plainNumber(text)) {
        worksheet_write_number(sheet, r, c, *v,
                               formats.get(grid, col, row, numberFormatOfText(text)));
    } else if (!text.isEmpty()) {
        worksheet_write_string(sheet, r, c, text.toUtf8().constData(),
                               formats.get(grid, col, row, {}));
    } else if (grid.background(col, row).isValid() || grid.isBold(col, row)) {
        worksheet_write_blank(sheet, r, c, formats.get(grid, col, row, {}));
    }
}

} // namespace

bool writeGridWorkbook(const GridModel& grid, const QString& fileName, QString* error) {
    const QString failure = QStringLiteral("Impossible d'écrire le fichier %1.")
                                .arg(QDir::toNativeSeparators(fileName));
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    // Column and row 0 are not written, hence the minus one on each count.
    if (grid.columnCount() - 1 > MaxSheetColumns || grid.rowCount() - 1 > MaxSheetRows)
        return fail(QStringLiteral("La grille est trop grande pour un classeur Excel."));

    // The workbook is written beside the target and takes its place once complete.
    QString message;
    const QString workPath = SafeWrite::temporaryPathFor(fileName, &message);
    if (workPath.isEmpty())
        return fail(message);

    lxw_workbook* book = workbook_new(QFile::encodeName(workPath).constData());
    if (!book) {
        SafeWrite::discardTemporary(workPath);
        return fail(failure);
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Grille");
    Formats formats(book);
    const QString resultFormat = numberFormatFor(grid.floatFormat());
    // Widths and heights are in pixels and are set for each data column and row, including empty
    // ones.
    for (int col = 1; col < grid.columnCount(); ++col)
        worksheet_set_column_pixels(sheet, lxw_col_t(col - 1), lxw_col_t(col - 1),
                                    uint32_t(grid.columnWidth(col)), nullptr);
    for (int row = 1; row < grid.rowCount(); ++row) {
        worksheet_set_row_pixels(sheet, lxw_row_t(row - 1), uint32_t(grid.rowHeight(row)), nullptr);
        for (int col = 1; col < grid.columnCount(); ++col)
            writeCell(sheet, formats, grid, col, row, resultFormat);
    }
    // Cleared first so that only an error raised while closing the workbook is read by
    // diskFullMessage.
    errno = 0;
    if (workbook_close(book) != LXW_NO_ERROR) {
        // libxlsxwriter gives no cause; a full disk is still told as such.
        const QString cause = SafeWrite::diskFullMessage(errno, fileName);
        // On every failure after the temporary file was chosen it is discarded, so the target file
        // is left as it was.
        SafeWrite::discardTemporary(workPath);
        return fail(cause.isEmpty() ? failure : cause);
    }
    if (!SafeWrite::commitTemporary(workPath, fileName, &message))
        return fail(message);
    return true;
}

} // namespace zetan
