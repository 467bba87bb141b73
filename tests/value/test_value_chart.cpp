// The value chart of a function-cost table: its points and indexes on plain grids, its
// picture, and the sheet's export of it.
#include "GridModel.h"
#include "NewGridBuilder.h"
#include "ScriptedPrompts.h"
#include "SheetTest.h"
#include "TafGrille.h"
#include "ValueChart.h"
#include "ValueChartView.h"
#include "frmTaf.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

using namespace zetan;
using namespace zetan::testing;
using StudyQueries::CrossSortWeight;
using ValueChart::ValuePoint;

namespace {

const QLocale French(QLocale::French, QLocale::France);

// The worked example of the function-cost table: three functions, sub-assemblies of 1000
// and 500, 50/30/20 typed for the first and 100 for the first function of the second:
// the functions cost 1000, 300 and 200.
void workedExample(GridModel& grid) {
    QList<StudyQueries::StudyFunction> functions;
    for (int i = 1; i <= 3; ++i)
        functions.append({i, i, QStringLiteral("Fonction %1").arg(i), 0, 0, QString()});
    NewGrid::initWorkGrid(grid);
    NewGrid::startWithoutModel(grid, functions);
    Taf::generate(grid, false, 3,
                  {{QStringLiteral("Moteur"), 1000}, {QStringLiteral("Carter"), 500}},
                  QStringLiteral("TAF"));
    grid.setText(7, 3, QStringLiteral("50"));
    grid.setText(8, 3, QStringLiteral("30"));
    grid.setText(9, 3, QStringLiteral("20"));
    grid.setText(7, 6, QStringLiteral("100"));
}

// A cost part in small: the function labels in row 1, the costs in the last row.
void costRow(GridModel& grid, const QStringList& labels, const QList<double>& costs) {
    grid.setColumnCount(7 + int(labels.size()));
    grid.setRowCount(4);
    grid.setText(1, 3, QStringLiteral("Total des coûts"));
    for (int i = 0; i < labels.size(); ++i) {
        grid.setText(7 + i, 1, labels[i]);
        grid.setNumber(7 + i, 3, costs[i]);
    }
}

QList<CrossSortWeight> weights(const QList<std::pair<QString, QString>>& codes) {
    QList<CrossSortWeight> list;
    for (const auto& [code, corrige] : codes)
        list.append({code, QString(), corrige});
    return list;
}

QStringList codes(const QList<ValuePoint>& points) {
    QStringList list;
    for (const ValuePoint& p : points)
        list << p.code;
    return list;
}

// Some pixel of the colour within `radius` of `at`.
bool colourNear(const QImage& image, QPointF at, const QColor& colour, int radius = 3) {
    for (int dx = -radius; dx <= radius; ++dx)
        for (int dy = -radius; dy <= radius; ++dy) {
            const QPoint p = at.toPoint() + QPoint(dx, dy);
            if (image.rect().contains(p) && image.pixelColor(p) == colour)
                return true;
        }
    return false;
}

} // namespace

class TestValueChart : public QObject {
    Q_OBJECT
private slots:
    void workedExamplePointsAndIndexes() {
        GridModel grid;
        workedExample(grid);
        // The cross-sort of its three functions: 33, 50 and 17 %.
        const auto points =
            ValueChart::points(grid, weights({{"F1", "33"}, {"F2", "50"}, {"F3", "17"}}));
        QCOMPARE(codes(points), (QStringList{"F1", "F2", "F3"}));
        const double costs[] = {1000.0 / 15, 20, 200.0 / 15};
        const double importances[] = {33, 50, 17};
        for (int i = 0; i < 3; ++i) {
            QVERIFY(qFuzzyCompare(points[i].cost, costs[i]));
            QCOMPARE(points[i].importance, importances[i]);
            QVERIFY(points[i].index);
            QVERIFY(qFuzzyCompare(*points[i].index, importances[i] / costs[i]));
        }
        // F1 costs twice what it is worth, F2 is worth 2.5 times its cost, F3 within 30 %.
        QCOMPARE(points[0].inside, false);
        QCOMPARE(points[1].inside, false);
        QCOMPARE(points[2].inside, true);
        QCOMPARE(ValueChart::percentText(points[0].cost, French), QStringLiteral("66,67"));
        // French whatever the locale.
        QCOMPARE(ValueChart::percentText(points[0].cost, QLocale::c()), QStringLiteral("66,67"));
        QCOMPARE(ValueChart::indexText(points[1], QLocale::c()), QStringLiteral("2,50"));
        QCOMPARE(ValueChart::indexText(points[0], French), QStringLiteral("0,50"));
        QCOMPARE(ValueChart::indexText(points[1], French), QStringLiteral("2,50"));

        // The index table from the lowest index.
        QCOMPARE(codes(ValueChart::sortedByIndex(points)), (QStringList{"F1", "F3", "F2"}));

        // The same weights read from a stored result grid, totals row left out; a decimal
        // typed by hand in manual mode counts.
        GridModel result;
        result.setColumnCount(5);
        result.setRowCount(5);
        const QStringList corrected{"33", "50,5", "17", "100"};
        for (int row = 1; row <= 4; ++row) {
            result.setText(0, row, row < 4 ? QStringLiteral("F%1").arg(row) : QString());
            result.setText(4, row, corrected[row - 1]);
        }
        const auto read = ValueChart::weightsOf(result);
        QCOMPARE(read.size(), 3);
        QCOMPARE(ValueChart::points(grid, read)[1].importance, 50.5);
    }

    void bandMembership_data() {
        QTest::addColumn<double>("cost");
        QTest::addColumn<double>("importance");
        QTest::addColumn<bool>("inside");
        // Two functions sharing the cost equally: the first one's index is importance / 50.
        QTest::newRow("index 0.69") << 50.0 << 34.5 << false;
        QTest::newRow("index 0.7, lower edge") << 50.0 << 35.0 << true;
        QTest::newRow("index 1") << 50.0 << 50.0 << true;
        QTest::newRow("index 1.3, upper edge") << 50.0 << 65.0 << true;
        QTest::newRow("index 1.31") << 50.0 << 65.5 << false;
        QTest::newRow("no importance") << 50.0 << 0.0 << false;
    }
    void bandMembership() {
        QFETCH(double, cost);
        QFETCH(double, importance);
        QFETCH(bool, inside);
        GridModel grid;
        costRow(grid, {"F1 : Guider", "F2 : Porter"}, {cost, 100 - cost});
        const auto points =
            ValueChart::points(grid, weights({{"F1", QString::number(importance)}}));
        QCOMPARE(points[0].inside, inside);
        QCOMPARE(ValueChart::insideBand(*points[0].index), inside);
    }

    void functionsWithoutCost() {
        GridModel grid;
        // Numbers with a gap, a column typed by hand without label: named by its place.
        costRow(grid, {"F1 : Guider", "F2 : Porter", "", "F4 : Plaire"}, {600, 0, 0, 400});
        const auto points = ValueChart::points(
            grid, weights({{"F1", "40"}, {"F2", "20"}, {"F4", "30"}, {"F9", "10"}}));
        QCOMPARE(codes(points), (QStringList{"F1", "F2", "F3", "F4"}));
        QCOMPARE(points[1].cost, 0.0);
        QCOMPARE(points[1].importance, 20.0);
        QVERIFY(!points[1].index);
        QVERIFY(!points[1].inside);
        QCOMPARE(ValueChart::indexText(points[1], French), QStringLiteral("—"));
        QCOMPARE(points[2].importance, 0.0); // the cross-sort knows no F3
        QCOMPARE(points[3].cost, 40.0);
        QCOMPARE(*points[3].index, 0.75);
        // Without index last, in the grid's order.
        const auto sorted = ValueChart::sortedByIndex(points);
        QCOMPARE(codes(sorted), (QStringList{"F1", "F4", "F2", "F3"}));
        QCOMPARE(*sorted[0].index, 40.0 / 60);

        // Nothing distributed at all: nobody has a share, nor an index.
        GridModel empty;
        costRow(empty, {"F1 : Guider", "F2 : Porter"}, {0, 0});
        for (const ValuePoint& p : ValueChart::points(empty, weights({{"F1", "50"}})))
            QVERIFY(!p.index);
        // A grid without function column has no point.
        GridModel none;
        costRow(none, {}, {});
        QVERIFY(ValueChart::points(none, {}).isEmpty());
    }

    void withoutCrossSort() {
        // No cross-sort saved: every importance is 0, every index 0, so every function
        // with a cost lies on the cost axis, outside the band, in the grid's order.
        GridModel grid;
        workedExample(grid);
        const auto points = ValueChart::points(grid, {});
        for (const ValuePoint& p : points) {
            QCOMPARE(p.importance, 0.0);
            QCOMPARE(p.index, std::optional<double>(0.0));
            QVERIFY(!p.inside);
        }
        QCOMPARE(codes(ValueChart::sortedByIndex(points)), (QStringList{"F1", "F2", "F3"}));
        const QImage image = ValueChart::render(points, QSize(500, 400));
        const ValueChart::Frame frame = ValueChart::frame(points, image.size());
        for (const ValuePoint& p : points)
            QVERIFY2(colourNear(image, frame.map(p.cost, 0), ValueChart::OutsideColour),
                     qPrintable(p.code));
    }

    void picture() {
        GridModel grid;
        workedExample(grid);
        const auto points =
            ValueChart::points(grid, weights({{"F1", "33"}, {"F2", "50"}, {"F3", "17"}}));
        const QImage image = ValueChart::render(points, QSize(600, 450));
        QCOMPARE(image.size(), QSize(600, 450));
        if (qEnvironmentVariableIsSet("ZETAN_SCREENSHOTS"))
            image.save(qEnvironmentVariable("ZETAN_SCREENSHOTS") + "/valeur.png");
        const ValueChart::Frame frame = ValueChart::frame(points, image.size());
        // Axes up to the highest value, 66.67 %, on a tick: 70.
        QCOMPARE(frame.maximum, 70.0);
        QVERIFY(frame.plot.width() > 400 && frame.plot.height() > 300);
        QVERIFY(colourNear(image, frame.map(points[0].cost, 33), ValueChart::OutsideColour));
        QVERIFY(colourNear(image, frame.map(points[1].cost, 50), ValueChart::OutsideColour));
        QVERIFY(colourNear(image, frame.map(points[2].cost, 17), ValueChart::InsideColour));
        QVERIFY(!colourNear(image, frame.map(points[2].cost, 17), ValueChart::OutsideColour));
        // The band is shaded around the diagonal, the corners above and below it are not.
        const QColor band(218, 245, 205);
        QCOMPARE(image.pixelColor(frame.map(55, 57).toPoint()), band);
        QCOMPARE(image.pixelColor(frame.map(62, 12).toPoint()), QColor(Qt::white));
        QCOMPARE(image.pixelColor(frame.map(12, 62).toPoint()), QColor(Qt::white));
        // A point without cost sits on the importance axis, grey.
        GridModel partial;
        costRow(partial, {"F1 : Guider", "F2 : Porter"}, {100, 0});
        const auto two = ValueChart::points(partial, weights({{"F1", "60"}, {"F2", "40"}}));
        const QImage small = ValueChart::render(two, QSize(300, 240));
        const ValueChart::Frame f2 = ValueChart::frame(two, small.size());
        QCOMPARE(f2.maximum, 100.0);
        QVERIFY(colourNear(small, f2.map(0, 40), ValueChart::NoIndexColour));
        QVERIFY(colourNear(small, f2.map(100, 60), ValueChart::OutsideColour));
        // Nothing to show still gives a picture of the asked size.
        QCOMPARE(ValueChart::render({}, QSize(200, 150)).size(), QSize(200, 150));
    }

    // The sheet's analysis tab on a real study: the chart, its index table and its export.
    void sheetShowsAndExportsTheChart() {
        SheetFixture fixture;
        QVERIFY(fixture.newStudy());
        GridModel taf;
        workedExample(taf);
        GridModel result;
        result.setColumnCount(5);
        result.setRowCount(5);
        const QStringList corrected{"33", "50", "17", "100"};
        for (int row = 1; row <= 4; ++row) {
            result.setText(0, row, row < 4 ? QStringLiteral("F%1").arg(row) : QString());
            result.setText(4, row, corrected[row - 1]);
        }
        QSqlQuery q(fixture.datas.projectDb());
        QVERIFY(q.exec("Insert into Fonction (FE_COMPTEUR, FE_NUMERO, FE_NOM) values "
                       "(1, 1, 'Guider'), (2, 2, 'Porter'), (3, 3, 'Plaire')"));
        QVERIFY(q.prepare("Insert into Taf (TA_NOM, TA_TABLEAU, TA_NB_FONCTION) values "
                          "('Base', ?, 3)"));
        q.addBindValue(taf.save());
        QVERIFY(q.exec());
        QVERIFY(q.prepare("Insert into TriCroise (TC_CALCUL) values (?)"));
        q.addBindValue(result.save());
        QVERIFY(q.exec());
        refreshStudy(fixture.datas);

        ScriptedPrompts prompts;
        QWidget page;
        page.resize(850, 620);
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* sheet = new TfrmTaf(&page);
        layout->addWidget(sheet);
        page.show();
        QVERIFY(sheet->vueValeur && sheet->tblIndices && sheet->btnExporterValeur);
        QCOMPARE(sheet->btnExporterValeur->text(),
                 QStringLiteral("Exporter le graphique de valeur"));
        sheet->pgcTaf->setCurrentIndex(1);
        QVERIFY(sheet->vueValeur->isVisible());
        QVERIFY(sheet->vueValeur->width() >= 160);
        QCOMPARE(codes(sheet->vueValeur->points()), (QStringList{"F1", "F2", "F3"}));
        QTableWidget* table = sheet->tblIndices;
        QCOMPARE(table->rowCount(), 3);
        QStringList headers;
        for (int c = 0; c < table->columnCount(); ++c)
            headers << table->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"Fonction", "Importance %", "Coût %", "Indice de valeur"}));
        QStringList column0;
        for (int r = 0; r < 3; ++r)
            column0 << table->item(r, 0)->text();
        QCOMPARE(column0, (QStringList{"F1", "F3", "F2"}));
        QCOMPARE(table->item(0, 3)->text(), ValueChart::indexText(sheet->vueValeur->points()[0]));
        QCOMPARE(table->item(0, 3)->foreground().color(), ValueChart::OutsideColour);
        QVERIFY(table->editTriggers() == QAbstractItemView::NoEditTriggers);
        if (qEnvironmentVariableIsSet("ZETAN_SCREENSHOTS")) {
            QTest::qWait(50);
            page.grab().save(qEnvironmentVariable("ZETAN_SCREENSHOTS") + "/taf-valeur.png");
        }

        // A percentage typed since: the export draws the grid as it stands.
        sheet->pgcTaf->setCurrentIndex(0);
        sheet->grille()->setText(7, 3, QStringLiteral("20"));
        sheet->grille()->setText(9, 3, QStringLiteral("50"));
        const QString png = fixture.folder.filePath("valeur.png");
        prompts.file(png);
        sheet->btnExporterValeur->click();
        QCOMPARE(prompts.shown.last().kind, QStringLiteral("save"));
        QCOMPARE(prompts.shown.last().text,
                 "Exporter le graphique de valeur\n" +
                     QDir(G_Code::DocumentsFolder).filePath("Graphique de valeur.png"));
        const QImage picture(png);
        QCOMPARE(picture.size(), QSize(900, 650));
        // F1 now costs 700 of 1500 (46.67 %) for 33 %: index 0.71, inside the band.
        const auto points = sheet->vueValeur->points();
        QCOMPARE(points[0].inside, true);
        const ValueChart::Frame frame = ValueChart::frame(points, picture.size());
        QCOMPARE(picture.pixelColor(frame.map(points[0].cost, 33).toPoint()),
                 ValueChart::InsideColour);
        QCOMPARE(picture.pixelColor(frame.map(points[1].cost, 50).toPoint()),
                 ValueChart::OutsideColour);

        // Cancelled, or refused by the file system: nothing written, a French message.
        QFile::remove(png);
        prompts.cancel();
        sheet->btnExporterValeur->click();
        QVERIFY(!QFile::exists(png));
        prompts.file(fixture.folder.filePath("absent/valeur.png"));
        sheet->btnExporterValeur->click();
        QVERIFY2(
            prompts.lastNotice().startsWith("Le dossier « ") &&
                prompts.lastNotice().endsWith(
                    "absent » n'existe pas : le fichier « valeur.png » n'a pas pu être écrit."),
            qPrintable(prompts.lastNotice()));
        QVERIFY(prompts.allAnswersUsed());
    }
};

QTEST_MAIN(TestValueChart)
#include "test_value_chart.moc"
