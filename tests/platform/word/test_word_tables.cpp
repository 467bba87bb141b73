// Tables put in a document: each cell's text comes back from the saved file as typed
// (characters XML reserves, spaces alone, line feeds, tabs, control characters), in the
// file as the document's own tables, however many times the document is saved and edited
// between saves.
#include "WordDocument.h"
#include "WordTestUtil.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace zetan;
using namespace zetan::test;
using namespace zetan::testing;

namespace {

// The texts of the cells of every table in the saved document, a line break as "\n".
QList<QStringList> tableCells(const QByteArray& documentXml) {
    QList<QStringList> tables;
    pugi::xml_document doc;
    // parse_ws_pcdata keeps text nodes made only of whitespace, which pugixml drops by default;
    // without it the "spaces alone" row would read back as an empty cell. If the buffer does not
    // parse, the empty list is returned and the count check in the test fails.
    if (!doc.load_buffer(documentXml.constData(), size_t(documentXml.size()),
                         pugi::parse_default | pugi::parse_ws_pcdata))
        return tables;
    // pugixml does not resolve namespaces, so "w:tbl" and "w:tc" match the literal prefixed names
    // as written in document.xml.
    for (pugi::xpath_node tbl : doc.select_nodes("//w:tbl")) {
        QStringList cells;
        for (pugi::xpath_node tc : tbl.node().select_nodes(".//w:tc")) {
            QString text;
            // In document order: the run's texts and breaks as they come.
            for (pugi::xml_node n = tc.node().first_child(); n;) {
                // Hand-written pre-order walk bounded by the cell. A cell with no children never
                // enters the loop and yields "", the case the "empty" row relies on.
                if (std::strcmp(n.name(), "w:t") == 0)
                    text += QString::fromUtf8(n.text().get());
                else if (std::strcmp(n.name(), "w:br") == 0)
                    text += QLatin1Char('\n');
                // A w:t is not descended into because its text was already taken whole through
                // text(); going down would reach its character data node instead.
                if (n.first_child() && std::strcmp(n.name(), "w:t") != 0) {
                    n = n.first_child();
                    continue;
                }
                // Climbs back up until some ancestor has a next sibling, but never above the cell
                // itself.
                while (n && !n.next_sibling() && n != tc.node())
                    n = n.parent();
                // Reaching the cell again means every descendant has been visited, so the null
                // node ends the loop instead of stepping to the next cell's sibling.
                n = n == tc.node() ? pugi::xml_node() : n.next_sibling();
            }
            cells << text;
        }
        tables << cells;
    }
    return tables;
}

WordTable tableOf(const QStringList& texts, bool landscape) {
    WordTable table;
    table.columnWidths = {3000, 3000};
    table.landscape = landscape;
    WordTableRow header;
    header.header = true;
    header.cells << WordTableCell{QStringLiteral("Titre"), true, WordTableCell::Alignment::Centre,
                                  QColor(217, 226, 243), 2};
    table.rows << header;
    for (qsizetype i = 0; i < texts.size(); i += 2) {
        WordTableRow row;
        WordTableCell left, right;
        left.text = texts[i];
        right.text = texts.value(i + 1);
        row.cells << left << right;
        table.rows << row;
    }
    return table;
}

} // namespace

// dir lives as long as the test object, so the template and every output written by the tests stay
// in one folder until the run ends; each data row of cellTextsComeBackAsTyped overwrites the same
// Tableaux.docx.
class TestWordTables : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString templatePath;

private slots:
    void initTestCase() {
        // initTestCase runs once before all tests, so every test opens the same template file
        // built here from the test data.
        templatePath = dir.filePath("Modele_Essai.docx");
        QVERIFY(zipTemplate(templatePath, ZETAN_TEST_DATA "/word/document.xml"));
    }

    void cellTextsComeBackAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("plain") << "Critère 7.1"
                               << "Critère 7.1";
        QTest::newRow("reserved characters") << R"(R&D <moteur> "x" 'y' a>b)"
                                             << R"(R&D <moteur> "x" 'y' a>b)";
        // "]]>" closes a character data section, so text kept inside one would be cut at that
        // point.
        QTest::newRow("end of a character data section") << "a]]>b]]"
                                                         << "a]]>b]]";
        // Text shaped like the document's own table markup must come back literally and not be
        // taken as a table.
        QTest::newRow("what the document keeps its tables in")
            << "<zetan:table><![CDATA[x]]></zetan:table>"
            << "<zetan:table><![CDATA[x]]></zetan:table>";
        QTest::newRow("spaces alone") << "   "
                                      << "   ";
        // A carriage return before a line feed is dropped: "\r\n" and "\n" both come back as one
        // line break.
        QTest::newRow("lines") << "un\r\ndeux\ntrois"
                               << "un\ndeux\ntrois";
        // The literal is split because "\x01c" would be read as the single hex escape 0x1c. The
        // tab comes back as a space and \x01 is removed, giving "a bc".
        QTest::newRow("tab and control characters") << QString("a\tb\x01"
                                                               "c")
                                                    << "a bc";
        QTest::newRow("empty") << ""
                               << "";
    }

    // One table in the upright page, one in a landscape section, both saved twice with
    // an edit between: every cell as typed, no trace of how the document held them.
    void cellTextsComeBackAsTyped() {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        const QString output = dir.filePath(QStringLiteral("Tableaux.docx"));
        WordDocument doc;
        QString error;
        QVERIFY2(doc.open(templatePath, output, &error), qPrintable(error));
        // typed sits in the first row's left cell and the second row's right cell, so both columns
        // are exercised.
        const QStringList texts{typed, QStringLiteral("voisin"), QStringLiteral("bas"), typed};
        QVERIFY2(doc.selectBookmark("CORPS", &error) &&
                     doc.insertTable(tableOf(texts, false), &error) &&
                     doc.insertTable(tableOf(texts, true), &error),
                 qPrintable(error));
        QVERIFY2(doc.save(&error), qPrintable(error));
        // The first snapshot is taken before the second edit and save; both are checked below.
        const QByteArray first = readPart(output, "word/document.xml");
        QVERIFY2(doc.selectBookmark("VIDE", &error) && doc.typeText("Après", &error) &&
                     doc.save(&error),
                 qPrintable(error));
        const QByteArray second = readPart(output, "word/document.xml");

        for (const QByteArray& xml : {first, second}) {
            // Because typed itself contains "<zetan:" and "<![CDATA[", these checks also prove the
            // cell text was written escaped and not as raw markup.
            QVERIFY(!xml.contains("<zetan:"));
            QVERIFY(!xml.contains("<![CDATA["));
            const QList<QStringList> tables = tableCells(xml);
            QCOMPARE(tables.size(), 2);
            for (const QStringList& cells : tables)
                QCOMPARE(cells, (QStringList{"Titre", saved, "voisin", "bas", saved}));
        }
        // Shows the second save really changed the file, so the loop above checked a re-saved
        // document.
        QVERIFY(second.contains("Après"));
    }

    // LibreOffice reads the tables' texts, a landscape table's too.
    void libreOfficeReadsTheTables() {
        const QString output = dir.filePath(QStringLiteral("Lu.docx"));
        WordDocument doc;
        QString error;
        QVERIFY2(doc.open(templatePath, output, &error), qPrintable(error));
        QVERIFY2(doc.selectBookmark("CORPS", &error) &&
                     doc.insertTable(tableOf({"R&D <moteur>", "a]]>b"}, false), &error) &&
                     doc.insertTable(tableOf({"Paysage", "   x"}, true), &error) &&
                     doc.save(&error),
                 qPrintable(error));
        const QString text = convertedText(output, kUtf8TextFilter, "txt", dir.path());
        QVERIFY2(!text.isEmpty(), "LibreOffice could not read the document");
        // "Fin du modèle" is not in any inserted cell, so finding it shows LibreOffice read the
        // template's text past the inserted tables.
        for (const char* expected : {"R&D <moteur>", "a]]>b", "Paysage", "Fin du modèle"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    }
};

QTEST_MAIN(TestWordTables)
#include "test_word_tables.moc"
