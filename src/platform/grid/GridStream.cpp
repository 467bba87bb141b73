// The saved form of a grid: UTF-8 text, one record per line, fields separated by tabs,
// ending with a checksum line so that a damaged or cut copy is refused.
#include "GridModel.h"

#include <QList>
#include <QVarLengthArray>
#include <algorithm>
#include <new>

namespace zetan {

namespace {

const QByteArray Magic = "zetan-grid";
constexpr int Version = 1;
constexpr qint64 MaxColumns = GridModel::MaxColumns;
constexpr qint64 MaxRows = GridModel::MaxRows;
constexpr qint64 MaxCells = GridModel::MaxCells;

quint32 fnv1a(const char* data, qsizetype size) {
    quint32 hash = 2166136261u;
    for (qsizetype i = 0; i < size; ++i) {
        hash ^= quint8(data[i]);
        hash *= 16777619u;
    }
    return hash;
}

QString escape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == '\\')
            out += QLatin1String("\\\\");
        else if (c == '\t')
            out += QLatin1String("\\t");
        else if (c == '\n')
            out += QLatin1String("\\n");
        else if (c == '\r')
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

bool unescape(const QString& text, QString& out) {
    if (!text.contains(QLatin1Char('\\'))) {
        out = text; // the usual case: nothing escaped
        return true;
    }
    out.clear();
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i >= text.size())
            return false;
        switch (text[i].unicode()) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

QString colourText(const QColor& c) {
    return c.isValid() ? c.name(QColor::HexRgb) : "-";
}

// A whole number within [min, max]; false when the field is anything else.
bool toInt(QByteArrayView field, qint64 min, qint64 max, int* value) {
    // Plain digits, as written, read without the locale-aware conversion.
    if (!field.isEmpty() && field.size() <= 9 &&
        std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        qint64 v = 0;
        for (char c : field)
            v = v * 10 + (c - '0');
        if (v < min || v > max)
            return false;
        *value = int(v);
        return true;
    }
    bool ok = false;
    const qint64 v = field.toLongLong(&ok);
    if (!ok || v < min || v > max)
        return false;
    *value = int(v);
    return true;
}

// A flag stored as 0 or 1.
bool toBool(QByteArrayView field, bool* value) {
    int v = 0;
    if (!toInt(field, 0, 1, &v))
        return false;
    *value = v == 1;
    return true;
}

bool damaged(QString* error, const QString& message) {
    if (error)
        *error = message;
    return false;
}

} // namespace

QByteArray GridModel::save() const {
    QByteArray out;
    out.reserve(64 + rowCount() * m_columnCount * 8);
    auto line = [&out](const QString& text) {
        out += text.toUtf8();
        out += '\n';
    };
    line(QString::fromLatin1(Magic) + '\t' + QString::number(Version));
    line(QStringLiteral("size\t%1\t%2").arg(m_columnCount).arg(rowCount()));
    line(QStringLiteral("fixed\t%1\t%2").arg(m_fixedColumns).arg(m_fixedRows));
    line(QStringLiteral("defaults\t%1\t%2").arg(m_defaultColumnWidth).arg(m_defaultRowHeight));
    line(QStringLiteral("formats\t%1\t%2").arg(escape(m_floatFormat), escape(m_resultFormat)));
    line(QStringLiteral("calc\t%1\t%2").arg(int(m_autoRecalc)).arg(int(m_showFormulas)));
    QStringList widths{QStringLiteral("widths")};
    for (int w : m_columnWidths)
        widths << QString::number(w);
    line(widths.join('\t'));
    QStringList heights{QStringLiteral("heights")};
    for (int h : m_rowHeights)
        heights << QString::number(h);
    line(heights.join('\t'));
    for (const auto& [row, node] : m_groups.nodes())
        line(QStringLiteral("node\t%1\t%2\t%3").arg(row).arg(node.span).arg(int(node.collapsed)));
    for (int row = 0; row < rowCount(); ++row)
        for (int col = 0; col < m_columnCount; ++col) {
            const Cell& c = m_rows[row][col];
            if (c.text.isEmpty() && !c.background.isValid() && !c.bold &&
                c.alignment == CellAlignment::Left)
                continue;
            // Written straight as bytes: a comparison grid has tens of thousands of cells.
            out += "cell\t";
            out += QByteArray::number(col);
            out += '\t';
            out += QByteArray::number(row);
            out += '\t';
            out += colourText(c.background).toLatin1();
            out += '\t';
            out += c.bold ? '1' : '0';
            out += '\t';
            out += QByteArray::number(int(c.alignment));
            out += '\t';
            out += escape(c.text).toUtf8();
            out += '\n';
        }
    const quint32 sum = fnv1a(out.constData(), out.size());
    line(QStringLiteral("end\t%1").arg(sum, 8, 16, QLatin1Char('0')));
    return out;
}

// ---------------------------------------------------------------- loading

namespace {

const QString Incomplete = QStringLiteral("La grille enregistrée est incomplète.");

// Header step: the first line, read before anything else so that a foreign content or a
// newer version gets its own message.
bool readHeader(const QByteArray& data, QString* error) {
    if (data.isEmpty())
        return damaged(error, QStringLiteral("La grille enregistrée est vide."));
    const qsizetype firstEnd = data.indexOf('\n');
    const QList<QByteArray> header = data.left(firstEnd < 0 ? data.size() : firstEnd).split('\t');
    if (header.size() != 2 || header[0] != Magic)
        return damaged(error, QStringLiteral("Le contenu enregistré n'est pas une grille."));
    if (header[1] != QByteArray::number(Version))
        return damaged(error,
                       QStringLiteral("La grille a été enregistrée dans une version inconnue (%1).")
                           .arg(QString::fromUtf8(header[1].left(20))));
    return true;
}

// Checksum step: the last line closes the stream and sums everything before it. Gives
// where that line starts, the end of the records.
bool checkSum(const QByteArray& data, qsizetype* recordsEnd, QString* error) {
    if (!data.endsWith('\n'))
        return damaged(error, Incomplete);
    const qsizetype lastStart = data.lastIndexOf('\n', data.size() - 2) + 1;
    const QByteArray last = data.mid(lastStart, data.size() - 1 - lastStart);
    if (!last.startsWith("end\t"))
        return damaged(error, Incomplete);
    bool ok = false;
    const quint32 expected = last.mid(4).toUInt(&ok, 16);
    if (!ok || fnv1a(data.constData(), lastStart) != expected)
        return damaged(error, QStringLiteral("La grille enregistrée est endommagée."));
    *recordsEnd = lastStart;
    return true;
}

} // namespace

// Record step: every record read into fresh structures; the grid takes them only once
// the whole stream is read.
struct GridModel::StreamRecords {
    // A record's fields, seen in place: a large grid has tens of thousands of records.
    using Fields = QVarLengthArray<QByteArrayView, 8>;
    int columns = -1, rows = -1;
    int fixedColumns = 1, fixedRows = 1, defaultWidth = 64, defaultHeight = 22;
    QString floatFormat = QStringLiteral("%.2f"), resultFormat = QStringLiteral("%.0f");
    bool autoRecalc = true, showFormulas = false;
    std::vector<int> widths, heights;
    GridRowGroups groups;
    std::vector<std::vector<Cell>> cells;

    // `records` is the stream without its checksum line; line numbers count the header.
    bool read(QByteArrayView records, QString* error);
    // False when the record is damaged: the stream's reading stops at its line.
    bool readRecord(const Fields& f);
};

bool GridModel::StreamRecords::read(QByteArrayView records, QString* error) {
    Fields fields;
    qsizetype start = 0;
    for (int i = 0; start < records.size(); ++i) {
        qsizetype end = records.indexOf('\n', start);
        if (end < 0)
            end = records.size();
        const QByteArrayView line = records.sliced(start, end - start);
        start = end + 1;
        if (i == 0 || line.isEmpty())
            continue; // the header, checked before
        fields.clear();
        qsizetype from = 0;
        for (qsizetype tab; (tab = line.indexOf('\t', from)) >= 0; from = tab + 1)
            fields.append(line.sliced(from, tab - from));
        fields.append(line.sliced(from));
        if (!readRecord(fields))
            return damaged(
                error,
                QStringLiteral("La grille enregistrée est endommagée (ligne %1).").arg(i + 1));
    }
    if (columns < 0)
        return damaged(error, Incomplete);
    for (std::vector<Cell>& row : cells)
        row.resize(size_t(columns));
    return true;
}

bool GridModel::StreamRecords::readRecord(const Fields& f) {
    const QByteArrayView kind = f[0];
    // Records after "size" need its counts to be read.
    const bool sized = columns >= 0;
    if (kind == "size") {
        // A second size would leave the first one's groups and cells behind.
        if (f.size() != 3 || sized || !toInt(f[1], 0, MaxColumns, &columns) ||
            !toInt(f[2], 0, MaxRows, &rows) || qint64(columns) * rows > MaxCells)
            return false;
        // Rows get their cells when a cell record names them, the rest at the end.
        cells.resize(size_t(rows));
        widths.assign(size_t(columns), 64);
        heights.assign(size_t(rows), 22);
        return true;
    }
    if (kind == "fixed")
        return f.size() == 3 && toInt(f[1], 0, MaxColumns, &fixedColumns) &&
               toInt(f[2], 0, MaxRows, &fixedRows);
    if (kind == "defaults")
        return f.size() == 3 && toInt(f[1], 0, 100000, &defaultWidth) &&
               toInt(f[2], 0, 100000, &defaultHeight);
    if (kind == "formats")
        return f.size() == 3 && unescape(QString::fromUtf8(f[1]), floatFormat) &&
               unescape(QString::fromUtf8(f[2]), resultFormat);
    if (kind == "calc")
        return f.size() == 3 && toBool(f[1], &autoRecalc) && toBool(f[2], &showFormulas);
    if (kind == "widths") {
        if (!sized || f.size() != columns + 1)
            return false;
        for (int c = 0; c < columns; ++c)
            if (!toInt(f[c + 1], 0, 100000, &widths[c]))
                return false;
        return true;
    }
    if (kind == "heights") {
        if (!sized || f.size() != rows + 1)
            return false;
        for (int r = 0; r < rows; ++r)
            if (!toInt(f[r + 1], 0, 100000, &heights[r]))
                return false;
        return true;
    }
    if (kind == "node") {
        int row = 0, span = 0;
        bool collapsed = false;
        if (!sized || f.size() != 4 || !toInt(f[1], 0, rows - 1, &row) ||
            !toInt(f[2], 1, rows - row, &span) || !toBool(f[3], &collapsed))
            return false;
        groups.setNode(row, span, collapsed);
        return true;
    }
    if (kind == "cell") {
        int col = 0, row = 0;
        if (!sized || f.size() != 7 || !toInt(f[1], 0, columns - 1, &col) ||
            !toInt(f[2], 0, rows - 1, &row))
            return false;
        if (cells[row].empty())
            cells[row].resize(size_t(columns));
        Cell& c = cells[row][col];
        if (f[3] != "-") {
            c.background = QColor(QString::fromLatin1(f[3]));
            if (!c.background.isValid() || f[3].size() != 7 || !f[3].startsWith('#'))
                return false;
        }
        int alignment = 0;
        QString text;
        if (!toBool(f[4], &c.bold) || !toInt(f[5], 0, 2, &alignment) ||
            !unescape(QString::fromUtf8(f[6]), text))
            return false;
        c.alignment = CellAlignment(alignment);
        assignText(c, text);
        return true;
    }
    return false;
}

bool GridModel::load(const QByteArray& data, QString* error) {
    StreamRecords in;
    try {
        qsizetype recordsEnd = 0;
        if (!readHeader(data, error) || !checkSum(data, &recordsEnd, error) ||
            !in.read(QByteArrayView(data).first(recordsEnd), error))
            return false;
    } catch (const std::bad_alloc&) {
        // Within the limits this means the machine is short of memory: the grid stays.
        if (error)
            *error = QStringLiteral("La grille enregistrée est endommagée : elle demande plus de "
                                    "mémoire qu'il n'y en a.");
        return false;
    }
    if (m_undoDepth > 0) {
        noteStructure();
    } else if (!m_replaying) {
        // A grid read from the study is as stored: nothing before it can be undone.
        clearUndo();
        m_unrecordedChange = false;
    }
    m_rows = std::move(in.cells);
    m_columnCount = in.columns;
    m_columnWidths = std::move(in.widths);
    m_rowHeights = std::move(in.heights);
    m_groups = std::move(in.groups);
    m_fixedColumns = in.fixedColumns;
    m_fixedRows = in.fixedRows;
    m_defaultColumnWidth = in.defaultWidth;
    m_defaultRowHeight = in.defaultHeight;
    m_floatFormat = in.floatFormat;
    m_resultFormat = in.resultFormat;
    m_autoRecalc = in.autoRecalc;
    m_showFormulas = in.showFormulas;
    m_currentColumn = std::max(0, std::min(1, m_columnCount - 1));
    m_currentRow = std::max(0, std::min(1, rowCount() - 1));
    m_selection = {m_currentColumn, m_currentRow, m_currentColumn, m_currentRow};
    // Values are not stored: compute them now, whatever the recalculation mode.
    ++m_updateDepth;
    rebuildDependencies();
    recalculate();
    --m_updateDepth;
    resetSignal();
    return true;
}

} // namespace zetan
