// The four documents of a large study: 60 functions, 360 criteria in 36 families, a
// characterisation grid over all of them (its picture far beyond what Qt's image reader
// accepts), the cross-sort of the 60 functions, a TAF and a CCO over the 60 function
// columns. Each document is made whole and read back by LibreOffice.
#include "LargeStudy.h"
#include "LibreOffice.h"
#include "ReportBuilder.h"

#include <QImageReader>
#include <QtEndian>
#include <QtTest>
#include <zip.h>

using namespace zetan;
using namespace zetan::testing;

namespace {

// The expected texts in fourDocuments_data name the last function F60, criterion 60.6 and family
// 36, so they follow this count as passed to fillLargeStudy.
constexpr int Functions = 60;

// The size of the largest picture in a document, from its PNG header.
QSize largestPicture(const QString& docx) {
    // A default QSize is -1 × -1, whose product is 1. Any real picture of two or more pixels
    // therefore replaces it. A document with no readable media returns this invalid size, which
    // fails the allocation check in fourDocuments.
    QSize largest;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(docx).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return largest;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        const QString name = QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0));
        if (!name.startsWith("word/media/"))
            continue;
        // By the PNG layout, 24 bytes hold the 8-byte signature, the IHDR length and type, then
        // the width at offset 16 and the height at 20, both big-endian 32-bit.
        char head[24];
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        // Entries shorter than 24 bytes, or that fail to open, are skipped without changing the
        // result.
        if (file && zip_fread(file, head, sizeof head) == zip_int64_t(sizeof head)) {
            const QSize size(int(qFromBigEndian<quint32>(head + 16)),
                             int(qFromBigEndian<quint32>(head + 20)));
            // The areas are multiplied in 64 bits, since a side of 50000 squared already exceeds a
            // 32-bit int.
            if (qint64(size.width()) * size.height() > qint64(largest.width()) * largest.height())
                largest = size;
        }
        // The entry is closed whether or not the read returned the full 24 bytes.
        if (file)
            zip_fclose(file);
    }
    // The archive was opened read-only, so it is discarded rather than closed, and nothing is
    // written back.
    zip_discard(archive);
    return largest;
}

QString libreOfficeText(const QString& docx, const QString& workDir) {
    // The document is turned into UTF-8 plain text through LibreOffice. An empty result is taken
    // by fourDocuments as a failed read.
    return convertedText(docx, kUtf8TextFilter, "txt", workDir, 300000);
}

} // namespace

class TestReportsLarge : public QObject {
    Q_OBJECT
    std::unique_ptr<SheetFixture> fixture;

private slots:
    // Every data row shares this single study, so the large fill runs once rather than once per
    // row.
    void initTestCase() {
        fixture = std::make_unique<SheetFixture>();
        QVERIFY(fixture->newStudy("grande.abs"));
        QVERIFY(large::fillLargeStudy(Functions));
    }
    void cleanupTestCase() { fixture.reset(); }

    void fourDocuments_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected"); // in the text, in this order
        QTest::addColumn<bool>("beyondTheReader"); // holds the characterisation picture
        QTest::addColumn<bool>("gridsAsPictures");
        // Each report is built once with its grids as pictures and once as tables, giving seven
        // rows in all.
        for (const bool pictures : {true, false}) {
            const QString form = pictures ? " (grilles en images)" : " (grilles en tableaux)";
            const QString suffix = pictures ? "_images.docx" : "_tableaux.docx";
            // The preliminary analysis has a row only in picture form, with no text to look for.
            if (pictures)
                QTest::newRow(qPrintable("preliminary analysis" + form))
                    << int(ReportKind::Objet) << "Objet" + suffix << QStringList{} << false
                    << pictures;
            // The first two strings are the same function line with a tab and with two spaces.
            // Both must appear, in this order, after one another.
            QTest::newRow(qPrintable("cahier des charges" + form))
                << int(ReportKind::Cdfc) << "Cdfc" + suffix
                << QStringList{"F60\tFonction de service numéro 60 du distributeur",
                               "F60  Fonction de service numéro 60 du distributeur",
                               "Critère 60.6\n100\n2\n",
                               "Famille 36",
                               "Arbre 3",
                               "Caractérisation du distributeur"}
                << pictures << pictures;
            QTest::newRow(qPrintable("value analysis" + form))
                << int(ReportKind::Av) << "Av" + suffix
                << QStringList{"F60\tFonction de service numéro 60 du distributeur", "Arbre 3",
                               "Sous-ensemble 8"}
                << false << pictures;
            QTest::newRow(qPrintable("cost target" + form))
                << int(ReportKind::Cco) << "Cco" + suffix
                << QStringList{"F60\tFonction de service numéro 60 du distributeur", "Arbre 3",
                               "Sous-ensemble 8"}
                << false << pictures;
        }
    }

    // Builds the report, requires no damaged parts, checks the oversized picture where flagged,
    // then has LibreOffice read the result and looks for each expected string in order.
    void fourDocuments() {
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        QFETCH(bool, beyondTheReader);
        QFETCH(bool, gridsAsPictures);
        ReportRequest request;
        request.gridsAsPictures = gridsAsPictures;
        request.kind = ReportKind(kind);
        request.templatePath =
            QStringLiteral(ZETAN_BUILD_DIR "/Datas/") + reportTemplateName(request.kind);
        request.outputPath = fixture->folder.filePath(file);
        request.workFolder = G_Code::TempFolder;
        request.costTableKey = 1;
        ReportBuilder builder(request);
        QString error;
        // The error filled in by run is printed when it fails.
        QVERIFY2(builder.run({}, &error), qPrintable(error));
        QCOMPARE(builder.damagedParts(), QStringList());

        if (beyondTheReader) {
            // The grid's picture went in whole, though Qt's reader refuses to decode it.
            const QSize largest = largestPicture(request.outputPath);
            // At 4 bytes per pixel and a 256 MiB limit, the picture needs more than 67108864
            // pixels. For example, 8200 × 8200 passes, while 8192 × 8192 equals the limit and
            // fails.
            QVERIFY(qint64(largest.width()) * largest.height() * 4 >
                    qint64(QImageReader::allocationLimit()) * 1024 * 1024);
        }
        const QString text = libreOfficeText(request.outputPath, fixture->folder.path());
        QVERIFY2(!text.isEmpty(), "LibreOffice could not read the document");
        // Each search starts where the previous match ended. A string found only before an earlier
        // one counts as missing, and repeated strings need separate occurrences.
        qsizetype from = 0;
        for (const QString& e : expected) {
            const qsizetype at = text.indexOf(e, from);
            QVERIFY2(at >= 0, qPrintable("missing or out of order: " + e));
            from = at + e.size();
        }
    }
};

QTEST_MAIN(TestReportsLarge)
#include "test_reports_large.moc"
