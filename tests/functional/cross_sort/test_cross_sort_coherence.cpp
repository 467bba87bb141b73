// Coherence of the cross-sort's comparisons, checked on hand-made comparison grids.
#include "GridModel.h"
#include "TriCroiseCalcul.h"
#include "TriCroiseCoherence.h"

#include <QtTest>

using namespace zetan;

namespace {

// A comparison cell (column, row) and its text.
struct Entry {
    int col;
    int row;
    QString text;
};
using Entries = QList<Entry>;

// Lays `grid` out for F1 to F<functions> and types the entries.
GridModel& comparisonGrid(GridModel& grid, int functions, const Entries& entries) {
    QList<TriCroise::FunctionRow> rows;
    for (int i = 1; i <= functions; ++i)
        rows.append({i, QStringLiteral("Fonction %1").arg(i)});
    TriCroise::buildComparisonGrid(grid, rows);
    for (const Entry& e : entries)
        grid.setText(e.col, e.row, e.text);
    return grid;
}

QStringList texts(const TriCroise::Coherence& coherence) {
    QStringList list;
    for (const TriCroise::Contradiction& c : coherence.contradictions)
        list << c.text() + (c.strong ? QStringLiteral(" (forte)") : QString());
    return list;
}

} // namespace

Q_DECLARE_METATYPE(Entries)

class TestCrossSortCoherence : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }

    // Three functions: (1, 1) compares F1 and F2, (2, 1) F1 and F3, (2, 2) F2 and F3;
    // four functions add (3, 1) F1-F4, (3, 2) F2-F4, (3, 3) F3-F4.
    void triads_data() {
        QTest::addColumn<int>("functions");
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QStringList>("contradictions");
        QTest::addColumn<int>("judged");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("index");

        QTest::newRow("rien de saisi")
            << 3 << Entries{} << QStringList{} << 0 << "Cohérence : aucune contradiction"
            << "Indice de cohérence : –";
        QTest::newRow("trio incomplet") << 3 << Entries{{1, 1, "H2"}, {2, 2, "H1"}} << QStringList{}
                                        << 0 << "Cohérence : aucune contradiction"
                                        << "Indice de cohérence : –";
        QTest::newRow("ordre tenu") << 3 << Entries{{1, 1, "H2"}, {2, 1, "H1"}, {2, 2, "H3"}}
                                    << QStringList{} << 1 << "Cohérence : aucune contradiction"
                                    << "Indice de cohérence : 100 %";
        QTest::newRow("boucle") << 3 << Entries{{1, 1, "H2"}, {2, 1, "v1"}, {2, 2, "H1"}}
                                << QStringList{"F1 > F2 > F3 > F1"} << 1
                                << "Cohérence : 1 contradiction"
                                << "Indice de cohérence : 0 %";
        QTest::newRow("boucle dans l'autre sens")
            << 3 << Entries{{1, 1, "V1"}, {2, 1, "H2"}, {2, 2, "V2"}}
            << QStringList{"F1 > F3 > F2 > F1"} << 1 << "Cohérence : 1 contradiction"
            << "Indice de cohérence : 0 %";
        QTest::newRow("boucle forte") << 3 << Entries{{1, 1, "H3"}, {2, 1, "V1"}, {2, 2, "H1"}}
                                      << QStringList{"F1 > F2 > F3 > F1 (forte)"} << 1
                                      << "Cohérence : 1 contradiction, dont 1 forte"
                                      << "Indice de cohérence : 0 %";
        // Weight 0 is a tie, whatever the side.
        QTest::newRow("trois égalités") << 3 << Entries{{1, 1, "H0"}, {2, 1, "V"}, {2, 2, "H"}}
                                        << QStringList{} << 1 << "Cohérence : aucune contradiction"
                                        << "Indice de cohérence : 100 %";
        QTest::newRow("égalité cohérente")
            << 3 << Entries{{1, 1, "H2"}, {2, 1, "H2"}, {2, 2, "V0"}} << QStringList{} << 1
            << "Cohérence : aucune contradiction"
            << "Indice de cohérence : 100 %";
        QTest::newRow("égalités contredites")
            << 3 << Entries{{1, 1, "H2"}, {2, 1, "H0"}, {2, 2, "V0"}}
            << QStringList{"F1 > F2 = F3 = F1"} << 1 << "Cohérence : 1 contradiction"
            << "Indice de cohérence : 0 %";
        QTest::newRow("une égalité dans la boucle")
            << 3 << Entries{{1, 1, "H1"}, {2, 1, "V3"}, {2, 2, "H0"}}
            << QStringList{"F1 > F2 = F3 > F1 (forte)"} << 1
            << "Cohérence : 1 contradiction, dont 1 forte"
            << "Indice de cohérence : 0 %";
        // Silver and grey cells, and texts that are no comparison, say nothing.
        QTest::newRow("cellules hors comparaison")
            << 3 << Entries{{1, 1, "H2"}, {2, 1, "H1"}, {2, 2, "H3"}, {1, 3, "V3"}, {1, 2, "V3"}}
            << QStringList{} << 1 << "Cohérence : aucune contradiction"
            << "Indice de cohérence : 100 %";
        QTest::newRow("texte qui n'est pas une comparaison")
            << 3 << Entries{{1, 1, "H2"}, {2, 1, "x1"}, {2, 2, "H1"}} << QStringList{} << 0
            << "Cohérence : aucune contradiction"
            << "Indice de cohérence : –";
        // F1 > F2 > F3 > F4 > F1 with F1 > F3 and F2 > F4: two of the four triads go round.
        QTest::newRow("deux boucles sur quatre")
            << 4 << Entries{{1, 1, "H1"}, {2, 2, "H1"}, {3, 3, "H1"},
                            {3, 1, "V2"}, {2, 1, "H1"}, {3, 2, "H3"}}
            << QStringList{"F1 > F2 > F4 > F1 (forte)", "F1 > F3 > F4 > F1"} << 4
            << "Cohérence : 2 contradictions, dont 1 forte"
            << "Indice de cohérence : 50 %";
        QTest::newRow("un trio sur quatre")
            << 4 << Entries{{1, 1, "H1"}, {2, 2, "H1"}, {2, 1, "V1"},
                            {3, 1, "H1"}, {3, 2, "H2"}, {3, 3, "H2"}}
            << QStringList{"F1 > F2 > F3 > F1"} << 4 << "Cohérence : 1 contradiction"
            << "Indice de cohérence : 75 %";
    }
    void triads() {
        QFETCH(int, functions);
        QFETCH(Entries, entries);
        QFETCH(QStringList, contradictions);
        QFETCH(int, judged);
        QFETCH(QString, summary);
        QFETCH(QString, index);
        GridModel grid;
        const TriCroise::Coherence coherence =
            TriCroise::checkCoherence(comparisonGrid(grid, functions, entries));
        QCOMPARE(texts(coherence), contradictions);
        QCOMPARE(coherence.contradictionCount, static_cast<long long>(contradictions.size()));
        QCOMPARE(coherence.judgedTriads, static_cast<long long>(judged));
        QCOMPARE(TriCroise::coherenceSummary(coherence), summary);
        QCOMPARE(TriCroise::coherenceIndexText(coherence), index);
    }

    // The cells of a contradiction, in the order its preferences go round.
    void cellsOfAContradiction() {
        GridModel grid;
        const TriCroise::Coherence coherence = TriCroise::checkCoherence(
            comparisonGrid(grid, 3, {{1, 1, "H2"}, {2, 1, "V1"}, {2, 2, "H1"}}));
        QCOMPARE(coherence.contradictions.size(), 1);
        QCOMPARE(coherence.contradictions[0].cells, (QList<QPoint>{{1, 1}, {2, 2}, {2, 1}}));
    }

    // The grid's structure may have been edited: functions are found by their codes, a
    // pair compared twice keeps its first cell, and no index ever rounds a contradiction
    // away.
    void editedGrids() {
        GridModel grid;
        comparisonGrid(grid, 3, {{1, 1, "H2"}, {2, 1, "V1"}, {2, 2, "H1"}});
        grid.insertColumns(1);
        grid.setText(1, 0, "F3");
        grid.setBackground(1, 1, TriCroise::White);
        // F1 over F3 in the new first column; the old "V1" further along the row no
        // longer counts, so the loop is gone.
        grid.setText(1, 1, "H1");
        QCOMPARE(texts(TriCroise::checkCoherence(grid)), QStringList{});
        grid.setText(1, 1, "V2"); // the same judgement as the old cell: the loop is back
        QCOMPARE(texts(TriCroise::checkCoherence(grid)), QStringList{"F1 > F2 > F3 > F1"});

        // 1 contradiction among 1,140 triads of 20 functions: never shown as 100 %.
        Entries entries;
        for (int r = 1; r <= 20; ++r)
            for (int c = r; c < 20; ++c)
                entries << Entry{c, r, "H1"};
        entries[1].text = "V1"; // F1 against F3
        GridModel large;
        const TriCroise::Coherence many =
            TriCroise::checkCoherence(comparisonGrid(large, 20, entries));
        QCOMPARE(many.judgedTriads, 1140LL);
        QCOMPARE(many.contradictions.size(), 1);
        QCOMPARE(TriCroise::coherenceIndexText(many), QString("Indice de cohérence : 99 %"));
    }

    // The most intransitive grid there is: with 61 functions, each preferred to the 30
    // that follow it round the circle, n(n² - 1) / 24 = 9,455 triads go round. All are
    // counted, only the first ones are kept in detail.
    void manyContradictionsAreCountedNotAllKept() {
        constexpr int n = 61;
        Entries entries;
        for (int r = 1; r <= n; ++r)
            for (int c = r; c < n; ++c) {
                const int ahead = (c + 1) - r; // how far the column's function follows
                entries << Entry{c, r, ahead <= n / 2 ? "H3" : "V1"};
            }
        GridModel grid;
        const TriCroise::Coherence coherence =
            TriCroise::checkCoherence(comparisonGrid(grid, n, entries));
        QCOMPARE(coherence.judgedTriads, 35990LL);
        QCOMPARE(coherence.contradictionCount, 9455LL);
        QCOMPARE(coherence.contradictions.size(), TriCroise::Coherence::MaxListed);
        QCOMPARE(TriCroise::coherenceSummary(coherence),
                 QString("Cohérence : 9455 contradictions, dont 9455 fortes"));
        QCOMPARE(TriCroise::coherenceIndexText(coherence), QString("Indice de cohérence : 74 %"));
    }
};

QTEST_MAIN(TestCrossSortCoherence)
#include "test_cross_sort_coherence.moc"
