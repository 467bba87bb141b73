/*
 * Reads RTF into a QTextDocument in one pass. run() scans the characters: braces push and pop a
 * State holding character and paragraph properties and the current destination, and handleWord
 * applies each control word it finds in the keyword table. Body text collects in a pending string
 * and is flushed as one run before anything that may change its formatting. Font and colour
 * tables, field instructions and hex picture data are routed by destination instead. Table cells
 * are gathered in a PendingTable and become a QTextTable only when non-table content or the end of
 * the body arrives. Input that does not start with {\rtf is loaded as plain text.
 */
#include "RtfReader.h"

#include "Windows1252.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QSet>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>
#include <optional>

namespace zetan {

namespace {

// Twips (1/1440 inch) to the document's pixels (1/96 inch).
constexpr double kTwipsPerPixel = 15.0;
// RTF's default size when a text names none: 12 points.
constexpr int kDefaultHalfPoints = 24;
// Real documents nest a few dozen groups; deeper ones are only counted, so that a
// hostile file cannot make the reader keep millions of states.
constexpr int kMaxDepth = 1000;
// Word processors allow 63 cells in a row; the document's tables together get a number
// of cells that real documents stay far below. What lies beyond is kept as paragraphs.
constexpr int kMaxRowCells = 63;
constexpr qint64 kMaxTableCells = 50000;
// Every cell a writer makes costs at least "\cell" or "\cellxN" in the file, so a text
// never needs more cells than a fifth of its length; rows that only repeat an earlier
// row's definition ("\row" alone) would otherwise make 63 cells of four characters.
constexpr qint64 kCharsPerCell = 5;
// This is the floor of the cell budget. Even a short text may hold four full rows of the widest
// kind, so the Parser constructor never allows fewer than 252 cells.
constexpr qint64 kMinTableCells = 4 * kMaxRowCells;
// A picture may not decode to more pixels than this, unless its data is large enough
// for them: a few kilobytes that inflate to gigabytes are damage.
constexpr qint64 kPicturePixels = 4096 * 1024;
// Example: a 3000×3000 PNG has 9,000,000 pixels, above the 4,194,304 limit, so it is accepted only
// when its data holds more than 90,000 bytes.
constexpr qint64 kPixelsPerByte = 100;

// Where the text of the current group goes: the body, nowhere, the font or colour table, the
// instruction of the innermost field, or the hex data of the picture being read.
enum class Dest { Text, Skip, FontTable, ColorTable, FieldInstruction, Picture };

// Every control word the reader acts on. Several RTF words share one value (all underline styles,
// for instance), and any word not in the table is Unknown and has no effect.
enum class Kw {
    Unknown,
    // destinations
    FontTable,
    ColorTable,
    SkipDest,
    KeepDest,
    Field,
    FieldInstruction,
    FieldResult,
    Picture,
    FontCharset,
    AnsiCodePage,
    ColourRed,
    ColourGreen,
    ColourBlue,
    // document
    DefaultFont,
    // characters
    Plain,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    Font,
    FontSize,
    Foreground,
    Background,
    Super,
    Sub,
    NoSuperSub,
    // paragraphs
    Pard,
    AlignLeft,
    AlignCenter,
    AlignRight,
    AlignJustify,
    LeftIndent,
    RightIndent,
    FirstIndent,
    SpaceBefore,
    SpaceAfter,
    InTable,
    NestLevel,
    // text
    Par,
    Line,
    Tab,
    Special,
    Unicode,
    UnicodeSkip,
    Bin,
    // tables
    RowDefaults,
    CellShading,
    CellRight,
    Cell,
    Row,
    // pictures
    PngBlip,
    JpegBlip,
    OtherBlip,
    PicWidth,
    PicHeight,
    PicGoalWidth,
    PicGoalHeight,
    PicScaleX,
    PicScaleY,
};

// Built once, on first use. keywordOf builds its view-keyed copy from this table, so the table's
// strings must live as long as that copy; being a function-local static, they do.
const QHash<QString, Kw>& keywords() {
    static const QHash<QString, Kw> table = [] {
        QHash<QString, Kw> k;
        k.insert(QStringLiteral("fonttbl"), Kw::FontTable);
        k.insert(QStringLiteral("colortbl"), Kw::ColorTable);
        // Destinations whose text never shows in the body.
        const char* skipped[] = {"stylesheet",
                                 "info",
                                 "header",
                                 "headerl",
                                 "headerr",
                                 "headerf",
                                 "footer",
                                 "footerl",
                                 "footerr",
                                 "footerf",
                                 "footnote",
                                 "annotation",
                                 "listtable",
                                 "listoverridetable",
                                 "revtbl",
                                 "rsidtbl",
                                 "xmlnstbl",
                                 "generator",
                                 "filetbl",
                                 "private",
                                 "pn",
                                 "pntxta",
                                 "pntxtb",
                                 "pnseclvl",
                                 "nonshppict",
                                 "themedata",
                                 "colorschememapping",
                                 "latentstyles",
                                 "datastore",
                                 "bkmkstart",
                                 "bkmkend",
                                 "objdata",
                                 "pgdsctbl",
                                 "template",
                                 "docvar",
                                 "userprops",
                                 "ftnsep",
                                 "ftnsepc",
                                 "aftnsep",
                                 "aftnsepc",
                                 "mmathPr",
                                 "atnid",
                                 "atnauthor",
                                 "atrfstart",
                                 "atrfend",
                                 "xe",
                                 "tc",
                                 "txe",
                                 "shpinst",
                                 "picprop",
                                 "blipuid",
                                 "defchp",
                                 "defpap",
                                 "passwordhash",
                                 "wgrffmtfilter",
                                 "listpicture",
                                 "fchars",
                                 "lchars",
                                 "background",
                                 "protusertbl",
                                 "nesttableprops",
                                 "author",
                                 "operator",
                                 "title",
                                 "subject",
                                 "keywords",
                                 "comment",
                                 "doccomm",
                                 "company",
                                 "category",
                                 "htmltag",
                                 "mhtmltag",
                                 "fldtype",
                                 "datafield",
                                 "objclass",
                                 "objname",
                                 "formfield",
                                 "ud",
                                 "falt",
                                 "panose",
                                 "leveltext",
                                 "levelnumbers",
                                 "listname",
                                 "ftncn",
                                 "aftncn",
                                 "ftnsepc",
                                 "aftnsepc",
                                 "stylesheet",
                                 "oldcprops",
                                 "oldpprops",
                                 "oldsprops",
                                 "oldtprops",
                                 "factoidname",
                                 "pxe",
                                 "rxe",
                                 "sp",
                                 "sn",
                                 "sv",
                                 "hlinkbase",
                                 "svb"};
        // Listing these words skips the group even when no \* comes before the word, as is the
        // case for \info, \stylesheet or \header.
        for (const char* word : skipped)
            k.insert(QString::fromLatin1(word), Kw::SkipDest);
        // Destinations written as \*\word whose text does show.
        for (const char* word : {"shppict", "listtext", "pntext", "shprslt", "upr"})
            k.insert(QString::fromLatin1(word), Kw::KeepDest);
        // \field only opens a record on the fields stack; its instruction and its result are
        // separate destinations inside it.
        k.insert(QStringLiteral("field"), Kw::Field);
        k.insert(QStringLiteral("fldinst"), Kw::FieldInstruction);
        k.insert(QStringLiteral("fldrslt"), Kw::FieldResult);
        k.insert(QStringLiteral("pict"), Kw::Picture);
        k.insert(QStringLiteral("deff"), Kw::DefaultFont);
        k.insert(QStringLiteral("fcharset"), Kw::FontCharset);
        k.insert(QStringLiteral("ansicpg"), Kw::AnsiCodePage);
        k.insert(QStringLiteral("red"), Kw::ColourRed);
        k.insert(QStringLiteral("green"), Kw::ColourGreen);
        k.insert(QStringLiteral("blue"), Kw::ColourBlue);

        k.insert(QStringLiteral("plain"), Kw::Plain);
        k.insert(QStringLiteral("b"), Kw::Bold);
        k.insert(QStringLiteral("i"), Kw::Italic);
        for (const char* word : {"ul", "uld", "uldb", "uldash", "uldashd", "uldashdd", "ulw",
                                 "ulth", "ulwave", "ulhwave", "ululdbwave", "ulthd", "ulthdash",
                                 "ulldash", "ulthldash", "ulthdashd", "ulthdashdd"})
            k.insert(QString::fromLatin1(word), Kw::Underline);
        k.insert(QStringLiteral("ulnone"), Kw::UnderlineNone);
        k.insert(QStringLiteral("strike"), Kw::Strike);
        k.insert(QStringLiteral("striked"), Kw::Strike);
        k.insert(QStringLiteral("f"), Kw::Font);
        k.insert(QStringLiteral("fs"), Kw::FontSize);
        k.insert(QStringLiteral("cf"), Kw::Foreground);
        k.insert(QStringLiteral("cb"), Kw::Background);
        k.insert(QStringLiteral("chcbpat"), Kw::Background);
        k.insert(QStringLiteral("highlight"), Kw::Background);
        k.insert(QStringLiteral("super"), Kw::Super);
        k.insert(QStringLiteral("sub"), Kw::Sub);
        k.insert(QStringLiteral("nosupersub"), Kw::NoSuperSub);

        k.insert(QStringLiteral("pard"), Kw::Pard);
        k.insert(QStringLiteral("ql"), Kw::AlignLeft);
        k.insert(QStringLiteral("qc"), Kw::AlignCenter);
        k.insert(QStringLiteral("qr"), Kw::AlignRight);
        k.insert(QStringLiteral("qj"), Kw::AlignJustify);
        k.insert(QStringLiteral("li"), Kw::LeftIndent);
        k.insert(QStringLiteral("lin"), Kw::LeftIndent);
        k.insert(QStringLiteral("ri"), Kw::RightIndent);
        k.insert(QStringLiteral("rin"), Kw::RightIndent);
        k.insert(QStringLiteral("fi"), Kw::FirstIndent);
        k.insert(QStringLiteral("sb"), Kw::SpaceBefore);
        k.insert(QStringLiteral("sa"), Kw::SpaceAfter);
        k.insert(QStringLiteral("intbl"), Kw::InTable);
        k.insert(QStringLiteral("itap"), Kw::NestLevel);

        // Section and page breaks and the end of a nested row all become plain paragraph breaks,
        // and the end of a nested cell is read as a tab, so nested tables turn into text.
        k.insert(QStringLiteral("par"), Kw::Par);
        k.insert(QStringLiteral("sect"), Kw::Par);
        k.insert(QStringLiteral("page"), Kw::Par);
        k.insert(QStringLiteral("nestrow"), Kw::Par);
        k.insert(QStringLiteral("line"), Kw::Line);
        k.insert(QStringLiteral("tab"), Kw::Tab);
        k.insert(QStringLiteral("nestcell"), Kw::Tab);
        for (const char* word : {"emdash", "endash", "bullet", "lquote", "rquote", "ldblquote",
                                 "rdblquote", "emspace", "enspace", "qmspace", "zwj", "zwnj"})
            k.insert(QString::fromLatin1(word), Kw::Special);
        k.insert(QStringLiteral("u"), Kw::Unicode);
        k.insert(QStringLiteral("uc"), Kw::UnicodeSkip);
        k.insert(QStringLiteral("bin"), Kw::Bin);

        k.insert(QStringLiteral("trowd"), Kw::RowDefaults);
        k.insert(QStringLiteral("cellx"), Kw::CellRight);
        k.insert(QStringLiteral("clcbpat"), Kw::CellShading);
        k.insert(QStringLiteral("cell"), Kw::Cell);
        k.insert(QStringLiteral("row"), Kw::Row);

        k.insert(QStringLiteral("pngblip"), Kw::PngBlip);
        k.insert(QStringLiteral("jpegblip"), Kw::JpegBlip);
        for (const char* word :
             {"emfblip", "wmetafile", "macpict", "pmmetafile", "dibitmap", "wbitmap"})
            k.insert(QString::fromLatin1(word), Kw::OtherBlip);
        k.insert(QStringLiteral("picw"), Kw::PicWidth);
        k.insert(QStringLiteral("pich"), Kw::PicHeight);
        k.insert(QStringLiteral("picwgoal"), Kw::PicGoalWidth);
        k.insert(QStringLiteral("pichgoal"), Kw::PicGoalHeight);
        k.insert(QStringLiteral("picscalex"), Kw::PicScaleX);
        k.insert(QStringLiteral("picscaley"), Kw::PicScaleY);
        return k;
    }();
    return table;
}

// Looked up with views into the input, so that a control word costs no allocation.
Kw keywordOf(QStringView word) {
    // The keys are views into the QStrings held by the static table from keywords(), so the views
    // stay valid for the whole program.
    static const QHash<QStringView, Kw> views = [] {
        QHash<QStringView, Kw> v;
        for (auto it = keywords().cbegin(); it != keywords().cend(); ++it)
            v.insert(QStringView(it.key()), it.value());
        return v;
    }();
    // Returns Unknown for any word not in the table, including a word that parseControl cut at 32
    // letters.
    return views.value(word, Kw::Unknown);
}

// Called only for Kw::Special words, and every one of them is in this table.
QChar specialCharacter(const QString& word) {
    static const QHash<QString, QChar> table = {
        {QStringLiteral("emdash"), QChar(0x2014)},    {QStringLiteral("endash"), QChar(0x2013)},
        {QStringLiteral("bullet"), QChar(0x2022)},    {QStringLiteral("lquote"), QChar(0x2018)},
        {QStringLiteral("rquote"), QChar(0x2019)},    {QStringLiteral("ldblquote"), QChar(0x201C)},
        {QStringLiteral("rdblquote"), QChar(0x201D)}, {QStringLiteral("emspace"), QChar(0x2003)},
        {QStringLiteral("enspace"), QChar(0x2002)},   {QStringLiteral("qmspace"), QChar(0x2005)},
        {QStringLiteral("zwj"), QChar(0x200D)},       {QStringLiteral("zwnj"), QChar(0x200C)}};
    return table.value(word);
}

// Returns -1 for anything that is not a hex digit. Callers use this to stop reading a \' byte, or
// to skip line breaks and spaces inside picture data.
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Character properties as RTF sets them. halfPoints 0 means no size was given, so charFormat
// leaves the size to the document default.
struct CharProps {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int script = 0; // 1 superscript, -1 subscript
    int font = -1;  // -1: the document's default font
    int halfPoints = 0;
    int foreground = 0; // colour table index, 0 = automatic
    int background = 0;
};

// Indents and spacing are in twips; blockFormat converts them to pixels.
struct ParaProps {
    Qt::Alignment align = Qt::AlignLeft;
    int leftIndent = 0; // twips
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    bool inTable = false;
};

// Everything a closing brace restores: '{' pushes a copy and '}' pops it. href is part of it, so a
// hyperlink applies only inside the field result group that set it.
struct State {
    CharProps chr;
    ParaProps para;
    Dest dest = Dest::Text;
    int unicodeSkip = 1;
    QString href;
};

// depth is the stack size when \field was read. When the group holding \field closes, the stack is
// one shorter than depth and endGroup drops the field.
struct Field {
    int depth = 0;
    QString instruction;
};

// nibble holds a byte's first hex digit until its second arrives (-1: none). The goal sizes
// (twips) and scales (percent) set the size the picture is shown at.
struct Picture {
    enum Kind { None, Png, Jpeg, Other };
    Kind kind = None;
    QByteArray data;
    int nibble = -1;
    int width = 0;
    int height = 0;
    int goalWidth = 0; // twips
    int goalHeight = 0;
    int scaleX = 100;
    int scaleY = 100;
};

// A table is gathered here and the QTextTable built once when it ends: adding rows or
// columns to a QTextTable makes Qt index the whole table again, row after row.
struct Run {
    QString text;
    QTextCharFormat format;
};

struct Paragraph {
    QList<Run> runs;
    QTextBlockFormat format;
};

// A cell starts with one empty paragraph, so tableParagraph always has a last paragraph to write
// to, even before any text.
struct CellContent {
    QList<Paragraph> paragraphs{Paragraph()};
};

struct TableRow {
    QList<CellContent> cells;
    // Empty when no cell of the row is shaded; otherwise it has one colour per declared cell, and
    // the colour is invalid where a cell is unshaded.
    QList<QColor> shades; // per cell; invalid: none
};

// rowInGrid and cellInGrid say whether the row and the cell being filled go into rows or into
// overflow. columns grows as cells are opened, within the cell budget.
struct PendingTable {
    QList<TableRow> rows;
    QList<CellContent> overflow; // cells beyond the limits, in their order
    QList<QTextLength> widths;
    int columns = 0;
    bool rowInGrid = true;
    bool cellInGrid = true;
};

// The target of a HYPERLINK field instruction: `HYPERLINK "url" \l "anchor" \o "tip"`.
QString hyperlinkTarget(const QString& instruction) {
    const QString text = instruction.trimmed();
    if (!text.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    QStringList tokens;
    QStringList switches;
    // Starts past the 9 letters of HYPERLINK, which the prefix test has just matched.
    int i = 9;
    const int n = text.size();
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        if (i >= n)
            break;
        QString token;
        bool isSwitch = false;
        if (text[i] == '"') {
            ++i;
            while (i < n && text[i] != '"')
                token += text[i++];
            // Passes the closing quote; an unterminated quote ends the token at the end of the
            // text.
            ++i;
        } else {
            // A switch token starts with a backslash. A quoted token is never a switch, so a
            // quoted "\l" is read as a value.
            isSwitch = text[i] == '\\';
            while (i < n && !text[i].isSpace())
                token += text[i++];
        }
        tokens << token;
        switches << (isSwitch ? token : QString());
    }
    QString url;
    QString anchor;
    // The first token that is not a switch is the URL. \l, \o and \t each consume the token after
    // them, and only \l's is kept. Example: HYPERLINK \l "top" has no URL token, so the result is
    // "#top".
    for (int t = 0; t < tokens.size(); ++t) {
        if (!switches[t].isEmpty()) {
            const bool takesArgument = switches[t] == QLatin1String("\\l") ||
                                       switches[t] == QLatin1String("\\o") ||
                                       switches[t] == QLatin1String("\\t");
            if (takesArgument && t + 1 < tokens.size()) {
                if (switches[t] == QLatin1String("\\l"))
                    anchor = tokens[t + 1];
                ++t;
            }
        } else if (url.isEmpty()) {
            url = tokens[t];
        }
    }
    if (!anchor.isEmpty())
        url += QLatin1Char('#') + anchor;
    return url;
}

class Parser {
public:
    // The cell budget grows with the input: a 2,000-character text gets 400 cells, and the budget
    // always stays between 252 and 50,000.
    Parser(const QString& input, bool rawBytes, QTextDocument* document)
        : in(input), raw(rawBytes), doc(document), cursor(document),
          maxTableCells(
              qBound(kMinTableCells, qint64(input.size()) / kCharsPerCell, kMaxTableCells)) {}

    void run();

private:
    void parseControl();
    void handleWord(QStringView word, bool hasParam, int param);
    void addText(QStringView text);
    void addChar(QChar c) { addText(QStringView(&c, 1)); }
    // A byte of text in the document's code page.
    void addByte(uchar byte) {
        if (codePage) {
            const char c = char(byte);
            addText(QString(codePage->decode(QByteArrayView(&c, 1))));
        } else {
            addChar(windows1252ToUnicode(byte));
        }
    }
    void beginGroup();
    void endGroup();
    void flush();
    void paragraph();
    void endCell();
    void endRow();
    void placeContent();
    void enterTable();
    void startRow();
    void openCell();
    void leaveTable();
    void buildTable(const PendingTable& t);
    Paragraph& tableParagraph();
    void insertText(const QString& text, const QTextCharFormat& format);
    void addPicture();
    void closeBody();
    void finish();
    QTextCharFormat charFormat() const;
    QTextBlockFormat blockFormat() const;
    QString fontFamily(int index) const { return fonts.value(index); }

    // Refers to the caller's string, which must outlive the parser; in parse() the parser is a
    // temporary inside the call, so it does.
    const QString& in;
    // True when the text came from bytes through Latin-1, so every char is one byte and 0x80-0xFF
    // are code-page bytes. For a QString input, 0xA0-0xFF are real letters.
    const bool raw;
    int pos = 0;
    QTextDocument* doc;
    QTextCursor cursor;

    QList<State> stack;
    State st;
    int uncountedDepth = 0; // groups opened beyond kMaxDepth
    // Set by \* and consumed by the very next control word, whatever it is.
    bool ignorableNext = false;
    int skipChars = 0;
    // Nothing counts as text before the first '{'.
    bool started = false;
    bool done = false;

    std::optional<QStringDecoder> codePage; // none: Windows-1252

    QHash<int, QString> fonts;
    QSet<int> symbolFonts;
    int defaultFont = 0;
    // The number of the font-table entry being read; -1 until the first \f in the table.
    int fontEntry = -1;
    QString fontName;

    QList<QColor> colours;
    int red = 0, green = 0, blue = 0;
    // An entry whose ';' comes without any \red, \green or \blue is the automatic colour, stored
    // as an invalid QColor.
    bool colourSeen = false;

    // Text collected under one set of properties; flush writes it before anything that may change
    // them.
    QString pending;
    // Whether the last thing written was a paragraph break. closeBody uses it to remove the empty
    // block that a final \par leaves.
    bool lastWasPar = false;

    QList<Field> fields;
    Picture picture;
    int imageCount = 0;

    std::optional<PendingTable> table;
    const qint64 maxTableCells;
    qint64 tableCells = 0; // cells of the tables already built
    int column = 0;
    // \cell and \row only set these flags. enterTable acts on them when the next table content
    // arrives, so a trailing \cell or \row opens no empty cell or row.
    bool cellClosed = false;
    bool rowClosed = false;
    // Right edges in twips from the last \trowd. Every row uses them until the next \trowd.
    QList<int> cellRights;
    QList<int> cellShades; // colour table index of each cell's background, 0 = none
    int nextCellShade = 0;
};

// Scans the input once. Braces and backslashes are handled one at a time; any other stretch, up to
// the next of them or a line break, is taken as one text run. Line breaks in the RTF source are
// never text.
void Parser::run() {
    const int n = in.size();
    while (pos < n && !done) {
        const QChar c = in[pos];
        switch (c.unicode()) {
        case '{':
            ++pos;
            beginGroup();
            break;
        case '}':
            ++pos;
            endGroup();
            break;
        case '\\':
            parseControl();
            break;
        case '\r':
        case '\n':
            ++pos;
            break;
        default: {
            int end = pos;
            while (end < n) {
                const char16_t u = in[end].unicode();
                if (u == '{' || u == '}' || u == '\\' || u == '\r' || u == '\n')
                    break;
                ++end;
            }
            int from = pos;
            pos = end;
            const int skipped = qMin(skipChars, end - from);
            skipChars -= skipped;
            from += skipped;
            // Text before the first '{' is dropped.
            if (!started || from >= end)
                break;
            const QStringView run = QStringView(in).mid(from, end - from);
            bool clean = true;
            for (QChar ch : run) {
                const char16_t u = ch.unicode();
                // A run is clean when it has no control characters other than tab and no byte that
                // needs translating: 0x80-0x9F always, and up to 0xFF when the input is raw bytes.
                if ((u < 0x20 && u != '\t') || (u >= 0x80 && u <= (raw ? 0xFF : 0x9F))) {
                    clean = false;
                    break;
                }
            }
            if (clean) {
                addText(run);
                break;
            }
            // Binary noise and control characters never reach the text.
            QString chunk;
            chunk.reserve(run.size());
            for (QChar ch : run) {
                if (ch.unicode() < 0x20 && ch != QLatin1Char('\t'))
                    continue;
                // Bytes 0x80-0x9F that reached a string as Latin-1 are Windows-1252.
                const char16_t u = ch.unicode();
                if (u < 0x80 || u > (raw ? 0xFF : 0x9F)) {
                    chunk += ch;
                } else if (raw && codePage) {
                    const char c = char(u);
                    chunk += QString(codePage->decode(QByteArrayView(&c, 1)));
                } else {
                    chunk += windows1252ToUnicode(uchar(u));
                }
            }
            addText(chunk);
            break;
        }
        }
    }
    finish();
}

void Parser::beginGroup() {
    flush();
    skipChars = 0;
    started = true;
    // Beyond kMaxDepth only a counter grows. The deeper groups share the current state, and their
    // closing braces only take the counter back down.
    if (stack.size() >= kMaxDepth)
        ++uncountedDepth;
    else
        stack.append(st);
}

// Flushes pending text with the properties of the group that is closing, then restores the saved
// state.
void Parser::endGroup() {
    flush();
    skipChars = 0;
    ignorableNext = false;
    if (uncountedDepth > 0) {
        --uncountedDepth;
        return;
    }
    if (stack.isEmpty())
        return; // a stray closing brace
    // A stack of one means this brace closes the outermost group, the one opened before \rtf.
    if (stack.size() == 1) {
        // The document's own group closes: whatever follows is not text.
        closeBody();
        done = true;
    }
    const State closed = st;
    st = stack.takeLast();
    // Records a font entry whose group closed without a ';'.
    if (closed.dest == Dest::FontTable && fontEntry >= 0 && !fontName.trimmed().isEmpty()) {
        fonts.insert(fontEntry, fontName.trimmed());
        fontName.clear();
    }
    // The picture is decoded only when the outermost \pict group closes. Groups nested inside it
    // restore Dest::Picture and do not decode it.
    if (closed.dest == Dest::Picture && st.dest != Dest::Picture)
        addPicture();
    // Fields whose \field group has just closed are popped, so a field's instruction and link
    // never reach the text after it.
    while (!fields.isEmpty() && fields.last().depth > stack.size())
        fields.removeLast();
}

// Reads one control symbol or control word after a backslash. A symbol is one non-letter, \'hh is
// a hex byte, and a word is up to 32 letters, with an optional signed number and one space
// delimiter.
void Parser::parseControl() {
    const int n = in.size();
    ++pos; // backslash
    if (pos >= n)
        return;
    const QChar c = in[pos];
    const char16_t u = c.unicode();
    const bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    if (!letter) {
        ++pos;
        // \'hh gives one byte in the code page. With fewer than two hex digits, or a control byte
        // other than tab, the byte is dropped.
        if (u == '\'') {
            int value = 0;
            int digits = 0;
            while (digits < 2 && pos < n) {
                const int d = hexDigit(in[pos]);
                if (d < 0)
                    break;
                value = value * 16 + d;
                ++digits;
                ++pos;
            }
            if (skipChars > 0) {
                --skipChars;
                return;
            }
            if (digits != 2 || (value < 0x20 && value != '\t'))
                return;
            // The Symbol font's bullet, as list markers use it.
            if (value == 0xB7 && symbolFonts.contains(st.chr.font))
                addChar(QChar(0x2022));
            else
                addByte(uchar(value));
            return;
        }
        if (skipChars > 0) {
            --skipChars;
            return;
        }
        // Escaped braces and backslashes are literal. \~, \- and \_ are the non-breaking space,
        // the optional hyphen and the non-breaking hyphen. A backslash before a line break is a
        // paragraph break.
        switch (u) {
        case '*':
            ignorableNext = true;
            break;
        case '{':
        case '}':
        case '\\':
            addChar(c);
            break;
        case '~':
            addChar(QChar(0x00A0));
            break;
        case '-':
            addChar(QChar(0x00AD));
            break;
        case '_':
            addChar(QChar(0x2011));
            break;
        case '\r':
        case '\n':
            flush();
            paragraph();
            break;
        default:
            break;
        }
        return;
    }
    const int start = pos;
    // A word longer than 32 letters is cut; the letters after the cut are then read as text.
    while (pos < n && pos - start < 32) {
        const char16_t w = in[pos].unicode();
        if (!((w >= 'a' && w <= 'z') || (w >= 'A' && w <= 'Z')))
            break;
        ++pos;
    }
    const QStringView word = QStringView(in).mid(start, pos - start);
    bool hasParam = false;
    bool negative = false;
    qint64 value = 0;
    // A minus counts only when a digit follows it.
    if (pos < n && in[pos] == QLatin1Char('-') && pos + 1 < n && in[pos + 1].isDigit()) {
        negative = true;
        ++pos;
    }
    int digits = 0;
    while (pos < n && in[pos].unicode() >= '0' && in[pos].unicode() <= '9') {
        // Only the first ten digits count, so the value fits in qint64 before it is clamped to
        // int. Later digits are consumed but ignored. Example: \fs99999999999 becomes 2147483647.
        if (digits < 10)
            value = value * 10 + (in[pos].unicode() - '0');
        ++digits;
        ++pos;
        hasParam = true;
    }
    if (pos < n && in[pos] == QLatin1Char(' '))
        ++pos; // the delimiter belongs to the control word
    const int param = int(qBound<qint64>(-2147483647LL, negative ? -value : value, 2147483647LL));
    // \bin is never swallowed as a fallback character: its count must be read so that the raw
    // bytes after it are skipped.
    if (skipChars > 0 && word != QLatin1String("bin")) {
        --skipChars;
        return;
    }
    handleWord(word, hasParam, param);
}

// Applies one control word to the current state. Words that only produce characters return before
// flush. Every other word flushes pending text first, so the text written so far keeps the
// properties it was read under.
void Parser::handleWord(QStringView word, bool hasParam, int param) {
    const Kw kw = keywordOf(word);
    const bool ignorable = ignorableNext;
    ignorableNext = false;

    // Words that only add text keep the current run going.
    switch (kw) {
    case Kw::Unicode: {
        int code = param;
        if (code < 0)
            code += 65536;
        if ((code >= 0x20 || code == '\t') && code <= 0xFFFF)
            addChar(QChar(char16_t(code)));
        // The next unicodeSkip characters are the fallback for readers without Unicode, and they
        // are dropped.
        skipChars = st.unicodeSkip;
        return;
    }
    case Kw::Tab:
        addChar(QLatin1Char('\t'));
        return;
    case Kw::Line:
        addChar(QChar::LineSeparator);
        return;
    case Kw::Special:
        addChar(specialCharacter(word.toString()));
        return;
    default:
        break;
    }

    flush();
    if (kw == Kw::Bin) {
        // Raw bytes follow the word: a picture keeps them, everything else skips them.
        const int count = qBound(0, hasParam ? param : 0, int(in.size()) - pos);
        if (st.dest == Dest::Picture) {
            // In raw input each char is one byte, so toLatin1 gives the bytes back.
            QByteArray bytes = in.mid(pos, count).toLatin1();
            picture.data.append(bytes);
        }
        pos += count;
        return;
    }
    // Inside a skipped destination nothing changes state; \bin, above, still had to step over its
    // bytes.
    if (st.dest == Dest::Skip)
        return;
    // Any word after \* skips its group, known or not, except the three destinations whose content
    // the reader uses.
    if (ignorable && kw != Kw::FieldInstruction && kw != Kw::KeepDest && kw != Kw::Picture) {
        st.dest = Dest::Skip;
        return;
    }

    // A toggle with no parameter or a non-zero one turns the property on; \b0 turns it off.
    const bool on = !hasParam || param != 0;
    switch (kw) {
    case Kw::Unknown:
        break;
    case Kw::FontTable:
        st.dest = Dest::FontTable;
        fontEntry = -1;
        fontName.clear();
        break;
    case Kw::ColorTable:
        st.dest = Dest::ColorTable;
        colours.clear();
        colourSeen = false;
        red = green = blue = 0;
        break;
    case Kw::SkipDest:
        st.dest = Dest::Skip;
        break;
    case Kw::KeepDest:
        break;
    case Kw::Field:
        fields.append(Field{int(stack.size()), QString()});
        break;
    case Kw::FieldInstruction:
        // An instruction outside any \field has nowhere to go, so it is skipped.
        st.dest = fields.isEmpty() ? Dest::Skip : Dest::FieldInstruction;
        break;
    case Kw::FieldResult:
        // A field result outside the body keeps its destination. In the body, a HYPERLINK
        // instruction makes everything inside the result group a link, until that group closes and
        // restores href.
        if (st.dest != Dest::Text)
            break;
        if (!fields.isEmpty()) {
            const QString target = hyperlinkTarget(fields.last().instruction);
            if (!target.isEmpty())
                st.href = target;
        }
        break;
    case Kw::Picture:
        // A picture inside any other destination is skipped, so only pictures in the body are
        // decoded.
        if (st.dest != Dest::Text) {
            st.dest = Dest::Skip;
            break;
        }
        st.dest = Dest::Picture;
        picture = Picture();
        break;
    case Kw::ColourRed:
    case Kw::ColourGreen:
    case Kw::ColourBlue:
        if (st.dest != Dest::ColorTable)
            break;
        (kw == Kw::ColourRed ? red : kw == Kw::ColourGreen ? green : blue) = qBound(0, param, 255);
        colourSeen = true;
        break;
    case Kw::DefaultFont:
        if (st.dest != Dest::Text)
            break;
        defaultFont = param;
        break;
    case Kw::Font:
        if (st.dest == Dest::FontTable) {
            // \f inside the font table starts a new entry; an earlier entry still without its ';'
            // is recorded first.
            if (fontEntry >= 0 && !fontName.trimmed().isEmpty())
                fonts.insert(fontEntry, fontName.trimmed());
            fontEntry = param;
            fontName.clear();
        } else {
            st.chr.font = param;
        }
        break;
    case Kw::AnsiCodePage:
        // Windows-1252 is built in; other code pages come from the system's converters.
        codePage.reset();
        // The decoder is looked up under two spellings of the name. When neither exists, codePage
        // stays empty and bytes are read as Windows-1252.
        if (param != 1252 && param > 0) {
            for (const char* prefix : {"windows-", "cp"}) {
                QStringDecoder decoder(QByteArray(prefix) + QByteArray::number(param));
                if (decoder.isValid()) {
                    codePage.emplace(std::move(decoder));
                    break;
                }
            }
        }
        break;
    case Kw::FontCharset:
        // Charset 2: a symbol font, whose bytes are glyph numbers rather than letters.
        if (st.dest == Dest::FontTable && fontEntry >= 0 && param == 2)
            symbolFonts.insert(fontEntry);
        break;
    case Kw::Plain:
        st.chr = CharProps();
        break;
    case Kw::Bold:
        st.chr.bold = on;
        break;
    case Kw::Italic:
        st.chr.italic = on;
        break;
    case Kw::Underline:
        st.chr.underline = on;
        break;
    case Kw::UnderlineNone:
        st.chr.underline = false;
        break;
    case Kw::Strike:
        st.chr.strike = on;
        break;
    case Kw::FontSize:
        // A size that is missing, zero, negative or at least 4000 half-points falls back to the
        // default.
        st.chr.halfPoints = hasParam && param > 0 && param < 4000 ? param : 0;
        break;
    case Kw::Foreground:
        // Inside the colour table, \cf is not a character colour.
        if (st.dest == Dest::ColorTable)
            break;
        st.chr.foreground = qMax(0, param);
        break;
    case Kw::Background:
        st.chr.background = qMax(0, param);
        break;
    case Kw::Super:
        st.chr.script = 1;
        break;
    case Kw::Sub:
        st.chr.script = -1;
        break;
    case Kw::NoSuperSub:
        st.chr.script = 0;
        break;
    case Kw::Pard:
        st.para = ParaProps();
        break;
    case Kw::AlignLeft:
        st.para.align = Qt::AlignLeft;
        break;
    case Kw::AlignCenter:
        st.para.align = Qt::AlignHCenter;
        break;
    case Kw::AlignRight:
        st.para.align = Qt::AlignRight;
        break;
    case Kw::AlignJustify:
        st.para.align = Qt::AlignJustify;
        break;
    case Kw::LeftIndent:
        st.para.leftIndent = param;
        break;
    case Kw::RightIndent:
        st.para.rightIndent = param;
        break;
    case Kw::FirstIndent:
        st.para.firstIndent = param;
        break;
    case Kw::SpaceBefore:
        st.para.spaceBefore = qMax(0, param);
        break;
    case Kw::SpaceAfter:
        st.para.spaceAfter = qMax(0, param);
        break;
    case Kw::InTable:
        st.para.inTable = true;
        break;
    case Kw::NestLevel:
        // \itap0 leaves the table; any positive level counts as inside, so nested levels are read
        // as the outer table.
        st.para.inTable = param > 0;
        break;
    case Kw::Par:
        paragraph();
        break;
    case Kw::UnicodeSkip:
        st.unicodeSkip = qBound(0, param, 10);
        break;
    case Kw::RowDefaults:
        // Cell edges and shades stay until the next \trowd, so rows that write only \row reuse
        // them.
        cellRights.clear();
        cellShades.clear();
        nextCellShade = 0;
        break;
    case Kw::CellShading:
        // \clcbpat comes before its \cellx, so the shade is held until the cell's right edge is
        // read and is then paired with it.
        nextCellShade = qMax(0, param);
        break;
    case Kw::CellRight:
        cellRights.append(param);
        cellShades.append(nextCellShade);
        nextCellShade = 0;
        break;
    case Kw::Cell:
        endCell();
        break;
    case Kw::Row:
        endRow();
        break;
    case Kw::PngBlip:
    case Kw::JpegBlip:
    case Kw::OtherBlip:
        if (st.dest == Dest::Picture)
            picture.kind = kw == Kw::PngBlip    ? Picture::Png
                           : kw == Kw::JpegBlip ? Picture::Jpeg
                                                : Picture::Other;
        break;
    case Kw::PicWidth:
        picture.width = param;
        break;
    case Kw::PicHeight:
        picture.height = param;
        break;
    case Kw::PicGoalWidth:
        picture.goalWidth = param;
        break;
    case Kw::PicGoalHeight:
        picture.goalHeight = param;
        break;
    case Kw::PicScaleX:
        picture.scaleX = param > 0 ? param : 100;
        break;
    case Kw::PicScaleY:
        picture.scaleY = param > 0 ? param : 100;
        break;
    default:
        break;
    }
}

// Routes text by destination. In the body it only accumulates, so consecutive text under the same
// properties becomes one insertion.
void Parser::addText(QStringView text) {
    if (!started)
        return;
    switch (st.dest) {
    case Dest::Text:
        pending += text;
        break;
    case Dest::Skip:
        break;
    case Dest::FontTable:
        for (QChar ch : text) {
            // Each ';' ends a font entry; its name is everything since the last \f or ';'.
            if (ch == QLatin1Char(';')) {
                if (fontEntry >= 0)
                    fonts.insert(fontEntry, fontName.trimmed());
                fontName.clear();
            } else {
                fontName += ch;
            }
        }
        break;
    case Dest::ColorTable:
        for (QChar ch : text) {
            if (ch != QLatin1Char(';'))
                continue;
            // Each ';' closes one colour entry, so colour indexes follow the order of the table.
            colours.append(colourSeen ? QColor(red, green, blue) : QColor());
            colourSeen = false;
            red = green = blue = 0;
        }
        break;
    case Dest::FieldInstruction:
        if (!fields.isEmpty())
            fields.last().instruction += text;
        break;
    case Dest::Picture:
        // Hex digits pair up into bytes; whitespace and other characters between them are skipped.
        for (QChar ch : text) {
            const int d = hexDigit(ch);
            if (d < 0)
                continue;
            if (picture.nibble < 0) {
                picture.nibble = d;
            } else {
                picture.data.append(char(picture.nibble * 16 + d));
                picture.nibble = -1;
            }
        }
        break;
    }
}

// Sets only the properties that differ from the document defaults. Text in the default font and
// size then inherits the default font that finish sets.
QTextCharFormat Parser::charFormat() const {
    QTextCharFormat f;
    const CharProps& c = st.chr;
    // A symbol font's glyphs are read as Unicode characters, which the default font shows.
    if (c.font >= 0 && c.font != defaultFont && !symbolFonts.contains(c.font)) {
        const QString family = fontFamily(c.font);
        if (!family.isEmpty())
            f.setFontFamilies({family});
    }
    // Example: \fs24 (12 points) sets nothing; \fs20 sets 10 points.
    if (c.halfPoints > 0 && c.halfPoints != kDefaultHalfPoints)
        f.setFontPointSize(c.halfPoints / 2.0);
    if (c.bold)
        f.setFontWeight(QFont::Bold);
    if (c.italic)
        f.setFontItalic(true);
    if (c.underline)
        f.setFontUnderline(true);
    if (c.strike)
        f.setFontStrikeOut(true);
    if (c.script != 0)
        f.setVerticalAlignment(c.script > 0 ? QTextCharFormat::AlignSuperScript
                                            : QTextCharFormat::AlignSubScript);
    // Index 0 and invalid entries are the automatic colour and leave the format's colour unset.
    if (c.foreground > 0 && c.foreground < colours.size() && colours[c.foreground].isValid())
        f.setForeground(colours[c.foreground]);
    if (c.background > 0 && c.background < colours.size() && colours[c.background].isValid())
        f.setBackground(colours[c.background]);
    if (!st.href.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(st.href);
    }
    return f;
}

// Twips to pixels. Example: \li720 gives a 48-pixel left margin.
QTextBlockFormat Parser::blockFormat() const {
    QTextBlockFormat f;
    const ParaProps& p = st.para;
    f.setAlignment(p.align);
    if (p.leftIndent != 0)
        f.setLeftMargin(p.leftIndent / kTwipsPerPixel);
    if (p.rightIndent != 0)
        f.setRightMargin(p.rightIndent / kTwipsPerPixel);
    if (p.firstIndent != 0)
        f.setTextIndent(p.firstIndent / kTwipsPerPixel);
    if (p.spaceBefore != 0)
        f.setTopMargin(p.spaceBefore / kTwipsPerPixel);
    if (p.spaceAfter != 0)
        f.setBottomMargin(p.spaceAfter / kTwipsPerPixel);
    return f;
}

// placeContent runs first, so the text goes into a table cell when \intbl is set, and a pending
// table is built before text that is outside it.
void Parser::flush() {
    if (pending.isEmpty())
        return;
    placeContent();
    insertText(pending, charFormat());
    pending.clear();
    lastWasPar = false;
}

// Called before any content is written. For table paragraphs it opens or continues the pending
// table; the first content outside a table builds it.
void Parser::placeContent() {
    if (st.para.inTable)
        enterTable();
    else
        leaveTable();
}

// While a table is pending, text is stored in the current cell's last paragraph instead of being
// inserted.
void Parser::insertText(const QString& text, const QTextCharFormat& format) {
    if (table)
        tableParagraph().runs.append({text, format});
    else
        cursor.insertText(text, format);
}

Paragraph& Parser::tableParagraph() {
    // Overflow cells take text the same way grid cells do, so callers need not know where the cell
    // went.
    CellContent& cell =
        table->cellInGrid ? table->rows.last().cells.last() : table->overflow.last();
    return cell.paragraphs.last();
}

// Paragraph breaks outside the body (tables of fonts or colours, field instructions, pictures) are
// ignored.
void Parser::paragraph() {
    if (st.dest != Dest::Text)
        return;
    placeContent();
    if (table) {
        // The next paragraph starts with the format of this one, as a new block does.
        Paragraph& closed = tableParagraph();
        // The closing paragraph takes the current paragraph format, as cursor.setBlockFormat does
        // outside tables; the new paragraph starts with the same format.
        closed.format = blockFormat();
        const QTextBlockFormat format = closed.format;
        CellContent& cell =
            table->cellInGrid ? table->rows.last().cells.last() : table->overflow.last();
        cell.paragraphs.append(Paragraph{{}, format});
    } else {
        cursor.setBlockFormat(blockFormat());
        cursor.insertBlock();
    }
    lastWasPar = true;
}

// \cell only marks the cell closed, and enterTable opens the next cell when content arrives.
// Calling enterTable here makes an empty cell still take its place: "\cell\cell" gives two cells.
void Parser::endCell() {
    if (st.dest != Dest::Text)
        return;
    enterTable();
    tableParagraph().format = blockFormat();
    cellClosed = true;
    lastWasPar = false;
}

// Ignored outside a table; the next table content starts a new row at column 0.
void Parser::endRow() {
    if (st.dest != Dest::Text || !table)
        return;
    rowClosed = true;
    cellClosed = false;
}

// Widths come from the \cellx right edges of the current definition. Example: edges 1440 and 2880
// give two columns of 96 pixels. Each width is at least one twip, so edges that go backwards still
// give a positive width.
void Parser::enterTable() {
    if (!table) {
        table.emplace();
        qint64 left = 0;
        for (int right : cellRights) {
            if (table->widths.size() == kMaxRowCells)
                break;
            table->widths << QTextLength(QTextLength::FixedLength,
                                         double(qMax<qint64>(1, right - left)) / kTwipsPerPixel);
            left = right;
        }
        startRow();
        return;
    }
    // After \row, the first table content starts a new row, whatever the cell flag says.
    if (rowClosed) {
        startRow();
    } else if (cellClosed) {
        cellClosed = false;
        ++column;
        openCell();
    }
}

// The row goes into the grid only when all rows so far, this one included, fit the remaining
// budget at the current column count; otherwise every cell of the row goes to overflow. Example:
// with a budget of 252 and 60 columns, a fifth row would need 300 cells, so it overflows.
void Parser::startRow() {
    PendingTable& t = *table;
    column = 0;
    rowClosed = false;
    cellClosed = false;
    const qint64 budget = maxTableCells - tableCells;
    const qint64 rows = qint64(t.rows.size()) + 1;
    t.rowInGrid = rows * qMax(1, t.columns) <= budget;
    if (t.rowInGrid) {
        // Cells the row defines but does not fill only pad the table: as many as fit.
        const qint64 declared = qMin<qint64>(kMaxRowCells, cellRights.size());
        // The column count only grows: a row that declares fewer cells keeps the wider count of
        // earlier rows.
        t.columns = int(qMax<qint64>(t.columns, qMin(declared, budget / rows)));
        TableRow row;
        // Each row's shading comes from its own definition.
        const int shaded = int(qMin<qint64>(kMaxRowCells, cellShades.size()));
        for (int c = 0; c < shaded; ++c) {
            const int index = cellShades[c];
            const bool valid = index > 0 && index < colours.size() && colours[index].isValid();
            // shades is sized only once a valid colour is found, so unshaded rows keep an empty
            // list.
            if (valid && row.shades.isEmpty())
                row.shades.resize(shaded);
            if (valid)
                row.shades[c] = colours[index];
        }
        t.rows.append(row);
    }
    openCell();
}

// A cell past the 63rd of its row, or in an overflowing row, goes to overflow. A cell past the
// current column count widens the table only when every row so far could take the extra column
// within the budget.
void Parser::openCell() {
    PendingTable& t = *table;
    bool inGrid = t.rowInGrid && column < kMaxRowCells;
    if (inGrid && column >= t.columns) {
        inGrid = qint64(t.rows.size()) * (column + 1) <= maxTableCells - tableCells;
        if (inGrid)
            t.columns = column + 1;
    }
    t.cellInGrid = inGrid;
    if (inGrid)
        t.rows.last().cells.append(CellContent());
    else
        t.overflow.append(CellContent());
}

void Parser::leaveTable() {
    if (!table)
        return;
    // The pending table is moved out and table is reset before building, so the next table content
    // starts a new table.
    const PendingTable t = std::move(*table);
    table.reset();
    buildTable(t);
}

// Inserts the whole table at once, fills each collected cell paragraph by paragraph, applies the
// shading, then moves the cursor to the block after the table. The full rows × columns grid counts
// against the budget, including cells that a short row left empty.
void Parser::buildTable(const PendingTable& t) {
    auto fill = [](QTextCursor c, const CellContent& cell) {
        for (qsizetype p = 0; p < cell.paragraphs.size(); ++p) {
            const Paragraph& paragraph = cell.paragraphs[p];
            // The cell's first block already exists; only later paragraphs add blocks.
            if (p == 0)
                c.setBlockFormat(paragraph.format);
            else
                c.insertBlock(paragraph.format);
            for (const Run& run : paragraph.runs)
                c.insertText(run.text, run.format);
        }
    };
    if (!t.rows.isEmpty()) {
        const int rows = int(t.rows.size());
        const int columns = qMax(1, t.columns);
        QTextTableFormat format;
        format.setBorder(1);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setCellSpacing(0);
        format.setCellPadding(2);
        if (!t.widths.isEmpty())
            format.setColumnWidthConstraints(t.widths.mid(0, columns));
        QTextTable* built = cursor.insertTable(rows, columns, format);
        tableCells += qint64(rows) * columns;
        // The table is complete: filling its cells no longer changes its layout of cells.
        for (int r = 0; r < rows; ++r) {
            const TableRow& row = t.rows[r];
            for (int c = 0; c < row.cells.size(); ++c)
                fill(built->cellAt(r, c).firstCursorPosition(), row.cells[c]);
            for (int c = 0; c < row.shades.size() && c < columns; ++c) {
                if (!row.shades[c].isValid())
                    continue;
                QTextTableCell cell = built->cellAt(r, c);
                QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
                cellFormat.setBackground(row.shades[c]);
                cell.setFormat(cellFormat);
            }
        }
        // lastCursorPosition lies inside the last cell; NextBlock moves out to the block after the
        // table.
        cursor = built->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
    }
    // Cells beyond the limits keep their text as paragraphs after the table.
    for (const CellContent& cell : t.overflow) {
        fill(cursor, cell);
        // Each overflow cell ends with a new block, so the next one starts its own paragraph.
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
    }
    // After overflow paragraphs, the cursor sits in an empty block, as after a \par.
    lastWasPar = !t.overflow.isEmpty();
}

// Only PNG and JPEG data is decoded; pictures of the other kinds are dropped.
void Parser::addPicture() {
    if (picture.kind != Picture::Png && picture.kind != Picture::Jpeg)
        return;
    QBuffer buffer(&picture.data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, picture.kind == Picture::Png ? "PNG" : "JPG");
    const QSize size = reader.size();
    const qint64 pixels = qint64(size.width()) * size.height();
    // The size is read from the image header before decoding, so a picture that is too large is
    // refused without allocating its pixels.
    if (!size.isValid() ||
        (pixels > kPicturePixels && pixels > kPixelsPerByte * picture.data.size()))
        return;
    const QImage image = reader.read();
    if (image.isNull())
        return;
    buffer.close();
    picture.data.clear();
    // The picture is placed like text: inside the current table cell when \intbl is set.
    placeContent();
    // Each picture of this read gets a new resource name, and its image format refers to that
    // name.
    const QString name = QStringLiteral("rtf-image-%1").arg(++imageCount);
    doc->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat format;
    format.setName(name);
    // The display size is the goal size in twips when one is given, else the image's pixels, and
    // then it is scaled. Example: \picwgoal2880 with \picscalex50 gives 2880 / 15 × 0.5 = 96
    // pixels wide.
    const double width =
        picture.goalWidth > 0 ? picture.goalWidth / kTwipsPerPixel : double(image.width());
    const double height =
        picture.goalHeight > 0 ? picture.goalHeight / kTwipsPerPixel : double(image.height());
    format.setWidth(width * picture.scaleX / 100.0);
    format.setHeight(height * picture.scaleY / 100.0);
    insertText(QString(QChar::ObjectReplacementCharacter), format);
    lastWasPar = false;
}

// Ends the body: writes pending text, builds any pending table, then settles the last block.
void Parser::closeBody() {
    flush();
    leaveTable();
    // The final \par of a document closes its last paragraph; it opens none.
    if (lastWasPar && cursor.block().length() == 1 && cursor.atEnd() &&
        cursor.block().previous().isValid())
        cursor.deletePreviousChar();
    else
        cursor.setBlockFormat(blockFormat());
}

void Parser::finish() {
    // A truncated document may end inside any group: read out what is pending.
    while (stack.size() > 1)
        endGroup();
    if (!done)
        closeBody();

    // The document's default font takes the \deff family and RTF's 12 points, which is why
    // charFormat never sets the default font or \fs24.
    QFont font = doc->defaultFont();
    const QString family = fontFamily(defaultFont);
    if (!family.isEmpty())
        font.setFamilies({family});
    font.setPointSizeF(kDefaultHalfPoints / 2.0);
    doc->setDefaultFont(font);
}

// Text that is not RTF keeps its lines and tabs; other control characters are noise that
// no RTF could carry.
QString cleanPlainText(QStringView text) {
    // CR and CRLF both become one '\n'.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == '\r') {
            out += QLatin1Char('\n');
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (u >= 0x20 || u == '\t' || u == '\n') {
            out += text[i];
        }
    }
    return out;
}

// Leading whitespace is allowed before {\rtf.
bool startsLikeRtf(QStringView text) {
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return text.mid(i).startsWith(QLatin1String("{\\rtf"));
}

} // namespace

bool RtfReader::isRtf(const QString& text) {
    return startsLikeRtf(text);
}

bool RtfReader::isRtf(const QByteArray& bytes) {
    // Only the first 64 bytes are tested, so text with more than 59 leading whitespace bytes does
    // not count as RTF.
    return startsLikeRtf(QString::fromLatin1(bytes.left(64)));
}

namespace {
void parse(const QString& text, bool rawBytes, QTextDocument* document) {
    // One edit block: the cursor lays out nothing until the end, and no undo steps.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->clear();
    QTextCursor edit(document);
    edit.beginEditBlock();
    // The Parser is a temporary that lives only for this run.
    Parser(text, rawBytes, document).run();
    edit.endEditBlock();
    document->setUndoRedoEnabled(undo);
}
} // namespace

// Text that does not start with {\rtf is shown as plain text, without control characters.
void RtfReader::read(const QString& rtf, QTextDocument* document) {
    if (!isRtf(rtf)) {
        document->clear();
        document->setPlainText(cleanPlainText(rtf));
        return;
    }
    parse(rtf, false, document);
}

void RtfReader::read(const QByteArray& rtf, QTextDocument* document) {
    // Latin-1 keeps one char per byte, so the parser in raw mode sees the original bytes and
    // decodes 0x80-0xFF through the code page.
    const QString text = QString::fromLatin1(rtf);
    if (!isRtf(text)) {
        QString plain;
        plain.reserve(rtf.size());
        // Bytes that are not RTF are read as Windows-1252.
        for (char byte : rtf)
            plain += windows1252ToUnicode(uchar(byte));
        document->clear();
        document->setPlainText(cleanPlainText(plain));
        return;
    }
    parse(text, true, document);
}

} // namespace zetan
