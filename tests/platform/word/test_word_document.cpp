// The word-processor operations on a small real template: the saved package read back
// by unzipping it and by LibreOffice.
#include "WordDocument.h"
#include "WordTestUtil.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace zetan;
using namespace zetan::test;

namespace {

// 96 dpi: 3780 dots per metre.
QImage picture(int width, int height, QColor colour) {
    // Every pixel gets the same colour, so two calls with the same arguments give the same image;
    // identicalPicturesAreStoredOnce counts on that to see a single stored part.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    return image;
}

// The extent in EMU of a picture shown at 96 dpi. An inch is 914400 EMU, so 300 pixels give 300 *
// 914400 / 96 = 2857500. The product is taken in 64 bits before dividing, so large sizes do not
// overflow and the result is truncated only once.
qint64 emuAt96Dpi(int pixels) {
    return qint64(pixels) * 914400 / 96;
}

// Bitwise CRC-32 as PNG chunks carry it: start from all ones, fold each byte into the low bits,
// shift eight times, and complement at the end. With it, crafted chunks pass a decoder's checksum
// test.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= uchar(c);
        // For each bit, 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise.
        // The polynomial is therefore XORed in only after a 1 is shifted out, with no branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores lengths, sizes and checksums most significant byte first, so 200 becomes the bytes 00
// 00 00 C8.
QByteArray bigEndian(quint32 value) {
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A PNG chunk is the data's length, the four-letter type, the data and a CRC over type and data.
// The length counts the data alone, so an empty IEND chunk takes 12 bytes in all.
QByteArray pngChunk(const char* type, const QByteArray& data) {
    const QByteArray typed = QByteArray(type) + data;
    return bigEndian(quint32(data.size())) + typed + bigEndian(crc32(typed));
}

// A PNG put together chunk by chunk: `idat` is the compressed pixel data as given, so
// that a picture far larger than any decoder accepts costs nothing to make.
QByteArray craftedPng(quint32 width, quint32 height, char bitDepth, char colourType,
                      const QByteArray& idat, bool withResolution = false) {
    // IHDR holds width and height, then bit depth and colour type, then the compression, filter
    // and interlace methods (all zero here), for 13 bytes of data.
    QByteArray header = bigEndian(width) + bigEndian(height);
    header += bitDepth;
    header += colourType;
    header += QByteArray(3, '\0');
    // The eight-byte PNG signature comes first; the tests below check stored media against its
    // first four bytes.
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header);
    // The final byte 1 sets the unit to the metre. Without this chunk the picture states no
    // resolution, and pictureSizeFromItsHeader then expects a size at 96 dpi.
    if (withResolution) // 600 dpi: 23622 dots per metre
        png += pngChunk("pHYs", bigEndian(23622) + bigEndian(23622) + QByteArray(1, '\1'));
    // pHYs has to come before IDAT for a reader to take it into account, hence this order.
    return png + pngChunk("IDAT", idat) + pngChunk("IEND", {});
}

// Rows of grey pixels at 8 bits, each with its filter byte, compressed as zlib data.
QByteArray greyPixels(int width, int height) {
    // qCompress puts a four-byte big-endian length before the zlib stream, and mid(4) drops it so
    // the bytes can serve as an IDAT as they are. Each row is a filter byte plus one zero byte per
    // grey pixel: 200 x 100 gives 201 * 100 = 20100 bytes before compression.
    return qCompress(QByteArray(qsizetype(width + 1) * height, '\0')).mid(4);
}

// Encodes through a QBuffer that writes into the returned array, so the test gets the bytes a file
// of that format would hold without going through the disk.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

// Each test opens a copy of the template that init rebuilt in the shared folder, fills it through
// WordDocument and saves it. The package is then read back with the helpers of WordTestUtil and,
// in several tests, with LibreOffice.
class TestWordDocument : public QObject {
    Q_OBJECT
private slots:
    // Qt runs init before each test function and before each data row of a data-driven one.
    void init();
    void setBookmarkText_data();
    void setBookmarkText();
    void replacedRangesReadBackInLibreOffice();
    void selectionSequenceLikeTheTrees();
    void settingTheSelectedBookmarkKeepsWhatFollows();
    void picturesAreEmbeddedWithUniqueIds();
    void rtfKeepsItsFormats();
    void missingBookmarkLeavesThePreviousDocument();
    void missingOrDamagedTemplate();
    void pictureSizeFromItsHeader_data();
    void pictureSizeFromItsHeader();
    void savingAgainKeepsEveryPicture();
    void identicalPicturesAreStoredOnce();
    void drawingsCarryTheirSvgForm();
    void unwritableOutputIsNamedForWhatItIs_data();
    void unwritableOutputIsNamedForWhatItIs();
    void templateTooLargeIsRefusedBeforeUnpacking();
    void damagedBookmarksStopTheFilling();
    void secondBuildStartsFromAFreshTemplate();

private:
    // One folder for the whole test object: every test writes to the same file names in it, so a
    // later test finds what an earlier one left unless it overwrites it, as the copy onto output
    // does.
    QTemporaryDir dir;
    QString templatePath;
    QString output;
    // The error goes to the log on failure, since QVERIFY(openCopy(doc)) alone would only report
    // false.
    bool openCopy(WordDocument& doc) {
        QString error;
        const bool opened = doc.open(templatePath, output, &error);
        if (!opened)
            qWarning("%s", qPrintable(error));
        return opened;
    }
};

// Zipped again before every test, so each test starts from the template as built from the test
// data and never sees another test's changes.
void TestWordDocument::init() {
    templatePath = dir.filePath("Modele_Essai.docx");
    output = dir.filePath("Rapport.docx");
    QVERIFY(zipTemplate(templatePath, ZETAN_TEST_DATA "/word/document.xml"));
}

// Each row gives a bookmark of the test document.xml, the text set into it, and what
// bookmarkContent reads back. Both "\r\n" and a lone "\n" start a paragraph and come back as "\n";
// a trailing break comes back as a final "\n".
void TestWordDocument::setBookmarkText_data() {
    QTest::addColumn<QString>("bookmark");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("content"); // the bookmark once saved
    QTest::newRow("text split over runs") << "DECOUPE"
                                          << "Nouveau"
                                          << "Nouveau";
    QTest::newRow("range over three paragraphs") << "TROIS_PARAGRAPHES"
                                                 << "Un\r\nDeux"
                                                 << "Un\nDeux";
    QTest::newRow("empty bookmark, lines") << "VIDE"
                                           << "L1\r\nL2\nL3\r\n"
                                           << "L1\nL2\nL3\n";
    QTest::newRow("markers between paragraphs") << "CORPS"
                                                << "Remplacé"
                                                << "Remplacé";
    QTest::newRow("start repeated without an end") << "DOUBLE"
                                                   << "Nouveau"
                                                   << "Nouveau";
    QTest::newRow("cleared") << "DECOUPE"
                             << ""
                             << "";
    QTest::newRow("tabs kept") << "VIDE"
                               << "F1\tVerbe\r\n"
                               << "F1\tVerbe\n";
}

// The saved content, the single page break and the full list of bookmarks must all survive the
// replacement of one range.
void TestWordDocument::setBookmarkText() {
    QFETCH(QString, bookmark);
    QFETCH(QString, text);
    QFETCH(QString, content);
    WordDocument doc;
    QVERIFY(openCopy(doc));
    QString error;
    QVERIFY2(doc.setBookmarkText(bookmark, text, &error), qPrintable(error));
    QVERIFY2(doc.save(&error), qPrintable(error));
    QCOMPARE(bookmarkContent(output, bookmark), content);
    // New paragraphs do not repeat a page break.
    QCOMPARE(readPart(output, "word/document.xml").count("<w:pageBreakBefore/>"), 1);
    // Every bookmark is still there, in its place.
    WordDocument again;
    // The output opened as a template must be readable again. The list also holds INVERSE and
    // SANS_FIN, which cannot be filled but still count as bookmarks.
    QVERIFY(again.open(output, dir.filePath("Relu.docx")));
    QCOMPARE(again.bookmarkNames(),
             QStringList({"DECOUPE", "TROIS_PARAGRAPHES", "INTERIEUR", "VIDE", "CORPS", "INVERSE",
                          "SANS_FIN", "DOUBLE"}));
}

// Four ranges are changed in one session, then both the saved XML and LibreOffice's reading of it
// are checked.
void TestWordDocument::replacedRangesReadBackInLibreOffice() {
    WordDocument doc;
    QVERIFY(openCopy(doc));
    QVERIFY(doc.setBookmarkText("DECOUPE", "Nouveau"));
    QVERIFY(doc.setBookmarkText("TROIS_PARAGRAPHES", "Un\r\nDeux"));
    QVERIFY(doc.setBookmarkText("VIDE", "L1\r\nL2"));
    QVERIFY(doc.setBookmarkText("CORPS", "Remplacé"));
    QVERIFY(doc.save());

    // The first run's format goes on with the new text.
    pugi::xml_document xml;
    QVERIFY(parsePart(xml, output, "word/document.xml"));
    // The XPath picks the run whose whole text is the new word. Its italic shows that the
    // replacement took the properties of the range's first run.
    pugi::xml_node run = xml.select_node("//w:r[w:t='Nouveau']").node();
    QVERIFY(run);
    QVERIFY(run.child("w:rPr").child("w:i"));

    const QStringList lines = libreOfficeText(output, dir.path());
    const QStringList expected = {
        "Modèle d'essai", "Avant Nouveau après", "Début A Un", "Deux fin C", "L1", "L2",
        "Remplacé",       "Fin du modèle"};
    // Only the leading lines are compared, so anything after the last expected line, such as an
    // empty element after a final line break, does not matter.
    QCOMPARE(lines.mid(0, expected.size()), expected);
}

// The way a report lists trees: picture, name, line break, description, several times.
void TestWordDocument::selectionSequenceLikeTheTrees() {
    // insertRtf takes a path, so the RTF is written to a file. Its single \par ends the
    // description's paragraph, which is the "\n" after each description in the expected content.
    const QString rtf = dir.filePath("Arbre_007.rtf");
    QFile file(rtf);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Description de l'arbre\\par}");
    file.close();

    WordDocument doc;
    QVERIFY(openCopy(doc));
    QVERIFY(doc.selectBookmark("DECOUPE"));
    QString error;
    // Each tree repeats the same order (picture, break, name, break, RTF), which is the order the
    // expected content lists.
    for (const QString name : {"Arbre un", "Arbre deux"}) {
        QVERIFY2(doc.insertImage(picture(40, 20, Qt::red), &error), qPrintable(error));
        QVERIFY(doc.typeText("\r\n"));
        QVERIFY(doc.typeText(name));
        QVERIFY(doc.typeText("\r\n"));
        QVERIFY2(doc.insertRtf(rtf, &error), qPrintable(error));
    }
    // Setting another bookmark leaves the selection where it was.
    QVERIFY(doc.setBookmarkText("VIDE", "ailleurs"));
    QVERIFY(doc.typeText("fin"));
    QVERIFY(doc.save());

    // A picture has no text, so bookmarkContent shows it as "[image]", and the break typed after
    // it is the next "\n". "fin" lands after the second description because setting VIDE did not
    // move the selection.
    QCOMPARE(bookmarkContent(output, "DECOUPE"),
             "[image]\nArbre un\nDescription de l'arbre\n[image]\nArbre deux\n"
             "Description de l'arbre\nfin");
    const QStringList lines = libreOfficeText(output, dir.path());
    // The first picture shares the line of the template's "Avant ", and "fin" shares the line of
    // "après". The second picture stands alone on its line, which gives the empty field before
    // "Arbre deux".
    QVERIFY2(lines.join('|').contains("Avant |Arbre un|Description de l'arbre||Arbre deux|"
                                      "Description de l'arbre|fin après"),
             qPrintable(lines.join('|')));
}

// Setting the selected bookmark's text leaves the selection at its end: after "Titre\r\n", "suite"
// and the picture go into the new paragraph, giving "Titre\nsuite[image]".
void TestWordDocument::settingTheSelectedBookmarkKeepsWhatFollows() {
    WordDocument doc;
    QVERIFY(openCopy(doc));
    QVERIFY(doc.selectBookmark("DECOUPE"));
    QVERIFY(doc.setBookmarkText("DECOUPE", "Titre\r\n"));
    QVERIFY(doc.typeText("suite"));
    QVERIFY(doc.insertImage(picture(10, 10, Qt::black)));
    QVERIFY(doc.save());
    QCOMPARE(bookmarkContent(output, "DECOUPE"), "Titre\nsuite[image]");
}

// Four pictures over two sessions; the second session opens the first one's output as its template
// and saves to another file.
void TestWordDocument::picturesAreEmbeddedWithUniqueIds() {
    const QString pngPath = dir.filePath("Tri_Tableau.png");
    QVERIFY(picture(300, 100, Qt::blue).save(pngPath, "PNG"));
    const QString bmpPath = dir.filePath("Pieuvre.bmp");
    QVERIFY(picture(96, 48, Qt::green).save(bmpPath, "BMP"));

    WordDocument doc;
    QVERIFY(openCopy(doc));
    QVERIFY(doc.selectBookmark("VIDE"));
    QString error;
    QVERIFY2(doc.insertPicture(pngPath, {}, &error), qPrintable(error));
    // At 96 dpi, 1200 x 400 pixels are 12.5 inches wide, more than the 9072-twip text width of 6.3
    // inches.
    QVERIFY(doc.insertImage(picture(1200, 400, Qt::yellow))); // wider than the text
    QVERIFY(doc.insertImage(picture(200, 2000, Qt::cyan)));   // taller than the page
    QVERIFY(doc.save());
    // A second session on the saved document adds to what is there.
    WordDocument more;
    QVERIFY(more.open(output, dir.filePath("Suite.docx")));
    QVERIFY(more.selectBookmark("CORPS"));
    // The BMP is stored converted; the PNG signature check in the loop below applies to every
    // picture.
    QVERIFY2(more.insertPicture(bmpPath, {}, &error), qPrintable(error));
    QVERIFY(more.save());
    const QString docx = dir.filePath("Suite.docx");

    pugi::xml_document xml, rels, types;
    QVERIFY(parsePart(xml, docx, "word/document.xml"));
    QVERIFY(parsePart(rels, docx, "word/_rels/document.xml.rels"));
    QVERIFY(parsePart(types, docx, "[Content_Types].xml"));
    QVERIFY(types.select_node("//Default[@Extension='png'][@ContentType='image/png']"));

    const QStringList parts = partNames(docx);
    QSet<QString> docPrIds, relIds, targets;
    QList<QPair<qint64, qint64>> sizes;
    // Pictures are visited in document order: the three in VIDE, then the one in CORPS, which
    // follows VIDE in the template.
    for (pugi::xpath_node inline_ : xml.select_nodes("//wp:inline")) {
        const pugi::xml_node node = inline_.node();
        docPrIds.insert(node.child("wp:docPr").attribute("id").value());
        sizes.append({node.child("wp:extent").attribute("cx").as_llong(),
                      node.child("wp:extent").attribute("cy").as_llong()});
        const QString embed = node.select_node(".//a:blip").node().attribute("r:embed").value();
        relIds.insert(embed);
        const pugi::xml_node rel =
            rels.select_node(QString("//Relationship[@Id='%1']").arg(embed).toUtf8().constData())
                .node();
        QVERIFY2(rel, qPrintable(embed));
        QVERIFY(QString(rel.attribute("Type").value()).endsWith("/image"));
        // Relationship targets are relative to word/, so the part name is rebuilt with that prefix
        // before it is looked up in the archive.
        const QString target = "word/" + QString(rel.attribute("Target").value());
        QVERIFY2(parts.contains(target), qPrintable(target));
        QVERIFY(readPart(docx, target).startsWith("\x89PNG"));
        targets.insert(target);
    }
    // Four distinct drawing ids, relationship ids and media parts: the second session numbered its
    // picture after those already in the saved document.
    QCOMPARE(sizes.size(), 4);
    QCOMPARE(docPrIds.size(), 4);
    QCOMPARE(relIds.size(), 4);
    QCOMPARE(targets.size(), 4);
    // Own size at 96 dpi; narrowed to the 9072-twip text width with its proportions.
    QCOMPARE(sizes[0], qMakePair(emuAt96Dpi(300), emuAt96Dpi(100)));
    // A twip is 635 EMU (914400 / 1440), so the text width is 9072 * 635 = 5760720 EMU, and the
    // 3:1 picture gets 1920240 EMU of height.
    QCOMPARE(sizes[1], qMakePair(qint64(9072 * 635), qint64(9072 * 635 / 3)));
    // Lowered to the 14004-twip text height.
    QCOMPARE(sizes[2], qMakePair(qint64(14004 * 635 / 10), qint64(14004 * 635)));
    QCOMPARE(sizes[3], qMakePair(emuAt96Dpi(96), emuAt96Dpi(48)));

    // LibreOffice reads the document with its pictures.
    QVERIFY(convertWithLibreOffice({docx}, "pdf", dir.path()));
    QVERIFY(QFileInfo(dir.filePath("Suite.pdf")).size() > 0);
}

// Character formats (bold, colour, size, font, italic, underline) and paragraph alignments are
// read back run by run from the saved XML.
void TestWordDocument::rtfKeepsItsFormats() {
    const QString rtf = dir.filePath("Analyse_Av.rtf");
    QFile file(rtf);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // \fs counts half-points, as w:sz does, so \fs24 should come out as 24. Colour index 1 is the
    // table's first entry after the leading empty one, and \'e9 is é in code page 1252, which
    // runOf("centré") expects.
    file.write("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}"
               "{\\colortbl;\\red255\\green0\\blue0;}"
               "\\pard\\f0\\fs24 Texte {\\b gras} et {\\cf1 rouge}\\par"
               "\\pard\\qc\\fs32 {\\i centr\\'e9}\\par"
               "\\pard\\qr {\\ul droite}\\par}");
    file.close();

    WordDocument doc;
    QVERIFY(openCopy(doc));
    QVERIFY(doc.selectBookmark("VIDE"));
    QString error;
    QVERIFY2(doc.insertRtf(rtf, &error), qPrintable(error));
    QVERIFY(doc.typeText("Suite"));
    QVERIFY(doc.save());

    pugi::xml_document xml;
    QVERIFY(parsePart(xml, output, "word/document.xml"));
    // Finds the run whose w:t equals the text. A missing run gives a null pugixml node whose
    // children are null too, so the checks below fail instead of crashing.
    auto runOf = [&xml](const char* text) {
        return xml.select_node(QString("//w:r[w:t='%1']").arg(text).toUtf8().constData()).node();
    };
    QVERIFY(runOf("gras").child("w:rPr").child("w:b"));
    // The run before the bold group must not carry w:b: the group's braces limit the bold to
    // "gras".
    QVERIFY(!runOf("Texte ").child("w:rPr").child("w:b"));
    QCOMPARE(QString(runOf("rouge").child("w:rPr").child("w:color").attribute("w:val").value()),
             "FF0000");
    // "rouge" has no size or font of its own, so it must inherit \fs24 and \f0 from its paragraph.
    QCOMPARE(runOf("rouge").child("w:rPr").child("w:sz").attribute("w:val").as_int(), 24);
    QCOMPARE(QString(runOf("rouge").child("w:rPr").child("w:rFonts").attribute("w:ascii").value()),
             "Arial");
    const pugi::xml_node centred = runOf("centré");
    QVERIFY(centred.child("w:rPr").child("w:i"));
    QCOMPARE(centred.child("w:rPr").child("w:sz").attribute("w:val").as_int(), 32);
    // Alignment is a paragraph property, so it is read from the w:pPr of the run's parent
    // paragraph.
    QCOMPARE(QString(centred.parent().child("w:pPr").child("w:jc").attribute("w:val").value()),
             "center");
    const pugi::xml_node right = runOf("droite");
    QCOMPARE(QString(right.child("w:rPr").child("w:u").attribute("w:val").value()), "single");
    QCOMPARE(QString(right.parent().child("w:pPr").child("w:jc").attribute("w:val").value()),
             "right");

    // The inserted paragraphs do not copy the page break of the template paragraph they were split
    // from.
    QCOMPARE(readPart(output, "word/document.xml").count("<w:pageBreakBefore/>"), 1);
    // The paragraph after the inserted ones keeps the template's alignment.
    QVERIFY(!runOf("Suite").parent().child("w:pPr").child("w:jc"));

    const QStringList lines = libreOfficeText(output, dir.path());
    QVERIFY2(lines.join('|').contains("Texte gras et rouge|centré|droite|Suite|"),
             qPrintable(lines.join('|')));
}

void TestWordDocument::missingBookmarkLeavesThePreviousDocument() {
    // A document made before stands at the path.
    QFile previous(output);
    QVERIFY(previous.open(QIODevice::WriteOnly));
    previous.write("le document de la semaine dernière");
    previous.close();

    WordDocument doc;
    QVERIFY(openCopy(doc));
    // A successful edit comes first, so the file at output would differ from the earlier one if
    // anything were written.
    QVERIFY(doc.setBookmarkText("DECOUPE", "déjà fait"));
    QVERIFY(!doc.hasBookmark("ABSENT"));
    QVERIFY(doc.hasBookmark("decoupe")); // names are not case-sensitive, as in Word
    const QString message = QStringLiteral(
        "Le signet \"ABSENT\" est introuvable dans le modèle \"Modele_Essai.docx\".");
    QString selectError, setError, typeError;
    // select and set report the same message, which names the bookmark and the template by its
    // file name only.
    QVERIFY(!doc.selectBookmark("ABSENT", &selectError));
    QCOMPARE(selectError, message);
    QVERIFY(!doc.setBookmarkText("ABSENT", "x", &setError));
    QCOMPARE(setError, message);
    // Nothing selected yet: nowhere to type.
    WordDocument fresh;
    // A second document on another output, on which no bookmark is ever selected.
    QVERIFY(fresh.open(templatePath, dir.filePath("Autre.docx")));
    QVERIFY(!fresh.typeText("x", &typeError));
    QCOMPARE(typeError, "Aucun signet n'est sélectionné.");

    // The build stops there, unsaved: the previous document is untouched and no file was
    // made for the other one.
    QVERIFY(previous.open(QIODevice::ReadOnly));
    QCOMPARE(previous.readAll(), QByteArray("le document de la semaine dernière"));
    // Opening by itself makes no file at the output path; only save writes one.
    QVERIFY(!QFile::exists(dir.filePath("Autre.docx")));
}

void TestWordDocument::missingOrDamagedTemplate() {
    WordDocument doc;
    const QString absent = dir.filePath("Modele_Absent.docx");
    QString error;
    QVERIFY(!doc.open(absent, output, &error));
    // The absent template is named by its full path, while the later messages give only file
    // names.
    QCOMPARE(error, "Le fichier " + absent + " est absent, impossible d'éditer le document !");
    QVERIFY(!doc.isOpen());
    error.clear();
    // After a failed open the document stays closed, and setBookmarkText reports that instead of
    // looking for the bookmark.
    QVERIFY(!doc.setBookmarkText("VIDE", "x", &error));
    QCOMPARE(error, "Aucun document n'est ouvert.");

    const QString damaged = dir.filePath("Modele_Abime.docx");
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The bytes start with a zip local header signature, so they look like an archive, but they
    // are not one. open must refuse them while reading them, and name the template by its file
    // name.
    file.write("PK\x03\x04 pas une archive");
    file.close();
    error.clear();
    QVERIFY(!doc.open(damaged, output, &error));
    QCOMPARE(error, "Le modèle \"Modele_Abime.docx\" n'est pas un document Word lisible.");

    WordDocument pictureless;
    QVERIFY(openCopy(pictureless));
    QVERIFY(pictureless.selectBookmark("VIDE"));
    error.clear();
    // With no label ({}), the message names the picture by its file name.
    QVERIFY(!pictureless.insertPicture(dir.filePath("Histogramme.bmp"), {}, &error));
    QCOMPARE(error, "Impossible d'insérer l'image « Histogramme.bmp » dans le "
                    "document : le fichier de l'image est absent.");
    error.clear();
    QVERIFY(!pictureless.insertRtf(dir.filePath("Absent.rtf"), &error));
    QCOMPARE(error, "Le fichier \"Absent.rtf\" ne peut pas être lu.");
}

// INVERSE and SANS_FIN are known to hasBookmark, yet neither can be filled. Selecting them
// succeeds, but typing into them fails, and the rest of the document can still be filled.
void TestWordDocument::damagedBookmarksStopTheFilling() {
    WordDocument doc;
    QVERIFY(openCopy(doc));
    for (const QString name : {"INVERSE", "SANS_FIN"}) {
        QVERIFY(doc.hasBookmark(name));
        QString error;
        QVERIFY(!doc.setBookmarkText(name, "x", &error));
        QCOMPARE(
            error,
            QString("Le signet \"%1\" du modèle \"Modele_Essai.docx\" est mal formé.").arg(name));
        QVERIFY(doc.selectBookmark(name));
        QVERIFY(!doc.typeText("x"));
    }
    // Nothing was lost on the way: the rest of the document is filled and saved.
    QVERIFY(doc.setBookmarkText("VIDE", "rempli"));
    QVERIFY(doc.save());
    const QByteArray xml = readPart(output, "word/document.xml");
    QVERIFY(xml.contains("Fin du modèle"));
    QVERIFY(xml.contains("Texte du corps"));
    // ">x<" would be the text of a run holding a typed "x"; none of the failed calls left one.
    QVERIFY(!xml.contains(">x<"));
    QCOMPARE(bookmarkContent(output, "VIDE"), "rempli");

    // A copy onto its own template would destroy it.
    WordDocument self;
    QString selfError;
    // The same path as template and output is refused at open, before anything is written; the
    // template still holds its main part afterwards.
    QVERIFY(!self.open(templatePath, templatePath, &selfError));
    QCOMPARE(
        selfError,
        "Le document ne peut pas être enregistré sur son propre modèle \"Modele_Essai.docx\".");
    QVERIFY(partNames(templatePath).contains("word/document.xml"));
}

// The braces destroy the first document before the second one opens. Both write to the same
// output.
void TestWordDocument::secondBuildStartsFromAFreshTemplate() {
    {
        WordDocument first;
        QVERIFY(openCopy(first));
        QVERIFY(first.selectBookmark("VIDE"));
        QVERIFY(first.insertImage(picture(50, 50, Qt::red)));
        QVERIFY(first.insertImage(picture(60, 50, Qt::red)));
        QVERIFY(first.setBookmarkText("DECOUPE", "Première édition"));
        QVERIFY(first.save());
    }
    WordDocument second;
    QVERIFY(openCopy(second));
    QVERIFY(second.setBookmarkText("CORPS", "Seconde édition"));
    QVERIFY(second.selectBookmark("VIDE"));
    QVERIFY(second.insertImage(picture(70, 50, Qt::blue)));
    QVERIFY(second.save());

    // DECOUPE shows the template's own text, because the second build copied the template again
    // and not the first build's output.
    QCOMPARE(bookmarkContent(output, "DECOUPE"), "Ancien texte découpé");
    QCOMPARE(bookmarkContent(output, "CORPS"), "Seconde édition");
    QCOMPARE(bookmarkContent(output, "VIDE"), "[image]");
    int media = 0;
    for (const QString& part : partNames(output))
        media += part.startsWith("word/media/");
    // Only the second build's picture is stored; the first build's two pictures left no media part
    // behind.
    QCOMPARE(media, 1);
}

// Each row gives a picture file's bytes, and either its expected extent in EMU or the problem text
// that both pictureProblem and insertPicture report.
void TestWordDocument::pictureSizeFromItsHeader_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("cx"); // the extent in the document, when it goes in
    QTest::addColumn<qint64>("cy");
    QTest::addColumn<QString>("problem"); // why it does not, else empty

    // The text width in EMU (5760720), which the row beyond the decoder's limit expects once its
    // picture is narrowed.
    const qint64 textWidth = 9072 * 635;
    QImage fine(300, 150, QImage::Format_RGB32);
    fine.fill(Qt::blue);
    fine.setDotsPerMeterX(11811); // 300 dpi
    fine.setDotsPerMeterY(11811);
    const QByteArray png = encoded(fine, "PNG");
    // At 300 dpi, 300 x 150 pixels are 1 by 0.5 inch, hence 914400 and 457200 EMU.
    QTest::newRow("PNG at 300 dpi") << png << qint64(914400) << qint64(457200) << QString();
    // Without a pHYs chunk the size falls back to 96 dpi: 200 pixels give 1905000 EMU.
    QTest::newRow("PNG stating no resolution") << craftedPng(200, 100, 8, 0, greyPixels(200, 100))
                                               << emuAt96Dpi(200) << emuAt96Dpi(100) << QString();
    // 1200 pixels at 600 dpi are two inches, 1828800 EMU; 600 pixels are one inch, 914400 EMU.
    QTest::newRow("PNG at 600 dpi in its pHYs chunk")
        << craftedPng(1200, 600, 8, 0, greyPixels(1200, 600), true) << qint64(1828800)
        << qint64(914400) << QString();
    // 20000 x 10000 in colour is 800 MB once decoded, beyond what Qt's reader accepts.
    QTest::newRow("PNG beyond the decoder's limit")
        << craftedPng(20000, 10000, 8, 6, greyPixels(16, 16)) << textWidth << textWidth / 2
        << QString();
    QImage drawing(96, 48, QImage::Format_RGB32);
    drawing.fill(Qt::green);
    drawing.setDotsPerMeterX(3780);
    drawing.setDotsPerMeterY(3780);
    // 96 x 48 pixels at 96 dpi are 914400 x 457200 EMU; the picture is stored converted to PNG.
    QTest::newRow("BMP converted")
        << encoded(drawing, "BMP") << emuAt96Dpi(96) << emuAt96Dpi(48) << QString();
    // Half of a real PNG: the picture is refused as damaged rather than sized from what is left.
    QTest::newRow("PNG cut short") << png.left(png.size() / 2) << qint64(0) << qint64(0)
                                   << "l'image PNG est incomplète ou abîmée";
    QTest::newRow("PNG without its header")
        << QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IEND", {}) << qint64(0) << qint64(0)
        << "l'image PNG est incomplète ou abîmée";
    // A well-formed IHDR for a 10 x 10 grey picture at 8 bits, but no IDAT follows.
    QTest::newRow("PNG without pixel data")
        << QByteArray("\x89PNG\r\n\x1a\n", 8) +
               pngChunk("IHDR", bigEndian(10) + bigEndian(10) + QByteArray("\x08\x00\0\0\0", 5)) +
               pngChunk("IEND", {})
        << qint64(0) << qint64(0) << "l'image PNG est incomplète ou abîmée";
    // Plain text with no picture signature, refused as unreadable.
    QTest::newRow("not a picture")
        << QByteArray("Caractérisation du distributeur") << qint64(0) << qint64(0)
        << "ce n'est pas une image lisible (PNG, BMP ou JPEG)";
    QTest::newRow("empty file") << QByteArray() << qint64(0) << qint64(0) << "l'image est vide";
}

// The bytes go into a file named .png whatever they hold, so the format has to come from the
// content, not the extension.
void TestWordDocument::pictureSizeFromItsHeader() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, cx);
    QFETCH(qint64, cy);
    QFETCH(QString, problem);
    const QString path = dir.filePath("Caracterisation_001.png");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // The header declares 20000 x 10000 while the IDAT holds only 16 x 16 rows of data. For this
    // row, Qt's reader reports the header size but cannot decode, which shows the extent below is
    // found without decoding. At 96 dpi that width far exceeds the text, so it is narrowed to
    // textWidth, and the height to half of it.
    if (QByteArray(QTest::currentDataTag()) == "PNG beyond the decoder's limit") {
        QImageReader reader(path);
        QCOMPARE(reader.size(), QSize(20000, 10000));
        QVERIFY(reader.read().isNull());
    }

    // The static check and the insertion must agree on each row.
    QCOMPARE(WordDocument::pictureProblem(bytes), problem);
    WordDocument doc;
    QVERIFY(openCopy(doc));
    QVERIFY(doc.selectBookmark("VIDE"));
    QString error;
    const bool inserted = doc.insertPicture(
        path, QStringLiteral("la grille « Caractérisation du distributeur »"), &error);
    // On refusal, the message names the picture by its label, not its work file, then gives the
    // problem and a full stop.
    if (!problem.isEmpty()) {
        QVERIFY(!inserted);
        // Named as the user knows it, never by its work file.
        QCOMPARE(error, "Impossible d'insérer la grille « Caractérisation du "
                        "distributeur » dans le document : " +
                            problem + ".");
        return;
    }
    QVERIFY2(inserted, qPrintable(error));
    QVERIFY2(doc.save(&error), qPrintable(error));
    pugi::xml_document xml;
    QVERIFY(parsePart(xml, output, "word/document.xml"));
    // Only one picture was inserted, so the first extent and the first blip belong to it.
    const pugi::xml_node extent = xml.select_node("//wp:inline/wp:extent").node();
    QCOMPARE(extent.attribute("cx").as_llong(), cx);
    QCOMPARE(extent.attribute("cy").as_llong(), cy);
    // A PNG goes in byte for byte; others become PNG.
    const QString embed = xml.select_node("//a:blip").node().attribute("r:embed").value();
    pugi::xml_document rels;
    QVERIFY(parsePart(rels, output, "word/_rels/document.xml.rels"));
    const QString target =
        rels.select_node(QString("//Relationship[@Id='%1']").arg(embed).toUtf8().constData())
            .node()
            .attribute("Target")
            .value();
    const QByteArray media = readPart(output, "word/" + target);
    QVERIFY(media.startsWith("\x89PNG"));
    // Only PNG input is compared byte for byte; a converted BMP only has to start with the PNG
    // signature.
    if (bytes.startsWith("\x89PNG"))
        QCOMPARE(media, bytes);
}

// Saving twice from the same open document keeps the picture added before the first save and adds
// the one inserted after it.
void TestWordDocument::savingAgainKeepsEveryPicture() {
    WordDocument doc;
    QVERIFY(openCopy(doc));
    QVERIFY(doc.selectBookmark("VIDE"));
    QVERIFY(doc.insertImage(picture(50, 50, Qt::red)));
    QVERIFY(doc.save());
    QVERIFY(doc.insertImage(picture(60, 50, Qt::blue)));
    QVERIFY(doc.setBookmarkText("CORPS", "Après la première sauvegarde"));
    QVERIFY(doc.save());

    QCOMPARE(bookmarkContent(output, "VIDE"), "[image][image]");
    QCOMPARE(bookmarkContent(output, "CORPS"), "Après la première sauvegarde");
    QStringList media;
    for (const QString& part : partNames(output))
        if (part.startsWith("word/media/"))
            media << part;
    // One media part per picture, each a PNG.
    QCOMPARE(media.size(), 2);
    for (const QString& part : media)
        QVERIFY(readPart(output, part).startsWith("\x89PNG"));
    QVERIFY(convertWithLibreOffice({output}, "pdf", dir.path()));
}

// The same picture five times (five identical grids) is one part of the package, shown
// five times; a picture differing by one pixel is a part of its own.
void TestWordDocument::identicalPicturesAreStoredOnce() {
    const QString pngPath = dir.filePath("Grille.png");
    QVERIFY(picture(300, 100, Qt::blue).save(pngPath, "PNG"));
    QImage other = picture(300, 100, Qt::blue);
    // A single changed pixel gives different encoded bytes, and so a part of its own.
    other.setPixelColor(150, 50, Qt::red);
    WordDocument doc;
    QVERIFY(openCopy(doc));
    QVERIFY(doc.selectBookmark("VIDE"));
    // The same file is inserted four times; it is stored once.
    for (int i = 0; i < 4; ++i)
        QVERIFY(doc.insertPicture(pngPath));
    QVERIFY(doc.insertImage(other));
    QVERIFY(doc.insertImage(picture(300, 100, Qt::blue))); // the same bytes once encoded
    QVERIFY(doc.save());

    QStringList media;
    for (const QString& part : partNames(output))
        if (part.startsWith("word/media/"))
            media << part;
    QCOMPARE(media.size(), 2);
    pugi::xml_document xml, rels;
    QVERIFY(parsePart(xml, output, "word/document.xml"));
    QVERIFY(parsePart(rels, output, "word/_rels/document.xml.rels"));
    QList<QString> embeds;
    QSet<QString> docPrIds;
    for (pugi::xpath_node inline_ : xml.select_nodes("//wp:inline")) {
        embeds << inline_.node().select_node(".//a:blip").node().attribute("r:embed").value();
        docPrIds.insert(inline_.node().child("wp:docPr").attribute("id").value());
    }
    QCOMPARE(embeds.size(), 6);
    QCOMPARE(docPrIds.size(), 6); // each picture shown is an object of its own
    QCOMPARE(QSet<QString>(embeds.begin(), embeds.end()).size(), 2);
    // The first and fourth displays share the file's part, and the fifth, with its changed pixel,
    // has another.
    QCOMPARE(embeds[0], embeds[3]);
    QVERIFY(embeds[4] != embeds[0]);
    // One image relationship for each stored picture, not for each time it is shown.
    QCOMPARE(rels.select_nodes("//Relationship[contains(@Type, '/image')]").size(), size_t(2));
    QVERIFY(convertWithLibreOffice({output}, "pdf", dir.path()));
}

// A drawing's SVG goes with its PNG: one part each, the SVG named in the extension of the
// PNG's blip, its content type declared once; the same SVG twice is stored once. A damaged
// SVG refuses the picture, upright or landscape, and leaves the document as it was.
void TestWordDocument::drawingsCarryTheirSvgForm() {
    const QString pngPath = dir.filePath("Dessin.png");
    QVERIFY(picture(300, 100, Qt::white).save(pngPath, "PNG"));
    const QByteArray svg = "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" "
                           "viewBox=\"0 0 300 100\"><text x=\"10\" y=\"50\">Usager</text></svg>";
    const QByteArray otherSvg = QByteArray(svg).replace("Usager", "Énergie");
    WordDocument doc;
    QVERIFY(openCopy(doc));
    QVERIFY(doc.selectBookmark("VIDE"));
    // The same PNG with the same SVG twice, then with a different SVG.
    QVERIFY(doc.insertVectorPicture(pngPath, svg, "le dessin"));
    QVERIFY(doc.insertVectorPicture(pngPath, svg, "le dessin"));
    QVERIFY(doc.insertVectorPicture(pngPath, otherSvg, "le dessin"));
    // Two damaged forms: elements left unclosed, and a document whose root is not svg. Each is
    // refused by both insert calls, and nothing is added, as the four "[image]" below show.
    for (const QByteArray& damaged : {QByteArray("<svg><g>"), QByteArray("<html/>")}) {
        QString error;
        QVERIFY(!doc.insertVectorPicture(pngPath, damaged, "le dessin", &error));
        QCOMPARE(error, "Impossible d'insérer le dessin dans le document : le dessin vectoriel "
                        "(SVG) est abîmé.");
        QVERIFY(!doc.insertLandscapePicture(pngPath, "le dessin", {}, &error, damaged));
        QVERIFY(error.endsWith("le dessin vectoriel (SVG) est abîmé."));
    }
    QVERIFY(doc.insertPicture(pngPath)); // a grid: no vector form
    QVERIFY(doc.save());

    QCOMPARE(bookmarkContent(output, "VIDE"), "[image][image][image][image]");
    pugi::xml_document xml, rels, types;
    QVERIFY(parsePart(xml, output, "word/document.xml"));
    QVERIFY(parsePart(rels, output, "word/_rels/document.xml.rels"));
    QVERIFY(parsePart(types, output, "[Content_Types].xml"));
    // Resolves a relationship id against the relationships parsed from output. It is used for the
    // converted package too, so the check there holds only if the conversion keeps those ids
    // pointing to the same targets.
    auto target = [&](const char* id) {
        return QString::fromUtf8(rels.select_node(QStringLiteral("//Relationship[@Id='%1']")
                                                      .arg(QString::fromUtf8(id))
                                                      .toUtf8()
                                                      .constData())
                                     .node()
                                     .attribute("Target")
                                     .value());
    };
    QStringList pngs, svgs;
    for (pugi::xpath_node blip : xml.select_nodes("//a:blip")) {
        pngs << target(blip.node().attribute("r:embed").value());
        // A drawing carries its SVG blip in an extension list under its PNG blip; the grid has
        // none and is skipped.
        pugi::xml_node ext = blip.node().child("a:extLst").child("a:ext");
        pugi::xml_node svgBlip = ext.child("asvg:svgBlip");
        if (!svgBlip)
            continue;
        QCOMPARE(ext.attribute("uri").value(), "{96DAC541-7B7A-43D3-8B79-37D633B846F1}");
        QCOMPARE(svgBlip.attribute("xmlns:asvg").value(),
                 "http://schemas.microsoft.com/office/drawing/2016/SVG/main");
        svgs << target(svgBlip.attribute("r:embed").value());
    }
    // All four blips name one PNG part, since each call inserted the same file.
    QCOMPARE(pngs, QStringList(4, pngs[0]));
    QVERIFY(pngs[0].endsWith(".png"));
    QCOMPARE(svgs.size(), 3);
    // The two identical SVGs share one part, and the different one has its own.
    QCOMPARE(svgs[0], svgs[1]);
    QVERIFY(svgs[2] != svgs[0] && svgs[2].endsWith(".svg"));
    QCOMPARE(readPart(output, "word/" + svgs[0]), svg);
    QCOMPARE(readPart(output, "word/" + svgs[2]), otherSvg);
    // Two SVG parts, but the content type is declared once, as a default for the extension.
    QCOMPARE(types.select_nodes("//Default[@Extension='svg'][@ContentType='image/svg+xml']").size(),
             size_t(1));
    QVERIFY(convertWithLibreOffice({output}, "pdf", dir.path()));

    // The form for LibreOffice's PDF: the drawings' blips name their SVG, the grid its PNG.
    QFile saved(output);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray original = saved.readAll();
    const QString vectors = dir.filePath("Vecteurs.docx");
    QFile converted(vectors);
    QVERIFY(converted.open(QIODevice::WriteOnly));
    // withSvgPictures works on the saved bytes, not on the document object; its result is written
    // to a new file so it can be read like any package.
    converted.write(WordDocument::withSvgPictures(original));
    converted.close();
    pugi::xml_document swapped;
    QVERIFY(parsePart(swapped, vectors, "word/document.xml"));
    QStringList shown;
    for (pugi::xpath_node blip : swapped.select_nodes("//a:blip")) {
        QVERIFY(!blip.node().child("a:extLst"));
        shown << target(blip.node().attribute("r:embed").value());
    }
    // The three drawings now show their SVG parts and the grid still its PNG, and no blip keeps an
    // extension list.
    QCOMPARE(shown, (QStringList{svgs[0], svgs[0], svgs[2], pngs[0]}));
    QCOMPARE(readPart(vectors, "word/" + svgs[2]), otherSvg);
    QVERIFY(convertWithLibreOffice({vectors}, "pdf", dir.path()));
    // A package without SVG comes back as it is; bytes that are no package, not at all.
    QFile plainTemplate(templatePath);
    QVERIFY(plainTemplate.open(QIODevice::ReadOnly));
    const QByteArray plain = plainTemplate.readAll();
    // A package without SVG comes back byte for byte.
    QCOMPARE(WordDocument::withSvgPictures(plain), plain);
    QVERIFY(WordDocument::withSvgPictures("PK\x03\x04 abîmé").isEmpty());
    QVERIFY(WordDocument::withSvgPictures({}).isEmpty());
}

// The test replaces %1 and %2 with native paths. "opens" tells whether the refusal comes at open
// or at save.
void TestWordDocument::unwritableOutputIsNamedForWhatItIs_data() {
    QTest::addColumn<QString>("target"); // relative to the test folder
    QTest::addColumn<bool>("opens");     // refused when opening, or when saving
    QTest::addColumn<QString>("message");
    QTest::newRow("a folder") << "Dossier" << false
                              << "« %1 » est un dossier : donnez un nom de fichier.";
    QTest::newRow("in a folder that does not exist")
        << "Absent/Rapport.docx" << true << "Le dossier « %2 » n'existe pas";
}

void TestWordDocument::unwritableOutputIsNamedForWhatItIs() {
    QFETCH(QString, target);
    QFETCH(bool, opens);
    QFETCH(QString, message);
    // Created for every row; mkpath also succeeds when the folder already exists.
    QVERIFY(QDir(dir.path()).mkpath("Dossier"));
    const QString path = dir.filePath(target);
    // For the second row, %2 becomes the native absolute path of the missing Absent folder.
    const QString expected =
        QString(message)
            .replace("%1", QDir::toNativeSeparators(path))
            .replace("%2", QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
    WordDocument doc;
    QString error;
    QCOMPARE(doc.open(templatePath, path, &error), opens);
    if (opens) {
        QVERIFY(doc.setBookmarkText("VIDE", "rempli"));
        QVERIFY(!doc.save(&error));
    }
    QVERIFY2(error.startsWith(expected), qPrintable(error));
    // Only a file in use would be "peut-être ouvert dans une autre application".
    QVERIFY(!error.contains("ouvert"));
    // No file is left at the path in either case: the folder stays a folder, and nothing is
    // written into the missing one.
    QVERIFY(!QFileInfo(path).isFile());
}

void TestWordDocument::templateTooLargeIsRefusedBeforeUnpacking() {
    // 21 MB of paragraphs, a few hundred KB once zipped.
    QFile source(ZETAN_TEST_DATA "/word/document.xml");
    QVERIFY(source.open(QIODevice::ReadOnly));
    QByteArray xml = source.readAll();
    const QByteArray paragraph = "<w:p><w:r><w:t>Texte de remplissage</w:t></w:r></w:p>";
    const qsizetype at = xml.indexOf("</w:body>");
    QVERIFY(at > 0);
    // 21 MiB is 22020096 bytes and the paragraph is 53 bytes, so 415474 copies add 22020122 bytes,
    // just above 21 MiB and so above the limit the error names.
    xml.insert(at, paragraph.repeated(21 * 1024 * 1024 / paragraph.size() + 1));
    const QString bigXml = dir.filePath("enorme.xml");
    QFile big(bigXml);
    QVERIFY(big.open(QIODevice::WriteOnly));
    big.write(xml);
    big.close();
    const QString bigTemplate = dir.filePath("Modele_Enorme.docx");
    QVERIFY(zipTemplate(bigTemplate, bigXml));
    // The archive stays under 1 MiB, so the refusal must come from the part's size once
    // uncompressed, not from the size of the file.
    QVERIFY(QFileInfo(bigTemplate).size() < 1024 * 1024);

    const QString document = dir.filePath("Enorme.docx");
    WordDocument doc;
    QString error;
    // Refused at open, before unpacking: the document stays closed and no output file is made.
    QVERIFY(!doc.open(bigTemplate, document, &error));
    QCOMPARE(error, "Le modèle « Modele_Enorme.docx » est refusé : sa partie "
                    "« word/document.xml » dépasse 20 Mo une fois décompressée, bien "
                    "plus qu'un modèle de document n'en contient.");
    QVERIFY(!doc.isOpen());
    QVERIFY(!QFile::exists(document));
}

// The tests run without a GUI application object; their pictures are built with QImage and encoded
// into buffers.
QTEST_GUILESS_MAIN(TestWordDocument)
#include "test_word_document.moc"
