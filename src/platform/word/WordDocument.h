#pragma once

#include "WordTable.h"

#include <QString>
#include <QStringList>
#include <memory>

class QImage;

namespace zetan {

// A .docx template filled the way the reports drive a word processor: select a bookmark,
// then insert pictures, typed text or a rich-text file at the selection, or set a
// bookmark's text directly; save writes the document. Each operation returns false and
// puts a French message in `error` (when given) when it cannot be done. The document is built
// in memory and reaches its path only through save(), in one safe write: a failed build
// leaves whatever file was at that path byte-identical.
class WordDocument {
public:
    WordDocument();
    ~WordDocument();
    WordDocument(const WordDocument&) = delete;
    WordDocument& operator=(const WordDocument&) = delete;

    // Reads the template; the document will be saved at outputPath (which is checked
    // now, and refused when it is a protected file, a database or a folder). A template
    // whose parts are far larger than any report's is refused before being unpacked.
    bool open(const QString& templatePath, const QString& outputPath, QString* error = nullptr);
    bool isOpen() const;
    QString outputPath() const;

    // Bookmark names in document order (hidden ones, starting with "_", left out).
    QStringList bookmarkNames() const;
    bool hasBookmark(const QString& name) const;

    // The selection becomes the bookmark's range: the next insertion replaces what the
    // range holds, later ones follow it. The bookmark stays around the inserted content.
    bool selectBookmark(const QString& name, QString* error = nullptr);
    // Replaces the bookmark's text; each line becomes a paragraph. The selection stays,
    // unless it is on this bookmark: then it follows the new text.
    bool setBookmarkText(const QString& name, const QString& text, QString* error = nullptr);

    // Embeds a picture at the selection, at its own size or narrowed to the text area. A
    // PNG goes in as it is, never decoded (its size is in its header); BMP and JPEG are
    // converted. `what` names the picture in the failure message ("la grille « … »").
    bool insertPicture(const QString& picturePath, const QString& what = {},
                       QString* error = nullptr);
    // A drawing: the PNG at `picturePath` (which gives its size) and `svg`, the same
    // drawing as vectors, which a word processor that reads SVG shows instead, sharp at
    // any zoom. Identical SVGs, like identical PNGs, are stored once.
    bool insertVectorPicture(const QString& picturePath, const QByteArray& svg,
                             const QString& what = {}, QString* error = nullptr);
    // A picture too wide for the upright page, in a landscape section of its own (shared
    // with landscape content just before it), centred, with `captions` under it, one
    // paragraph each; the headings just above it go to its page. The selection follows
    // the section. `svg`, when given, is its vector form, as for insertVectorPicture.
    bool insertLandscapePicture(const QString& picturePath, const QString& what,
                                const QStringList& captions, QString* error = nullptr,
                                const QByteArray& svg = {});
    // A bookmark whose range comes just after a landscape section (nothing but headings
    // and empty paragraphs between) joins that section when its paragraphs and those
    // headings fit in `roomTwips`, the room left on the section's last page, so that a
    // short text stays on the page of the drawing above it. Anywhere else, or when longer,
    // nothing changes. False only when the bookmark is missing or damaged.
    bool extendLandscapeOver(const QString& bookmark, int roomTwips, QString* error = nullptr);
    // Not an overload of insertPicture: QImage converts from a path, so a call with a path
    // and an error but no `what` would load the path as an image.
    bool insertImage(const QImage& picture, QString* error = nullptr);
    // Types text at the selection; CR LF (or a lone CR or LF) starts a new paragraph.
    bool typeText(const QString& text, QString* error = nullptr);
    // Inserts the paragraphs of an RTF file at the selection, with their formats.
    bool insertRtf(const QString& rtfPath, QString* error = nullptr);
    // Inserts a table (and its title) at the selection, which then follows it in a
    // paragraph of its own. A landscape table goes in a section of its own between two
    // of the page's kind; landscape tables met one after the other share one section.
    bool insertTable(const WordTable& table, QString* error = nullptr);
    // The text widths of the document's pages (A4 with 2.5 cm margins when it says none).
    WordTextWidths textWidths() const;

    // Writes the document's headings (levels 1 and 2) as the current result of its table
    // of contents field, for readers that show a field as saved; the word processor
    // rebuilds it, page numbers included, when it updates the field. Without such a field
    // nothing changes.
    void fillTableOfContents();

    // Writes the filled document at the output path; may be called again after more
    // filling.
    bool save(QString* error = nullptr);

    // The package `docx` with each drawing's SVG form as its picture, its PNG left out: for
    // a reader that shows only a blip's own picture (LibreOffice), so that what it prints
    // from it keeps the drawings as vectors and their labels as text. Empty when `docx`
    // cannot be read as a package; `docx` as it is when it holds no SVG.
    static QByteArray withSvgPictures(const QByteArray& docx);

    // Why these bytes cannot be inserted as a picture ("l'image PNG est incomplète ou
    // abîmée"), or an empty text when they can.
    static QString pictureProblem(const QByteArray& bytes);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace zetan
