// Formulas through GridModel. The input reads like `zetan-cli grid eval`'s CSV (line k is
// row k, field j column j, set one cell at a time with automatic recalculation), with
// operation lines between: "!ir AT N" / "!rr AT N" insert / remove rows, "!ic" / "!rc"
// the same for columns, "!mv FROM TO" moves a row, "!auto 0|1". "!auto 1" recalculates
// next, as every sheet does: switching on alone computes nothing. At the end the values
// computed step by step must equal a full recalculation, and a grid made afresh from the
// resulting texts must compute the same values.
#include "FuzzCheck.h"
#include "GridModel.h"

#include <QStringList>
#include <cstdint>

namespace {

constexpr int kMaxColumns = 16;
constexpr int kMaxRows = 40;
constexpr int kMaxCount = 4;

QStringList values(const zetan::GridModel& grid) {
    QStringList out;
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c = 0; c < grid.columnCount(); ++c)
            out << grid.valueText(c, r);
    return out;
}

void operate(zetan::GridModel& grid, const QStringList& words) {
    auto arg = [&words](int i) { return words.value(i).toInt(); };
    const QString op = words.first();
    const int count = qBound(1, arg(2), kMaxCount);
    if (op == QLatin1String("!ir") && grid.rowCount() + count <= kMaxRows)
        grid.insertRows(arg(1), count);
    else if (op == QLatin1String("!rr"))
        grid.removeRows(arg(1), count);
    else if (op == QLatin1String("!ic") && grid.columnCount() + count <= kMaxColumns)
        grid.insertColumns(arg(1), count);
    else if (op == QLatin1String("!rc"))
        grid.removeColumns(arg(1), count);
    else if (op == QLatin1String("!mv"))
        grid.moveRow(arg(1), arg(2));
    else if (op == QLatin1String("!auto")) {
        grid.setAutoRecalculate(arg(1) != 0);
        if (grid.autoRecalculate())
            grid.recalculate();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    zetan::GridModel grid;
    grid.setColumnCount(kMaxColumns / 2);
    grid.setRowCount(kMaxRows / 2);
    int row = 1;
    for (const QString& line : input.split('\n')) {
        if (line.startsWith('!')) {
            const QStringList words = line.split(' ', Qt::SkipEmptyParts);
            if (!words.isEmpty())
                operate(grid, words);
            continue;
        }
        const QStringList fields = line.split(';');
        for (int c = 0; c < fields.size(); ++c)
            grid.setText(c + 1, row, fields[c]);
        ++row;
    }

    const bool stepByStep = grid.autoRecalculate();
    const QStringList computed = values(grid);
    grid.setAutoRecalculate(true);
    grid.recalculate();
    const QStringList full = values(grid);
    if (stepByStep)
        FUZZ_CHECK(computed == full);

    // The formula texts, rewritten by the moves, mean what their compiled forms computed.
    zetan::GridModel fresh;
    fresh.setAutoRecalculate(false);
    fresh.setColumnCount(grid.columnCount());
    fresh.setRowCount(grid.rowCount());
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c = 0; c < grid.columnCount(); ++c)
            fresh.setText(c, r, grid.text(c, r));
    fresh.setAutoRecalculate(true);
    fresh.recalculate();
    FUZZ_CHECK(values(fresh) == full);
    return 0;
}
