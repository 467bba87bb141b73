#include "GridTables.h"

#include "GridModel.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>

namespace zetan::GridTables {

namespace {

// The grey of the grids' titles.
const QColor HeaderGrey(216, 216, 216);
// Grid widths are screen pixels at 96 dpi.
constexpr int TwipsPerPixel = 15;
// The cell margins WordTable's tables have, both sides.
constexpr int CellMargins = 2 * 57;
// A word's width, per character, as a share of the font size: wide enough for bold text.
constexpr double CharEm = 0.55;
// Longer words break in their cell whatever the width.
constexpr int LongestWholeWord = 16;

struct Source {
    QList<int> columns; // the grid's columns shown, in order
    QList<int> rows;    // the grid's rows shown
    int headerRows = 0; // the first rows of `rows` that are titles
};

Source sourceOf(const GridModel& grid, Look look) {
    Source source;
    const int first = look == Look::Spread ? 1 : 0;
    for (int c = first; c < grid.columnCount(); ++c)
        if (grid.columnWidth(c) > 0)
            source.columns << c;
    for (int r = first; r < grid.rowCount(); ++r)
        if (grid.isRowVisible(r))
            source.rows << r;
    for (int r : std::as_const(source.rows)) {
        const bool header = look == Look::Spread ? r == 1 : r < grid.fixedRowCount();
        if (!header)
            break;
        ++source.headerRows;
    }
    return source;
}

QString textOf(const GridModel& grid, Look look, int col, int row) {
    return look == Look::Spread ? grid.valueText(col, row) : grid.displayText(col, row);
}

WordTableCell cellOf(const GridModel& grid, Look look, int col, int row, bool header) {
    WordTableCell cell;
    cell.text = textOf(grid, look, col, row);
    cell.bold = header || grid.isBold(col, row);
    const QColor background = grid.background(col, row);
    // As the pictures drew them: titles on grey, and in a plain grid bold cells too.
    if (header || (look == Look::Plain && cell.bold))
        cell.fill = background.isValid() ? background : HeaderGrey;
    else if (background.isValid() && background != QColor(Qt::white))
        cell.fill = background;
    if (header) {
        cell.alignment = WordTableCell::Alignment::Centre;
    } else {
        switch (grid.alignment(col, row)) {
        case CellAlignment::Centre:
            cell.alignment = WordTableCell::Alignment::Centre;
            break;
        case CellAlignment::Right:
            cell.alignment = WordTableCell::Alignment::Right;
            break;
        default:
            cell.alignment = WordTableCell::Alignment::Left;
        }
    }
    return cell;
}

// A row-group title: a node whose first cell alone holds text, written across the table.
bool isGroupTitle(const GridModel& grid, Look look, const Source& source, int row) {
    if (!grid.isNode(row) || source.columns.isEmpty() ||
        textOf(grid, look, source.columns.first(), row).trimmed().isEmpty())
        return false;
    for (qsizetype i = 1; i < source.columns.size(); ++i)
        if (!textOf(grid, look, source.columns[i], row).trimmed().isEmpty())
            return false;
    return true;
}

// "F12" for a function column's title ("F12" or "F12 : Assurer…"); empty for another.
QString functionCode(const QString& title) {
    static const QRegularExpression code(QStringLiteral("^\\s*(F\\d+)\\s*(:.*)?$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = code.match(title);
    return match.hasMatch() ? match.captured(1) : QString();
}

struct Column {
    int gridColumn = 0;
    int natural = 0;     // twips
    int longestWord = 0; // characters, at most LongestWholeWord
    QString function;    // "F12", or empty
};

struct Layout {
    QList<int> widths;
    double fontSize = WordTable::MinFontSize;
};

int wordWidth(const Column& column, double fontSize) {
    return int(std::ceil(column.longestWord * fontSize * CharEm * 20)) + CellMargins;
}

// The widths of `columns` across `width`: each as wide as it is on screen times one scale,
// but never under its own minimum (a share of its screen width, its longest word).
// Nothing when they do not fit unless `force`d (then at the smallest font, scaled down).
std::optional<Layout> fit(const QList<Column>& columns, int width, bool force) {
    double natural = 0;
    for (const Column& c : columns)
        natural += c.natural;
    if (columns.isEmpty() || natural <= 0)
        return std::nullopt;
    const double scale = width / natural;
    Layout layout;
    layout.fontSize = std::clamp(std::floor(WordTable::MinFontSize * scale * 2) / 2,
                                 WordTable::MinFontSize, MaxFontSize);
    QList<int> minimum;
    double minimumSum = 0;
    for (const Column& c : columns) {
        minimum << std::max(int(std::ceil(c.natural * MinScale)), wordWidth(c, layout.fontSize));
        minimumSum += minimum.last();
    }
    if (minimumSum > width) {
        if (!force)
            return std::nullopt;
        // Too wide whatever is done: the screen widths scaled down, the text wrapping.
        layout.fontSize = WordTable::MinFontSize;
        for (const Column& c : columns)
            layout.widths << std::max(1, int(c.natural * scale));
    } else {
        // The columns held at their minimum give their share to the others.
        QList<bool> held(columns.size(), false);
        double share = scale;
        for (bool changed = true; changed;) {
            changed = false;
            double room = width, free = 0;
            for (qsizetype i = 0; i < columns.size(); ++i) {
                if (held[i])
                    room -= minimum[i];
                else
                    free += columns[i].natural;
            }
            share = free > 0 ? room / free : 0;
            for (qsizetype i = 0; i < columns.size(); ++i)
                if (!held[i] && columns[i].natural * share < minimum[i]) {
                    held[i] = true;
                    changed = true;
                }
        }
        for (qsizetype i = 0; i < columns.size(); ++i)
            layout.widths << (held[i] ? minimum[i] : int(columns[i].natural * share));
    }
    // What rounding left goes to the last column, so that the table is the text's width.
    int used = 0;
    for (int w : layout.widths)
        used += w;
    if (used < width)
        layout.widths.last() += width - used;
    return layout;
}

WordTable tableOf(const GridModel& grid, Look look, const Source& source,
                  const QList<Column>& columns, const Layout& layout) {
    WordTable table;
    table.columnWidths = layout.widths;
    table.fontSize = layout.fontSize;
    for (qsizetype i = 0; i < source.rows.size(); ++i) {
        const int row = source.rows[i];
        WordTableRow line;
        line.header = i < source.headerRows;
        if (!line.header && isGroupTitle(grid, look, source, row)) {
            WordTableCell cell = cellOf(grid, look, source.columns.first(), row, false);
            cell.span = int(columns.size());
            line.cells << cell;
        } else {
            for (const Column& c : columns)
                line.cells << cellOf(grid, look, c.gridColumn, row, line.header);
        }
        table.rows << line;
    }
    return table;
}

} // namespace

QList<WordTable> tablesOf(const GridModel& grid, Look look, const WordTextWidths& page,
                          const QString& title) {
    const Source source = sourceOf(grid, look);
    if (source.columns.isEmpty() || source.rows.isEmpty())
        return {};
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QList<Column> columns;
    for (int c : source.columns) {
        Column column;
        column.gridColumn = c;
        column.natural = grid.columnWidth(c) * TwipsPerPixel;
        for (int r : source.rows)
            for (const QString& word : textOf(grid, look, c, r).split(spaces, Qt::SkipEmptyParts))
                column.longestWord =
                    std::max(column.longestWord, std::min(int(word.size()), LongestWholeWord));
        if (source.headerRows > 0)
            column.function = functionCode(textOf(grid, look, c, source.rows.first()));
        columns << column;
    }
    // The columns before the first function column are repeated in every part; those after
    // the last one go with the last part.
    auto isFunction = [](const Column& c) { return !c.function.isEmpty(); };
    const auto first = std::find_if(columns.cbegin(), columns.cend(), isFunction);
    const auto last = std::find_if(columns.crbegin(), columns.crend(), isFunction).base();
    const QList<Column> leading(columns.cbegin(), first);
    const QList<Column> functions =
        first == columns.cend() ? QList<Column>() : QList<Column>(first, last);
    const QList<Column> trailing =
        first == columns.cend() ? QList<Column>() : QList<Column>(last, columns.cend());
    const QList<Column>& all = columns;

    if (std::optional<Layout> upright = fit(all, page.portrait, false)) {
        WordTable table = tableOf(grid, look, source, all, *upright);
        table.title = title;
        return {table};
    }
    if (functions.size() < 2 || fit(all, page.landscape, false)) {
        const std::optional<Layout> turned = fit(all, page.landscape, true);
        if (!turned)
            return {};
        WordTable table = tableOf(grid, look, source, all, *turned);
        table.title = title;
        table.landscape = true;
        return {table};
    }

    // The fewest parts of balanced sizes that all fit the landscape page.
    const qsizetype count = functions.size();
    for (qsizetype parts = 2; parts <= count; ++parts) {
        QList<QList<Column>> chunks;
        QList<Layout> layouts;
        qsizetype from = 0;
        for (qsizetype p = 0; p < parts; ++p) {
            const qsizetype size = count / parts + (p < count % parts ? 1 : 0);
            QList<Column> chunk = leading + functions.mid(from, size);
            if (p + 1 == parts)
                chunk += trailing;
            from += size;
            const std::optional<Layout> layout = fit(chunk, page.landscape, parts == count);
            if (!layout)
                break;
            chunks << chunk;
            layouts << *layout;
        }
        if (chunks.size() != parts)
            continue;
        QList<WordTable> tables;
        for (qsizetype p = 0; p < parts; ++p) {
            WordTable table = tableOf(grid, look, source, chunks[p], layouts[p]);
            QStringList codes;
            for (const Column& c : std::as_const(chunks[p]))
                if (!c.function.isEmpty())
                    codes << c.function;
            const QString which =
                codes.size() == 1
                    ? QStringLiteral("Fonction %1").arg(codes.first())
                    : QStringLiteral("Fonctions %1 à %2").arg(codes.first(), codes.last());
            table.title = (p == 0 && !title.isEmpty() ? title + QLatin1Char('\n') : QString()) +
                          QStringLiteral("%1 (partie %2 sur %3)").arg(which).arg(p + 1).arg(parts);
            table.landscape = true;
            tables << table;
        }
        return tables;
    }
    return {};
}

} // namespace zetan::GridTables
