// The drawing without a view: names, lookup, anchors, text form, damaged texts, undo.
#include "DiagramDocument.h"
#include "DiagramText.h"

#include <QFile>
#include <QUndoStack>
#include <QtTest>

using namespace zetan;

// Lets QTest::addColumn and QFETCH carry a DiagramControl through a QVariant.
Q_DECLARE_METATYPE(zetan::DiagramControl)

namespace {

// The standard box of the preliminary sheets: grey pen 2, text top-left, four link points.
DiagramControl box(const QString& name, const QRectF& rect, const QString& text) {
    DiagramControl c = DiagramControl::block(rect);
    c.name = name;
    c.pen = {QColor(128, 128, 128), 2, false};
    c.text = {text, HAlign::Left, VAlign::Top, true};
    return c;
}

// ZETAN_TEST_DATA is supplied by the build. A missing file stops the whole run through qFatal
// instead of failing one test.
QString fixture(const QString& name) {
    QFile file(QStringLiteral(ZETAN_TEST_DATA "/diagram/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Every slot is defined out of line below, and each builds its own DiagramDocument, so no state
// passes between tests.
class TestDiagramDocument : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void anchorsFollowBlocksAfterReload();
    void usedNamesAreRefused();
    void lookup();
    void removingABlockFreesItsLines();
    void clearingLinkPointsFreesLines();
    void undoRedoGivesBackTheSameTexts();
    void damagedTextLeavesDrawingAsItWas_data();
    void damagedTextLeavesDrawingAsItWas();
    void emptyAndWindowsTexts();
    void fixtureLoads();
    void textsWithoutTheLaterFieldsStayAsTheyWere();
};

void TestDiagramDocument::roundTrip_data() {
    QTest::addColumn<DiagramControl>("control");

    // The text mixes quotes, a backslash, a newline, a tab and accented letters, so the quoting of
    // the saved text is exercised.
    DiagramControl full = box(QStringLiteral("Qui"), QRectF(10.5, 20, 250, 100),
                              QStringLiteral("OÙ \"quoi\" \\ ici\nSaisissez votre texte...\tfin"));
    full.shape = BlockShape::Ellipse;
    full.fill = QColor(255, 230, 128);
    full.gradient = Gradient::Diagonal;
    full.brush = BrushStyle::Cross;
    full.shadow = true;
    full.transparency = 40;
    full.font = {QStringLiteral("DejaVu Sans"), 12, QColor(0, 0, 255), true};
    full.text.hAlign = HAlign::Right;
    full.text.vAlign = VAlign::Bottom;
    full.text.wordWrap = false;
    full.pen.dashed = true;
    // These two link points replace the four that box() gives.
    full.linkPoints = {{LinkSide::Up, {0.5, 0.5}}, {LinkSide::Right, {1, 0.25}}};
    QTest::newRow("block with every look") << full;

    DiagramControl gone = box(QStringLiteral("F3"), QRectF(10, 10, 250, 100),
                              QStringLiteral("F3 : Résister aux chocs"));
    gone.ref = QStringLiteral("12");
    gone.hint = QStringLiteral("La fonction « Résister » a été supprimée.");
    gone.font.strikeOut = true;
    QTest::newRow("block with a reference, a hint, struck through") << gone;

    // The fill carries an alpha of 128, so the round trip must keep transparency in the colour.
    DiagramControl cleared = box(QStringLiteral("Vide"), QRectF(0, 0, 8, 8), QString());
    cleared.linkPoints.clear();
    cleared.shape = BlockShape::None;
    cleared.fill = QColor(10, 20, 30, 128);
    QTest::newRow("block without link points") << cleared;

    DiagramControl text = DiagramControl::textBlock(QRectF(20, 20, 120, 32), QStringLiteral("F1"));
    QTest::newRow("text block") << text;

    // The first LineEnd field is a block id, as blockId in fixtureLoads shows. Here both ends are
    // free points, one with a fractional, negative coordinate.
    DiagramControl line = DiagramControl::line(ControlKind::Line, LineEnd{0, 0, {1.25, -3}},
                                               LineEnd{0, 0, {400, 300}});
    line.name = QStringLiteral("libre");
    line.pen = {Qt::green, 4, false};
    line.font = {QStringLiteral("Carlito"), 8, Qt::green, true};
    line.text.text = QStringLiteral("F2");
    QTest::newRow("straight line with free ends") << line;
}

void TestDiagramDocument::roundTrip() {
    QFETCH(DiagramControl, control);
    DiagramDocument doc;
    // insert yields an id when it accepts a control and an empty result when it refuses one, so
    // the dereference relies on these names being free.
    const int a = *doc.insert(box(QStringLiteral("Mi1"), QRectF(10, 10, 150, 80), "A"));
    const int b = *doc.insert(box(QStringLiteral("Mi2"), QRectF(300, 10, 150, 80), "B"));
    doc.insert(control);
    // Each line kind, anchored, beside the control under test.
    for (ControlKind kind : {ControlKind::Curve, ControlKind::RightAngleLine}) {
        // Each line is anchored to link point 3 of a and link point 2 of b. requiresConnection and
        // a dashed pen are set so those fields also go through the text.
        DiagramControl l = DiagramControl::line(kind, LineEnd{a, 3, {}}, LineEnd{b, 2, {}});
        l.requiresConnection = true;
        l.pen = {Qt::blue, 4, true};
        l.text.text = kind == ControlKind::Curve ? QStringLiteral("F1") : QString();
        doc.insert(l);
    }
    const QString saved = doc.saveText();

    DiagramDocument copy;
    QVERIFY(copy.loadText(saved));
    QCOMPARE(copy.model().controls(), doc.model().controls());
    // A second save must give the same text, not just equal controls, so the written form is
    // stable.
    QCOMPARE(copy.saveText(), saved);
}

void TestDiagramDocument::anchorsFollowBlocksAfterReload() {
    DiagramDocument doc;
    const int a = *doc.insert(box(QStringLiteral("Mi1"), QRectF(10, 10, 150, 80), "A"));
    const int b = *doc.insert(box(QStringLiteral("ObjetEtude"), QRectF(300, 200, 250, 100), "O"));
    // The line is anchored to link point 1 of Mi1 and link point 0 of the target block.
    DiagramControl f =
        DiagramControl::line(ControlKind::Line, LineEnd{a, 1, {}}, LineEnd{b, 0, {}});
    f.name = QStringLiteral("F1");
    doc.insert(f);

    DiagramDocument reloaded;
    QVERIFY(reloaded.loadText(doc.saveText()));
    DiagramControl target = *reloaded.model().findBlock(QStringLiteral("ObjetEtude"));
    target.rect = QRectF(600, 400, 300, 100);
    reloaded.change(target, QStringLiteral("Déplacer"));

    const DiagramControl* line = reloaded.model().findControl(QStringLiteral("F1"));
    QVERIFY(line);
    // Anchors are kept as a block id and a link point index, so the end follows the new rect: 600
    // + 0.5 × 300 = 750 across, and 400 + 0 × 100 = 400 down.
    QCOMPARE(reloaded.model().endPoint(line->target), QPointF(750, 400)); // middle of the top
    // Mi1 is unmoved: 10 + 0.5 × 150 = 85 and 10 + 1 × 80 = 90.
    QCOMPARE(reloaded.model().endPoint(line->source), QPointF(85, 90));   // bottom of Mi1
}

void TestDiagramDocument::usedNamesAreRefused() {
    DiagramDocument doc;
    const int a = *doc.insert(box(QStringLiteral("Mi1"), QRectF(10, 10, 150, 80), "A"));
    const int b = *doc.insert(box(QStringLiteral("Mi2"), QRectF(300, 10, 150, 80), "B"));
    DiagramControl f =
        DiagramControl::line(ControlKind::Curve, LineEnd{a, 0, {}}, LineEnd{b, 0, {}});
    f.name = QStringLiteral("F1");
    doc.insert(f);
    const QString before = doc.saveText();
    // The step count is taken so the refusals below can be shown to add no undo step.
    const int steps = doc.undoStack()->count();

    // A second line of the same name (a stale line after moving functions).
    QString error;
    QVERIFY2(!doc.insert(f, &error), "a used name was accepted");
    QVERIFY(error.contains(QStringLiteral("F1")));
    QVERIFY(!doc.setName(a, QStringLiteral("Mi2")));
    // Blocks and lines share one set of names, so a block cannot take "F1" while a line holds it.
    QVERIFY(!doc.insert(box(QStringLiteral("F1"), QRectF(0, 0, 10, 10), "")));
    QCOMPARE(doc.saveText(), before);
    QCOMPARE(doc.undoStack()->count(), steps);

    // Unnamed controls never clash; a freed name can be used again.
    doc.insert(box(QString(), QRectF(0, 0, 10, 10), ""));
    doc.insert(box(QString(), QRectF(0, 0, 10, 10), ""));
    // Removing the line frees "F1", and the same control, still anchored to a and b, is accepted
    // again.
    doc.remove({doc.model().findControl(QStringLiteral("F1"))->id});
    doc.insert(f);
    QVERIFY(doc.model().findControl(QStringLiteral("F1")));
}

void TestDiagramDocument::lookup() {
    DiagramDocument doc;
    const int a = *doc.insert(box(QStringLiteral("Qui"), QRectF(10, 10, 250, 100), "QUI\nx"));
    doc.insert(DiagramControl::textBlock(QRectF(20, 20, 100, 30), QStringLiteral("libre")));
    DiagramControl f =
        DiagramControl::line(ControlKind::Line, LineEnd{a, 0, {}}, LineEnd{0, 0, {}});
    f.name = QStringLiteral("F1");
    doc.insert(f);
    const DiagramModel& m = doc.model();

    QCOMPARE(m.findBlock(QStringLiteral("Qui"))->id, a);
    QVERIFY(!m.findBlock(QStringLiteral("F1"))); // a line is not a block
    QCOMPARE(m.findControl(QStringLiteral("F1"))->kind, ControlKind::Line);
    QVERIFY(!m.findControl(QStringLiteral("Quoi")));
    QVERIFY(!m.findControl(QString()));
    // The text block counts as a block, while the line does not.
    QCOMPARE(m.blockCount(), 2);
    QCOMPARE(m.blockAt(0)->kind, ControlKind::Block);
    QCOMPARE(m.blockAt(0)->text.text, QStringLiteral("QUI\nx"));
    QCOMPARE(m.blockAt(1)->kind, ControlKind::TextBlock);
    // Indexes out of range give null, not an assertion.
    QVERIFY(!m.blockAt(2));
    QVERIFY(!m.blockAt(-1));

    // Block order follows the drawing order.
    doc.sendToBack({m.blockAt(1)->id});
    QCOMPARE(m.blockAt(0)->text.text, QStringLiteral("libre"));
}

void TestDiagramDocument::removingABlockFreesItsLines() {
    DiagramDocument doc;
    const int a = *doc.insert(box(QStringLiteral("Mi1"), QRectF(0, 0, 100, 50), ""));
    const int b = *doc.insert(box(QStringLiteral("Mi2"), QRectF(300, 0, 100, 50), ""));
    const int l = *doc.insert(
        DiagramControl::line(ControlKind::RightAngleLine, LineEnd{a, 3, {}}, LineEnd{b, 2, {}}));
    const QString before = doc.saveText();

    doc.remove({b});
    const DiagramControl* line = doc.model().control(l);
    QVERIFY(!line->target.anchored());
    // Link point 2 of Mi2 is at 300 + 0 × 100 = 300 across and 0 + 0.5 × 50 = 25 down, and the
    // freed end keeps that spot.
    QCOMPARE(line->target.point, QPointF(300, 25)); // where the link point was
    QVERIFY(line->source.anchored());
    DiagramDocument reloaded;
    QVERIFY(reloaded.loadText(doc.saveText())); // a saved drawing never points at a missing block

    doc.undoStack()->undo();
    // Undo puts back both the block and the line's anchor, since the text equals the one saved
    // before.
    QCOMPARE(doc.saveText(), before);
}

void TestDiagramDocument::clearingLinkPointsFreesLines() {
    DiagramDocument doc;
    const int a = *doc.insert(box(QStringLiteral("Mi1"), QRectF(0, 0, 100, 50), ""));
    const int l = *doc.insert(
        DiagramControl::line(ControlKind::Line, LineEnd{a, 3, {}}, LineEnd{0, 0, {500, 0}}));
    DiagramControl block = *doc.model().control(a);
    block.linkPoints = {{LinkSide::Up, {0.5, 0.5}}};
    // The line used link point 3, which no longer exists once only one point is left, so its
    // source end is freed.
    doc.change(block, QStringLiteral("Points de liaison"));
    QVERIFY(!doc.model().control(l)->source.anchored());
    DiagramDocument reloaded;
    QVERIFY(reloaded.loadText(doc.saveText()));
    QCOMPARE(reloaded.model().count(), 2);
}

void TestDiagramDocument::undoRedoGivesBackTheSameTexts() {
    DiagramDocument doc;
    // texts[i] is the saved form after i steps, starting from the empty drawing.
    QStringList texts{doc.saveText()};
    const int a = *doc.insert(box(QStringLiteral("Mi1"), QRectF(10, 10, 150, 80), "A"));
    texts << doc.saveText();
    const int b = *doc.insert(box(QStringLiteral("Mi2"), QRectF(300, 10, 150, 80), "B"));
    texts << doc.saveText();
    doc.insert(DiagramControl::line(ControlKind::Curve, LineEnd{a, 0, {}}, LineEnd{b, 0, {}}));
    texts << doc.saveText();

    DiagramControl moved = *doc.model().control(a);
    moved.rect.translate(40, 16);
    doc.change(moved, QStringLiteral("Déplacer"));
    texts << doc.saveText();
    moved.rect.setSize(QSizeF(200, 120));
    doc.change(moved, QStringLiteral("Redimensionner"));
    texts << doc.saveText();
    doc.setText(b, QStringLiteral("Nouveau\ntexte"));
    texts << doc.saveText();
    DiagramControl looks = *doc.model().control(b);
    looks.fill = Qt::yellow;
    looks.pen = {Qt::red, 3, true};
    doc.change(looks, QStringLiteral("Couleur"));
    texts << doc.saveText();
    doc.bringToFront({a});
    texts << doc.saveText();
    doc.remove({a});
    texts << doc.saveText();

    // A change that changes nothing makes no step.
    doc.setText(b, QStringLiteral("Nouveau\ntexte"));
    // Ten texts were saved with nine steps between them, so the repeated setText must not have
    // pushed a tenth.
    QCOMPARE(doc.undoStack()->count(), int(texts.size()) - 1);

    // Undo walks from texts[8] back to texts[0], then redo walks forward to texts[9].
    for (int i = int(texts.size()) - 2; i >= 0; --i) {
        doc.undoStack()->undo();
        QCOMPARE(doc.saveText(), texts[i]);
    }
    for (int i = 1; i < texts.size(); ++i) {
        doc.undoStack()->redo();
        QCOMPARE(doc.saveText(), texts[i]);
    }
}

void TestDiagramDocument::damagedTextLeavesDrawingAsItWas_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("detail");
    const QString head = QStringLiteral("ZETAN-DESSIN 1\n");
    // A complete, valid block record with a single link point. Each row damages it in one place.
    const QString block =
        QStringLiteral("block id=1 name=\"A\" pen=#000000,1,solid font=\"Carlito\" size=10 "
                       "colour=#000000 bold=0 text=\"a\" halign=centre valign=centre wrap=1 x=0 "
                       "y=0 w=10 h=10 shape=rectangle fill=#ffffff gradient=none brush=solid "
                       "shadow=0 transparency=0 links=\"up:0.5:0\"");
    // A line record whose from end is filled in through %1 and whose to end is a free point.
    const QString line =
        QStringLiteral("line id=2 name=\"\" pen=#000000,1,solid font=\"Carlito\" size=10 "
                       "colour=#000000 bold=0 text=\"\" halign=centre valign=centre wrap=1 "
                       "from=%1 to=@5,5 requires=0");
    QTest::newRow("not a drawing") << QStringLiteral("Bonjour\n") << "pas un dessin";
    QTest::newRow("newer version") << QStringLiteral("ZETAN-DESSIN 2\nend 0\n") << "version";
    QTest::newRow("truncated") << head + block + "\n"
                               << "tronqué";
    QTest::newRow("cut in a record") << head + block.left(60) << "ligne 2";
    // The closing count says 2 while only one record was given.
    QTest::newRow("count differs") << head + block + "\nend 2\n"
                                   << "nombre";
    QTest::newRow("unknown record") << head + "square id=1\nend 1\n"
                                    << "type";
    QTest::newRow("unknown key") << head + block + " size2=3\nend 1\n"
                                 << "size2";
    QTest::newRow("bad number") << head + QString(block).replace("w=10", "w=dix") + "\nend 1\n"
                                << "dix";
    QTest::newRow("negative size") << head + QString(block).replace("h=10", "h=-4") + "\nend 1\n"
                                   << "-4";
    QTest::newRow("open quote") << head + QString(block).replace("links=\"up:0.5:0\"",
                                                                 "links=\"up:0.5:0")
                                << "guillemet";
    QTest::newRow("bad colour") << head + QString(block).replace("fill=#ffffff", "fill=blanc") +
                                       "\nend 1\n"
                                << "blanc";
    // A record is read to its end; the first fault is the one told, and a field cut short
    // is never read past its parts.
    QTest::newRow("first fault told")
        << head + QString(block).replace("w=10", "w=dix").replace("fill=#ffffff", "fill=blanc") +
               "\nend 1\n"
        << "« dix »";
    // The pen has three parts, and only two are given.
    QTest::newRow("pen cut short")
        << head + QString(block).replace("pen=#000000,1,solid", "pen=#000000,1") + "\nend 1\n"
        << "trait « #000000,1 »";
    QTest::newRow("line end cut short")
        << head + block + "\n" + QString(line).arg("1") + "\nend 2\n"
        << "extrémité « 1 »";
    // Link point coordinates are fractions of the block's rect, and 1.5 lies past its edge.
    QTest::newRow("link point outside")
        << head + QString(block).replace("up:0.5:0", "up:1.5:0") + "\nend 1\n"
        << "point de liaison";
    // Non-finite numbers pass every comparison; each place that takes a number refuses them.
    QTest::newRow("line end NaN") << head + block + "\n" +
                                         QString(line).arg("1:0").replace("@5,5", "@nan,5") +
                                         "\nend 2\n"
                                  << "@nan,5";
    QTest::newRow("line end infinite")
        << head + block + "\n" + QString(line).arg("@5,-inf") + "\nend 2\n"
        << "@5,-inf";
    QTest::newRow("link point NaN")
        << head + QString(block).replace("up:0.5:0", "up:nan:0") + "\nend 1\n"
        << "point de liaison";
    QTest::newRow("size NaN") << head + QString(block).replace("w=10", "w=nan") + "\nend 1\n"
                              << "nan";
    // Two records with id 1 but different names: the fault is the id.
    QTest::newRow("same id twice")
        << head + block + "\n" + QString(block).replace("\"A\"", "\"B\"") + "\nend 2\n"
        << "identifiant";
    // Different ids but the same name "A": the fault is the name.
    QTest::newRow("same name twice")
        << head + block + "\n" + QString(block).replace("id=1", "id=3") + "\nend 2\n"
        << "« A »";
    QTest::newRow("anchor on missing block") << head + block + "\n" + line.arg("9:0") + "\nend 2\n"
                                             << "bloc absent";
    // Block 1 has a single link point, index 0, so index 1 is missing.
    QTest::newRow("anchor on missing link point")
        << head + block + "\n" + line.arg("1:1") + "\nend 2\n"
        << "point de liaison 1";
    // The second line is anchored on id 2, which is a line, and is told as a missing block.
    QTest::newRow("anchor on a line")
        << head + block + "\n" + line.arg("1:0") + "\n" +
               QString(line).replace("id=2", "id=4").arg("2:0") + "\nend 3\n"
        << "bloc absent";
}

void TestDiagramDocument::damagedTextLeavesDrawingAsItWas() {
    QFETCH(QString, text);
    QFETCH(QString, detail);
    DiagramDocument doc;
    // Two inserts give two undo steps, which the failed load must keep.
    doc.insert(box(QStringLiteral("Qui"), QRectF(10, 10, 250, 100), "QUI"));
    doc.insert(box(QStringLiteral("Quoi"), QRectF(20, 20, 250, 100), "QUOI"));
    const QString before = doc.saveText();
    QString error;
    QVERIFY2(!doc.loadText(text, &error), "a damaged text was loaded");
    // Every load error starts with the same fixed sentence, followed by the detail.
    QVERIFY2(error.startsWith(QStringLiteral("Le dessin enregistré est illisible")),
             qPrintable(error));
    QVERIFY2(error.contains(detail), qPrintable(error));
    QCOMPARE(doc.saveText(), before);
    QCOMPARE(doc.undoStack()->count(), 2); // history kept too
}

void TestDiagramDocument::emptyAndWindowsTexts() {
    DiagramDocument doc;
    doc.insert(box(QStringLiteral("Qui"), QRectF(10, 10, 250, 100), "QUI"));
    // An empty text loads as an empty drawing and also clears the undo history.
    QVERIFY(doc.loadText(QString()));
    QVERIFY(doc.model().isEmpty());
    QVERIFY(!doc.undoStack()->canUndo());

    DiagramDocument source;
    source.insert(box(QStringLiteral("Qui"), QRectF(10, 10, 250, 100), "QUI\nligne"));
    QString crlf = source.saveText();
    // CRLF line ends load as well, and the newline inside a block's text comes back as a single
    // '\n'.
    crlf.replace('\n', QStringLiteral("\r\n"));
    QVERIFY(doc.loadText(crlf));
    QCOMPARE(doc.model().findBlock(QStringLiteral("Qui"))->text.text, QStringLiteral("QUI\nligne"));
    // Text made only of spaces and newlines counts as empty.
    QVERIFY(doc.loadText(QStringLiteral("  \n")));
    QVERIFY(doc.model().isEmpty());
}

void TestDiagramDocument::fixtureLoads() {
    // A stored interaction diagram: the object, two elements, one curve and one line.
    DiagramDocument doc;
    QVERIFY(doc.loadText(fixture(QStringLiteral("interaction.txt"))));
    const DiagramModel& m = doc.model();
    QCOMPARE(m.blockCount(), 3);
    const DiagramControl* f1 = m.findControl(QStringLiteral("F1"));
    const DiagramControl* f2 = m.findControl(QStringLiteral("F2"));
    QVERIFY(f1 && f2);
    QCOMPARE(f1->kind, ControlKind::Curve);
    QCOMPARE(f2->kind, ControlKind::Line);
    QCOMPARE(f1->source.blockId, m.findBlock(QStringLiteral("Mi1"))->id);
    QCOMPARE(f2->target.blockId, m.findBlock(QStringLiteral("ObjetEtude"))->id);
    // F2's anchored end resolves to the centre of the ObjetEtude block's rect.
    QCOMPARE(m.endPoint(f2->target), m.findBlock(QStringLiteral("ObjetEtude"))->rect.center());
}

void TestDiagramDocument::textsWithoutTheLaterFieldsStayAsTheyWere() {
    // A drawing stored before blocks had references reads and writes back unchanged.
    const QString old = QStringLiteral(
        "ZETAN-DESSIN 1\n"
        "block id=1 name=\"F1\" pen=#808080,2,solid font=\"Carlito\" size=10 colour=#000000 "
        "bold=0 text=\"F1 : Préparer\" halign=left valign=centre wrap=1 x=10 y=10 w=250 h=80 "
        "shape=rectangle fill=#ffffff gradient=none brush=solid shadow=0 transparency=0 "
        "links=\"up:0.5:0;down:0.5:1;left:0:0.5;right:1:0.5\"\n"
        "end 1\n");
    DiagramDocument doc;
    QVERIFY(doc.loadText(old));
    const DiagramControl* f1 = doc.model().findBlock(QStringLiteral("F1"));
    QVERIFY(f1->ref.isEmpty() && f1->hint.isEmpty() && !f1->font.strikeOut);
    // Writing back gives the same text, so the reference, hint and strike-out fields are not
    // written while they hold their empty defaults.
    QCOMPARE(doc.saveText(), old);
    // A bad strike value is damage like any other.
    QString error;
    QVERIFY(!doc.loadText(
        QString(old).replace(QStringLiteral("bold=0"), QStringLiteral("bold=0 strike=2")), &error));
    QVERIFY(error.contains(QStringLiteral("strike")));
}

// QTEST_MAIN, unlike the GUI-less form, builds a full application object.
QTEST_MAIN(TestDiagramDocument)
#include "test_diagram_document.moc"
