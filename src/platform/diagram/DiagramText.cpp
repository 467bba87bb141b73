/*
 * Turns a list of controls into line-based text and reads it back. The writer emits a header line
 * with the format version, one record per control (its kind word, then key=value fields, with
 * strings quoted and escaped) and a closing "end N" line. The reader checks the header and
 * version, then gives each record line to a RecordReader. That reader splits the line into fields,
 * keeps only the first error together with the line number, and lets readControl take and
 * range-check every field. After all records are read, it checks the end count, duplicate ids and
 * names, and that each anchored line end names an existing block and link point. The name tables
 * map each enum to its word in both directions.
 */
#include "DiagramText.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <cmath>

namespace zetan {

namespace {

// First word of the first line; diagramFromText refuses text whose first line is not this word
// followed by a version number.
const QString header = QStringLiteral("ZETAN-DESSIN");
// Written into every header. Reading accepts versions 1 up to this value, so a text carrying a
// higher number is refused.
constexpr int version = 1;
// Coordinates beyond this are damage, not drawings (and would ask for huge pictures).
constexpr double coordinateLimit = 1e6;

// Pairs an enum value with the word that stands for it in the text. The same tables drive both
// writing and reading.
template <typename E> struct Names {
    E value;
    const char* name;
};

const Names<ControlKind> kindNames[] = {{ControlKind::Block, "block"},
                                        {ControlKind::TextBlock, "text"},
                                        {ControlKind::Line, "line"},
                                        {ControlKind::Curve, "curve"},
                                        {ControlKind::RightAngleLine, "angle"}};
const Names<BlockShape> shapeNames[] = {{BlockShape::Rectangle, "rectangle"},
                                        {BlockShape::Ellipse, "ellipse"},
                                        {BlockShape::None, "none"}};
const Names<LinkSide> sideNames[] = {{LinkSide::Up, "up"},
                                     {LinkSide::Down, "down"},
                                     {LinkSide::Left, "left"},
                                     {LinkSide::Right, "right"}};
const Names<HAlign> hNames[] = {
    {HAlign::Left, "left"}, {HAlign::Centre, "centre"}, {HAlign::Right, "right"}};
const Names<VAlign> vNames[] = {
    {VAlign::Top, "top"}, {VAlign::Centre, "centre"}, {VAlign::Bottom, "bottom"}};
const Names<Gradient> gradientNames[] = {{Gradient::None, "none"},
                                         {Gradient::Horizontal, "horizontal"},
                                         {Gradient::Vertical, "vertical"},
                                         {Gradient::Diagonal, "diagonal"}};
const Names<BrushStyle> brushNames[] = {{BrushStyle::Solid, "solid"},
                                        {BrushStyle::Clear, "clear"},
                                        {BrushStyle::Horizontal, "horizontal"},
                                        {BrushStyle::Vertical, "vertical"},
                                        {BrushStyle::Cross, "cross"},
                                        {BrushStyle::Diagonal, "diagonal"},
                                        {BrushStyle::DiagonalCross, "diagonalcross"}};

// Linear search. A value absent from the table falls back to the first entry's word.
template <typename E, size_t N> QString nameOf(const Names<E> (&table)[N], E value) {
    for (const auto& entry : table)
        if (entry.value == value)
            return QString::fromLatin1(entry.name);
    return QString::fromLatin1(table[0].name);
}

// Exact, case-sensitive match: "Left" is not "left". nullopt lets the caller report the bad word.
template <typename E, size_t N>
std::optional<E> valueOf(const Names<E> (&table)[N], const QString& name) {
    for (const auto& entry : table)
        if (name == QLatin1String(entry.name))
            return entry.value;
    return std::nullopt;
}

// Escaping these five characters keeps a value on one record line and stops a quote inside it from
// ending it early. Example: a"b followed by a newline and c becomes "a\"b\nc". RecordReader::split
// reverses this.
QString quoted(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    out += '"';
    for (QChar ch : s) {
        switch (ch.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            out += ch;
        }
    }
    out += '"';
    return out;
}

// Up to 12 significant digits, in the shorter of fixed or exponent form. Example: 0.1 gives "0.1".
// Digits past the twelfth are rounded, so a value read back can differ slightly from the one
// written.
QString number(double v) {
    return QString::number(v, 'g', 12);
}

// Opaque colours are written as #rrggbb and translucent ones as #aarrggbb. Both start with '#',
// which toColour demands when reading.
QString colour(const QColor& c) {
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

// An anchored end is written as "blockId:linkIndex", e.g. "7:2". A free end is written as "@x,y",
// e.g. "@12.5,30". The leading '@' is what lineEnd uses to tell them apart.
QString endText(const LineEnd& end) {
    if (end.anchored())
        return QStringLiteral("%1:%2").arg(end.blockId).arg(end.linkIndex);
    return QStringLiteral("@%1,%2").arg(number(end.point.x()), number(end.point.y()));
}

// Fields are joined by single spaces. The reader puts them in a hash, so their order does not
// matter to it, but each key may appear only once. Block kinds carry geometry, fill and link
// points; the other kinds carry their two ends.
QString writeControl(const DiagramControl& c) {
    QStringList f;
    f << nameOf(kindNames, c.kind) << QStringLiteral("id=%1").arg(c.id)
      << QStringLiteral("name=") + quoted(c.name);
    // Written only when set, so that drawings without them keep their former text.
    if (!c.ref.isEmpty())
        f << QStringLiteral("ref=") + quoted(c.ref);
    if (!c.hint.isEmpty())
        f << QStringLiteral("hint=") + quoted(c.hint);
    // Three comma-separated parts, e.g. "#000000,1,solid". A hex colour never contains a comma, so
    // readControl can split on commas.
    f << QStringLiteral("pen=%1,%2,%3")
             .arg(colour(c.pen.colour))
             .arg(c.pen.width)
             .arg(c.pen.dashed ? "dash" : "solid");
    f << QStringLiteral("font=") + quoted(c.font.name) << QStringLiteral("size=%1").arg(c.font.size)
      << QStringLiteral("colour=") + colour(c.font.colour)
      << QStringLiteral("bold=%1").arg(int(c.font.bold));
    if (c.font.strikeOut)
        f << QStringLiteral("strike=1");
    f << QStringLiteral("text=") + quoted(c.text.text)
      << QStringLiteral("halign=") + nameOf(hNames, c.text.hAlign)
      << QStringLiteral("valign=") + nameOf(vNames, c.text.vAlign)
      << QStringLiteral("wrap=%1").arg(int(c.text.wordWrap));
    if (isBlockKind(c.kind)) {
        f << QStringLiteral("x=") + number(c.rect.x()) << QStringLiteral("y=") + number(c.rect.y())
          << QStringLiteral("w=") + number(c.rect.width())
          << QStringLiteral("h=") + number(c.rect.height())
          << QStringLiteral("shape=") + nameOf(shapeNames, c.shape)
          << QStringLiteral("fill=") + colour(c.fill)
          << QStringLiteral("gradient=") + nameOf(gradientNames, c.gradient)
          << QStringLiteral("brush=") + nameOf(brushNames, c.brush)
          << QStringLiteral("shadow=%1").arg(int(c.shadow))
          << QStringLiteral("transparency=%1").arg(c.transparency);
        // Each link point is "side:fx:fy", joined by ';' and quoted as one value, e.g.
        // "right:1:0.5;left:0:0.5". An empty list is written as "", which the reader turns into no
        // points.
        QStringList links;
        for (const LinkPoint& p : c.linkPoints)
            links << QStringLiteral("%1:%2:%3")
                         .arg(nameOf(sideNames, p.side), number(p.position.x()),
                              number(p.position.y()));
        f << QStringLiteral("links=") + quoted(links.join(';'));
    } else {
        f << QStringLiteral("from=") + endText(c.source)
          << QStringLiteral("to=") + endText(c.target)
          << QStringLiteral("requires=%1").arg(int(c.requiresConnection));
    }
    return f.join(' ');
}

// The user-facing message, carrying the 1-based line number of the text.
QString unreadable(int lineNumber, const QString& why) {
    return QStringLiteral("Le dessin enregistré est illisible (ligne %1) : %2")
        .arg(lineNumber)
        .arg(why);
}

// Reads one record line; every failure names the line. The first failure is kept and
// later reads give neutral values, so that a record is checked once, at its end.
class RecordReader {
public:
    // The reader works on its own copy of one record line.
    RecordReader(const QString& line, int lineNumber) : m_line(line), m_lineNumber(lineNumber) {}

    // Declared const, with a mutable m_error, so the const helpers toInteger, toColour and
    // choiceOf can record failures. Later failures are dropped, so the message names the first
    // problem.
    void fail(const QString& why) const {
        if (m_error.isEmpty())
            m_error = unreadable(m_lineNumber, why);
    }
    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    // Splits "kind key=value key="quoted value" ..." into the kind and its fields.
    void split() {
        int i = 0;
        const int n = int(m_line.size());
        auto skipSpaces = [&] {
            while (i < n && m_line[i] == ' ')
                ++i;
        };
        // The kind is everything from the first non-space up to the next space.
        skipSpaces();
        while (i < n && m_line[i] != ' ')
            m_kind += m_line[i++];
        while (true) {
            skipSpaces();
            if (i >= n)
                break;
            QString key;
            // A key ends at '=' or a space. A bare word with no '=' ends the split with an error.
            while (i < n && m_line[i] != '=' && m_line[i] != ' ')
                key += m_line[i++];
            if (i >= n || m_line[i] != '=')
                return fail(QStringLiteral("« %1 » n'a pas de valeur.").arg(key));
            ++i;
            QString value;
            // A quoted value may hold spaces and the escapes written by quoted().
            if (i < n && m_line[i] == '"') {
                ++i;
                bool closed = false;
                while (i < n) {
                    QChar ch = m_line[i++];
                    if (ch == '"') {
                        closed = true;
                        break;
                    }
                    if (ch == '\\') {
                        // A backslash as the very last character leaves `closed` false, which is
                        // reported as a missing closing quote.
                        if (i >= n)
                            break;
                        const QChar e = m_line[i++];
                        if (e == 'n')
                            ch = '\n';
                        else if (e == 'r')
                            ch = '\r';
                        else if (e == 't')
                            ch = '\t';
                        else if (e == '"' || e == '\\')
                            ch = e;
                        else
                            return fail(QStringLiteral("séquence « \\%1 » inconnue.").arg(e));
                    }
                    value += ch;
                }
                if (!closed)
                    return fail(QStringLiteral("guillemet fermant manquant pour « %1 ».").arg(key));
            } else {
                // An unquoted value runs to the next space and may be empty. Example: "w=" gives
                // "", which then fails the number check in real().
                while (i < n && m_line[i] != ' ')
                    value += m_line[i++];
            }
            // A repeated key is refused rather than letting the last value win.
            if (m_fields.contains(key))
                return fail(QStringLiteral("« %1 » est donné deux fois.").arg(key));
            m_fields.insert(key, value);
        }
    }

    const QString& kind() const { return m_kind; }

    // Taken fields leave the hash, so checkAllRead sees only the unread ones. A missing key fails
    // and returns an empty string. Converting that empty string fails again, but only the first
    // message is kept.
    QString take(const QString& key) {
        if (!m_fields.contains(key)) {
            fail(QStringLiteral("« %1 » manque.").arg(key));
            return {};
        }
        return m_fields.take(key);
    }

    // A field later versions added: absent in older texts.
    QString takeOptional(const QString& key, const QString& absent = {}) {
        // Used for fields that older texts lack. The default stands in without counting as a
        // failure.
        return m_fields.contains(key) ? m_fields.take(key) : absent;
    }

    // QHash order is arbitrary, so when several unknown keys remain, the one named can be any of
    // them.
    void checkAllRead() const {
        if (!m_fields.isEmpty())
            fail(QStringLiteral("« %1 » est inconnu.").arg(m_fields.keys().first()));
    }

    // Accepts values from −1e6 to +1e6 by default. The isfinite test refuses infinities and NaN
    // should the conversion yield them. A failure returns the neutral value 0.
    double real(const QString& key, double low = -coordinateLimit, double high = coordinateLimit) {
        bool ok = false;
        const QString text = take(key);
        const double v = text.toDouble(&ok);
        if (!ok || !std::isfinite(v) || v < low || v > high) {
            fail(QStringLiteral("valeur « %1 » incorrecte pour « %2 ».").arg(text, key));
            return 0;
        }
        return v;
    }

    int integer(const QString& key, int low, int high) {
        return toInteger(take(key), key, low, high);
    }

    // A failure returns `low`. Example: a bad "size" gives 1, so later code still sees a value
    // inside the range.
    int toInteger(const QString& text, const QString& what, int low, int high) const {
        bool ok = false;
        const int v = text.toInt(&ok);
        if (!ok || v < low || v > high) {
            fail(QStringLiteral("valeur « %1 » incorrecte pour « %2 ».").arg(text, what));
            return low;
        }
        return v;
    }

    // Only "0" or "1" are accepted; "true" fails.
    bool flag(const QString& key) { return integer(key, 0, 1) == 1; }

    // QColor::fromString also accepts colour names. The '#' test limits input to the hex forms
    // that colour() writes.
    QColor toColour(const QString& text, const QString& what) const {
        const QColor c = QColor::fromString(text);
        if (!text.startsWith('#') || !c.isValid())
            fail(QStringLiteral("couleur « %1 » incorrecte pour « %2 ».").arg(text, what));
        return c;
    }

    template <typename E, size_t N> E choice(const Names<E> (&table)[N], const QString& key) {
        const QString text = take(key);
        return choiceOf(table, text, key);
    }

    // A word missing from the table yields the enum's value-initialised value once the failure is
    // recorded.
    template <typename E, size_t N>
    E choiceOf(const Names<E> (&table)[N], const QString& text, const QString& what) const {
        const auto v = valueOf(table, text);
        if (!v) {
            fail(QStringLiteral("valeur « %1 » incorrecte pour « %2 ».").arg(text, what));
            return E{};
        }
        return *v;
    }

    // "@x,y" gives a free point, each coordinate finite and within ±1e6; "@3,4,5" fails the size
    // test. Otherwise "id:index" needs blockId ≥ 1 and linkIndex 0..10000, e.g. "7:2". Whether
    // that block and link point exist is checked later, in diagramFromText. A missing key gives
    // "", which goes to the second branch and fails there too.
    LineEnd lineEnd(const QString& key) {
        const QString text = take(key);
        LineEnd end;
        if (text.startsWith('@')) {
            const QStringList xy = text.mid(1).split(',');
            bool okX = false, okY = false;
            const double x = xy.value(0).toDouble(&okX);
            const double y = xy.value(1).toDouble(&okY);
            // A NaN passes every comparison: only finite numbers are coordinates.
            if (xy.size() != 2 || !okX || !okY || !std::isfinite(x) || !std::isfinite(y) ||
                std::abs(x) > coordinateLimit || std::abs(y) > coordinateLimit) {
                fail(QStringLiteral("extrémité « %1 » incorrecte.").arg(text));
                return end;
            }
            end.point = {x, y};
        } else {
            const QStringList parts = text.split(':');
            if (parts.size() != 2) {
                fail(QStringLiteral("extrémité « %1 » incorrecte.").arg(text));
                return end;
            }
            end.blockId = toInteger(parts[0], key, 1, INT_MAX);
            end.linkIndex = toInteger(parts[1], key, 0, 10000);
        }
        return end;
    }

private:
    QString m_line;
    int m_lineNumber;
    QString m_kind;
    QHash<QString, QString> m_fields;
    // The first failure message; it stays empty while the record is good.
    mutable QString m_error;
};

// Fields are taken in a fixed order. After a failure, reading goes on with neutral values, so the
// caller must check r.failed(). Two cases return early: a malformed pen, before its parts are
// indexed, and a bad link point.
DiagramControl readControl(RecordReader& r) {
    DiagramControl c;
    // The record's first word gives the kind; errors call it "type".
    c.kind = r.choiceOf(kindNames, r.kind(), QStringLiteral("type"));
    c.id = r.integer(QStringLiteral("id"), 1, INT_MAX - 1);
    c.name = r.take(QStringLiteral("name"));
    c.ref = r.takeOptional(QStringLiteral("ref"));
    c.hint = r.takeOptional(QStringLiteral("hint"));

    // The size and style are checked before pen[0], pen[1] or pen[2] is used.
    const QStringList pen = r.take(QStringLiteral("pen")).split(',');
    if (pen.size() != 3 || (pen[2] != QLatin1String("solid") && pen[2] != QLatin1String("dash"))) {
        r.fail(QStringLiteral("trait « %1 » incorrect.").arg(pen.join(',')));
        return c;
    }
    c.pen.colour = r.toColour(pen[0], QStringLiteral("pen"));
    c.pen.width = r.toInteger(pen[1], QStringLiteral("pen"), 0, 100);
    c.pen.dashed = pen[2] == QLatin1String("dash");

    c.font.name = r.take(QStringLiteral("font"));
    c.font.size = r.integer(QStringLiteral("size"), 1, 500);
    c.font.colour = r.toColour(r.take(QStringLiteral("colour")), QStringLiteral("colour"));
    c.font.bold = r.flag(QStringLiteral("bold"));
    // A missing "strike" reads as "0", i.e. not struck out.
    c.font.strikeOut = r.toInteger(r.takeOptional(QStringLiteral("strike"), QStringLiteral("0")),
                                   QStringLiteral("strike"), 0, 1) == 1;
    c.text.text = r.take(QStringLiteral("text"));
    c.text.hAlign = r.choice(hNames, QStringLiteral("halign"));
    c.text.vAlign = r.choice(vNames, QStringLiteral("valign"));
    c.text.wordWrap = r.flag(QStringLiteral("wrap"));

    if (isBlockKind(c.kind)) {
        const double x = r.real(QStringLiteral("x"));
        const double y = r.real(QStringLiteral("y"));
        // Width and height must be 0..1e6, so a block never gets a negative size.
        const double w = r.real(QStringLiteral("w"), 0, coordinateLimit);
        const double h = r.real(QStringLiteral("h"), 0, coordinateLimit);
        c.rect = QRectF(x, y, w, h);
        c.shape = r.choice(shapeNames, QStringLiteral("shape"));
        c.fill = r.toColour(r.take(QStringLiteral("fill")), QStringLiteral("fill"));
        c.gradient = r.choice(gradientNames, QStringLiteral("gradient"));
        c.brush = r.choice(brushNames, QStringLiteral("brush"));
        c.shadow = r.flag(QStringLiteral("shadow"));
        c.transparency = r.integer(QStringLiteral("transparency"), 0, 100);
        const QString links = r.take(QStringLiteral("links"));
        // Example: "right:1:0.5" gives side Right at fractions (1, 0.5). value() returns an empty
        // string for missing parts, so the conversions run safely before the size test.
        for (const QString& link : links.split(';', Qt::SkipEmptyParts)) {
            const QStringList p = link.split(':');
            bool okX = false, okY = false;
            const double fx = p.value(1).toDouble(&okX);
            const double fy = p.value(2).toDouble(&okY);
            // Writing the range tests as negations also refuses NaN, which fails every comparison.
            if (p.size() != 3 || !okX || !okY || !(fx >= 0 && fx <= 1) || !(fy >= 0 && fy <= 1)) {
                r.fail(QStringLiteral("point de liaison « %1 » incorrect.").arg(link));
                return c;
            }
            c.linkPoints.append(
                {r.choiceOf(sideNames, p[0], QStringLiteral("links")), QPointF(fx, fy)});
        }
    } else {
        c.source = r.lineEnd(QStringLiteral("from"));
        c.target = r.lineEnd(QStringLiteral("to"));
        c.requiresConnection = r.flag(QStringLiteral("requires"));
    }
    // Fields that belong to the other kind, such as "from" on a block, are left over and refused
    // as unknown.
    r.checkAllRead();
    return c;
}

} // namespace

// Example: two controls give "ZETAN-DESSIN 1", two record lines and "end 2", each ending with a
// newline.
QString diagramToText(const QList<DiagramControl>& controls) {
    QString out = QStringLiteral("%1 %2\n").arg(header).arg(version);
    for (const DiagramControl& c : controls) {
        out += writeControl(c);
        out += '\n';
    }
    out += QStringLiteral("end %1\n").arg(controls.size());
    return out;
}

// Returns nullopt on the first problem found and, if `error` is not null, sets it to a message
// naming the line.
std::optional<QList<DiagramControl>> diagramFromText(const QString& text, QString* error) {
    auto failAt = [error](int lineNumber, const QString& why) {
        if (error)
            *error = unreadable(lineNumber, why);
        return std::nullopt;
    };
    auto refused = [error](const RecordReader& reader) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    };
    // Blank text is an empty drawing, not an error.
    if (text.trimmed().isEmpty())
        return QList<DiagramControl>();
    // Text with CRLF line endings reads the same as text with plain newlines.
    QStringList lines = text.split('\n');
    for (QString& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    // Trailing blank lines, such as the one after the final newline, are dropped so they are not
    // seen as text after the end. The text is not blank, so at least one line remains for
    // `first()`.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();

    const QStringList head = lines.first().trimmed().split(' ');
    if (head.size() != 2 || head[0] != header)
        return failAt(1, QStringLiteral("ce texte n'est pas un dessin Zetan."));
    bool ok = false;
    const int v = head[1].toInt(&ok);
    if (!ok || v < 1 || v > version)
        return failAt(1, QStringLiteral("version « %1 » non prise en charge.").arg(head[1]));

    QList<DiagramControl> controls;
    QHash<int, int> indexOfId;
    QSet<QString> names;
    bool ended = false;
    for (int i = 1; i < lines.size(); ++i) {
        const int lineNumber = i + 1;
        if (ended)
            return failAt(lineNumber, QStringLiteral("texte après la ligne de fin."));
        // The count is compared as text. Example: "end 3" after three records passes, while "end
        // 03" is refused.
        if (lines[i].startsWith(QLatin1String("end"))) {
            const QStringList end = lines[i].trimmed().split(' ');
            if (end.size() != 2 || end[0] != QLatin1String("end") ||
                end[1] != QString::number(controls.size()))
                return failAt(lineNumber,
                              QStringLiteral("le nombre d'éléments ne correspond pas."));
            ended = true;
            continue;
        }
        // Split errors are reported before any field is read.
        RecordReader reader(lines[i], lineNumber);
        reader.split();
        if (reader.failed())
            return refused(reader);
        DiagramControl c = readControl(reader);
        // Ids must be unique. Names must be unique only when not empty, so any number of controls
        // may leave their name blank.
        if (indexOfId.contains(c.id))
            reader.fail(QStringLiteral("l'identifiant %1 est donné deux fois.").arg(c.id));
        if (!c.name.isEmpty() && names.contains(c.name))
            reader.fail(QStringLiteral("le nom « %1 » est donné deux fois.").arg(c.name));
        if (reader.failed())
            return refused(reader);
        // Recorded only after the checks pass, so a refused record never takes an id or name.
        names.insert(c.name);
        indexOfId.insert(c.id, int(controls.size()));
        controls.append(c);
    }
    // The error names the last non-blank line, where the end line was expected.
    if (!ended)
        return failAt(int(lines.size()),
                      QStringLiteral("le texte est tronqué (ligne de fin absente)."));

    // Anchors may point at blocks written later in the text: check them once all is read.
    for (const DiagramControl& c : controls) {
        if (!isLineKind(c.kind))
            continue;
        for (const LineEnd* end : {&c.source, &c.target}) {
            if (!end->anchored())
                continue;
            const int at = indexOfId.value(end->blockId, -1);
            const int lineNumber = indexOfId.value(c.id) + 2;
            // An anchor must name a control that exists and is a block.
            if (at < 0 || !isBlockKind(controls[at].kind))
                return failAt(
                    lineNumber,
                    QStringLiteral("le lien est attaché à un bloc absent (%1).").arg(end->blockId));
            // The link index must be below the block's number of link points. Example: index 2 on
            // a block with two points is refused.
            if (end->linkIndex >= controls[at].linkPoints.size())
                return failAt(lineNumber,
                              QStringLiteral("le bloc %1 n'a pas de point de liaison %2.")
                                  .arg(end->blockId)
                                  .arg(end->linkIndex));
        }
    }
    return controls;
}

} // namespace zetan
