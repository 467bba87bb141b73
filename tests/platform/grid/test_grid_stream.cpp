// The saved form: a grid using every feature loads back identically; damaged, cut or
// foreign streams are refused with a clear message and leave the grid as it was.
#include "GridTestUtil.h"

#include <QtTest>

using namespace zetan;
using namespace zetan::test;

namespace {

// A grid that uses everything the saved form must keep.
void buildRichGrid(GridModel& grid) {
    // Auto-recalculation is switched off, and the test below still expects load to compute the
    // formulas.
    grid.setAutoRecalculate(false);
    grid.setColumnCount(9);
    grid.setRowCount(8);
    grid.setDefaultRowHeight(20);
    grid.setColumnWidth(0, 30);
    grid.setColumnWidth(1, 200);
    grid.setRowHeight(1, 50);
    // The frozen counts, the formats and the flags here are each checked again after the round
    // trip.
    grid.setFixedColumnCount(2);
    grid.setFixedRowCount(3);
    grid.setFloatFormat("%.3f");
    grid.setResultFormat("%.1f");
    // Texts hold a tab, a newline, backslashes and non-ASCII characters, which the tab-separated
    // line format has to escape and then restore.
    fill(grid, {"A1:CRITERES", "B1:NIVEAU souhaité", "G1:F1 : Permettre à l'utilisateur",
                "A3:Famille", "G4:1,5", "H4:2", "F4:=SUM(G4:H4)", "F3:=F4*2", "A5:tab\there",
                "A6:line\nbreak\\back\\tslash", "A7:€ – «»"});
    grid.setBackground(1, 3, QColor(255, 230, 128));
    grid.setRowBackground(5, QColor(218, 245, 205));
    grid.setBold(1, 1, true);
    grid.setAlignment(7, 4, CellAlignment::Centre);
    grid.setAlignment(8, 4, CellAlignment::Right);
    // A look on an empty cell must be saved even though that cell has no text.
    grid.setBold(2, 2, true); // a look on an empty cell
    // Each group is kept with its span: 3 for the group at row 3 and 2 for the group at row 6,
    // which is also collapsed.
    grid.makeNode(3, 3);
    grid.makeNode(6, 2);
    grid.setCollapsed(6, true);
    grid.setShowFormulas(true);
}

// 32-bit FNV-1a over the bytes, with the standard offset basis and prime.
quint32 fnv1a(const QByteArray& data) {
    quint32 hash = 2166136261u;
    for (char c : data) {
        // The cast to quint8 keeps bytes above 127 from being sign-extended where char is signed.
        hash ^= quint8(c);
        // The multiplication wraps modulo 2^32 because the type is unsigned.
        hash *= 16777619u;
    }
    return hash;
}

// A stream with a correct checksum, to reach the checks behind it.
QByteArray sealed(const QByteArray& body) {
    // The checksum covers only the body and is written as 8 lowercase hex digits padded with
    // zeros, so a hash of 0xabc becomes "00000abc".
    return body + "end\t" + QByteArray::number(fnv1a(body), 16).rightJustified(8, '0') + "\n";
}

const QByteArray Head = "zetan-grid\t1\nsize\t3\t3\n";

} // namespace

class TestGridStream : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void loadComputesTheFormulas();
    void refusesDamagedStreams_data();
    void refusesDamagedStreams();
    void largestGridLoads();
    void sumsOverHugeRangesReadTheFilledCells();
};

// Saving the loaded copy must reproduce the saved bytes exactly; each property is then compared on
// its own, so a failure shows which one was lost.
void TestGridStream::roundTrip() {
    GridModel original;
    buildRichGrid(original);
    const QByteArray saved = original.save();

    GridModel copy;
    QString error;
    QVERIFY2(copy.load(saved, &error), qPrintable(error));
    QCOMPARE(copy.save(), saved);

    QCOMPARE(copy.columnCount(), 9);
    QCOMPARE(copy.rowCount(), 8);
    QCOMPARE(copy.fixedColumnCount(), 2);
    QCOMPARE(copy.fixedRowCount(), 3);
    QCOMPARE(copy.defaultRowHeight(), 20);
    QCOMPARE(copy.columnWidth(1), 200);
    QCOMPARE(copy.rowHeight(1), 50);
    // Row 2 was never given a height, so it must come back with the default of 20.
    QCOMPARE(copy.rowHeight(2), 20);
    QCOMPARE(copy.floatFormat(), "%.3f");
    QCOMPARE(copy.resultFormat(), "%.1f");
    QVERIFY(!copy.autoRecalculate());
    QVERIFY(copy.showFormulas());
    for (int r = 0; r < original.rowCount(); ++r)
        for (int c = 0; c < original.columnCount(); ++c) {
            QCOMPARE(copy.text(c, r), original.text(c, r));
            QCOMPARE(copy.background(c, r), original.background(c, r));
            QCOMPARE(copy.isBold(c, r), original.isBold(c, r));
            QCOMPARE(copy.alignment(c, r), original.alignment(c, r));
        }
    // Checked again directly, because the newline and the backslashes in this text are the
    // characters most easily mangled.
    QCOMPARE(textOf(copy, "A6"), "line\nbreak\\back\\tslash");
    QCOMPARE(copy.nodeSpan(3), 3);
    QCOMPARE(copy.nodeSpan(6), 2);
    QVERIFY(!copy.isCollapsed(3));
    QVERIFY(copy.isCollapsed(6));
}

// G4 is 1,5 and H4 is 2, so F4 is 3.5 and F3 is 7, shown with the "%.3f" float format and a
// decimal comma.
void TestGridStream::loadComputesTheFormulas() {
    GridModel original;
    buildRichGrid(original);
    GridModel copy;
    QVERIFY(copy.load(original.save()));
    // Formula display is turned off so that shown() returns the computed values and not the
    // formulas.
    copy.setShowFormulas(false);
    QCOMPARE(shown(copy, "F4"), "3,500");
    QCOMPARE(shown(copy, "F3"), "7,000");
}

// Each row pairs a stream with the exact message load must give.
void TestGridStream::refusesDamagedStreams_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("message");

    GridModel rich;
    buildRichGrid(rich);
    const QByteArray good = rich.save();
    const QString damaged = "La grille enregistrée est endommagée.";
    const QString incomplete = "La grille enregistrée est incomplète.";

    // An empty stream gets its own message instead of "incomplete".
    QTest::newRow("empty") << QByteArray() << "La grille enregistrée est vide.";
    // The stream starts with the ZIP signature rather than the grid header.
    QTest::newRow("not a grid") << QByteArray("PK\x03\x04 something else")
                                << "Le contenu enregistré n'est pas une grille.";
    // The unknown version number is repeated in the message.
    QTest::newRow("newer version") << QByteArray("zetan-grid\t7\nsize\t1\t1\n")
                                   << "La grille a été enregistrée dans une version inconnue (7).";
    // Any truncation, even one that removes only the final newline, counts as incomplete and not
    // as damaged.
    QTest::newRow("cut in the middle") << good.left(good.size() / 2) << incomplete;
    QTest::newRow("cut before the end line") << good.left(good.lastIndexOf("end\t")) << incomplete;
    QTest::newRow("last newline missing") << good.chopped(1) << incomplete;
    QByteArray flipped = good;
    // Changing one letter of "CRITERES" leaves the structure valid, so only the checksum can catch
    // it.
    flipped[flipped.indexOf("CRITERES")] = 'X';
    QTest::newRow("one byte changed") << flipped << damaged;
    // Removes the first "cell" record together with its newline; the length runs from the record's
    // start to one past its newline.
    QByteArray dropped = good;
    dropped.remove(dropped.indexOf("cell\t"), dropped.indexOf('\n', dropped.indexOf("cell\t")) + 1 -
                                                  dropped.indexOf("cell\t"));
    // The remaining lines still parse, so only the checksum shows that a record is missing.
    QTest::newRow("one line missing") << dropped << damaged;

    // Once the checksum matches, each record is checked on its own, and the error names the first
    // bad line.
    auto line = [](int n) {
        return QStringLiteral("La grille enregistrée est endommagée (ligne %1).").arg(n);
    };
    // Column 3 does not exist in a 3-column grid, since columns run from 0 to 2.
    QTest::newRow("cell outside the grid") << sealed(Head + "cell\t3\t0\t-\t0\t0\tx\n") << line(3);
    QTest::newRow("negative row") << sealed(Head + "cell\t0\t-1\t-\t0\t0\tx\n") << line(3);
    // Alignments are numbered codes, and 5 is not one of them.
    QTest::newRow("alignment unknown") << sealed(Head + "cell\t0\t0\t-\t0\t5\tx\n") << line(3);
    // Five hex digits do not make a colour.
    QTest::newRow("bad colour") << sealed(Head + "cell\t0\t0\t#12345\t0\t0\tx\n") << line(3);
    QTest::newRow("bad escape") << sealed(Head + "cell\t0\t0\t-\t0\t0\ta\\qb\n") << line(3);
    QTest::newRow("missing field") << sealed(Head + "cell\t0\t0\t-\t0\t0\n") << line(3);
    // A group of span 2 starting at row 2 would run past the 3 rows.
    QTest::newRow("group past the end") << sealed(Head + "node\t2\t2\t0\n") << line(3);
    // Two widths for 3 columns: the count must match the grid.
    QTest::newRow("widths miscounted") << sealed(Head + "widths\t10\t20\n") << line(3);
    QTest::newRow("unknown record") << sealed(Head + "picture\tabc\n") << line(3);
    // Flags are 0 or 1, counts within their limits, whatever the record.
    QTest::newRow("bold flag 2") << sealed(Head + "cell\t0\t0\t-\t2\t0\tx\n") << line(3);
    QTest::newRow("collapsed flag 2") << sealed(Head + "node\t0\t2\t2\n") << line(3);
    QTest::newRow("calc flag 2") << sealed(Head + "calc\t1\t2\n") << line(3);
    // Each field of a record is checked, not only the first one.
    QTest::newRow("fixed rows not a number") << sealed(Head + "fixed\t1\tun\n") << line(3);
    QTest::newRow("default width negative") << sealed(Head + "defaults\t-1\t22\n") << line(3);
    QTest::newRow("height not a number") << sealed(Head + "heights\t22\tx\t22\n") << line(3);
    QTest::newRow("size not a number") << sealed("zetan-grid\t1\nsize\tthree\t3\n") << line(2);
    // Both counts far exceed the limits, which the cases below place between 500 by 2000 and 16384
    // columns or 10001 rows.
    QTest::newRow("absurd size") << sealed("zetan-grid\t1\nsize\t16000\t999999\n") << line(2);
    QTest::newRow("cell before the size")
        << sealed("zetan-grid\t1\ncell\t0\t0\t-\t0\t0\tx\n") << line(2);
    // A stream that is sealed but has no size cannot make a grid, so it counts as incomplete.
    QTest::newRow("no size") << sealed("zetan-grid\t1\n") << incomplete;
    // Sizes are checked before anything is allocated: 40 bytes must not ask for gigabytes.
    QTest::newRow("columns past the limit")
        << sealed("zetan-grid\t1\nsize\t16384\t1220\n") << line(2);
    // 10001 rows is past the row limit even with only 2 columns.
    QTest::newRow("rows past the limit") << sealed("zetan-grid\t1\nsize\t2\t10001\n") << line(2);
    // 500 × 2001 = 1,000,500 cells is past the limit, while 500 × 2000 loads in largestGridLoads.
    QTest::newRow("cells past the limit") << sealed("zetan-grid\t1\nsize\t500\t2001\n") << line(2);
    // The second size would keep the first one's groups: the saved grid could not load.
    QTest::newRow("two sizes") << sealed("zetan-grid\t1\nsize\t3\t100\nnode\t90\t2\t0\n"
                                         "size\t3\t2\n")
                               << line(4);
    // Only "-" or a "#" colour is accepted, even though QColor knows this name.
    QTest::newRow("named colour") << sealed(Head + "cell\t0\t0\tskyblue\t0\t0\tx\n") << line(3);
}

// The grid holds a text, a formula and a group before each failed load; afterwards it must save
// the same bytes and still compute B1 = 2*3.
void TestGridStream::refusesDamagedStreams() {
    QFETCH(QByteArray, stream);
    QFETCH(QString, message);
    GridModel grid;
    fill(grid, {"A1:kept", "B1:=2*3"});
    grid.makeNode(2, 2);
    const QByteArray before = grid.save();
    QString error;
    // The message must be written to error as well as the load failing.
    QVERIFY(!grid.load(stream, &error));
    QCOMPARE(error, message);
    QCOMPARE(grid.save(), before);
    QCOMPARE(shown(grid, "B1"), "6,00");
}

// 500 columns by 2000 rows sit exactly on the limits, with only three cells filled.
void TestGridStream::largestGridLoads() {
    // The limits themselves are a grid, sparse cells and all.
    const QByteArray body = "zetan-grid\t1\nsize\t500\t2000\n"
                            "cell\t499\t1999\t-\t0\t0\t=A1+1\ncell\t1\t1\t-\t0\t0\t41\n"
                            "cell\t0\t1999\t-\t0\t0\t=SUM(A1:A1998)\n";
    // Cell (1, 1) is A1 = 41, so =A1+1 gives 42 and the sum over A1:A1998 gives 41.
    GridModel grid;
    QString error;
    QVERIFY2(grid.load(sealed(body), &error), qPrintable(error));
    QCOMPARE(grid.columnCount(), 500);
    QCOMPARE(grid.rowCount(), 2000);
    QCOMPARE(grid.displayText(499, 1999), "42,00");
    QCOMPARE(grid.displayText(0, 1999), "41,00");
    // A cell in the middle that was never filled stays empty.
    QCOMPARE(grid.text(250, 1000), QString());
    GridModel copy;
    // The large sparse grid must also survive a save and load unchanged.
    QVERIFY(copy.load(grid.save()));
    QCOMPARE(copy.save(), grid.save());
}

// Filled cells are 1,5 at (2, 5), 40 at (498, 1998) and the text "mot", so each whole-grid sum is
// 41.5.
void TestGridStream::sumsOverHugeRangesReadTheFilledCells() {
    // Whole-grid ranges over a few filled cells: numbers count, texts are skipped, a failed
    // formula fails the sum, and a sum inside its own range is a cycle.
    const QByteArray body = "zetan-grid\t1\nsize\t500\t2000\n"
                            "cell\t2\t5\t-\t0\t0\t1,5\ncell\t498\t1998\t-\t0\t0\t40\n"
                            "cell\t300\t7\t-\t0\t0\tmot\n"
                            "cell\t1\t1\t-\t0\t0\t=SUM(B2:SE2000)\n"
                            "cell\t1\t3\t-\t0\t0\t=SUM(B2:SE2000;A1)+B1\n"
                            "cell\t499\t1\t-\t0\t0\t=SUM(A1:SE2000)\n";
    // Cell (1, 1) is A1, (1, 3) is A3 and (499, 1) is SE1.
    GridModel grid;
    QString error;
    QVERIFY2(grid.load(sealed(body), &error), qPrintable(error));
    // 1.5 + 40 = 41.5; "mot" is skipped.
    QCOMPARE(shown(grid, "A1"), "41,50");
    // The range gives 41.5, A1 gives another 41.5, and the empty B1 counts as 0, so the total is
    // 83.
    QCOMPARE(shown(grid, "A3"), "83,00");
    QCOMPARE(shown(grid, "SE1"), "Error"); // inside its own range
    // A failing cell inside the range makes every sum over it fail.
    grid.setText(499, 1999, "=1/0");
    // A3 is rewritten without A1, so that its Error comes from the range itself.
    put(grid, "A3", "=SUM(B2:SE2000)");
    QCOMPARE(shown(grid, "A1"), "Error");
    QCOMPARE(shown(grid, "A3"), "Error");
    // 1.5 + 40 + 2 = 43.5 once the failing cell holds a number again.
    grid.setText(499, 1999, "2");
    QCOMPARE(shown(grid, "A1"), "43,50");
    // Column 2 is B, which holds the 1,5; removing it leaves 40 + 2 = 42.
    grid.removeColumns(2, 1); // the 1,5 goes with its column
    QCOMPARE(shown(grid, "A1"), "42,00");
}

QTEST_GUILESS_MAIN(TestGridStream)
#include "test_grid_stream.moc"
