// A grid of 2,000 rows by 30 columns where every row ends in the SUM of its cells and
// every column has a total: full recalculation, a one-cell change, saving and loading.
#include "GridClipboard.h"
#include "GridModel.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace zetan;

namespace {

constexpr int Rows = 2000;
constexpr int Columns = 30;

void buildGrid(GridModel& grid) {
    grid.beginUpdate();
    grid.setAutoRecalculate(false);
    grid.setColumnCount(Columns + 2); // column 0, the data, the row sums
    grid.setRowCount(Rows + 2);       // row 0, the data, the totals
    const int sumCol = Columns + 1;
    for (int r = 1; r <= Rows; ++r) {
        for (int c = 1; c <= Columns; ++c)
            grid.setText(c, r, QString::number((r * 7 + c) % 100));
        grid.setText(sumCol, r, "=SUM(" + cellName(1, r) + ":" + cellName(Columns, r) + ")");
    }
    for (int c = 1; c <= sumCol; ++c)
        grid.setText(c, Rows + 1, "=SUM(" + cellName(c, 1) + ":" + cellName(c, Rows) + ")");
    grid.setAutoRecalculate(true);
    grid.recalculate();
    grid.endUpdate();
}

void FullRecalculation(benchmark::State& state) {
    GridModel grid;
    buildGrid(grid);
    for (auto _ : state)
        grid.recalculate();
}
BENCHMARK(FullRecalculation)->Unit(benchmark::kMillisecond);

void OneCellChange(benchmark::State& state) {
    GridModel grid;
    buildGrid(grid);
    int i = 0;
    for (auto _ : state) {
        // Always a new value, so that no call is skipped as a no-op.
        grid.setText(1 + i % Columns, 1 + (i * 37) % Rows, QString::number(i));
        ++i;
    }
    state.counters["evaluated"] = grid.lastEvaluationCount();
}
BENCHMARK(OneCellChange)->Unit(benchmark::kMicrosecond);

void StreamSave(benchmark::State& state) {
    GridModel grid;
    buildGrid(grid);
    for (auto _ : state)
        benchmark::DoNotOptimize(grid.save());
}
BENCHMARK(StreamSave)->Unit(benchmark::kMillisecond);

void StreamLoad(benchmark::State& state) {
    GridModel source;
    buildGrid(source);
    const QByteArray saved = source.save();
    GridModel grid;
    for (auto _ : state)
        benchmark::DoNotOptimize(grid.load(saved));
}
BENCHMARK(StreamLoad)->Unit(benchmark::kMillisecond);

// A saved grid of the largest size whose 1,999 formulas each sum a million-cell range
// holding one number: the work follows the filled cells, not the ranges' area.
void StreamLoadSumsOverHugeRanges(benchmark::State& state) {
    GridModel source;
    source.setAutoRecalculate(false);
    source.setColumnCount(GridModel::MaxColumns);
    source.setRowCount(GridModel::MaxCells / GridModel::MaxColumns);
    const QString sum = "=SUM(B1:" + cellName(source.columnCount() - 1, source.rowCount()) + ")";
    for (int r = 1; r < source.rowCount(); ++r)
        source.setText(1, r, sum);
    source.setText(source.columnCount() - 1, source.rowCount() - 1, "7");
    const QByteArray saved = source.save();
    GridModel grid;
    for (auto _ : state)
        benchmark::DoNotOptimize(grid.load(saved));
    state.counters["bytes"] = double(saved.size());
}
BENCHMARK(StreamLoadSumsOverHugeRanges)->Unit(benchmark::kMillisecond);

// Undo of a paste of 1,000 cells (40 rows by 25 columns) into that grid, its row sums
// and column totals recomputed. Goal: under 20 ms.
void UndoPasteOf1000Cells(benchmark::State& state) {
    GridModel grid;
    buildGrid(grid);
    GridClipboard::Block block;
    for (int r = 0; r < 40; ++r) {
        std::vector<GridClipboard::Cell>& row = block.cells.emplace_back();
        for (int c = 0; c < 25; ++c)
            row.emplace_back().text = QString::number(r * 25 + c);
    }
    const CellRange target{3, 100, 3, 100};
    if (!GridClipboard::paste(grid, block, target, {}, nullptr)) {
        state.SkipWithError("paste refused");
        return;
    }
    for (auto _ : state) {
        grid.undo();
        state.PauseTiming();
        grid.redo();
        state.ResumeTiming();
    }
    state.counters["evaluated"] = grid.lastEvaluationCount();
}
BENCHMARK(UndoPasteOf1000Cells)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
