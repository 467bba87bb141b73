// Reading and writing a 200-page RTF document (goal: each under 100 ms), and reading a
// long table (goal: linear, the time per row flat from 500 to 4,000 rows).
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <benchmark/benchmark.h>

namespace {

// Builds a 200-page document once, writes it to RTF and keeps that text in a static, so the
// reading benchmark parses the same text into a fresh document each iteration while the writing
// benchmark parses it once and writes it repeatedly. A third benchmark generates table RTF of 500
// to 4,000 rows and fits the read time to O(N). Every benchmark needs the QApplication made in
// main for its fonts.
constexpr int kPages = 200;
constexpr int kParagraphsPerPage = 9;

// About 3,000 characters a page: French paragraphs with runs of every format, and a
// small table every ten pages.
void fillDocument(QTextDocument* doc) {
    QTextCursor c(doc);
    // A single edit block, closed at the end of the fill, wraps every insertion and table so the
    // document is built as one step.
    c.beginEditBlock();
    const QString sentence = QStringLiteral(
        "L'analyse fonctionnelle décrit le besoin à satisfaire, élément par élément, "
        "avec ses critères d'appréciation et leur flexibilité. ");
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    italic.setForeground(QColor(180, 0, 0));
    QTextCharFormat big;
    big.setFontPointSize(14);
    big.setFontFamilies({QStringLiteral("DejaVu Serif")});
    for (int page = 0; page < kPages; ++page) {
        for (int p = 0; p < kParagraphsPerPage; ++p) {
            QTextBlockFormat block;
            // Paragraphs 0, 3 and 6 of each page are justified and the rest left-aligned, so both
            // alignments reach the writer.
            block.setAlignment(p % 3 == 0 ? Qt::AlignJustify : Qt::AlignLeft);
            block.setBottomMargin(6);
            c.insertBlock(block, QTextCharFormat());
            // The number is page * 10 + p with nine paragraphs a page, so page 1 gives F10 to F18
            // and numbers ending in 9 never appear.
            c.insertText(QStringLiteral("Fonction F%1 : ").arg(page * 10 + p), bold);
            c.insertText(sentence, QTextCharFormat());
            c.insertText(QStringLiteral("coût « cible » 12 € "), italic);
            c.insertText(sentence, QTextCharFormat());
            c.insertText(QStringLiteral("Critère "), big);
            c.insertText(sentence, QTextCharFormat());
        }
        // True on pages 9, 19, …, 199: twenty 3 x 3 tables in the whole document.
        if (page % 10 == 9) {
            QTextTable* table = c.insertTable(3, 3);
            for (int r = 0; r < 3; ++r) {
                for (int col = 0; col < 3; ++col)
                    table->cellAt(r, col).firstCursorPosition().insertText(
                        QStringLiteral("Case %1-%2").arg(r).arg(col));
            }
            // Leaving the table by its last position and then the next block keeps the following
            // paragraphs outside its last cell.
            c = table->lastCursorPosition();
            c.movePosition(QTextCursor::NextBlock);
        }
    }
    c.endEditBlock();
}

const QString& sampleRtf() {
    // Built on the first call only, so neither benchmark times the document's construction or its
    // first writing.
    static const QString rtf = [] {
        QTextDocument doc;
        fillDocument(&doc);
        return zetan::RtfWriter::write(&doc);
    }();
    return rtf;
}

void BM_ReadRtf200Pages(benchmark::State& state) {
    const QString& rtf = sampleRtf();
    for (auto _ : state) {
        QTextDocument doc;
        zetan::RtfReader::read(rtf, &doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.counters["rtf_kB"] = double(rtf.size()) / 1024.0;
}
BENCHMARK(BM_ReadRtf200Pages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WriteRtf200Pages(benchmark::State& state) {
    QTextDocument doc;
    // The writer works on the document as the reader rebuilt it from the RTF, not on the one
    // fillDocument made.
    zetan::RtfReader::read(sampleRtf(), &doc);
    for (auto _ : state) {
        const QString rtf = zetan::RtfWriter::write(&doc);
        benchmark::DoNotOptimize(rtf.size());
    }
    state.counters["characters"] = double(doc.characterCount());
}
BENCHMARK(BM_WriteRtf200Pages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A table as word processors write it: each row repeats its definition.
QString tableRtf(int rows) {
    // Colour 1 of this table is the grey that each row's \clcbpat1 gives its first cell.
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
                                 "{\\colortbl;\\red230\\green230\\blue230;}\n");
    for (int r = 0; r < rows; ++r) {
        rtf += QStringLiteral("\\trowd\\trgaph70\\clcbpat1\\cellx2000\\cellx5000\\cellx9000"
                              "\\pard\\intbl {\\b F%1}\\cell\\pard\\intbl Critère %1\\cell"
                              "\\pard\\intbl Niveau %1 \\'e0 atteindre\\cell\\row\n")
                   .arg(r);
    }
    return rtf + QStringLiteral("\\pard fin\\par}");
}

void BM_ReadRtfTable(benchmark::State& state) {
    const int rows = int(state.range(0));
    const QString rtf = tableRtf(rows);
    for (auto _ : state) {
        QTextDocument doc;
        zetan::RtfReader::read(rtf, &doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    // The four row counts give the points that Complexity(oN) fits.
    state.SetComplexityN(rows);
    // Time per row: flat when reading is linear in the rows.
    state.counters["per_row"] = benchmark::Counter(
        double(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadRtfTable)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // fonts for QTextDocument
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
