// The four documents of a large study: 60 functions, 360 criteria in 36 families, a
// characterisation grid over all of them (its picture far beyond what Qt's image reader
// accepts), the cross-sort of the 60 functions, a TAF and a CCO over the 60 function
// columns. Each document is made whole and read back by LibreOffice.
#include "CaracterisationGrille.h"
#include "GridModel.h"
#include "LibreOffice.h"
#include "NewGridBuilder.h"
#include "ReportBuilder.h"
#include "SheetFixture.h"
#include "StudyQueries.h"
#include "StudySql.h"
#include "TafGrille.h"

#include <QImageReader>
#include <QtEndian>
#include <QtTest>
#include <zip.h>

using namespace zetan;
using namespace zetan::testing;

namespace {

constexpr int Functions = 60;
constexpr int CriteriaPerFunction = 6;
constexpr int CriteriaPerFamily = 10;

bool exec(const QString& sql, const QVariantList& values = {}) {
    return runSql(dmdDatas().projectDb(), sql, values);
}

QString drawing() {
    QFile file(QStringLiteral(ZETAN_TEST_DATA "/diagram/interaction.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A function-cost grid over every function, as the generator lays it out without model.
QByteArray costGrid(const QString& header) {
    GridModel grid;
    NewGrid::initWorkGrid(grid);
    NewGrid::startWithoutModel(grid, StudyQueries::functionsByNumber());
    QList<Taf::SubAssembly> parts;
    for (int s = 1; s <= 8; ++s)
        parts.append({QStringLiteral("Sous-ensemble %1").arg(s), 1000.0 * s + 0.25});
    Taf::generate(grid, false, Functions, parts, header);
    return grid.save();
}

bool fillLargeStudy() {
    const QString d = drawing();
    bool ok = exec("Delete from Diagramme") &&
              exec("Insert into Diagramme (DI_DESSIN) values (?)", {d}) &&
              exec("Delete from Objet") &&
              exec("Insert into Objet (OB_TEXTE, OB_DESSIN) values ('Distributeur', ?)", {d});
    for (int f = 1; f <= Functions && ok; ++f) {
        ok = exec("Insert into Fonction (FE_COMPTEUR, FE_NUMERO, FE_NOM) values (?, ?, ?)",
                  {f, f, QStringLiteral("Fonction de service numéro %1 du distributeur").arg(f)});
        for (int c = 1; c <= CriteriaPerFunction && ok; ++c)
            ok = exec("Insert into Critere (CR_FONCTION, CR_NOM, CR_NIVEAU, CR_FLEXIBILITE) "
                      "values (?, ?, ?, ?)",
                      {f, QStringLiteral("Critère %1.%2").arg(f).arg(c), "100", c % 4});
    }
    const int criteria = Functions * CriteriaPerFunction;
    for (int family = 1; family <= criteria / CriteriaPerFamily && ok; ++family) {
        ok = exec("Insert into Famille (FA_COMPTEUR, FA_NOM) values (?, ?)",
                  {family, QStringLiteral("Famille %1").arg(family)});
        for (int c = 1; c <= CriteriaPerFamily && ok; ++c)
            ok = exec("Insert into FamilleCritere (FC_FAMILLE, FC_CRITERE) values (?, ?)",
                      {family, (family - 1) * CriteriaPerFamily + c});
    }
    for (int t = 1; t <= 3 && ok; ++t)
        ok = exec("Insert into Arbre (AR_NOM, AR_DESSIN, AR_DESCRIPTIF) values (?, ?, ?)",
                  {QStringLiteral("Arbre %1").arg(t), d,
                   QByteArray("{\\rtf1\\ansi Description de l'arbre\\par}")});
    if (!ok)
        return false;

    GridModel characterisation;
    Caracterisation::buildBaseGrid(characterisation, StudyQueries::functionsByNumber(),
                                   StudyQueries::familiesWithCriteria());
    characterisation.expandAll();
    GridModel comparisons, results;
    comparisons.setColumnCount(Functions + 1);
    comparisons.setRowCount(Functions + 1);
    results.setColumnCount(5);
    results.setRowCount(Functions + 2);
    for (int f = 1; f <= Functions; ++f) {
        comparisons.setText(f, 0, QStringLiteral("F%1").arg(f));
        comparisons.setText(0, f, QStringLiteral("F%1").arg(f));
        for (int g = f + 1; g <= Functions; ++g)
            comparisons.setText(g, f, QStringLiteral("F%1 %2").arg(f).arg((f + g) % 4));
        results.setText(0, f, QStringLiteral("F%1").arg(f));
        results.setText(1, f, QStringLiteral("Fonction de service numéro %1").arg(f));
        results.setText(2, f, QString::number(f));
        results.setText(3, f, QStringLiteral("1,67"));
        results.setText(4, f, QStringLiteral("2"));
    }
    ok = exec("Insert into Caracterisation (CA_NOM, CA_TABLEAU) values (?, ?)",
              {QStringLiteral("Caractérisation du distributeur"), characterisation.save()}) &&
         exec("Insert into TriCroise (TC_GRILLE, TC_CALCUL) values (?, ?)",
              {comparisons.save(), results.save()});
    for (int s = 1; s <= 8 && ok; ++s)
        ok = exec("Insert into SousEnsemble (SE_NOM, SE_COUT, SE_COUT_PROTO, SE_NUMERO) values "
                  "(?, ?, ?, ?)",
                  {QStringLiteral("Sous-ensemble %1").arg(s), 1000.0 * s + 0.25, 900.0 * s, s}) &&
             exec("Insert into SousEnsemble_Cco (SE_NOM, SE_NUMERO) values (?, ?)",
                  {QStringLiteral("Sous-ensemble %1").arg(s), s});
    return ok &&
           exec("Insert into Taf (TA_NOM, TA_TABLEAU) values ('TAF du distributeur', ?)",
                {costGrid(Taf::tafConfig().header)}) &&
           exec("Insert into Cco (CC_NOM, CC_TABLEAU) values ('CCO du distributeur', ?)",
                {costGrid(QStringLiteral("CCO"))});
}

// The size of the largest picture in a document, from its PNG header.
QSize largestPicture(const QString& docx) {
    QSize largest;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(docx).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return largest;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        const QString name = QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0));
        if (!name.startsWith("word/media/"))
            continue;
        char head[24];
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (file && zip_fread(file, head, sizeof head) == zip_int64_t(sizeof head)) {
            const QSize size(int(qFromBigEndian<quint32>(head + 16)),
                             int(qFromBigEndian<quint32>(head + 20)));
            if (qint64(size.width()) * size.height() > qint64(largest.width()) * largest.height())
                largest = size;
        }
        if (file)
            zip_fclose(file);
    }
    zip_discard(archive);
    return largest;
}

QString libreOfficeText(const QString& docx, const QString& workDir) {
    return convertedText(docx, kUtf8TextFilter, "txt", workDir, 300000);
}

} // namespace

class TestReportsLarge : public QObject {
    Q_OBJECT
    std::unique_ptr<SheetFixture> fixture;

private slots:
    void initTestCase() {
        fixture = std::make_unique<SheetFixture>();
        QVERIFY(fixture->newStudy("grande.abs"));
        QVERIFY(fillLargeStudy());
    }
    void cleanupTestCase() { fixture.reset(); }

    void fourDocuments_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected"); // in the text, in this order
        QTest::addColumn<bool>("beyondTheReader"); // holds the characterisation picture
        QTest::newRow("preliminary analysis")
            << int(ReportKind::Objet) << "Objet.docx" << QStringList{} << false;
        QTest::newRow("cahier des charges")
            << int(ReportKind::Cdfc) << "Cdfc.docx"
            << QStringList{"F60\tFonction de service numéro 60 du distributeur",
                           "\tCritère 60.6\t100\t2", "Famille 36", "Arbre 3",
                           "Caractérisation du distributeur"}
            << true;
        QTest::newRow("value analysis")
            << int(ReportKind::Av) << "Av.docx"
            << QStringList{"F60\tFonction de service numéro 60 du distributeur", "Arbre 3",
                           "Sous-ensemble 8"}
            << false;
        QTest::newRow("cost target")
            << int(ReportKind::Cco) << "Cco.docx"
            << QStringList{"F60\tFonction de service numéro 60 du distributeur", "Arbre 3",
                           "Sous-ensemble 8"}
            << false;
    }

    void fourDocuments() {
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        QFETCH(bool, beyondTheReader);
        ReportRequest request;
        request.kind = ReportKind(kind);
        request.templatePath =
            QStringLiteral(ZETAN_BUILD_DIR "/Datas/") + reportTemplateName(request.kind);
        request.outputPath = fixture->folder.filePath(file);
        request.workFolder = G_Code::TempFolder;
        request.costTableKey = 1;
        ReportBuilder builder(request);
        QString error;
        QVERIFY2(builder.run({}, &error), qPrintable(error));
        QCOMPARE(builder.damagedParts(), QStringList());

        if (beyondTheReader) {
            // The grid's picture went in whole, though Qt's reader refuses to decode it.
            const QSize largest = largestPicture(request.outputPath);
            QVERIFY(qint64(largest.width()) * largest.height() * 4 >
                    qint64(QImageReader::allocationLimit()) * 1024 * 1024);
        }
        const QString text = libreOfficeText(request.outputPath, fixture->folder.path());
        QVERIFY2(!text.isEmpty(), "LibreOffice could not read the document");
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
