/*
 * Turns the missions of a change grid into one RTF page each. missionsFrom walks the grid twice:
 * it first numbers a detail record and an empty record under each mission ordinal, then gathers
 * them per node row. rtf writes the RTF header, a font table and a two-colour table, then tables
 * built one row at a time by row() from Cell values made by heading() and box(). The mission's
 * rows fill the results table. Every cell text passes through escaped(), and the whole page is
 * converted to Latin-1 at the end.
 */
#include "MissionForm.h"

#include "GridModel.h"

#include <QDir>
#include <QStringList>

namespace zetan::MissionForm {

namespace {

// Twips per centimetre.
int cm(double value) {
    // 567 twips make one centimetre, and adding 0.5 rounds non-negative values. For example, 0.7
    // cm gives 396.9 + 0.5 = 397.4, which becomes 397.
    return int(value * 567.0 + 0.5);
}

// The values are indices into the colour table written by rtf(): 1 is the grey (216, 216, 216) and
// 2 is the yellow. NoFill writes no \clcbpat at all.
enum Fill { NoFill = 0, Grey = 1, Yellow = 2 };

struct Cell {
    double width = 0; // cm
    QStringList lines;
    Fill fill = NoFill;
    bool bold = false;
    // RTF's \fs takes half-points, so row() writes points * 2; 10 points become \fs20.
    int points = 10;
    bool centred = false;
    // Vertical merge with the cell below (first) or above (continued).
    enum Merge { None, First, Continued } merge = None;
};

QString escaped(const QString& text) {
    QString out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += QLatin1Char('\\') + c;
        else if (u == '\t')
            out += QStringLiteral("\\tab ");
        else if (u < 0x20)
            continue;
        else if (u < 0x80)
            out += c;
        else
            out += QStringLiteral("\\u%1?").arg(int(short(u)));
    }
    return out;
}

// One table row; `height` is the row's least height in cm.
QString row(const QList<Cell>& cells, double height) {
    // A positive \trrh is a least height, so long text can make a row taller. \trgaph57 puts about
    // 0.1 cm of space between the cells.
    QString rtf = QStringLiteral("\\trowd\\trgaph57\\trleft0\\trrh%1\n").arg(cm(height));
    // \cellx sets each cell's right edge, so the widths are summed and only the running total is
    // rounded. For example, 9.2 then 5.0 puts the second edge at cm(14.2) = 8051.
    double right = 0;
    for (const Cell& c : cells) {
        right += c.width;
        rtf += QStringLiteral("\\clvertalc");
        if (c.merge == Cell::First)
            rtf += QStringLiteral("\\clvmgf");
        else if (c.merge == Cell::Continued)
            rtf += QStringLiteral("\\clvmrg");
        // Each cell gets a single 10-twip (0.5 pt) border on all four sides.
        for (const char* side : {"t", "l", "b", "r"})
            rtf += QStringLiteral("\\clbrdr%1\\brdrs\\brdrw10").arg(QLatin1String(side));
        if (c.fill != NoFill)
            rtf += QStringLiteral("\\clcbpat%1").arg(int(c.fill));
        rtf += QStringLiteral("\\cellx%1\n").arg(cm(right));
    }
    // RTF pairs the cell contents with the definitions above by position, so this loop keeps the
    // same order.
    for (const Cell& c : cells) {
        rtf += QStringLiteral("\\pard\\intbl%1\\f0\\fs%2%3 ")
                   .arg(c.centred ? QStringLiteral("\\qc") : QStringLiteral("\\ql"))
                   .arg(c.points * 2)
                   .arg(c.bold ? QStringLiteral("\\b") : QStringLiteral("\\b0"));
        QStringList lines;
        for (const QString& line : c.lines)
            lines << escaped(line);
        // A cell's lines become separate paragraphs joined by \par.
        rtf += lines.join(QStringLiteral("\\par\n")) + QStringLiteral("\\cell\n");
    }
    return rtf + QStringLiteral("\\row\n");
}

Cell heading(double width, const QString& text, int points = 14) {
    Cell c;
    c.width = width;
    c.lines = {text};
    c.fill = Grey;
    c.bold = true;
    c.points = points;
    c.centred = true;
    return c;
}

Cell box(double width, const QStringList& lines, int points = 10, bool bold = false,
         bool centred = false) {
    Cell c;
    c.width = width;
    c.lines = lines;
    c.points = points;
    c.bold = bold;
    c.centred = centred;
    return c;
}

// 19 cm is the 21 cm A4 width less two 1 cm margins; each table row's widths add up to this.
constexpr double PageWidth = 19.0;

} // namespace

// Grid rows r, a, b, s, c, where r and s are nodes, give records (1, F a), (1, empty), (1, F b),
// (1, empty), (2, F c), (2, empty). Mission r then gets a, empty, b, empty. Rows above the first
// node carry ordinal 0, which no mission has.
QList<Mission> missionsFrom(const GridModel& grid, int row, int column) {
    // First pass: the rows of every form ("Famille": FA_NUM, FA_ID, FA_TYPE, FA_DESIGNATION),
    // numbered in grid order.
    struct Record {
        int num = 0;
        int id = 0;
        FormRow row;
    };
    QList<Record> records;
    int k = 0;
    int n = 1;
    // A negative row, such as -1 when no row is current, starts the walk at row 0.
    for (int r = std::max(row, 0); r < grid.rowCount(); ++r) {
        if (grid.isNode(r)) {
            ++k;
        } else {
            records.append({k, n, {true, grid.text(column, r)}});
            ++n;
            records.append({k, n, {false, QString()}});
        }
        ++n;
    }
    // Second pass: one form per node row, with the records of its ordinal.
    QList<Mission> missions;
    k = 0;
    for (int r = std::max(row, 0); r < grid.rowCount(); ++r) {
        if (!grid.isNode(r))
            continue;
        ++k;
        Mission mission{grid.text(column, r), {}};
        // Records keep grid order, so each mission's rows come out in the order the grid lists
        // them.
        for (const Record& record : records)
            if (record.num == k)
                mission.rows.append(record.row);
        missions.append(mission);
    }
    return missions;
}

QByteArray rtf(const QString& objectText, const Mission& mission) {
    QString out =
        QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n"
                       "{\\fonttbl{\\f0\\fswiss\\fcharset0 Calibri;}}\n"
                       "{\\colortbl;\\red216\\green216\\blue216;\\red255\\green230\\blue128;}\n");
    // 11906 × 16838 twips is A4 portrait (21.0 × 29.7 cm), and each margin is cm(1.0) = 567.
    out += QStringLiteral("\\paperw11906\\paperh16838\\margl%1\\margr%1\\margt%1\\margb%1"
                          "\\sectd\\pgwsxn11906\\pghsxn16838\n")
               .arg(cm(1.0));

    // Each block is a 0.7 cm grey heading row above its content row.
    auto block = [&](const QString& title, const Cell& content, double height) {
        out += row({heading(PageWidth, title)}, 0.7);
        out += row({content}, height);
    };
    block(QStringLiteral("Objet de l'étude"), box(PageWidth, {objectText}, 14, true, true), 0.9);
    block(QStringLiteral("Intitulé et descriptif du sous-projet (situation initiale et problème)"),
          box(PageWidth, {mission.title}, 14, true, true), 1.1);
    block(QStringLiteral("Contexte du sous-projet (écosystème concerné et son évolution)"),
          box(PageWidth, {QString()}), 1.0);
    block(QStringLiteral("Objectifs et impacts du sous-projet avec les fonctions de l’analyse "
                         "fonctionnelle"),
          box(PageWidth,
              {QStringLiteral("Objectif principal : "), QString(),
               QStringLiteral("Objectifs et impacts : ")},
              10, true),
          1.9);
    block(QStringLiteral("Composition du groupe de travail du sous-projet et RACI"),
          box(PageWidth,
              {QString(), QStringLiteral("R : Responsable :"), QString(),
               QStringLiteral("A : Acteurs :"), QString(), QStringLiteral("D : Contribue :"),
               QString(), QStringLiteral("Personne ressource :")}),
          4.0);
    QStringList steps;
    for (const char* step : {"D", "M", "A", "I", "C"})
        steps << QStringLiteral("-   ") + QLatin1String(step) << QString();
    block(QStringLiteral("Contenus des étapes du sous-projet (approche lean DMAIC)"),
          box(PageWidth, steps), 4.2);

    // Results table: two wide headings beside "Niveau" over its four narrow cells.
    Cell results = heading(9.2,
                           QStringLiteral("Résultats attendus et actions du sous-projet par "
                                          "famille de critères"),
                           10);
    Cell measures = heading(5.0, QStringLiteral("Indicateurs ou élément de mesure à définir"), 10);
    // The First and Continued merges make both wide cells span the two heading rows. "Niveau" (4.8
    // cm) sits above the four 1.2 cm cells below it: 9.2 + 5.0 + 4.8 and 9.2 + 5.0 + 4 × 1.2 both
    // make 19.0.
    results.merge = measures.merge = Cell::First;
    out += row({results, measures, heading(4.8, QStringLiteral("Niveau"), 10)}, 0.5);
    results.merge = measures.merge = Cell::Continued;
    // The continued cells carry empty text.
    results.lines = measures.lines = {QString()};
    out += row({results, measures, heading(1.2, QStringLiteral("Flexibilité"), 10),
                heading(1.2, QStringLiteral("Eval 1"), 10),
                heading(1.2, QStringLiteral("Eval 2"), 10), heading(1.2, QString(), 10)},
               1.2);
    for (const FormRow& r : mission.rows) {
        QList<Cell> cells{box(9.2, {r.text}), box(5.0, {QString()})};
        for (int i = 0; i < 4; ++i)
            cells << box(1.2, {QString()}, 10, false, true);
        // Only detail rows are filled yellow; the empty row after each stays plain.
        if (r.detail)
            for (Cell& c : cells)
                c.fill = Yellow;
        out += row(cells, 0.5);
    }

    // Calendar and resources.
    QList<Cell> calendar{heading(7.0, QStringLiteral("Calendrier des actions du sous-projet"), 10)};
    QList<Cell> blank{box(7.0, {QString()})};
    for (int i = 0; i < 10; ++i) {
        calendar << heading(1.2, QString(), 10);
        blank << box(1.2, {QString()});
    }
    out += row(calendar, 0.9);
    out += row(blank, 0.5);
    out += row(blank, 0.5);
    out += row({heading(7.0, QString(), 10), heading(12.0, QString(), 10)}, 0.5);
    out += row({box(PageWidth, {QString()})}, 0.5);
    out += row({heading(6.4, QStringLiteral("Ressources humaines"), 10),
                heading(6.2, QStringLiteral("Ressources matérielles"), 10),
                heading(6.4, QStringLiteral("Ressources financières"), 10)},
               0.7);
    // A closing paragraph after the last table is followed by the brace that ends the document.
    out += QStringLiteral("\\pard\\f0\\fs20\\par\n}\n");
    // Every cell text went through escaped(), so the string is ASCII and the Latin-1 conversion
    // keeps it byte for byte.
    return out.toLatin1();
}

QString fileName(const QString& folder, int ordinal) {
    return QDir(folder).filePath(QStringLiteral("SP%1.doc").arg(ordinal));
}

} // namespace zetan::MissionForm
