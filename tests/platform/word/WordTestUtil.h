#pragma once

// Helpers of the word tests: a small template zipped from readable parts, the parts of
// a saved document, and the document's text as LibreOffice reads it.

#include "LibreOffice.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <pugixml.hpp>
#include <zip.h>

namespace zetan::test {

inline QString packageSources() {
    return QStringLiteral(ZETAN_TEST_DATA "/../../data/modeles/paquet");
}

// A .docx made of the shared template parts and the given document.xml.
inline bool zipTemplate(const QString& target, const QString& documentXml) {
    QList<QPair<QString, QByteArray>> parts;
    const QDir package(packageSources());
    QDirIterator it(package.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        parts.append({package.relativeFilePath(file.fileName()), file.readAll()});
    }
    QFile document(documentXml);
    if (!document.open(QIODevice::ReadOnly))
        return false;
    parts.append({"word/document.xml", document.readAll()});
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(target).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const auto& [name, data] : parts) {
        zip_source_t* source =
            zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE);
    }
    return zip_close(archive) == 0;
}

inline QStringList partNames(const QString& docx) {
    int error = 0;
    QStringList names;
    zip_t* archive = zip_open(QFile::encodeName(docx).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names << QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0));
    zip_discard(archive);
    return names;
}

inline QByteArray readPart(const QString& docx, const QString& part) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(docx).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    QByteArray data;
    zip_stat_t st;
    const QByteArray name = part.toUtf8();
    if (zip_stat(archive, name.constData(), 0, &st) == 0) {
        if (zip_file_t* file = zip_fopen(archive, name.constData(), 0)) {
            data.resize(qsizetype(st.size));
            zip_fread(file, data.data(), st.size);
            zip_fclose(file);
        }
    }
    zip_discard(archive);
    return data;
}

// Parses a part; false when it is not well-formed XML.
inline bool parsePart(pugi::xml_document& doc, const QString& docx, const QString& part) {
    const QByteArray data = readPart(docx, part);
    return !data.isEmpty() && doc.load_buffer(data.constData(), size_t(data.size()),
                                              pugi::parse_default | pugi::parse_ws_pcdata_single);
}

// The content of a bookmark as saved: paragraphs joined by "\n", tabs as "\t", pictures
// as "[image]". Empty (null) when the bookmark is not in the document.
inline QString bookmarkContent(const QString& docx, const QString& name) {
    pugi::xml_document doc;
    if (!parsePart(doc, docx, "word/document.xml"))
        return {};
    // A start without an end (LibreOffice repeats some) is not the bookmark.
    QSet<QString> ended;
    for (pugi::xpath_node end : doc.select_nodes("//w:bookmarkEnd"))
        ended.insert(QString::fromUtf8(end.node().attribute("w:id").value()));
    QString id;
    QString text;
    bool inside = false, found = false, done = false;
    auto walk = [&](auto&& self, pugi::xml_node node) -> void {
        for (pugi::xml_node child = node.first_child(); child && !done;
             child = child.next_sibling()) {
            const QString tag = QString::fromUtf8(child.name());
            if (tag == "w:bookmarkStart" && !inside &&
                QString::fromUtf8(child.attribute("w:name").value()) == name &&
                ended.contains(QString::fromUtf8(child.attribute("w:id").value()))) {
                id = QString::fromUtf8(child.attribute("w:id").value());
                inside = found = true;
            } else if (tag == "w:bookmarkEnd" && inside &&
                       QString::fromUtf8(child.attribute("w:id").value()) == id) {
                done = true;
            } else if (inside && tag == "w:t") {
                text += QString::fromUtf8(child.text().get());
            } else if (inside && tag == "w:tab") {
                text += '\t';
            } else if (inside && tag == "w:drawing") {
                text += "[image]";
            } else {
                const bool paragraph = tag == "w:p";
                self(self, child);
                if (paragraph && inside && !done)
                    text += '\n';
            }
        }
    };
    walk(walk, doc);
    if (!found)
        return {};
    return text.isNull() ? QString("") : text;
}

using zetan::testing::convertWithLibreOffice;

// The text of a document as LibreOffice reads it, one line per paragraph.
inline QStringList libreOfficeText(const QString& docx, const QString& outDir) {
    if (!convertWithLibreOffice({docx}, "txt:Text", outDir))
        return {};
    QString text = zetan::testing::convertedFileText(docx, "txt", outDir);
    text.remove(QChar(0xFEFF));
    text.remove('\r');
    return text.split('\n');
}

} // namespace zetan::test
