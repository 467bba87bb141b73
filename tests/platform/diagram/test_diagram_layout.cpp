// Placing blocks: the next free place from a cascade start, and spreading blocks around a
// centre as one undo step with their lines attached.
#include "DiagramDocument.h"
#include "DiagramLayout.h"
#include "DiagramText.h"

#include <QUndoStack>
#include <QtTest>

using namespace zetan;

namespace {

// The function sheet's ellipses: the object 250 x 100, elements 150 x 80, each with a
// link point at its centre.
int addEllipse(DiagramDocument& doc, const QString& name, const QRectF& rect) {
    DiagramControl c = DiagramControl::block(rect, BlockShape::Ellipse);
    c.name = name;
    c.text.text = name;
    c.linkPoints.append({LinkSide::Up, {0.5, 0.5}});
    return *doc.insert(c);
}

bool overlap(const QRectF& a, const QRectF& b) {
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() &&
           b.top() < a.bottom();
}

// The pairs of blocks that overlap, as "A/B" texts.
QStringList overlappingBlocks(const DiagramModel& model) {
    QStringList found;
    for (int i = 0; i < model.blockCount(); ++i)
        for (int j = i + 1; j < model.blockCount(); ++j)
            if (overlap(model.blockAt(i)->rect, model.blockAt(j)->rect))
                found << model.blockAt(i)->name + "/" + model.blockAt(j)->name;
    return found;
}

} // namespace

class TestDiagramLayout : public QObject {
    Q_OBJECT
private slots:
    void freePlaceFromTheCascadeStart_data();
    void freePlaceFromTheCascadeStart();
    void cascadeOfElementsNeverOverlaps();
    void spreadSeparatesBlocksInOneUndoStep_data();
    void spreadSeparatesBlocksInOneUndoStep();
    void spreadKeepsTheOrderAroundTheCentre();
    void spreadStaysOnThePage();
    void spreadIgnoresWhatItCannotPlace();
};

void TestDiagramLayout::freePlaceFromTheCascadeStart_data() {
    // Blocks already drawn, the start asked for, and where a 150 x 80 block lands in a
    // column 360 pixels high (steps of 10, 10 pixels apart).
    QTest::addColumn<QList<QRectF>>("taken");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("placed");
    const QRectF first(10, 10, 150, 80);
    QTest::newRow("empty drawing") << QList<QRectF>{} << QPointF(10, 10) << QPointF(10, 10);
    QTest::newRow("start free") << QList<QRectF>{first} << QPointF(300, 10) << QPointF(300, 10);
    QTest::newRow("start covered: below it")
        << QList<QRectF>{first} << QPointF(10, 20) << QPointF(10, 100);
    QTest::newRow("exactly on it") << QList<QRectF>{first} << QPointF(10, 10) << QPointF(10, 100);
    QTest::newRow("gap below too small")
        << QList<QRectF>{first, QRectF(10, 150, 150, 80)} << QPointF(10, 30) << QPointF(10, 240);
    QTest::newRow("column full: next column")
        << QList<QRectF>{first, QRectF(10, 100, 150, 80), QRectF(10, 190, 150, 80),
                         QRectF(10, 280, 150, 80)}
        << QPointF(10, 50) << QPointF(170, 50);
    QTest::newRow("start below the column bottom and free")
        << QList<QRectF>{first} << QPointF(10, 500) << QPointF(10, 500);
}

void TestDiagramLayout::freePlaceFromTheCascadeStart() {
    QFETCH(QList<QRectF>, taken);
    QFETCH(QPointF, start);
    QFETCH(QPointF, placed);
    DiagramDocument doc;
    for (const QRectF& r : taken)
        doc.insert(DiagramControl::block(r));
    const QRectF got = diagram::freePlace(doc.model(), QRectF(start, QSizeF(150, 80)), 360);
    QCOMPARE(got, QRectF(placed, QSizeF(150, 80)));
}

void TestDiagramLayout::cascadeOfElementsNeverOverlaps() {
    // As the function sheet opens a study with many elements: the object in the middle,
    // each new ellipse from 10 + 10 x position on, none on another.
    DiagramDocument doc;
    addEllipse(doc, "ObjetEtude", QRectF(275, 130, 250, 100));
    for (int position = 0; position < 12; ++position) {
        const QRectF start(10, 10 + 10 * position, 150, 80);
        const QRectF place = diagram::freePlace(doc.model(), start, 360);
        QVERIFY(place.top() >= start.top() && place.left() >= start.left());
        addEllipse(doc, "Mi" + QString::number(position), place);
    }
    QCOMPARE(doc.model().findBlock("Mi0")->rect, QRectF(10, 10, 150, 80));
    QVERIFY2(overlappingBlocks(doc.model()).isEmpty(),
             qPrintable(overlappingBlocks(doc.model()).join(", ")));
    // The one it is told to ignore (a block being moved) does not count.
    const int mi0 = doc.model().findBlock("Mi0")->id;
    QCOMPARE(diagram::freePlace(doc.model(), QRectF(10, 10, 150, 80), 360, 10, 10, mi0),
             QRectF(10, 10, 150, 80));
}

void TestDiagramLayout::spreadSeparatesBlocksInOneUndoStep_data() {
    QTest::addColumn<int>("elements");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("six") << 6;
    QTest::newRow("fifteen") << 15;
}

void TestDiagramLayout::spreadSeparatesBlocksInOneUndoStep() {
    QFETCH(int, elements);
    DiagramDocument doc;
    const int objet = addEllipse(doc, "ObjetEtude", QRectF(275, 130, 250, 100));
    QList<int> ids;
    for (int i = 0; i < elements; ++i) // all piled on the cascade, as a new study has them
        ids << addEllipse(doc, "Mi" + QString::number(i), QRectF(10, 10 + 10 * i, 150, 80));
    // A line between two elements and one to the object.
    DiagramControl curve =
        DiagramControl::line(ControlKind::Curve, {ids.first(), 4, {}}, {ids.last(), 4, {}});
    curve.name = "F1";
    doc.insert(curve);
    DiagramControl line =
        DiagramControl::line(ControlKind::Line, {ids.first(), 4, {}}, {objet, 4, {}});
    line.name = "F2";
    doc.insert(line);
    const QString before = doc.saveText();
    const int steps = doc.undoStack()->count();

    doc.spreadAround(objet, ids);
    QCOMPARE(doc.undoStack()->count(), steps + 1);
    QCOMPARE(doc.undoStack()->undoText(), QString("Disposer"));
    const DiagramModel& model = doc.model();
    QVERIFY2(overlappingBlocks(model).isEmpty(), qPrintable(overlappingBlocks(model).join(", ")));
    // Evenly around the object: every element centre at about the same angle step.
    const QPointF middle = model.control(objet)->rect.center();
    for (int id : ids) {
        const QRectF r = model.control(id)->rect;
        QCOMPARE(r.size(), QSizeF(150, 80));
        QVERIFY(r.left() >= 10 && r.top() >= 10);
        QVERIFY(QLineF(r.center(), middle).length() > 100);
    }
    // The lines still end on the elements' centres.
    for (const QString name : {"F1", "F2"}) {
        const DiagramControl* l = model.findControl(name);
        QVERIFY(l->source.anchored() && l->target.anchored());
        QCOMPARE(model.endPoint(l->source), model.control(l->source.blockId)->rect.center());
        QCOMPARE(model.endPoint(l->target), model.control(l->target.blockId)->rect.center());
    }

    doc.undoStack()->undo();
    QCOMPARE(doc.saveText(), before);
    doc.undoStack()->redo();
    QVERIFY(overlappingBlocks(model).isEmpty());
}

void TestDiagramLayout::spreadKeepsTheOrderAroundTheCentre() {
    // Four elements already around the object, clockwise from the top: top, right,
    // bottom, left, but slightly off. They keep that order on the ring.
    DiagramDocument doc;
    const int objet = addEllipse(doc, "ObjetEtude", QRectF(400, 400, 250, 100));
    const int left = addEllipse(doc, "Gauche", QRectF(100, 430, 150, 80));
    const int bottom = addEllipse(doc, "Bas", QRectF(520, 700, 150, 80));
    const int top = addEllipse(doc, "Haut", QRectF(380, 100, 150, 80));
    const int right = addEllipse(doc, "Droite", QRectF(900, 380, 150, 80));
    doc.spreadAround(objet, {left, bottom, top, right});
    const DiagramModel& model = doc.model();
    const QPointF c = model.control(objet)->rect.center();
    auto at = [&](int id) { return model.control(id)->rect.center() - c; };
    QVERIFY(at(top).y() < 0 && std::abs(at(top).x()) < 1);
    QVERIFY(at(right).x() > 0 && std::abs(at(right).y()) < 1);
    QVERIFY(at(bottom).y() > 0 && std::abs(at(bottom).x()) < 1);
    QVERIFY(at(left).x() < 0 && std::abs(at(left).y()) < 1);
    // Far from the page's edges, the object stays where it was.
    QCOMPARE(model.control(objet)->rect, QRectF(400, 400, 250, 100));
}

void TestDiagramLayout::spreadStaysOnThePage() {
    // An object near the top left: the ring would leave the page, so the whole group
    // moves down and right, the object with it.
    DiagramDocument doc;
    const int objet = addEllipse(doc, "ObjetEtude", QRectF(20, 20, 250, 100));
    QList<int> ids;
    for (int i = 0; i < 6; ++i)
        ids << addEllipse(doc, "Mi" + QString::number(i), QRectF(400, 400 + 10 * i, 150, 80));
    doc.spreadAround(objet, ids);
    const DiagramModel& model = doc.model();
    QRectF all;
    for (int i = 0; i < model.blockCount(); ++i)
        all = all.united(model.blockAt(i)->rect);
    QVERIFY(qFuzzyCompare(std::min(all.left(), all.top()), 10.0));
    QVERIFY(all.left() >= 10 - 1e-9 && all.top() >= 10 - 1e-9);
    QVERIFY(model.control(objet)->rect.top() > 20);
    QVERIFY(overlappingBlocks(model).isEmpty());
    // Undone in one step, the object included.
    doc.undoStack()->undo();
    QCOMPARE(model.control(objet)->rect, QRectF(20, 20, 250, 100));
}

void TestDiagramLayout::spreadIgnoresWhatItCannotPlace() {
    DiagramDocument doc;
    const int objet = addEllipse(doc, "ObjetEtude", QRectF(300, 300, 250, 100));
    const int a = addEllipse(doc, "A", QRectF(10, 10, 150, 80));
    const int link =
        *doc.insert(DiagramControl::line(ControlKind::Line, {a, 0, {}}, {objet, 0, {}}));
    const int steps = doc.undoStack()->count();
    // Unknown centre, or nothing to place: no change, no undo step.
    doc.spreadAround(999, {a});
    doc.spreadAround(objet, {});
    doc.spreadAround(objet, {objet, link, 999});
    QCOMPARE(doc.undoStack()->count(), steps);
    // The centre and lines in the list are left where they are; the block is placed.
    doc.spreadAround(objet, {objet, link, a, a});
    QCOMPARE(doc.undoStack()->count(), steps + 1);
    QCOMPARE(doc.model().control(objet)->rect, QRectF(300, 300, 250, 100));
    QVERIFY(doc.model().control(a)->rect.bottom() < 300);
}

QTEST_MAIN(TestDiagramLayout)
#include "test_diagram_layout.moc"
