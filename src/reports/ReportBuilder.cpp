#include "ReportBuilder.h"

#include "CcoGrille.h"
#include "DiagramModel.h"
#include "DiagramPainter.h"
#include "DiagramText.h"
#include "FailureScope.h"
#include "G_Code.h"
#include "GridModel.h"
#include "GridSnapshot.h"
#include "GridTables.h"
#include "NumberFormat.h"
#include "ReportSources.h"
#include "RtfReader.h"
#include "SafeWrite.h"
#include "StudyQueries.h"
#include "ValueChart.h"
#include "WordDocument.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

namespace zetan {

namespace {

const QString LineBreak = QStringLiteral("\r\n");

// Drawings are measured at 96 pixels an inch and pictured at 200 dots an inch, their
// text never under 8 pt on the page.
constexpr double DrawingDpi = 96;
constexpr double PictureDpi = 200;
constexpr double LeastTextPoints = 8;
// A drawing on a landscape page of its own grows to fill the page, up to this size for its
// smallest text.
constexpr double FilledTextPoints = 12;
// What a drawing's heading and introduction take above it on its page, as the shipped
// templates set them.
constexpr double HeadingAndIntroductionTwips = 2200;
constexpr double CaptionTwips = 420;
constexpr int DrawingMargin = 4;
// The full-size picture of a reduced drawing stays under this many pixels (its
// resolution lowered as far as 96 dpi for a huge one).
constexpr double MaxBesidePixels = 40e6;
// The value chart's picture, fitted to the page's width by the document.
const QSize ValueChartSize(900, 650);

// A list of texts, each followed by a line break (the last one too).
QString lines(const QStringList& texts) {
    QString text;
    for (const QString& t : texts)
        text += t + LineBreak;
    return text;
}

// "000" + key cut to its last three characters: 7 gives 007, 1234 gives 234.
QString threeDigits(qint64 key) {
    return (QStringLiteral("000") + QString::number(key)).right(3);
}

QString currency(const QVariant& value) {
    // A cost never typed prints as zero rather than stopping the document.
    return fr::money(value.toDouble());
}

// What a picture bookmark becomes when its drawing was never saved.
enum class WhenNeverSaved { Clear, KeepTemplate };

// A stored grid as a PNG picture; `damaged` when the stored grid cannot be read back,
// else `problem` says why no picture could be made.
struct GridPicture {
    QByteArray png;
    bool damaged = false;
    QString problem;
};

// Runs on any thread: everything it touches is its own.
GridPicture drawGrid(const QByteArray& stored, bool spread) {
    GridPicture picture;
    GridModel grid;
    if (!grid.load(stored, &picture.problem)) {
        picture.damaged = true;
        return picture;
    }
    grid.recalculate();
    const QImage image = spread ? spreadGridImage(grid, 1.0) : plainGridImage(grid, 1.0);
    QBuffer buffer(&picture.png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull())
        picture.problem = QStringLiteral("la grille est trop grande pour être dessinée");
    else if (!image.save(&buffer, "PNG"))
        picture.problem = QStringLiteral("l'image ne peut pas être codée en PNG");
    return picture;
}

// A part of the study as the user knows it: "arbre « Arbre 1 »" in a note, "l'arbre
// « Arbre 1 »" in a sentence.
struct Part {
    QString noun;
    QString the;
};

// "de la grille « … »", "du diagramme des interactions", "de l'arbre « … »".
QString ofPart(const Part& part) {
    if (part.the.startsWith(QLatin1String("le ")))
        return QStringLiteral("du ") + part.the.mid(3);
    return QStringLiteral("de ") + part.the;
}

// A part named in a sentence ("l'idée de départ"), and without its article in a note.
Part described(const QString& the) {
    for (const char* article : {"l'", "le ", "la "})
        if (the.startsWith(QLatin1String(article)))
            return {the.mid(qsizetype(qstrlen(article))), the};
    return {the, the};
}

Part named(const QString& noun, const QString& article, const QString& name) {
    const QString withName = QStringLiteral("%1 « %2 »").arg(noun, name);
    return {withName, article + withName};
}
Part tree(const QString& name) {
    return named(QStringLiteral("arbre"), QStringLiteral("l'"), name);
}
Part treeText(const QString& name) {
    return {QStringLiteral("description de l'arbre « %1 »").arg(name),
            QStringLiteral("la description de l'arbre « %1 »").arg(name)};
}
Part storedGrid(const QString& name) {
    return named(QStringLiteral("grille"), QStringLiteral("la "), name);
}

// A stored text that is no RTF and holds control bytes is no text at all (a picture or
// other bytes stored in its place); an RTF, even cut, is read as far as it goes.
bool unreadableText(const QByteArray& bytes) {
    if (RtfReader::isRtf(bytes))
        return false;
    for (const char c : bytes) {
        const auto u = uchar(c);
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f')
            return true;
    }
    return false;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, format))
        return {};
    return bytes;
}

struct Step {
    QString label;
    std::function<bool()> run;
};

// What a new box of the preliminary drawings holds until the user types in it.
const QString Placeholder = QStringLiteral("Saisissez votre texte...");

bool isPlaceholder(const QString& line) {
    return line.trimmed() == Placeholder;
}

// A box's text without what the user never filled: the placeholder lines, and the heading
// just above each of them ("QUI" over an untouched "Saisissez votre texte..."). A box
// never filled gives an empty text.
QString withoutPlaceholders(const QString& text) {
    if (!text.contains(Placeholder))
        return text;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    QStringList kept;
    for (int i = 0; i < lines.size(); ++i) {
        if (isPlaceholder(lines[i]))
            continue;
        if (i + 1 < lines.size() && isPlaceholder(lines[i + 1]) && !lines[i].trimmed().isEmpty())
            continue;
        kept << lines[i];
    }
    while (!kept.isEmpty() && kept.first().trimmed().isEmpty())
        kept.removeFirst();
    while (!kept.isEmpty() && kept.last().trimmed().isEmpty())
        kept.removeLast();
    // Two blank lines left by a removed section become one.
    for (int i = int(kept.size()) - 1; i > 0; --i)
        if (kept[i].trimmed().isEmpty() && kept[i - 1].trimmed().isEmpty())
            kept.removeAt(i);
    return kept.join(QLatin1Char('\n'));
}

// The header look of the report's own small tables.
const QColor TableHeaderFill(217, 226, 243);

WordTableRow tableRow(const QStringList& texts, bool header) {
    WordTableRow row;
    row.header = header;
    for (const QString& text : texts) {
        WordTableCell cell;
        cell.text = text;
        cell.bold = header;
        if (header)
            cell.fill = TableHeaderFill;
        row.cells << cell;
    }
    return row;
}

// Criteria as a table of three columns (criterion, level, flexibility) under `title`,
// across the upright page.
WordTable criteriaTable(const QString& title, const QList<QStringList>& criteria, int width) {
    WordTable table;
    table.title = title;
    table.fontSize = 10;
    const int level = width * 3 / 10, flexibility = width * 3 / 20;
    table.columnWidths = {width - level - flexibility, level, flexibility};
    table.rows << tableRow(
        {QStringLiteral("Critère"), QStringLiteral("Niveau"), QStringLiteral("Flexibilité")}, true);
    for (const QStringList& c : criteria) {
        table.rows << tableRow(c, false);
        table.rows.last().cells[2].alignment = WordTableCell::Alignment::Centre;
    }
    return table;
}

// A flexibility as the criteria sheet shows it: a number in French, nothing when blank.
QString flexibilityText(const QVariant& value) {
    bool ok = false;
    const double number = value.toString().toDouble(&ok);
    return ok ? fr::number(number) : value.toString();
}

} // namespace

QString frenchLongDate(const QDate& date) {
    if (!date.isValid())
        return {};
    const QLocale french(QLocale::French, QLocale::France);
    const QString day = date.day() == 1 ? QStringLiteral("1er") : QString::number(date.day());
    return day + QLatin1Char(' ') + french.toString(date, QStringLiteral("MMMM yyyy"));
}

QString reportTemplateName(ReportKind kind) {
    switch (kind) {
    case ReportKind::Objet:
        return QStringLiteral("Modele_Objet.docx");
    case ReportKind::Cdfc:
        return QStringLiteral("Modele_Cdfc.docx");
    case ReportKind::Av:
        return QStringLiteral("Modele_Av.docx");
    case ReportKind::Cco:
        return QStringLiteral("Modele_Cco.docx");
    }
    return {};
}

QString reportProposedName(ReportKind kind) {
    switch (kind) {
    case ReportKind::Objet:
        return QStringLiteral("Objet_Etude.docx");
    case ReportKind::Cdfc:
        return QStringLiteral("Cdfc.docx");
    case ReportKind::Av:
        return QStringLiteral("Analyse_Av.docx");
    case ReportKind::Cco:
        return QStringLiteral("Analyse_Cco.docx");
    }
    return {};
}

bool checkReportOutput(const QString& outputPath, const QString& templateFolder, QString* error) {
    // A report over a template would break every later report of its kind.
    for (ReportKind kind : {ReportKind::Objet, ReportKind::Cdfc, ReportKind::Av, ReportKind::Cco})
        SafeWrite::protectPath(QDir(templateFolder).filePath(reportTemplateName(kind)),
                               QStringLiteral("un modèle de document"));
    return SafeWrite::checkOutputTarget(outputPath, error);
}

struct ReportBuilder::Private {
    ReportRequest request;
    WordDocument document;
    QList<Step> steps;
    QString error;
    QHash<int, QFuture<GridPicture>> preparedGrids;
    // The PNG of each drawing pictured so far, by its scale, resolution and stored text.
    QHash<QString, QByteArray> drawnPictures;
    // Full-size pictures of the reduced drawings, written beside the document with it.
    QList<std::pair<QString, QByteArray>> besideFiles;
    int nextGridId = 0;

    // What could not be read and went in as a note ("Dessin illisible : arbre « … »").
    QStringList damaged;
    // Twips left under the last drawing put on a landscape page of its own; negative when
    // it went upright.
    double landscapeRoom = -1;

    // The text set at `bookmark` goes on the page of the landscape drawing just above it
    // when it fits under the drawing, rather than leaving that page nearly empty.
    bool underLandscapeDrawing(const QString& bookmark) {
        return landscapeRoom <= 0 ||
               document.extendLandscapeOver(bookmark, int(landscapeRoom), &error);
    }

    bool fail(const QString& message) {
        error = message;
        return false;
    }
    // Hands the message of a failed operation to the caller.
    bool told(bool ok, QString* out) const {
        if (!ok && out)
            *out = error;
        return ok;
    }
    QString workFile(const QString& name) const { return QDir(request.workFolder).filePath(name); }

    bool writeWorkFile(const QString& name, const QByteArray& bytes, const Part& part) {
        QString problem;
        if (SafeWrite::writeFile(workFile(name), bytes, &problem))
            return true;
        return fail(QStringLiteral("L'image %1 ne peut pas être préparée dans le dossier de "
                                   "travail : %2")
                        .arg(ofPart(part), problem));
    }

    // A part that cannot be read goes in as a visible note at the selection, so that the
    // rest of the document is still made; the end message lists it.
    bool note(const QString& kind, const Part& part) {
        const QString text = QStringLiteral("%1 illisible : %2").arg(kind, part.noun);
        damaged << text;
        return document.typeText(QLatin1Char('[') + text + QLatin1Char(']'), &error);
    }

    bool insertPictureFile(const QString& name, const Part& part) {
        return document.insertPicture(workFile(name), part.the, &error);
    }

    // --- the bookmark operations ---

    bool select(const QString& bookmark) { return document.selectBookmark(bookmark, &error); }
    bool setText(const QString& bookmark, const QString& text) {
        return select(bookmark) && document.setBookmarkText(bookmark, text, &error);
    }
    bool clear(const QString& bookmark) { return setText(bookmark, QString()); }

    // Pictures a stored drawing at the selection; false with the message on failure.
    // `pictured` tells whether something went in (the picture, or the note of a damaged
    // drawing). The drawing is drawn at the scale that keeps its smallest text at 8 pt or
    // more: upright when it fits the page so, in a landscape section when it is wider,
    // and scaled to the landscape page when even that is too small, with a note and its
    // full-size picture beside the document. `caption` goes under a landscape drawing, on
    // its page (the tree's name); `captioned` says whether it went there.
    bool insertDrawing(const QString& stored, const QString& fileName, const Part& part,
                       bool* pictured, const QString& caption = {}, bool* captioned = nullptr) {
        *pictured = false;
        if (captioned)
            *captioned = false;
        std::optional<QList<DiagramControl>> controls = diagramFromText(stored);
        if (!controls) {
            *pictured = true;
            return note(QStringLiteral("Dessin"), part);
        }
        // A box never typed in shows its heading only.
        double smallest = 0;
        for (DiagramControl& control : *controls) {
            QStringList lines = control.text.text.split(QLatin1Char('\n'));
            lines.removeIf([](const QString& line) { return isPlaceholder(line); });
            control.text.text = lines.join(QLatin1Char('\n'));
            if (!control.text.text.trimmed().isEmpty())
                smallest = smallest > 0 ? std::min(smallest, double(std::max(1, control.font.size)))
                                        : double(std::max(1, control.font.size));
        }
        DiagramModel model;
        model.reset(*controls);
        if (model.blockCount() == 0)
            return true;
        const QRectF bounds = diagram::contentBounds(model);
        const double width = bounds.width() + 2 * DrawingMargin;
        const double height = bounds.height() + 2 * DrawingMargin;
        // Scales from the drawing's pixels to the page: the least that keeps 8 pt, the
        // wished one (true size, or larger for text under 8 pt), those that fit.
        const double least = smallest > 0 ? LeastTextPoints / smallest : 0;
        const double wished = std::max(1.0, least);
        const WordTextWidths text = document.textWidths();
        const double pixelsPerTwip = DrawingDpi / 1440;
        const double upright = std::min({wished, text.portrait * pixelsPerTwip / width,
                                         text.landscape * pixelsPerTwip * 0.85 / height});
        // A landscape page's height less its heading and caption lines. A page of its own
        // is filled as far as the text stays at a reading size.
        const double landscapeHeight = text.portrait - (3 + (caption.isEmpty() ? 0 : 1)) * 400.0;
        const double grown = smallest > 0 ? std::max(wished, FilledTextPoints / smallest) : wished;
        const double turned = std::min({grown, text.landscape * pixelsPerTwip / width,
                                        landscapeHeight * pixelsPerTwip / height});
        const bool landscape = upright < least;
        const bool reduced = landscape && turned < least;
        const double scale = landscape ? turned : upright;
        if (landscape && !reduced)
            landscapeRoom = text.portrait - HeadingAndIntroductionTwips -
                            (caption.isEmpty() ? 0 : CaptionTwips) - height * scale / pixelsPerTwip;

        auto picture = [&](double pageScale, double dpi) {
            // Drawings copied from one another (trees of one pattern) are pictured once.
            const QString key =
                QStringLiteral("%1 %2 ").arg(pageScale, 0, 'g', 17).arg(dpi) + stored;
            if (const auto found = drawnPictures.constFind(key); found != drawnPictures.cend())
                return *found;
            const double pixels = pageScale * dpi / DrawingDpi;
            QImage image =
                diagram::renderTrimmed(model, int(std::lround(DrawingMargin * pixels)), pixels);
            const int dotsPerMeter = int(std::lround(dpi / 0.0254));
            image.setDotsPerMeterX(dotsPerMeter);
            image.setDotsPerMeterY(dotsPerMeter);
            // Light compression: these are flat drawings, and time matters more.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (image.isNull() || !image.save(&buffer, "PNG", 80))
                return QByteArray();
            drawnPictures.insert(key, png);
            return png;
        };
        const QByteArray png = picture(scale, PictureDpi);
        if (png.isEmpty())
            return fail(QStringLiteral("L'image %1 ne peut pas être produite.").arg(ofPart(part)));
        if (!writeWorkFile(fileName, png, part))
            return false;
        // The same drawing as vectors, at its size on the page, so that it stays sharp when
        // zoomed; the PNG is what readers without SVG show.
        const QByteArray svg =
            diagram::renderTrimmedSvg(model, int(std::lround(DrawingMargin * scale)), scale);
        *pictured = true;
        if (!landscape)
            return document.insertVectorPicture(workFile(fileName), svg, part.the, &error);
        QStringList captions;
        if (!caption.isEmpty())
            captions << caption;
        if (reduced) {
            captions << QStringLiteral("Dessin réduit : voir le fichier PNG joint");
            const double pixels = width * wished * height * wished;
            const double dpi = std::clamp(
                PictureDpi * std::sqrt(MaxBesidePixels / (pixels * (PictureDpi / DrawingDpi) *
                                                          (PictureDpi / DrawingDpi))),
                DrawingDpi, PictureDpi);
            const QByteArray full = picture(wished, dpi);
            if (full.isEmpty())
                return fail(
                    QStringLiteral("L'image %1 ne peut pas être produite.").arg(ofPart(part)));
            const QFileInfo output(request.outputPath);
            besideFiles.append({output.dir().filePath(output.completeBaseName() + QLatin1Char('_') +
                                                      QFileInfo(fileName).completeBaseName() +
                                                      QStringLiteral(".png")),
                                full});
        }
        if (captioned)
            *captioned = !caption.isEmpty();
        return document.insertLandscapePicture(workFile(fileName), part.the, captions, &error, svg);
    }

    // A drawing bookmark: cleared without graphics, without a block, or (by the rule
    // given) when the drawing was never saved.
    bool drawingBookmark(const QString& bookmark, const QVariant& stored, const QString& fileName,
                         const Part& part, WhenNeverSaved neverSaved) {
        landscapeRoom = -1;
        if (!select(bookmark))
            return false;
        if (!request.withGraphics)
            return clear(bookmark);
        if (stored.toString().isEmpty())
            return neverSaved == WhenNeverSaved::KeepTemplate || clear(bookmark);
        bool pictured = false;
        if (!insertDrawing(stored.toString(), fileName, part, &pictured))
            return false;
        return pictured || clear(bookmark);
    }

    // A stored grid pictured at the selection: plain for the cross-sort, spread (titles
    // from row 1) for the other tables. An empty grid gives no picture.
    bool insertGrid(const QByteArray& stored, const QString& fileName, bool spread,
                    const Part& part) {
        if (stored.isEmpty())
            return true;
        if (!request.gridsAsPictures)
            return insertGridTables(stored, spread, part);
        return insertGridPicture(drawGrid(stored, spread), fileName, part);
    }

    // A stored grid as the document's own tables at the selection, under `title` when
    // given; a grid that cannot be read goes in as a note.
    bool insertGridTables(const QByteArray& stored, bool spread, const Part& part,
                          const QString& title = {}) {
        GridModel grid;
        if (!grid.load(stored)) {
            if (!title.isEmpty() && !document.typeText(title + LineBreak, &error))
                return false;
            return note(QStringLiteral("Grille"), part);
        }
        grid.recalculate();
        return insertTables(
            GridTables::tablesOf(grid, spread ? GridTables::Look::Spread : GridTables::Look::Plain,
                                 document.textWidths(), title),
            title);
    }

    // The tables one after the other; only the title when there is nothing to show.
    bool insertTables(const QList<WordTable>& tables, const QString& title) {
        if (tables.isEmpty())
            return title.isEmpty() || document.typeText(title + LineBreak, &error);
        for (const WordTable& table : tables)
            if (!document.insertTable(table, &error))
                return false;
        return true;
    }

    // The sub-assemblies' target costs of a CCO, as its sheet's table shows them.
    bool insertSubAssemblyCosts(const QByteArray& stored) {
        GridModel grid;
        if (!grid.load(stored))
            return true; // the CCO grid's note says it already
        grid.recalculate();
        const QList<Cco::SubAssemblyCost> costs = Cco::subAssemblyCosts(grid);
        if (costs.isEmpty())
            return true;
        GridModel table;
        Cco::fillSubAssemblyTable(table, costs);
        return insertTables(
            GridTables::tablesOf(table, GridTables::Look::Plain, document.textWidths()), {});
    }

    // Beside the value chart, the value index of each function, from the lowest.
    bool insertValueIndices(const QList<ValueChart::ValuePoint>& points) {
        const QLocale french(QLocale::French, QLocale::France);
        const QList<ValueChart::ValuePoint> sorted = ValueChart::sortedByIndex(points);
        GridModel table;
        table.setColumnCount(4);
        table.setRowCount(1 + int(sorted.size()));
        table.setFixedColumnCount(0);
        table.setFixedRowCount(1);
        const QStringList titles{QStringLiteral("Fonction"), QStringLiteral("Importance %"),
                                 QStringLiteral("Coût %"), QStringLiteral("Indice de valeur")};
        for (int col = 0; col < titles.size(); ++col) {
            table.setText(col, 0, titles[col]);
            table.setColumnWidth(col, 110);
        }
        for (int i = 0; i < sorted.size(); ++i) {
            const ValueChart::ValuePoint& p = sorted[i];
            const QStringList texts{p.code, ValueChart::percentText(p.importance, french),
                                    ValueChart::percentText(p.cost, french),
                                    ValueChart::indexText(p, french)};
            for (int col = 0; col < texts.size(); ++col) {
                table.setText(col, i + 1, texts[col]);
                table.setAlignment(col, i + 1,
                                   col == 0 ? CellAlignment::Centre : CellAlignment::Right);
            }
        }
        QList<WordTable> tables =
            GridTables::tablesOf(table, GridTables::Look::Plain, document.textWidths());
        // As narrow as its four short columns need, not across the page.
        for (WordTable& t : tables)
            for (int& w : t.columnWidths)
                w = std::min(w, 1900);
        return document.typeText(LineBreak, &error) && insertTables(tables, {});
    }

    // The picture drawn on a worker thread since the plan was made (see prepareGrid).
    bool insertPreparedGrid(int id, const QString& fileName, const Part& part) {
        return insertGridPicture(preparedGrids.take(id).result(), fileName, part);
    }

    // A grid of the plan: its picture prepared by prepareGrid, or its tables.
    bool insertPlannedGrid(const QByteArray& stored, int picture, const QString& fileName,
                           bool spread, const Part& part, const QString& title = {}) {
        if (!request.gridsAsPictures)
            return insertGridTables(stored, spread, part, title);
        if (!title.isEmpty() && !document.typeText(title + LineBreak, &error))
            return false;
        return insertPreparedGrid(picture, fileName, part) &&
               (title.isEmpty() || document.typeText(LineBreak, &error));
    }

    bool insertGridPicture(const GridPicture& picture, const QString& fileName, const Part& part) {
        if (picture.damaged)
            return note(QStringLiteral("Grille"), part);
        if (!picture.problem.isEmpty())
            return fail(QStringLiteral("L'image %1 ne peut pas être produite : %2.")
                            .arg(ofPart(part), picture.problem));
        // Written just before it goes in: two grids may share a work file's name.
        return writeWorkFile(fileName, picture.png, part) && insertPictureFile(fileName, part);
    }

    // Large grids take most of a document's time: their pictures are drawn and encoded on
    // worker threads while the steps before them run.
    int prepareGrid(const QByteArray& stored, bool spread) {
        if (!request.gridsAsPictures)
            return -1; // tables are made when their step comes
        const int id = nextGridId++;
        preparedGrids.insert(
            id, QtConcurrent::run([stored, spread] { return drawGrid(stored, spread); }));
        return id;
    }

    // A stored picture (chart, product picture) at the selection. An empty field, a chart
    // never stored, is skipped rather than stopping the document; a picture that cannot
    // be read goes in as a note.
    bool insertStoredPicture(const QByteArray& stored, const QString& fileName, const Part& part,
                             bool asJpeg = false) {
        if (stored.isEmpty())
            return true;
        if (!WordDocument::pictureProblem(stored).isEmpty())
            return note(QStringLiteral("Image"), part);
        QByteArray bytes = stored;
        if (asJpeg) {
            QImage image;
            if (!image.loadFromData(stored))
                return note(QStringLiteral("Image"), part);
            bytes = encoded(image, "JPG");
            if (bytes.isEmpty())
                return fail(QStringLiteral("L'image %1 ne peut pas être convertie en JPEG.")
                                .arg(ofPart(part)));
        }
        return writeWorkFile(fileName, bytes, part) && insertPictureFile(fileName, part);
    }

    // The value chart of a stored TAF grid at the selection; a grid without function
    // column has nothing to chart, and a damaged one has its note already.
    bool insertValueChart(const QByteArray& stored, const Part& taf) {
        if (stored.isEmpty())
            return true;
        GridModel grid;
        if (!grid.load(stored))
            return true;
        grid.recalculate();
        const QList<ValueChart::ValuePoint> points =
            ValueChart::points(grid, StudyQueries::crossSortResult());
        if (points.isEmpty())
            return true;
        const Part chart{QStringLiteral("graphique de valeur du ") + taf.noun,
                         QStringLiteral("le graphique de valeur du ") + taf.noun};
        const QString file = QStringLiteral("Valeur.png");
        const QByteArray png = encoded(ValueChart::render(points, ValueChartSize), "PNG");
        if (png.isEmpty())
            return fail(QStringLiteral("L'image %1 ne peut pas être produite.").arg(ofPart(chart)));
        return writeWorkFile(file, png, chart) && insertPictureFile(file, chart) &&
               (request.gridsAsPictures || insertValueIndices(points));
    }

    bool insertRichText(const QByteArray& rtf, const QString& fileName, const Part& part) {
        if (rtf.isEmpty())
            return true;
        if (unreadableText(rtf))
            return note(QStringLiteral("Texte"), part);
        QString problem;
        if (!SafeWrite::writeFile(workFile(fileName), rtf, &problem))
            return fail(QStringLiteral("Le texte %1 ne peut pas être préparé dans le dossier "
                                       "de travail : %2")
                            .arg(ofPart(part), problem));
        return document.insertRtf(workFile(fileName), &error);
    }

    // --- the report's parts ---

    void add(const QString& label, std::function<bool()> run) {
        steps.append({label, std::move(run)});
    }

    void addPreliminary(WhenNeverSaved actorsNeverSaved) {
        struct Drawing {
            const char* table;
            const char* drawingField;
            QStringList textFields;
            const char* picture;
            const char* text;
            const char* file;
            const char* label;
        };
        const QList<Drawing> drawings{
            {"Idee",
             "ID_DESSIN",
             {"ID_QUI", "ID_QUOI", "ID_OU", "ID_QUAND", "ID_COMMENT", "ID_POURQUOI"},
             "QQOQCP_IMG",
             "QQOQCP_TXT",
             "Idee_Depart.bmp",
             "l'idée de départ"},
            {"Analyse",
             "AN_DESSIN",
             {"AN_PO", "AN_EN", "AN_SO", "AN_TE", "AN_EC", "AN_LE"},
             "ANALYSE_IMG",
             "ANALYSE_TXT",
             "Analyse.bmp",
             "l'analyse de l'écosystème"},
            {"Acteur",
             "AC_DESSIN",
             {"AC_TEXTE"},
             "ACTEURS_IMG",
             "ACTEURS_TXT",
             "Acteurs.bmp",
             "l'analyse des acteurs"},
            {"Diagnostic",
             "DI_DESSIN",
             {"DI_S", "DI_W", "DI_O", "DI_T"},
             "SWOT_IMG",
             "SWOT_TXT",
             "Swot.bmp",
             "le diagnostic de la situation"},
            {"Processus",
             "PR_DESSIN",
             {"PR_TEXTE"},
             "PROCESSUS_IMG",
             "PROCESSUS_TXT",
             "Processus.bmp",
             "l'analyse des processus"},
        };
        for (const Drawing& d : drawings) {
            add(QStringLiteral("Insertion de %1…").arg(QString::fromUtf8(d.label)),
                [this, d, actorsNeverSaved] {
                    const std::optional<QVariantList> row = ReportSources::singleRow(
                        d.table, QStringList{d.drawingField} + d.textFields);
                    const QVariantList values = row.value_or(QVariantList(d.textFields.size() + 1));
                    WhenNeverSaved rule = WhenNeverSaved::Clear;
                    if (QLatin1String(d.picture) == QLatin1String("ANALYSE_IMG"))
                        rule = WhenNeverSaved::KeepTemplate;
                    if (QLatin1String(d.picture) == QLatin1String("ACTEURS_IMG"))
                        rule = values[0].isNull() ? WhenNeverSaved::Clear : actorsNeverSaved;
                    if (!drawingBookmark(d.picture, values[0], d.file,
                                         described(QString::fromUtf8(d.label)), rule))
                        return false;
                    // Texts of one field go as stored; several fields one per line.
                    // A box never filled prints nothing, not even an empty line.
                    QStringList texts;
                    for (int i = 1; i < values.size(); ++i)
                        if (const QString text = withoutPlaceholders(values[i].toString());
                            !text.isEmpty() || d.textFields.size() == 1)
                            texts << text;
                    const QString text = d.textFields.size() == 1 ? texts.value(0) : lines(texts);
                    return setText(d.text, text) && underLandscapeDrawing(d.text);
                });
        }
    }

    // The cover's lines, in templates that have them (a user's own template may not).
    void addCover() {
        add(QStringLiteral("Insertion de la page de titre…"), [this] {
            const QString object = ReportSources::singleRow(QStringLiteral("Objet"), {"OB_TEXTE"})
                                       .value_or(QVariantList(1))
                                       .value(0)
                                       .toString()
                                       .trimmed();
            const QDate date = request.date.isValid() ? request.date : QDate::currentDate();
            const QList<std::pair<const char*, QString>> lines{
                {"GARDE_OBJET",
                 object.isEmpty() ? QFileInfo(G_Code::StudyPath).completeBaseName() : object},
                {"GARDE_DATE", frenchLongDate(date)},
                {"GARDE_AUTEUR", request.author.trimmed()}};
            for (const auto& [bookmark, text] : lines)
                if (document.hasBookmark(bookmark) && !setText(bookmark, text))
                    return false;
            return true;
        });
    }

    void addObject() {
        add(QStringLiteral("Insertion de l'objet de l'étude…"), [this] {
            const QVariantList row =
                ReportSources::singleRow(QStringLiteral("Objet"),
                                         {"OB_DESSIN", "OB_TEXTE", "OB_TEXTES"})
                    .value_or(QVariantList(3));
            return drawingBookmark("OBJET_IMG", row[0], "Objet.bmp",
                                   described(QStringLiteral("l'objet de l'étude")),
                                   WhenNeverSaved::Clear) &&
                   setText("OBJET_TITRE", row[1].toString()) &&
                   setText("OBJET_TXT", row[2].toString());
        });
    }

    void addFunctions() {
        add(QStringLiteral("Insertion du diagramme des interactions…"), [this] {
            const QVariantList row =
                ReportSources::singleRow(QStringLiteral("Diagramme"), {"DI_DESSIN"})
                    .value_or(QVariantList(1));
            return drawingBookmark("FONCTION_IMG", row[0], "Pieuvre.bmp",
                                   described(QStringLiteral("le diagramme des interactions")),
                                   WhenNeverSaved::Clear);
        });
        add(QStringLiteral("Insertion des fonctions et de leurs critères…"), [this] {
            const QList<StudyQueries::StudyFunction> functions = StudyQueries::functionsByNumber();
            QStringList list;
            QList<std::pair<QString, QList<QStringList>>> byFunction;
            for (const StudyQueries::StudyFunction& f : functions) {
                list << QStringLiteral("F%1\t%2").arg(f.number).arg(f.name);
                QList<QStringList> criteria;
                for (const ReportSources::Criterion& c : ReportSources::criteriaOfFunction(f.key))
                    criteria << QStringList{c.name, c.level, flexibilityText(c.flexibility)};
                byFunction.append({QStringLiteral("F%1  %2").arg(f.number).arg(f.name), criteria});
            }
            QList<std::pair<QString, QList<QStringList>>> byFamily;
            for (const ReportSources::Family& family : ReportSources::families()) {
                QList<QStringList> criteria;
                for (const ReportSources::Criterion& c : family.criteria)
                    criteria << QStringList{c.name, c.level, flexibilityText(c.flexibility)};
                byFamily.append({family.name, criteria});
            }
            return setText("LISTE_FONCTIONS", lines(list)) &&
                   criteriaTables("CRITERES_TXT", byFunction) &&
                   criteriaTables("FAMILLE_CRITERES_TXT", byFamily);
        });
    }

    // One table of criteria per function or family at the bookmark, each under its name;
    // a name without criteria says so.
    bool criteriaTables(const QString& bookmark,
                        const QList<std::pair<QString, QList<QStringList>>>& groups) {
        if (groups.isEmpty())
            return clear(bookmark);
        if (!select(bookmark))
            return false;
        const int width = document.textWidths().portrait;
        for (const auto& [title, criteria] : groups) {
            if (criteria.isEmpty()) {
                if (!document.typeText(
                        title + LineBreak + QStringLiteral("Aucun critère.") + LineBreak, &error))
                    return false;
            } else if (!document.insertTable(criteriaTable(title, criteria, width), &error)) {
                return false;
            }
        }
        return true;
    }

    void addTrees() {
        const QList<ReportSources::Tree> trees = ReportSources::trees();
        add(QStringLiteral("Insertion des arbres fonctionnels…"),
            [this] { return select("ARBRES"); });
        for (int i = 0; i < trees.size(); ++i) {
            const ReportSources::Tree tree = trees[i];
            add(QStringLiteral("Insertion de l'arbre fonctionnel %1/%2…")
                    .arg(i + 1)
                    .arg(trees.size()),
                [this, tree] {
                    const QString base = QStringLiteral("Arbre_") + threeDigits(tree.key);
                    // A tree in landscape has its name under it on its page.
                    bool captioned = false;
                    if (request.withGraphics && !tree.drawing.isEmpty()) {
                        bool pictured = false;
                        if (!insertDrawing(tree.drawing, base + ".bmp", zetan::tree(tree.name),
                                           &pictured, tree.name, &captioned))
                            return false;
                        if (pictured && !captioned && !document.typeText(LineBreak, &error))
                            return false;
                    }
                    return (captioned || document.typeText(tree.name + LineBreak, &error)) &&
                           insertRichText(tree.rtf, base + ".rtf", treeText(tree.name));
                });
        }
    }

    void addCrossSort() {
        const std::optional<ReportSources::CrossSort> row = ReportSources::crossSort();
        if (!row) // no cross-sort: the template's text stays
            return;
        const QByteArray comparisons = row->comparisons, results = row->results;
        const bool hasComparisons = !comparisons.isEmpty(), hasResults = !results.isEmpty();
        const int comparisonsPicture = hasComparisons ? prepareGrid(comparisons, false) : -1;
        const int resultsPicture = hasResults ? prepareGrid(results, false) : -1;
        const QByteArray chart = row->chart;
        add(QStringLiteral("Insertion du tri croisé…"), [=, this] {
            if (!select("TRITABLEAU") ||
                (hasComparisons &&
                 !insertPlannedGrid(comparisons, comparisonsPicture,
                                    QStringLiteral("Tri_Tableau.png"), false,
                                    described(QStringLiteral("le tableau du tri croisé")))))
                return false;
            if (!select("TRICALCUL") ||
                (hasResults &&
                 !insertPlannedGrid(results, resultsPicture, QStringLiteral("Tri_Calcul.png"),
                                    false, described(QStringLiteral("le résultat du tri croisé")))))
                return false;
            if (!select("TRIHISTOGRAMME"))
                return false;
            return !request.withGraphics ||
                   insertStoredPicture(chart, QStringLiteral("Histogramme.bmp"),
                                       described(QStringLiteral("l'histogramme du tri croisé")));
        });
    }

    void addStoredGrids(const QList<ReportSources::StoredGrid>& grids, const QString& bookmark,
                        const QString& filePrefix, const QString& what) {
        add(QStringLiteral("Insertion des %1…").arg(what),
            [this, bookmark] { return select(bookmark); });
        for (int i = 0; i < grids.size(); ++i) {
            const ReportSources::StoredGrid grid = grids[i];
            const int picture = grid.grid.isEmpty() ? -1 : prepareGrid(grid.grid, true);
            add(QStringLiteral("Insertion des %1 %2/%3…").arg(what).arg(i + 1).arg(grids.size()),
                [this, grid, filePrefix, picture] {
                    if (grid.grid.isEmpty())
                        return document.typeText(grid.name + LineBreak, &error);
                    return insertPlannedGrid(grid.grid, picture,
                                             filePrefix + threeDigits(grid.key) + ".png", true,
                                             storedGrid(grid.name), grid.name);
                });
        }
    }

    void addProduct(const QString& table) {
        add(QStringLiteral("Insertion des photos du produit…"), [this, table] {
            const QVariantList row =
                ReportSources::singleRow(table, {"PR_IMG1", "PR_IMG2"}).value_or(QVariantList(2));
            if (!select("IMG1") ||
                (request.withGraphics &&
                 !insertStoredPicture(row[0].toByteArray(), "Image1.jpg",
                                      described(QStringLiteral("la photo 1 du produit")), true)))
                return false;
            return select("IMG2") &&
                   (!request.withGraphics ||
                    insertStoredPicture(row[1].toByteArray(), "Image2.jpg",
                                        described(QStringLiteral("la photo 2 du produit")), true));
        });
    }

    void addCostTable() {
        const bool taf = request.kind == ReportKind::Av;
        add(QStringLiteral("Insertion des sous-ensembles…"), [this, taf] {
            QString text;
            if (taf) {
                text = QStringLiteral("Désignation\tCoût prototype\tCoût industriel") + LineBreak +
                       LineBreak;
                for (const ReportSources::SubAssembly& s : ReportSources::valueSubAssemblies())
                    text += s.name + '\t' + currency(s.prototypeCost) + '\t' + currency(s.cost) +
                            LineBreak;
            } else {
                text = QStringLiteral("Désignation") + LineBreak + LineBreak +
                       lines(ReportSources::costTargetSubAssemblies());
            }
            return setText("SOUSENSEMBLES", text);
        });
        add(taf ? QStringLiteral("Insertion du tableau d'affectation des coûts…")
                : QStringLiteral("Insertion du tableau de conception à coût objectif…"),
            [this, taf] {
                const std::optional<ReportSources::CostTable> table =
                    taf ? ReportSources::tafTable(request.costTableKey)
                        : ReportSources::ccoTable(request.costTableKey);
                if (!table)
                    return fail(
                        taf ? QStringLiteral("Le TAF choisi n'existe plus dans l'étude.")
                            : QStringLiteral("Le tableau CCO choisi n'existe plus dans l'étude."));
                const QString name = taf ? QStringLiteral("TAF") : QStringLiteral("CCO");
                const Part part =
                    taf ? named(QStringLiteral("TAF"), QStringLiteral("le "), table->name)
                        : named(QStringLiteral("tableau CCO"), QStringLiteral("le "), table->name);
                if (!select(name) ||
                    !insertGrid(table->grid, name == "TAF" ? "Taf.png" : "Cco.png", true, part))
                    return false;
                const QStringList bookmarks{"HISTOPCT", "HISTOCOUT", "COUTCCO"};
                const QStringList files{"HistogrammePct.bmp", "HistogrammeCout.bmp", "Cout.bmp"};
                const QStringList charts{QStringLiteral("le graphique des pourcentages"),
                                         QStringLiteral("le graphique des coûts"),
                                         QStringLiteral("le tableau des coûts")};
                for (int i = 0; i < table->pictures.size(); ++i) {
                    const Part chart = described(charts[i] + QLatin1Char(' ') + ofPart(part));
                    if (!select(bookmarks[i]))
                        return false;
                    // The sub-assembly cost table is a grid: a table of the document.
                    const bool costTable =
                        i == 2 && !request.gridsAsPictures && !table->grid.isEmpty();
                    if (costTable ? !insertSubAssemblyCosts(table->grid)
                                  : !insertStoredPicture(table->pictures[i], files[i], chart))
                        return false;
                }
                const Part analysis = described(QStringLiteral("l'analyse ") + ofPart(part));
                if (!select("ANALYSE") ||
                    !insertRichText(table->text, taf ? "Analyse_Av.rtf" : "Analyse_Cco.rtf",
                                    analysis))
                    return false;
                // Our own bookmark, last in the template and so filled last.
                if (!taf || !request.withGraphics)
                    return true;
                return select("VALEUR_IMG") && insertValueChart(table->grid, part);
            });
    }

    void plan() {
        steps.clear();
        preparedGrids.clear();
        addCover();
        switch (request.kind) {
        case ReportKind::Objet:
            addPreliminary(WhenNeverSaved::Clear);
            break;
        case ReportKind::Cdfc:
            addPreliminary(WhenNeverSaved::KeepTemplate);
            addObject();
            addFunctions();
            addTrees();
            addCrossSort();
            addStoredGrids(ReportSources::characterisationGrids(), "CARACTERISATION",
                           "Caracterisation_", QStringLiteral("grilles de caractérisation"));
            addStoredGrids(ReportSources::changeGrids(), "CHANGEMENT", "Changement_",
                           QStringLiteral("grilles de changement"));
            break;
        case ReportKind::Av:
        case ReportKind::Cco:
            addFunctions();
            addTrees();
            addCrossSort();
            addProduct(request.kind == ReportKind::Av ? QStringLiteral("Produit")
                                                      : QStringLiteral("Produit_Cco"));
            addCostTable();
            break;
        }
    }
    bool start() {
        error.clear();
        if (!QFileInfo::exists(request.templatePath))
            return fail(QStringLiteral("Le fichier ") +
                        QDir::toNativeSeparators(request.templatePath) +
                        QStringLiteral(" est absent, impossible d'éditer le document !"));
        if (QString refused; !checkReportOutput(
                request.outputPath, QFileInfo(request.templatePath).absolutePath(), &refused))
            return fail(refused);
        damaged.clear();
        besideFiles.clear();
        if (!QDir().mkpath(request.workFolder))
            return fail(QStringLiteral("Le dossier de travail %1 ne peut pas être créé.")
                            .arg(request.workFolder));
        if (!document.open(request.templatePath, request.outputPath, &error))
            return false;
        // The reads report their failures; one of them stops the document.
        FailureScope reads;
        plan();
        if (!reads.empty())
            return fail(reads.text());
        return true;
    }

    bool runStep(int index) {
        if (index < 0 || index >= steps.size())
            return fail(QStringLiteral("Étape de document inconnue."));
        FailureScope reads;
        const bool ok = steps[index].run();
        if (!reads.empty())
            return fail(reads.text());
        return ok;
    }
};

ReportBuilder::ReportBuilder(ReportRequest request) : d(std::make_unique<Private>()) {
    d->request = std::move(request);
}

ReportBuilder::~ReportBuilder() = default;

bool ReportBuilder::start(QString* error) {
    return d->told(d->start(), error);
}

int ReportBuilder::stepCount() const {
    return int(d->steps.size());
}

QString ReportBuilder::stepLabel(int index) const {
    return index >= 0 && index < d->steps.size() ? d->steps[index].label : QString();
}

bool ReportBuilder::runStep(int index, QString* error) {
    return d->told(d->runStep(index), error);
}

bool ReportBuilder::finish(QString* error) {
    d->document.fillTableOfContents();
    if (!d->document.save(&d->error))
        return d->told(false, error);
    // The full-size pictures of the reduced drawings, which the document's notes point to.
    for (const auto& [path, png] : std::as_const(d->besideFiles))
        if (QString problem; !SafeWrite::writeFile(path, png, &problem))
            return d->told(d->fail(QStringLiteral("Le document est enregistré, mais l'image "
                                                  "pleine taille %1 ne peut pas être écrite : %2")
                                       .arg(QDir::toNativeSeparators(path), problem)),
                           error);
    return true;
}

QStringList ReportBuilder::damagedParts() const {
    return d->damaged;
}

bool ReportBuilder::run(
    const std::function<void(int index, int count, const QString& label)>& progress,
    QString* error) {
    if (!start(error))
        return false;
    for (int i = 0; i < stepCount(); ++i) {
        if (progress)
            progress(i, stepCount(), stepLabel(i));
        if (!runStep(i, error))
            return false;
    }
    return finish(error);
}

} // namespace zetan
