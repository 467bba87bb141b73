// A drawing of 2,000 blocks and 2,000 lines: load its text, render it fitted to a picture,
// save it back. Goal: the whole cycle under 200 ms. Also its printed page as a PDF (goal
// under 500 ms), and 200 element ellipses placed one by one on free places then spread
// around the object (goal under 100 ms).
#include "DiagramDocument.h"
#include "DiagramLayout.h"
#include "DiagramPainter.h"
#include "DiagramText.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace zetan;

namespace {

const QSize pictureSize(1600, 1200);

// The drawing is built once, inside a function-local static, on the first call; later calls return
// the same text. Every benchmark calls this before its timed loop, so generating and serialising
// the 4,000 controls is never timed.
QString largeDrawing() {
    static const QString text = [] {
        QList<DiagramControl> controls;
        const int blocks = 2000;
        for (int i = 0; i < blocks; ++i) {
            // Blocks are laid out in rows of 50. Block i sits at x = 10 + (i % 50) * 160 and y =
            // 10 + (i / 50) * 100, sized 120 by 60. For example, i = 123 gives column 23 and row
            // 2, so (3690, 210). The 2,000 blocks fill 40 rows, and every block whose index is a
            // multiple of 3 is an ellipse.
            DiagramControl b =
                DiagramControl::block(QRectF(10 + (i % 50) * 160, 10 + (i / 50) * 100, 120, 60),
                                      i % 3 == 0 ? BlockShape::Ellipse : BlockShape::Rectangle);
            b.id = i + 1;
            b.name = QStringLiteral("B%1").arg(i);
            b.pen = {QColor(128, 128, 128), 2, false};
            b.text.text =
                QStringLiteral("F%1 : Permettre l'accès\nSaisissez votre texte...").arg(i);
            b.text.hAlign = HAlign::Left;
            b.shadow = i % 5 == 0;
            controls.append(b);
        }
        const ControlKind kinds[] = {ControlKind::Line, ControlKind::Curve,
                                     ControlKind::RightAngleLine};
        for (int i = 0; i < 2000; ++i) {
            // Line i runs from block i + 1 to block (i + 1) % 2000 + 1, which is the next block.
            // The last line (i = 1999) wraps from block 2000 back to block 1, so every end names
            // an id that exists. The kinds cycle through Line, Curve and RightAngleLine.
            DiagramControl l = DiagramControl::line(kinds[i % 3], LineEnd{i + 1, 3, {}},
                                                    LineEnd{(i + 1) % blocks + 1, 2, {}});
            l.id = blocks + i + 1;
            l.name = QStringLiteral("F%1").arg(i);
            l.text.text = l.name;
            l.pen = {Qt::blue, 4, i % 2 == 0};
            l.requiresConnection = true;
            controls.append(l);
        }
        return diagramToText(controls);
    }();
    return text;
}

// The generated drawing always loads; a refusal would make every figure meaningless.
void load(DiagramDocument& doc, const QString& text) {
    // std::abort ends the whole run, not just one benchmark, because load has no State on which to
    // report an error.
    if (!doc.loadText(text))
        std::abort();
}

void BM_Load(benchmark::State& state) {
    const QString text = largeDrawing();
    for (auto _ : state) {
        // A fresh document on each iteration, so every load starts from an empty model. The count
        // is passed to DoNotOptimize so the loaded result is used.
        DiagramDocument doc;
        load(doc, text);
        benchmark::DoNotOptimize(doc.model().count());
    }
}

void BM_Render(benchmark::State& state) {
    DiagramDocument doc;
    load(doc, largeDrawing());
    for (auto _ : state) {
        // Loading happens once, before the loop. Each iteration times only the fit computation and
        // the painting of the whole model into a new 1600 by 1200 image.
        const double scale = diagram::fitScale(doc.model(), pictureSize, 2);
        QImage image = diagram::renderCentred(doc.model(), pictureSize, scale);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_Save(benchmark::State& state) {
    DiagramDocument doc;
    load(doc, largeDrawing());
    for (auto _ : state) {
        // The same loaded document is serialised on every iteration, so only saving is timed.
        QString text = doc.saveText();
        benchmark::DoNotOptimize(text.size());
    }
}

void BM_Cycle(benchmark::State& state) {
    const QString text = largeDrawing();
    for (auto _ : state) {
        // The full cycle on a fresh document each time: load, fit, render, then save. Only the
        // text generation stays outside the loop.
        DiagramDocument doc;
        load(doc, text);
        const double scale = diagram::fitScale(doc.model(), pictureSize, 2);
        QImage image = diagram::renderCentred(doc.model(), pictureSize, scale);
        QString saved = doc.saveText();
        benchmark::DoNotOptimize(image.constBits());
        benchmark::DoNotOptimize(saved.size());
    }
}

void BM_PdfPage(benchmark::State& state) {
    DiagramDocument doc;
    load(doc, largeDrawing());
    // The temporary folder lives until the function returns. Every iteration writes to the same
    // path inside it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Dessin.pdf"));
    for (auto _ : state)
        diagram::writePdf(doc.model(), path);
}

void BM_PlaceAndSpread(benchmark::State& state) {
    for (auto _ : state) {
        // Each iteration starts from an empty document. The central object is inserted first, and
        // its id is kept for spreadAround.
        DiagramDocument doc;
        const int objet =
            *doc.insert(DiagramControl::block(QRectF(275, 130, 250, 100), BlockShape::Ellipse));
        QList<int> ids;
        for (int position = 0; position < 200; ++position) {
            DiagramControl e =
                DiagramControl::block(QRectF(10, 10 + 10 * position, 150, 80), BlockShape::Ellipse);
            e.rect = diagram::freePlace(doc.model(), e.rect, 360);
            ids << *doc.insert(e);
        }
        // The 200 placed ellipses are then rearranged around the first block, so placement and
        // spreading are timed together.
        doc.spreadAround(objet, ids);
        benchmark::DoNotOptimize(doc.model().count());
    }
}

} // namespace

// Google Benchmark runs seven repetitions and reports only their aggregates, such as the mean,
// median and standard deviation.
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_Render)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_Cycle)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
// The PDF and placement benchmarks run only three repetitions each.
BENCHMARK(BM_PdfPage)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlaceAndSpread)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// A platform already set in the environment is kept; offscreen is only the default.
int main(int argc, char** argv) {
    // Fonts need a GUI application, never a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Qt's application is constructed first, then Google Benchmark parses its own flags from what
    // remains in argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
