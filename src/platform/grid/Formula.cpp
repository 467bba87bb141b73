/*
 * Reads spreadsheet-style formulas over numbered columns and rows, column "A" being 1. lex turns
 * the text after an optional "=" into tokens that keep their place in the text, and three users
 * share it. compile feeds them to Parser, a recursive descent that emits postfix instructions and
 * collects every referenced cell or range; rewrite copies the text, renumbering references through
 * an IndexMap; excelText copies it with spreadsheet separators. The grammar has + and - below *
 * and /, unary signs, numbers, cells, parentheses and SUM, whose arguments alone may be ranges.
 */
#include "Formula.h"

#include <algorithm>

namespace zetan {

namespace {

// Beyond this a reference is certainly a typing error, and the numbers stay in int.
constexpr int MaxColumnLetters = 4;
constexpr int MaxRowDigits = 7;
// Nesting deeper than this is refused rather than risking the stack on a pasted text.
constexpr int MaxDepth = 200;

enum class Lex { Space, Number, Ref, Name, Colon, Plus, Minus, Star, Slash, Open, Close, Sep, Bad };

// start and length locate the token in the text, which lets rewrite and excelText copy untouched
// parts as typed; col and row are set only for a Ref, number only for a Number.
struct Token {
    Lex kind;
    int start = 0;
    int length = 0;
    int col = 0, row = 0; // Ref
    double number = 0;    // Number
};

bool isLetter(QChar c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(QChar c) {
    return c >= '0' && c <= '9';
}

// Splits the text after "=" into tokens. Never fails: what it cannot read becomes a
// Bad token, so that a broken formula can still have its references rewritten.
std::vector<Token> lex(const QString& text, int from) {
    std::vector<Token> tokens;
    int i = from;
    const int n = text.size();
    while (i < n) {
        const QChar c = text[i];
        Token t{Lex::Bad, i, 1};
        if (c.isSpace()) {
            int j = i;
            while (j < n && text[j].isSpace())
                ++j;
            t = {Lex::Space, i, j - i};
        } else if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(text[i + 1]))) {
            int j = i;
            while (j < n && isDigit(text[j]))
                ++j;
            if (j < n && text[j] == '.') {
                ++j;
                while (j < n && isDigit(text[j]))
                    ++j;
            }
            bool ok = false;
            t = {Lex::Number, i, j - i};
            t.number = text.mid(i, j - i).toDouble(&ok);
            if (!ok)
                t.kind = Lex::Bad;
        } else if (isLetter(c)) {
            int j = i;
            while (j < n && isLetter(text[j]))
                ++j;
            int k = j;
            while (k < n && isDigit(text[k]))
                ++k;
            // Letters then digits form a reference, "AB12" being column 28, row 12; more than four
            // letters or seven digits, or row 0, makes the whole run one Bad token. Letters alone
            // form a Name such as "SUM".
            if (k > j) {
                t = {Lex::Bad, i, k - i};
                const int letters = j - i;
                const int digits = k - j;
                if (letters <= MaxColumnLetters && digits <= MaxRowDigits) {
                    t.kind = Lex::Ref;
                    t.col = columnIndex(text.mid(i, letters));
                    t.row = text.mid(j, digits).toInt();
                    if (t.row < 1)
                        t.kind = Lex::Bad;
                }
            } else {
                t = {Lex::Name, i, j - i};
            }
        } else if (c == ':') {
            t.kind = Lex::Colon;
        } else if (c == '+') {
            t.kind = Lex::Plus;
        } else if (c == '-') {
            t.kind = Lex::Minus;
        } else if (c == '*') {
            t.kind = Lex::Star;
        } else if (c == '/') {
            t.kind = Lex::Slash;
        } else if (c == '(') {
            t.kind = Lex::Open;
        } else if (c == ')') {
            t.kind = Lex::Close;
        } else if (c == ';' || c == ',') {
            // Both ";" and "," separate arguments, so "1,5" lexes as two numbers around a
            // separator.
            t.kind = Lex::Sep;
        }
        tokens.push_back(t);
        i = t.start + t.length;
    }
    return tokens;
}

// Recursive descent over the tokens (spaces removed), emitting postfix code.
class Parser {
public:
    Parser(const QString& text, std::vector<Token> tokens) : m_text(text) {
        for (const Token& t : tokens)
            if (t.kind != Lex::Space)
                m_tokens.push_back(t);
    }

    // An empty formula is valid with no code; otherwise the expression must use up every token, so
    // "1 2" fails.
    bool parse(std::vector<Formula::Instruction>& code, std::vector<CellRange>& refs) {
        m_code = &code;
        m_refs = &refs;
        if (m_tokens.empty())
            return true;
        if (!expression())
            return false;
        return m_pos == m_tokens.size();
    }

private:
    const Token* peek(size_t ahead = 0) const {
        return m_pos + ahead < m_tokens.size() ? &m_tokens[m_pos + ahead] : nullptr;
    }
    bool accept(Lex kind) {
        if (peek() && peek()->kind == kind) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void code(Formula::Op op, double number = 0, CellRange range = {}, int count = 0) {
        Formula::Instruction in;
        in.op = op;
        in.number = number;
        in.range = range;
        in.count = count;
        m_code->push_back(in);
    }

    // Each operator is emitted after both operands and the loop keeps them left-associative:
    // "1-2-3" gives Number 1, Number 2, Sub, Number 3, Sub.
    bool expression() {
        if (!term())
            return false;
        while (peek() && (peek()->kind == Lex::Plus || peek()->kind == Lex::Minus)) {
            const bool add = peek()->kind == Lex::Plus;
            ++m_pos;
            if (!term())
                return false;
            code(add ? Formula::Op::Add : Formula::Op::Sub);
        }
        return true;
    }

    bool term() {
        if (!unary())
            return false;
        while (peek() && (peek()->kind == Lex::Star || peek()->kind == Lex::Slash)) {
            const bool mul = peek()->kind == Lex::Star;
            ++m_pos;
            if (!unary())
                return false;
            code(mul ? Formula::Op::Mul : Formula::Op::Div);
        }
        return true;
    }

    bool unary() {
        // Every nesting (parentheses, signs, SUM arguments) passes through here.
        struct Depth {
            int& depth;
            explicit Depth(int& d) : depth(++d) {}
            ~Depth() { --depth; }
        } guard(m_depth);
        if (m_depth > MaxDepth)
            return false;
        // "--A1" gives Cell, Neg, Neg; a unary plus emits nothing.
        if (accept(Lex::Minus)) {
            if (!unary())
                return false;
            code(Formula::Op::Neg);
            return true;
        }
        if (accept(Lex::Plus))
            return unary();
        return primary();
    }

    // A reference or a range at the current position, as a rectangle.
    bool reference(CellRange& range) {
        const Token* a = peek();
        if (!a || a->kind != Lex::Ref)
            return false;
        ++m_pos;
        // Corners are put in order, so "B5:A1" and "A1:B5" both give columns 1 to 2, rows 1 to 5.
        range = {a->col, a->row, a->col, a->row};
        if (peek() && peek()->kind == Lex::Colon) {
            const Token* b = peek(1);
            if (!b || b->kind != Lex::Ref)
                return false;
            m_pos += 2;
            range = {std::min(a->col, b->col), std::min(a->row, b->row), std::max(a->col, b->col),
                     std::max(a->row, b->row)};
        }
        return true;
    }

    bool isRangeArgument() const {
        // A bare reference or range followed by a separator or ")" is summed as a range
        // (texts skipped); anything else is an expression.
        size_t k = 1;
        // k looks past "Ref : Ref" when a colon follows, else past the single Ref.
        if (peek(1) && peek(1)->kind == Lex::Colon)
            k = 3;
        const Token* after = peek(k);
        return peek() && peek()->kind == Lex::Ref && after &&
               (after->kind == Lex::Sep || after->kind == Lex::Close);
    }

    bool primary() {
        const Token* t = peek();
        if (!t)
            return false;
        switch (t->kind) {
        case Lex::Number:
            ++m_pos;
            code(Formula::Op::Number, t->number);
            return true;
        case Lex::Ref: {
            if (peek(1) && peek(1)->kind == Lex::Colon)
                return false; // a range outside SUM has no single value
            ++m_pos;
            const CellRange r{t->col, t->row, t->col, t->row};
            m_refs->push_back(r);
            code(Formula::Op::Cell, 0, r);
            return true;
        }
        case Lex::Open:
            ++m_pos;
            return expression() && accept(Lex::Close);
        case Lex::Name:
            return function();
        default:
            return false;
        }
    }

    bool function() {
        const Token* name = peek();
        // Only SUM is known, in any case; any other name fails the parse.
        if (m_text.mid(name->start, name->length).toUpper() != QLatin1String("SUM"))
            return false;
        ++m_pos;
        if (!accept(Lex::Open))
            return false;
        int count = 0;
        if (!accept(Lex::Close)) {
            // Each argument leaves one value for Sum: "SUM(A1:A3;B1*2)" gives RangeSum A1:A3, Cell
            // B1, Number 2, Mul, then Sum with count 2, and "SUM()" gives Sum with count 0.
            do {
                if (isRangeArgument()) {
                    CellRange r;
                    reference(r);
                    m_refs->push_back(r);
                    code(Formula::Op::RangeSum, 0, r);
                } else if (!expression()) {
                    return false;
                }
                ++count;
            } while (accept(Lex::Sep));
            if (!accept(Lex::Close))
                return false;
        }
        code(Formula::Op::Sum, 0, {}, count);
        return true;
    }

    const QString& m_text;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    int m_depth = 0;
    std::vector<Formula::Instruction>* m_code = nullptr;
    std::vector<CellRange>* m_refs = nullptr;
};

const QString RefError = QStringLiteral("#REF!");

// First and last surviving indexes of [lo, hi] after the map; false when none survives.
bool mapSpan(int lo, int hi, const Formula::IndexMap& map, int& newLo, int& newHi) {
    // map gives the new index of an old one, or below 1 for one that is gone. The span shrinks
    // from each end to surviving indexes: rows 3 to 6, with row 3 removed and the rest moved up
    // one, give 3 to 5. Min and max keep the result ordered even when the map reverses order.
    int a = lo;
    while (a <= hi && map(a) < 1)
        ++a;
    if (a > hi)
        return false;
    int b = hi;
    while (b >= a && map(b) < 1)
        --b;
    newLo = std::min(map(a), map(b));
    newHi = std::max(map(a), map(b));
    return true;
}

} // namespace

// Base 26 without a zero digit: 28 gives rest 1, "B", then 1 gives "A", so "AB"; 0 or less gives
// an empty name.
QString columnName(int column) {
    QString name;
    while (column > 0) {
        const int rest = (column - 1) % 26;
        name.prepend(QChar('A' + rest));
        column = (column - 1) / 26;
    }
    return name;
}

// Letters of either case: "ab" is 1×26+2 = 28; empty, too long or non-letter text gives 0.
int columnIndex(const QString& letters) {
    if (letters.isEmpty() || letters.size() > MaxColumnLetters)
        return 0;
    int index = 0;
    for (QChar c : letters) {
        if (!isLetter(c))
            return 0;
        index = index * 26 + (c.toUpper().unicode() - 'A' + 1);
    }
    return index;
}

QString cellName(int column, int row) {
    return columnName(column) + QString::number(row);
}

Formula Formula::compile(const QString& text) {
    Formula f;
    // A formula that fails to parse keeps no code and no references, only its invalid state.
    const int from = text.startsWith('=') ? 1 : 0;
    Parser parser(text, lex(text, from));
    f.m_valid = parser.parse(f.m_program, f.m_references);
    if (!f.m_valid) {
        f.m_program.clear();
        f.m_references.clear();
    }
    return f;
}

// rows picks the axis the map renumbers; the other coordinate stays. Every non-Ref token, Bad ones
// included, is copied as typed, so a formula that does not parse is still renumbered.
QString Formula::rewrite(const QString& text, bool rows, const IndexMap& map) {
    const int from = text.startsWith('=') ? 1 : 0;
    const std::vector<Token> tokens = lex(text, from);
    QString out = text.left(from);
    bool changed = false;
    auto name = [](int col, int row) { return cellName(col, row); };
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind != Lex::Ref) {
            out += text.mid(t.start, t.length);
            continue;
        }
        // A range is written Ref ":" Ref with nothing between.
        if (i + 2 < tokens.size() && tokens[i + 1].kind == Lex::Colon &&
            tokens[i + 2].kind == Lex::Ref) {
            const Token& u = tokens[i + 2];
            // Both corners are renumbered as one span, and a range that loses every index becomes
            // a single "#REF!"; "A1 : B2" with spaces is mapped as two separate cells.
            int a1 = rows ? t.row : t.col, a2 = rows ? u.row : u.col;
            const bool reversed = a1 > a2;
            int lo = 0, hi = 0;
            QString replacement;
            if (!mapSpan(std::min(a1, a2), std::max(a1, a2), map, lo, hi)) {
                replacement = RefError;
            } else {
                // A range typed high to low, such as "A5:A2", stays high to low.
                if (reversed)
                    std::swap(lo, hi);
                replacement = rows ? name(t.col, lo) + ':' + name(u.col, hi)
                                   : name(lo, t.row) + ':' + name(hi, u.row);
            }
            const QString original = text.mid(t.start, u.start + u.length - t.start);
            // Case is ignored here, so a lower-case reference the map leaves in place is no
            // change; with no change the text returns exactly as typed, otherwise every reference
            // is rewritten in upper case.
            changed = changed || replacement.compare(original, Qt::CaseInsensitive) != 0;
            out += replacement;
            i += 2;
            continue;
        }
        const int moved = map(rows ? t.row : t.col);
        QString replacement;
        if (moved < 1)
            replacement = RefError;
        else
            replacement = rows ? name(t.col, moved) : name(moved, t.row);
        const QString original = text.mid(t.start, t.length);
        changed = changed || replacement.compare(original, Qt::CaseInsensitive) != 0;
        out += replacement;
    }
    return changed ? out : text;
}

// The result always starts with "="; separators become ",", names and references are upper-cased,
// and spaces, numbers with their point and Bad tokens are copied as typed.
QString Formula::excelText(const QString& text) {
    const int from = text.startsWith('=') ? 1 : 0;
    const std::vector<Token> tokens = lex(text, from);
    QString out = QStringLiteral("=");
    for (const Token& t : tokens) {
        if (t.kind == Lex::Sep)
            out += ',';
        else if (t.kind == Lex::Name || t.kind == Lex::Ref)
            out += text.mid(t.start, t.length).toUpper();
        else
            out += text.mid(t.start, t.length);
    }
    return out;
}

} // namespace zetan
