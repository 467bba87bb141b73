#pragma once

#include <QList>
#include <QLocale>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

namespace zetan {

class GridModel;

// Whether the cross-sort's comparisons hold together, read from the comparison grid
// apart from the window. A comparison cell "H2" says the row's function is preferred to
// the column's, "V1" the reverse; a weight of 0 ("H0", "V", "H") says both weigh the
// same. Three functions whose three comparisons go round ("F1 > F2 > F3 > F1", or
// "F1 > F2 = F3 > F1" with a tie) contradict each other, whatever the weights; the
// contradiction is strong when one of its preferences has weight 3 (or more).
namespace TriCroise {

struct Contradiction {
    // The three codes in the order the preferences go round, the lowest row first.
    QStringList codes;
    // relations[i] links codes[i] to codes[(i + 1) % 3]: '>' or '='.
    QString relations;
    // The comparison cells (column, row) of the three pairs, in the order above.
    QList<QPoint> cells;
    bool strong = false;

    // "F1 > F2 > F3 > F1".
    QString text() const;
};

struct Coherence {
    // Triads of functions whose three comparisons are all filled.
    long long judgedTriads = 0;
    // Every contradiction is counted; the first ones only are kept in detail, so that a
    // large grid filled at random costs no more memory than a small one.
    long long contradictionCount = 0;
    long long strongCount = 0;
    QList<Contradiction> contradictions;
    static constexpr int MaxListed = 1000;

    // Share of the judged triads that hold together, from 0 to 1; none while no triad
    // is fully compared.
    std::optional<double> index() const;
};

// Every triad of the grid's functions (codes in column 0 and in row 0), in the order of
// the rows. Only white, filled cells naming two different functions count; a pair
// compared twice keeps its first cell.
Coherence checkCoherence(const GridModel& comparison);

// "Cohérence : aucune contradiction", "Cohérence : 1 contradiction",
// "Cohérence : 2 contradictions, dont 1 forte".
QString coherenceSummary(const Coherence& coherence);
// "Indice de cohérence : 67 %", or a dash while no triad is fully compared.
QString coherenceIndexText(const Coherence& coherence, const QLocale& locale = QLocale());
// The sentence shown beside the index.
QString coherenceExplanation();

} // namespace TriCroise
} // namespace zetan
