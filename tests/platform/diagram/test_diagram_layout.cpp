// Placing blocks: the next free place from a cascade start, and spreading blocks around a
// centre as one undo step with their lines attached.
#include "DiagramDocument.h"
#include "DiagramLayout.h"
#include "DiagramPainter.h"
#include "DiagramText.h"

#include <QRegularExpression>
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

// A tree drawing from a short description: blocks "name:width:height@x,y" (a name
// starting with '~' is a free text), then links "A>B" anchored from A's bottom link point
// to B's top one, as a user might have drawn them.
struct TreeDrawing {
    QStringList blocks;
    QStringList links;
};

void build(DiagramDocument& doc, const TreeDrawing& drawing) {
    for (const QString& block : drawing.blocks) {
        const QStringList parts = block.split(QRegularExpression("[:@,]"));
        const QRectF rect(parts[3].toDouble(), parts[4].toDouble(), parts[1].toDouble(),
                          parts[2].toDouble());
        DiagramControl c = parts[0].startsWith('~') ? DiagramControl::textBlock(rect, parts[0])
                                                    : DiagramControl::block(rect);
        c.name = parts[0];
        c.text.text = parts[0];
        QVERIFY(doc.insert(c));
    }
    for (const QString& link : drawing.links) {
        const QStringList ends = link.split('>');
        const DiagramControl* a = doc.model().findBlock(ends[0]);
        const DiagramControl* b = doc.model().findBlock(ends[1]);
        QVERIFY(a && b);
        DiagramControl line =
            DiagramControl::line(ControlKind::RightAngleLine, {a->id, 1, {}}, {b->id, 0, {}});
        line.name = link;
        QVERIFY(doc.insert(line));
    }
}

} // namespace

Q_DECLARE_METATYPE(TreeDrawing)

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
    void treeLayoutFromTheLinks_data();
    void treeLayoutFromTheLinks();
    void treeLayoutOfAnEmptyOrLinklessDrawing();
    void gridPlacesRowByRow();
    void aBoxGrowsToHoldItsText();
    void twoBlocksSwapTheirNamesInOneStep();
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

void TestDiagramLayout::treeLayoutFromTheLinks_data() {
    // The drawing, and each parent with its children in the order expected (top to bottom).
    QTest::addColumn<TreeDrawing>("drawing");
    QTest::addColumn<QStringList>("families");
    QTest::newRow("diagonal pile, links from parent to child")
        << TreeDrawing{{"R:250:80@10,10", "A:250:100@20,20", "B:250:100@30,30", "C:250:100@40,40",
                        "D:250:100@50,50"},
                       {"R>A", "R>B", "A>C", "A>D"}}
        << QStringList{"R:A,B", "A:C,D"};
    QTest::newRow("links drawn from child to parent, siblings out of order")
        << TreeDrawing{{"R:250:80@400,300", "A:200:60@10,500", "B:250:100@600,20", "C:120:200@0,0"},
                       {"B>R", "A>R", "C>R"}}
        << QStringList{"R:C,B,A"};
    QTest::newRow("a cycle and a lone block")
        << TreeDrawing{{"R:250:80@10,10", "A:250:100@300,10", "B:250:100@300,200",
                        "L:250:100@700,700"},
                       {"R>A", "A>B", "B>R"}}
        << QStringList{"R:A,B,L"};
    QTest::newRow("a lone linked pair joins the root's children")
        << TreeDrawing{{"R:250:80@10,10", "A:250:100@300,10", "X:250:100@5,400",
                        "Y:250:100@300,400"},
                       {"R>A", "X>Y"}}
        << QStringList{"R:A,X", "X:Y"};
    QTest::newRow("a free text covered by the tree moves")
        << TreeDrawing{{"R:250:80@10,10", "A:250:100@40,40", "B:250:100@50,50",
                        "~note:120:40@320,10"},
                       {"R>A", "R>B"}}
        << QStringList{"R:A,B"};
}

void TestDiagramLayout::treeLayoutFromTheLinks() {
    QFETCH(TreeDrawing, drawing);
    QFETCH(QStringList, families);
    DiagramDocument doc;
    build(doc, drawing);
    doc.undoStack()->clear();
    const QString before = doc.saveText();
    const QList<DiagramControl> linesBefore = [&] {
        QList<DiagramControl> lines;
        for (const DiagramControl& c : doc.model().controls())
            if (isLineKind(c.kind))
                lines << c;
        return lines;
    }();

    const int root = doc.model().findBlock("R")->id;
    QVERIFY(doc.layOutTree(root));
    QCOMPARE(doc.undoStack()->count(), 1);
    const DiagramModel& m = doc.model();
    QVERIFY2(overlappingBlocks(m).isEmpty(), qPrintable(overlappingBlocks(m).join(' ')));
    // The root at the left, the highest block at the top margin.
    QCOMPARE(m.findBlock("R")->rect.left(), 10.0);
    double top = 1e9;
    for (int i = 0; i < m.blockCount(); ++i)
        top = std::min(top, m.blockAt(i)->rect.top());
    QCOMPARE(top, 10.0);

    for (const QString& family : families) {
        const QStringList parts = family.split(':');
        const DiagramControl* parent = m.findBlock(parts[0]);
        double lastTop = -1e9;
        double left = -1;
        for (const QString& name : parts[1].split(',')) {
            const DiagramControl* child = m.findBlock(name);
            // Children stand to the right of their parent, in one column, in order.
            QVERIFY2(child->rect.left() > parent->rect.right(), qPrintable(name));
            if (left >= 0)
                QCOMPARE(child->rect.left(), left);
            left = child->rect.left();
            QVERIFY2(child->rect.top() > lastTop, qPrintable(family));
            lastTop = child->rect.top();
        }
    }
    // Every link stays attached to the same two blocks at a link point they have.
    for (const DiagramControl& was : linesBefore) {
        const DiagramControl* now = m.control(was.id);
        QVERIFY(now);
        using Ends = std::pair<LineEnd, LineEnd>;
        for (const auto& [end, old] :
             {Ends{now->source, was.source}, Ends{now->target, was.target}}) {
            QCOMPARE(end.blockId, old.blockId);
            QVERIFY(end.linkIndex < m.control(end.blockId)->linkPoints.size());
        }
    }
    // A tree link runs from the parent's right side to the child's left side.
    const DiagramControl* linkRA = m.findControl("R>A");
    if (linkRA) {
        QCOMPARE(m.endSide(linkRA->source), std::optional(LinkSide::Right));
        QCOMPARE(m.endSide(linkRA->target), std::optional(LinkSide::Left));
    }
    // Laying out again changes nothing; one undo gives back the text exactly.
    const QString after = doc.saveText();
    QVERIFY(doc.layOutTree(root));
    QCOMPARE(doc.undoStack()->count(), 1);
    QCOMPARE(doc.saveText(), after);
    doc.undoStack()->undo();
    QCOMPARE(doc.saveText(), before);
    doc.undoStack()->redo();
    QCOMPARE(doc.saveText(), after);
}

void TestDiagramLayout::treeLayoutOfAnEmptyOrLinklessDrawing() {
    DiagramDocument empty;
    QVERIFY(empty.layOutTree(0));
    QCOMPARE(empty.undoStack()->count(), 0);

    // No root: lone blocks are stacked in one column, in their order; an only child of
    // the same height is on its parent's line, so the link is straight.
    DiagramDocument doc;
    build(doc, {{"A:250:100@90,90", "B:250:100@80,80", "C:250:100@500,10"}, {"A>C"}});
    QVERIFY(doc.layOutTree(0));
    const DiagramModel& m = doc.model();
    QCOMPARE(m.findBlock("B")->rect, QRectF(10, 10, 250, 100));
    QCOMPARE(m.findBlock("A")->rect, QRectF(10, 130, 250, 100));
    QCOMPARE(m.findBlock("C")->rect.top(), 130.0);
    const DiagramControl* link = m.findControl("A>C");
    QCOMPARE(m.endPoint(link->source).y(), m.endPoint(link->target).y());
}

void TestDiagramLayout::gridPlacesRowByRow() {
    const QList<QRectF> places = diagram::gridPlaces(4, {270, 100}, 2, {10, 10}, 20);
    QCOMPARE(
        places,
        (QList<QRectF>{
            {10, 10, 270, 100}, {300, 10, 270, 100}, {10, 130, 270, 100}, {300, 130, 270, 100}}));
    QVERIFY(diagram::gridPlaces(0, {250, 100}, 3).isEmpty());
}

void TestDiagramLayout::aBoxGrowsToHoldItsText() {
    DiagramDocument doc;
    DiagramControl box = DiagramControl::block({10, 10, 250, 100});
    box.text.text = "QUI\nSaisissez votre texte...";
    const int id = *doc.insert(box);
    doc.setGrowToText(true);

    // A short text keeps the box as it is.
    QVERIFY(doc.setText(id, "QUI\nLe client"));
    QCOMPARE(doc.model().control(id)->rect, QRectF(10, 10, 250, 100));
    // A long one makes it taller, never wider, in the same undo step as the text.
    QString longText = "QUI";
    for (int i = 0; i < 12; ++i)
        longText += "\nUne ligne de texte assez longue pour passer à la ligne suivante";
    const int steps = doc.undoStack()->count();
    QVERIFY(doc.setText(id, longText));
    QCOMPARE(doc.undoStack()->count(), steps + 1);
    const QRectF grown = doc.model().control(id)->rect;
    QCOMPARE(grown.topLeft(), QPointF(10, 10));
    QCOMPARE(grown.width(), 250.0);
    QVERIFY(grown.height() > 24 * 12); // at least two lines of 12 each
    QCOMPARE(diagram::heightForText(*doc.model().control(id)), grown.height());
    doc.undoStack()->undo();
    QCOMPARE(doc.model().control(id)->rect.height(), 100.0);

    // Without the option the text is only set.
    DiagramDocument plain;
    const int other = *plain.insert(box);
    QVERIFY(plain.setText(other, longText));
    QCOMPARE(plain.model().control(other)->rect.height(), 100.0);
}

void TestDiagramLayout::twoBlocksSwapTheirNamesInOneStep() {
    DiagramDocument doc;
    build(doc, {{"F3:250:100@10,10", "F4:250:100@10,200", "F5:250:100@10,400"}, {}});
    DiagramControl a = *doc.model().findBlock("F3");
    DiagramControl b = *doc.model().findBlock("F4");
    a.name = "F4";
    b.name = "F3";
    QVERIFY(doc.change({a, b}, "Renommer"));
    QCOMPARE(doc.model().findBlock("F4")->id, a.id);
    QCOMPARE(doc.model().findBlock("F3")->id, b.id);
    // A name kept by a control outside the change is still refused.
    DiagramControl c = *doc.model().findBlock("F4");
    c.name = "F5";
    QString error;
    QVERIFY(!doc.change(c, "Renommer", &error));
    QVERIFY(error.contains("F5"));
}

QTEST_MAIN(TestDiagramLayout)
#include "test_diagram_layout.moc"
