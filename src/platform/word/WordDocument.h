#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QImage;

namespace zetan {

// A copy of a .docx template filled the way the reports drive a word processor: select a
// bookmark, then insert pictures, typed text or a rich-text file at the selection, or set
// a bookmark's text directly; save writes the copy. Each operation returns false and
// leaves a French message in lastError() when it cannot be done; nothing reaches the
// file before save(), so a failed build leaves the copy as the template was.
class WordDocument {
public:
    WordDocument();
    ~WordDocument();
    WordDocument(const WordDocument&) = delete;
    WordDocument& operator=(const WordDocument&) = delete;

    // Copies the template onto workCopyPath (replacing any file there) and opens the copy.
    bool open(const QString& templatePath, const QString& workCopyPath);
    bool isOpen() const;
    QString workCopyPath() const;

    // Bookmark names in document order (hidden ones, starting with "_", left out).
    QStringList bookmarkNames() const;
    bool hasBookmark(const QString& name) const;

    // The selection becomes the bookmark's range: the next insertion replaces what the
    // range holds, later ones follow it. The bookmark stays around the inserted content.
    bool selectBookmark(const QString& name);
    // Replaces the bookmark's text; each line becomes a paragraph. The selection stays,
    // unless it is on this bookmark: then it follows the new text.
    bool setBookmarkText(const QString& name, const QString& text);

    // Embeds a picture at the selection, at its own size or narrowed to the text area.
    bool insertPicture(const QString& picturePath);
    bool insertPicture(const QImage& picture);
    // Types text at the selection; CR LF (or a lone CR or LF) starts a new paragraph.
    bool typeText(const QString& text);
    // Inserts the paragraphs of an RTF file at the selection, with their formats.
    bool insertRtf(const QString& rtfPath);

    // Writes the filled document into the copy.
    bool save();

    QString lastError() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace zetan
