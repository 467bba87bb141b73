// make-templates <output folder> <source folder>
// Builds one .docx per Modele_*.txt of the source folder: the package parts of
// paquet/ as they are, and word/document.xml written from the text's lines.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QXmlStreamWriter>
#include <cstdio>
#include <cstring>
#include <zip.h>

namespace {

// These namespaces are bound to the w and r prefixes on the root element; every element and
// attribute below is written with those prefixes.
const char* const kMain = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const kRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

void fail(const QString& message) {
    std::fprintf(stderr, "make-templates: %s\n", qPrintable(message));
    std::exit(1);
}

// A page break asked for goes on the next paragraph, so that no empty line opens the page.
bool pageBreakPending = false;

// One w:p is written per call. The w:pPr block appears only when a style, keepNext, a pending
// break or centring needs it, and its children follow the schema order: pStyle, keepNext,
// pageBreakBefore, jc. Empty text gives a paragraph with no run, which is an empty line.
void paragraph(QXmlStreamWriter& xml, const QString& style, const QString& text,
               bool centred = false, bool keepNext = false) {
    xml.writeStartElement("w:p");
    if (!style.isEmpty() || centred || pageBreakPending || keepNext) {
        xml.writeStartElement("w:pPr");
        if (!style.isEmpty()) {
            xml.writeEmptyElement("w:pStyle");
            xml.writeAttribute("w:val", style);
        }
        if (keepNext)
            xml.writeEmptyElement("w:keepNext");
        if (pageBreakPending) {
            xml.writeEmptyElement("w:pageBreakBefore");
            // A pending break is used once, by this paragraph only.
            pageBreakPending = false;
        }
        if (centred) {
            xml.writeEmptyElement("w:jc");
            xml.writeAttribute("w:val", "center");
        }
        xml.writeEndElement();
    }
    if (!text.isEmpty()) {
        xml.writeStartElement("w:r");
        xml.writeStartElement("w:t");
        // preserve keeps leading and trailing spaces of the text, which XML would otherwise let
        // the reader drop.
        xml.writeAttribute("xml:space", "preserve");
        xml.writeCharacters(text);
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

// Writes one run holding a field character. A field needs its "begin", "separate" and "end" runs
// in that order, with the field code before "separate" and the shown result between "separate" and
// "end".
void fieldChar(QXmlStreamWriter& xml, const char* type) {
    xml.writeStartElement("w:r");
    xml.writeEmptyElement("w:fldChar");
    xml.writeAttribute("w:fldCharType", type);
    // Word recomputes a dirty field when the document opens.
    if (std::strcmp(type, "begin") == 0)
        xml.writeAttribute("w:dirty", "true");
    xml.writeEndElement();
}

// "Sommaire" and a TOC field over the two heading levels; the word processor fills it
// when the document opens (settings.xml asks for it), the report writes the headings
// in it meanwhile.
void tableOfContents(QXmlStreamWriter& xml) {
    paragraph(xml, "TOCHeading", QStringLiteral("Sommaire"));
    // The field sits in a single TOC1-styled paragraph: begin, instruction text, separate,
    // placeholder result, end.
    xml.writeStartElement("w:p");
    xml.writeStartElement("w:pPr");
    xml.writeEmptyElement("w:pStyle");
    xml.writeAttribute("w:val", "TOC1");
    xml.writeEndElement();
    fieldChar(xml, "begin");
    xml.writeStartElement("w:r");
    xml.writeStartElement("w:instrText");
    xml.writeAttribute("xml:space", "preserve");
    xml.writeCharacters(" TOC \\o \"1-2\" \\h \\z \\u ");
    xml.writeEndElement();
    xml.writeEndElement();
    fieldChar(xml, "separate");
    xml.writeStartElement("w:r");
    xml.writeStartElement("w:t");
    // This sentence is the field's current result, shown until the word processor rebuilds the
    // table.
    xml.writeCharacters(QStringLiteral("La table des matières se met à jour à l'ouverture du "
                                       "document."));
    xml.writeEndElement();
    xml.writeEndElement();
    fieldChar(xml, "end");
    xml.writeEndElement();
}

// The document body from the source lines; an unknown line stops the build.
QByteArray documentXml(const QString& sourcePath) {
    // Text mode turns CRLF into "\n", so the split below sees the same lines whatever the source's
    // line endings.
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
        fail("cannot read " + sourcePath);
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument("1.0", true);
    xml.writeStartElement("w:document");
    xml.writeNamespace(kMain, "w");
    xml.writeNamespace(kRelationships, "r");
    xml.writeStartElement("w:body");
    // Bookmark ids start at 0 and count up within one document; the start and end of a bookmark
    // share the same id.
    int bookmark = 0;
    int lineNumber = 0;
    for (const QString& raw : QString::fromUtf8(source.readAll()).split('\n')) {
        ++lineNumber;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // A line is "key: value" or a bare key. "h1: Contexte" gives key "h1" and value
        // "Contexte"; "sommaire" has no colon and gives key "sommaire" with an empty value.
        const qsizetype colon = line.indexOf(':');
        const QString key = colon < 0 ? line : line.left(colon).trimmed();
        const QString value = colon < 0 ? QString() : line.mid(colon + 1).trimmed();
        if (key == "titre") {
            paragraph(xml, "Title", value);
        } else if (key == "sous-titre") {
            paragraph(xml, "Subtitle", value);
        } else if (key == "note") {
            paragraph(xml, QString(), value, true);
        } else if (key == "h1") {
            paragraph(xml, "Heading1", value);
        } else if (key == "h2") {
            paragraph(xml, "Heading2", value);
        } else if (key == "p") {
            // An introduction stays with what it introduces.
            paragraph(xml, QString(), value, false, true);
        } else if (key == "saut") {
            // Nothing is written here. Since the flag is a bool, several "saut" lines in a row
            // still give a single break on the next paragraph.
            pageBreakPending = true;
        } else if (key == "sommaire") {
            tableOfContents(xml);
        } else if (key == "signet" || key == "garde" || key == "objet") {
            // The value is "name | placeholder". "client | Nom du client" gives name "client" and
            // placeholder "Nom du client". section(1) keeps everything after the first bar, so
            // further bars stay in the placeholder; with no bar at all the placeholder is empty.
            const QString name = value.section('|', 0, 0).trimmed();
            const QString placeholder = value.section('|', 1).trimmed();
            if (name.isEmpty())
                fail(QString("%1:%2: signet sans nom").arg(sourcePath).arg(lineNumber));
            const QString id = QString::number(bookmark++);
            xml.writeStartElement("w:p");
            const QString style = key == "garde"   ? QStringLiteral("Couverture")
                                  : key == "objet" ? QStringLiteral("CouvertureObjet")
                                                   : QString();
            // This repeats the pPr logic of paragraph() for bookmarked paragraphs: the style comes
            // before pageBreakBefore, and the pending break is consumed here.
            if (pageBreakPending || !style.isEmpty()) {
                xml.writeStartElement("w:pPr");
                if (!style.isEmpty()) {
                    xml.writeEmptyElement("w:pStyle");
                    xml.writeAttribute("w:val", style);
                }
                if (pageBreakPending)
                    xml.writeEmptyElement("w:pageBreakBefore");
                xml.writeEndElement();
                pageBreakPending = false;
            }
            // The placeholder run lies between bookmarkStart and bookmarkEnd with the same id, so
            // the named range covers exactly that text; with no placeholder the bookmark is an
            // empty range.
            xml.writeEmptyElement("w:bookmarkStart");
            xml.writeAttribute("w:id", id);
            xml.writeAttribute("w:name", name);
            if (!placeholder.isEmpty()) {
                xml.writeStartElement("w:r");
                xml.writeStartElement("w:t");
                xml.writeAttribute("xml:space", "preserve");
                xml.writeCharacters(placeholder);
                xml.writeEndElement();
                xml.writeEndElement();
            }
            xml.writeEmptyElement("w:bookmarkEnd");
            xml.writeAttribute("w:id", id);
            xml.writeEndElement();
        } else {
            // An unknown key stops the build, and the message gives the source file and line
            // number.
            fail(QString("%1:%2: ligne inconnue « %3 »").arg(sourcePath).arg(lineNumber).arg(line));
        }
    }
    // A4 portrait, 2.5 cm margins, page numbers in the footer but not on the title page.
    xml.writeStartElement("w:sectPr");
    // The footer is found only if the relationships of word/document.xml in the package define
    // rId3.
    xml.writeEmptyElement("w:footerReference");
    xml.writeAttribute("w:type", "default");
    xml.writeAttribute("r:id", "rId3");
    xml.writeEmptyElement("w:pgSz");
    // Sizes are in twentieths of a point. 11906 x 16838 is 210 x 297 mm; 1417 is 1417/1440 in,
    // about 2.50 cm; 708 sets the header and footer about 1.25 cm from the edge.
    xml.writeAttribute("w:w", "11906");
    xml.writeAttribute("w:h", "16838");
    xml.writeEmptyElement("w:pgMar");
    for (const char* side : {"w:top", "w:right", "w:bottom", "w:left"})
        xml.writeAttribute(side, "1417");
    xml.writeAttribute("w:header", "708");
    xml.writeAttribute("w:footer", "708");
    xml.writeAttribute("w:gutter", "0");
    // titlePg gives the first page its own footer. Only a default footer is referenced, so page 1
    // shows no page number.
    xml.writeEmptyElement("w:titlePg");
    xml.writeEndElement();
    xml.writeEndElement(); // body
    xml.writeEndElement(); // document
    xml.writeEndDocument();
    return out;
}

// zip_source_buffer is called with freep 0, so libzip reads the bytes from the caller's
// QByteArrays when zip_close runs; parts must stay alive until then, which holds because it is
// held by the caller for the whole call.
void writePackage(const QString& target, const QList<QPair<QString, QByteArray>>& parts) {
    QFile::remove(target);
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(target).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        fail("cannot create " + target);
    for (const auto& [name, data] : parts) {
        zip_source_t* source =
            zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source,
                                    ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            // A source that zip_file_add did not accept still belongs to this code and is freed
            // here. zip_discard then drops the archive without writing it.
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            fail("cannot add " + name + " to " + target);
        }
    }
    // zip_close is where the entries are actually written. On failure the archive is still open,
    // so it is discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        fail("cannot write " + target);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        fail("usage: make-templates <output folder> <source folder>");
    const QString output = QString::fromLocal8Bit(argv[1]);
    const QDir sources(QString::fromLocal8Bit(argv[2]));
    // Creates the output folder and any missing parents.
    QDir().mkpath(output);

    // Shared parts, content types first as Word writes them.
    const QDir package(sources.filePath("paquet"));
    QList<QPair<QString, QByteArray>> shared;
    // QDir::Hidden is needed because relationship files are named ".rels". Each entry is stored
    // under its path relative to paquet/, such as "_rels/.rels".
    QDirIterator it(package.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            fail("cannot read " + path);
        shared.append({package.relativeFilePath(path), file.readAll()});
    }
    // The sort key is (name is not "[Content_Types].xml", name). Since false sorts before true,
    // the content types come first and every other part follows in name order, which keeps the
    // archive order the same on every run.
    std::sort(shared.begin(), shared.end(), [](const auto& a, const auto& b) {
        return (a.first != "[Content_Types].xml") < (b.first != "[Content_Types].xml") ||
               ((a.first != "[Content_Types].xml") == (b.first != "[Content_Types].xml") &&
                a.first < b.first);
    });
    if (shared.isEmpty() || shared.first().first != "[Content_Types].xml")
        fail("no [Content_Types].xml in " + package.path());

    const QStringList templates = sources.entryList({"Modele_*.txt"}, QDir::Files, QDir::Name);
    if (templates.isEmpty())
        fail("no Modele_*.txt in " + sources.path());
    for (const QString& name : templates) {
        // Each template gets a copy of the shared parts plus its own word/document.xml. Because
        // that part is added last with ZIP_FL_OVERWRITE, it replaces any document.xml found in
        // paquet/.
        QList<QPair<QString, QByteArray>> parts = shared;
        parts.append({"word/document.xml", documentXml(sources.filePath(name))});
        // "Modele_A.txt" gives "Modele_A.docx" in the output folder.
        writePackage(QDir(output).filePath(QFileInfo(name).completeBaseName() + ".docx"), parts);
    }
    return 0;
}
