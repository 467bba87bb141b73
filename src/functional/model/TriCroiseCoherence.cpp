/*
 * Reads the comparison grid into a square table of pairwise judgements, then looks for
 * contradictions in every triad of functions whose three pairs are all judged. A triad is a
 * contradiction when its judgements go round in one of two directions and at least one step is a
 * real preference. Each pair is stored twice, mirrored, so the cycle test can read any direction
 * directly, and the first filled cell of a pair wins. checkCoherence counts triads, contradictions
 * and strong ones, and keeps up to MaxListed in detail. The summary and index functions turn those
 * counts into French text.
 */
#include "TriCroiseCoherence.h"

#include "GridModel.h"
#include "TriCroiseCalcul.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zetan::TriCroise {

namespace {

// A pair's judgement from the first function's side.
struct Judgement {
    bool judged = false;
    int winner = 0; // 1: the first function, -1: the second, 0: tie
    int weight = 0;
    QPoint cell;
};

// A contradiction is strong when one of its preferences weighs this much or more.
constexpr int StrongWeight = 3;

class Judgements {
public:
    // n × n entries for n functions; the pair (a, b) lives at a * n + b.
    explicit Judgements(int count) : m_count(count), m_pairs(size_t(count) * size_t(count)) {}

    // Stores the pair and its mirror, with the winner negated and the same weight and cell. For
    // example, "H2" in row F1, column F2 gives (F1, F2) winner 1 and (F2, F1) winner -1.
    void set(int a, int b, int winner, int weight, QPoint cell) {
        Judgement& ab = at(a, b);
        if (ab.judged)
            return; // the first cell of a pair holds
        ab = {true, winner, weight, cell};
        at(b, a) = {true, -winner, weight, cell};
    }
    const Judgement& get(int a, int b) const { return m_pairs[size_t(a) * m_count + size_t(b)]; }
    // a is preferred to b or weighs the same.
    bool atLeast(int a, int b) const { return get(a, b).winner >= 0; }

private:
    Judgement& at(int a, int b) { return m_pairs[size_t(a) * m_count + size_t(b)]; }
    size_t m_count;
    std::vector<Judgement> m_pairs;
};

// x ≽ y ≽ z ≽ x with one preference at least: a contradiction.
std::optional<Contradiction> cycle(const Judgements& j, const QStringList& codes, int x, int y,
                                   int z) {
    // Walks x→y→z→x and needs every step to be a preference or a tie. A cycle made only of ties, x
    // = y = z = x, is not a contradiction.
    const int round[3] = {x, y, z};
    bool strict = false;
    for (int i = 0; i < 3; ++i) {
        const int from = round[i], to = round[(i + 1) % 3];
        if (!j.atLeast(from, to))
            return std::nullopt;
        strict = strict || j.get(from, to).winner > 0;
    }
    if (!strict)
        return std::nullopt;
    Contradiction c;
    for (int i = 0; i < 3; ++i) {
        const Judgement& step = j.get(round[i], round[(i + 1) % 3]);
        // The codes start at x; the callers pass the lowest index first, so the listing starts at
        // the earliest row's function.
        c.codes << codes[round[i]];
        c.relations += step.winner > 0 ? QLatin1Char('>') : QLatin1Char('=');
        c.cells << step.cell;
        c.strong = c.strong || (step.winner > 0 && step.weight >= StrongWeight);
    }
    return c;
}

} // namespace

// For codes F1, F2, F3 and relations ">=>", this gives "F1 > F2 = F3 > F1". Empty codes give an
// empty text.
QString Contradiction::text() const {
    QString t;
    for (int i = 0; i < codes.size(); ++i)
        t += codes[i] + QLatin1Char(' ') + relations.at(i) + QLatin1Char(' ');
    return codes.isEmpty() ? t : t + codes.first();
}

// Example: 3 judged triads with 1 contradiction give (3 − 1) / 3 ≈ 0.67.
std::optional<double> Coherence::index() const {
    if (judgedTriads == 0)
        return std::nullopt;
    return double(judgedTriads - contradictionCount) / double(judgedTriads);
}

Coherence checkCoherence(const GridModel& comparison) {
    // The functions: the rows' codes, then any code found only in a column.
    QStringList codes;
    // Function index by code. Row codes come first, so the indices follow the row order.
    QHash<QString, int> indexOf;
    auto add = [&](const QString& code) {
        if (!code.isEmpty() && !indexOf.contains(code)) {
            indexOf.insert(code, int(codes.size()));
            codes << code;
        }
    };
    for (int r = 1; r < comparison.rowCount(); ++r)
        add(comparison.text(0, r));
    for (int c = 1; c < comparison.columnCount(); ++c)
        add(comparison.text(c, 0));

    const int n = int(codes.size());
    Judgements judgements(n);
    for (int r = 1; r < comparison.rowCount(); ++r) {
        const int rowFunction = indexOf.value(comparison.text(0, r), -1);
        if (rowFunction < 0)
            continue;
        for (int c = 1; c < comparison.columnCount(); ++c) {
            const int colFunction = indexOf.value(comparison.text(c, 0), -1);
            const QString text = comparison.text(c, r);
            // Skips cells that are not comparisons: an unknown column code, the diagonal, empty
            // text, or a background that is not a valid white.
            if (colFunction < 0 || colFunction == rowFunction || text.isEmpty() ||
                comparison.background(c, r).rgb() != White.rgb() ||
                !comparison.background(c, r).isValid())
                continue;
            const QChar side = cellSide(text);
            if (side != QLatin1Char('H') && side != QLatin1Char('V'))
                continue; // not a comparison: nothing said about the pair
            const int weight = cellWeight(text);
            // A weight of 0 is a tie whichever side letter the cell holds.
            const int winner = weight == 0 ? 0 : side == QLatin1Char('H') ? 1 : -1;
            judgements.set(rowFunction, colFunction, winner, weight, QPoint(c, r));
        }
    }

    Coherence result;
    // Each unordered triad a < b < c is visited once. The pair a, b is checked before looping on
    // c, which saves the inner loop when it is unjudged.
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b) {
            if (!judgements.get(a, b).judged)
                continue;
            for (int c = b + 1; c < n; ++c) {
                if (!judgements.get(a, c).judged || !judgements.get(b, c).judged)
                    continue;
                ++result.judgedTriads;
                // At most one way round can hold with a preference in it.
                std::optional<Contradiction> found = cycle(judgements, codes, a, b, c);
                // The other direction, a→c→b→a.
                if (!found)
                    found = cycle(judgements, codes, a, c, b);
                if (!found)
                    continue;
                ++result.contradictionCount;
                if (found->strong)
                    ++result.strongCount;
                // Counting goes on past the limit; only the stored details stop.
                if (result.contradictions.size() < Coherence::MaxListed)
                    result.contradictions << *found;
            }
        }
    return result;
}

QString coherenceSummary(const Coherence& coherence) {
    const long long count = coherence.contradictionCount;
    if (count == 0)
        return QStringLiteral("Cohérence : aucune contradiction");
    QString text = count == 1 ? QStringLiteral("Cohérence : 1 contradiction")
                              : QStringLiteral("Cohérence : %1 contradictions").arg(count);
    const long long strong = coherence.strongCount;
    if (strong == 1)
        text += QStringLiteral(", dont 1 forte");
    else if (strong > 1)
        text += QStringLiteral(", dont %1 fortes").arg(strong);
    return text;
}

QString coherenceIndexText(const Coherence& coherence, const QLocale& locale) {
    const std::optional<double> index = coherence.index();
    if (!index)
        return QStringLiteral("Indice de cohérence : –");
    // Never shows 100 % while a contradiction remains, nor 0 % while a triad holds.
    double percent = std::round(*index * 100.0);
    if (percent == 100.0 && coherence.contradictionCount > 0)
        percent = 99.0;
    else if (percent == 0.0 && *index > 0.0)
        percent = 1.0;
    return QStringLiteral("Indice de cohérence : %1 %").arg(locale.toString(int(percent)));
}

QString coherenceExplanation() {
    return QStringLiteral("L'indice de cohérence est la part des trios de fonctions entièrement "
                          "comparés dont les trois jugements s'accordent, sans boucle comme "
                          "F1 > F2 > F3 > F1.");
}

} // namespace zetan::TriCroise
