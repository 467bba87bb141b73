// .docx filling: any document part, once wrapped in a package, is opened, filled at every
// bookmark it names and saved without harm; a saved document opens again.
#include "FuzzCheck.h"
#include "WordDocument.h"

#include <QImage>
#include <QTemporaryDir>
#include <cstdint>
#include <zip.h>

namespace {

const char* const ContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
// The package relationships name word/document.xml as the office document, so a reader takes the
// fuzzed part as the main document.
const char* const PackageRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
// The document's own relationships part is empty, so the fuzzed part can refer to nothing else in
// the package.
const char* const DocumentRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "</Relationships>";

// With a free flag of 0, libzip does not take the buffer and reads it only at zip_close, so bytes
// must live until then. On success the archive owns the source; on failure it is freed here.
bool addEntry(zip_t* archive, const char* name, const QByteArray& bytes) {
    zip_source_t* source =
        zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    if (!source)
        return false;
    if (zip_file_add(archive, name, source, ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(source);
        return false;
    }
    return true;
}

bool writePackage(const QString& path, const QByteArray& document) {
    int error = 0;
    zip_t* archive = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    // These buffers stay alive until zip_close, which is when libzip reads them.
    const QByteArray types(ContentTypes), rels(PackageRels), documentRels(DocumentRels);
    const bool added = addEntry(archive, "[Content_Types].xml", types) &&
                       addEntry(archive, "_rels/.rels", rels) &&
                       addEntry(archive, "word/_rels/document.xml.rels", documentRels) &&
                       addEntry(archive, "word/document.xml", document);
    if (!added) {
        zip_discard(archive);
        return false;
    }
    return zip_close(archive) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zetan::fuzz::ensureApplication();
    // Static, so one folder serves every input and the model is rewritten each time.
    static QTemporaryDir folder;
    const QString model = folder.filePath("modele.docx"), copy = folder.filePath("copie.docx"),
                  again = folder.filePath("relu.docx");
    if (!writePackage(model, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    zetan::WordDocument doc;
    // A part that does not open is no failure; only a crash, or a saved copy that will not open
    // again, is.
    if (!doc.open(model, copy))
        return 0;
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Each bookmark that can be selected gets a CRLF break and a 4×3 picture. Every bookmark then
    // gets replacement text with a lone LF. All results are ignored.
    for (const QString& name : doc.bookmarkNames()) {
        if (doc.selectBookmark(name)) {
            (void)doc.typeText(QStringLiteral("un\r\ndeux"));
            (void)doc.insertImage(picture);
        }
        (void)doc.setBookmarkText(name, QStringLiteral("trois\nquatre"));
    }
    if (doc.save()) {
        zetan::WordDocument reread;
        FUZZ_CHECK(reread.open(copy, again));
    }
    return 0;
}
