// The four report templates generated at build time: each holds its report's bookmarks
// in the order the report fills them, and opens in LibreOffice with its headings.
#include "WordDocument.h"
#include "WordTestUtil.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace zetan;
using namespace zetan::test;

namespace {

// Image and text bookmarks come in pairs, image first, in the order the report fills them.
const QStringList kPreliminary = {"QQOQCP_IMG",    "QQOQCP_TXT",   "ANALYSE_IMG", "ANALYSE_TXT",
                                  "ACTEURS_IMG",   "ACTEURS_TXT",  "SWOT_IMG",    "SWOT_TXT",
                                  "PROCESSUS_IMG", "PROCESSUS_TXT"};
const QStringList kFunctions = {
    "FONCTION_IMG", "LISTE_FONCTIONS", "CRITERES_TXT", "FAMILLE_CRITERES_TXT",
    "ARBRES",       "TRITABLEAU",      "TRICALCUL",    "TRIHISTOGRAMME"};

// The cover's own lines, first in every template.
const QStringList kCover = {"GARDE_OBJET", "GARDE_DATE", "GARDE_AUTEUR"};

// ZETAN_BUILD_DIR and "/Datas/" are adjacent string literals joined at compile time; the templates
// are read from the build tree, so they must have been generated before this test runs.
QString templatePath(const QString& name) {
    return ZETAN_BUILD_DIR "/Datas/" + name + ".docx";
}

} // namespace

class TestWordTemplates : public QObject {
    Q_OBJECT
private slots:
    void bookmarksInOrder_data();
    void bookmarksInOrder();
    void filledTemplatesReadInLibreOffice();
};

// The title column is filled in every row here but is not fetched by bookmarksInOrder.
void TestWordTemplates::bookmarksInOrder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("bookmarks");
    QTest::addColumn<QString>("title");
    QTest::newRow("preliminary") << "Modele_Objet" << kCover + kPreliminary
                                 << "Analyse préliminaire";
    QTest::newRow("cahier des charges")
        << "Modele_Cdfc"
        << kCover + kPreliminary + QStringList{"OBJET_IMG", "OBJET_TITRE", "OBJET_TXT"} +
               kFunctions + QStringList{"CARACTERISATION", "CHANGEMENT"}
        << "Cahier des charges fonctionnel";
    // {"FONCTION_IMG"} + kFunctions.mid(1) gives the same list as kFunctions.
    QTest::newRow("value analysis")
        << "Modele_Av"
        << kCover + QStringList{"FONCTION_IMG"} + kFunctions.mid(1) +
               QStringList{"IMG1",     "IMG2",      "SOUSENSEMBLES", "TAF",
                           "HISTOPCT", "HISTOCOUT", "ANALYSE",       "VALEUR_IMG"}
        << "Analyse de la valeur";
    QTest::newRow("cost target") << "Modele_Cco"
                                 << kCover + kFunctions + QStringList{"IMG1",          "IMG2",
                                                                      "SOUSENSEMBLES", "CCO",
                                                                      "HISTOPCT",      "HISTOCOUT",
                                                                      "COUTCCO",       "ANALYSE"}
                                 << "Conception à coût objectif";
}

void TestWordTemplates::bookmarksInOrder() {
    QFETCH(QString, name);
    QFETCH(QStringList, bookmarks);
    QTemporaryDir dir;
    WordDocument doc;
    QString error;
    // The template is opened with an output path in the temporary dir, so only the copy could be
    // written; the parts below are read from the template itself.
    QVERIFY2(doc.open(templatePath(name), dir.filePath(name + ".docx"), &error), qPrintable(error));
    // QCOMPARE on the lists, so order, count and duplicates of bookmarks all matter.
    QCOMPARE(doc.bookmarkNames(), bookmarks);
    // Styles and page numbers the documents rely on.
    const QByteArray styles = readPart(templatePath(name), "word/styles.xml");
    for (const char* style :
         {"w:styleId=\"Heading1\"", "w:styleId=\"Heading2\"", "w:styleId=\"Normal\""})
        QVERIFY2(styles.contains(style), style);
    QVERIFY(readPart(templatePath(name), "word/footer1.xml").contains("PAGE"));
    // A heading never stays alone at the foot of a page.
    static const QRegularExpression heading("<w:style [^>]*w:styleId=\"Heading[12]\">.*?</w:style>",
                                            QRegularExpression::DotMatchesEverythingOption);
    int headings = 0;
    for (const QRegularExpressionMatch& m : heading.globalMatch(QString::fromUtf8(styles))) {
        QVERIFY2(m.captured(0).contains("<w:keepNext/>"), qPrintable(m.captured(0)));
        ++headings;
    }
    // Exactly two matches: both Heading1 and Heading2 were found and checked, and neither is
    // defined twice.
    QCOMPARE(headings, 2);
    // A real table of contents, which the word processor updates when it opens the document.
    const QString body = QString::fromUtf8(readPart(templatePath(name), "word/document.xml"));
    QVERIFY(body.contains("<w:fldChar w:fldCharType=\"begin\""));
    // "\\\\o" in C++ is the pattern \\o, which matches the literal \o switch; the quote may be
    // written plainly or as &quot;, and "1-2" limits the table of contents to the first two
    // heading levels.
    QVERIFY(body.contains(QRegularExpression("<w:instrText[^>]*> TOC \\\\o (\"|&quot;)1-2")));
    QVERIFY(body.contains("<w:fldChar w:fldCharType=\"end\"/>"));
    QVERIFY(readPart(templatePath(name), "word/settings.xml")
                .contains("<w:updateFields w:val=\"true\"/>"));
}

// Every bookmark filled with its own name: LibreOffice shows them in the report's order,
// after the title page.
void TestWordTemplates::filledTemplatesReadInLibreOffice() {
    QTemporaryDir dir;
    QStringList files;
    QMap<QString, QStringList> expected;
    QMap<QString, QString> titles;
    const QList<std::tuple<QString, QString>> names = {
        {"Modele_Objet", "Analyse préliminaire"},
        {"Modele_Cdfc", "Cahier des charges fonctionnel"},
        {"Modele_Av", "Analyse de la valeur"},
        {"Modele_Cco", "Conception à coût objectif"}};
    for (const auto& [name, title] : names) {
        const QString copy = dir.filePath(name + ".docx");
        WordDocument doc;
        QString error;
        QVERIFY2(doc.open(templatePath(name), copy, &error), qPrintable(error));
        const QStringList bookmarks = doc.bookmarkNames();
        QVERIFY(!bookmarks.isEmpty());
        for (const QString& bookmark : bookmarks)
            QVERIFY2(doc.setBookmarkText(bookmark, "<" + bookmark + ">", &error),
                     qPrintable(error));
        // Saved without an error string; a failure only shows as the bare check.
        QVERIFY(doc.save());
        files << copy;
        expected[name] = bookmarks;
        titles[name] = title;
    }
    // All four copies are converted in one call, each producing NAME.txt in dir.
    QVERIFY(convertWithLibreOffice(files, "txt:Text", dir.path()));
    // QMap keys come sorted by name; the order of the checks does not matter.
    for (const QString& name : expected.keys()) {
        QFile txt(dir.filePath(name + ".txt"));
        QVERIFY2(txt.open(QIODevice::ReadOnly), qPrintable(name));
        QString text = QString::fromUtf8(txt.readAll());
        // Any byte-order mark is removed so it cannot stop startsWith matching the title.
        text.remove(QChar(0xFEFF));
        QVERIFY2(text.startsWith(titles[name]), qPrintable(name));
        QStringList shown;
        static const QRegularExpression marker("<([A-Z0-9_]+)>");
        for (auto it = marker.globalMatch(text); it.hasNext();)
            shown << it.next().captured(1);
        // Any other upper-case text between angle brackets in the output would also be collected
        // and make this comparison fail.
        QCOMPARE(shown, expected[name]);
    }
}

QTEST_GUILESS_MAIN(TestWordTemplates)
#include "test_word_templates.moc"
