// The editor driven as a user would: mouse, keys and toolbar, offscreen.
#include "DiagramEditor.h"
#include "DiagramPainter.h"
#include "DiagramToolbar.h"
#include "ScriptedPrompts.h"

#include <QAction>
#include <QComboBox>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QtTest>

using namespace zetan;

namespace {

// A sheet in miniature: toolbar over the canvas, and a field to take the focus away.
struct Sheet {
    // The window owns everything: once the layout puts them in it, the editor, toolbar and field
    // become its children and are deleted with it, so the raw pointers below need no cleanup.
    QWidget window;
    DiagramEditor* editor;
    DiagramToolbar* toolbar;
    QLineEdit* field;
    // Stacks toolbar, canvas and field from top to bottom, then shows and activates the window,
    // because focus and keyboard tests need a real active window; if the wait fails, QVERIFY
    // records the failure and leaves the constructor early.
    explicit Sheet(const QSize& size = QSize(1000, 700)) {
        auto* layout = new QVBoxLayout(&window);
        editor = new DiagramEditor;
        toolbar = new DiagramToolbar(editor);
        field = new QLineEdit;
        layout->addWidget(toolbar);
        layout->addWidget(editor);
        layout->addWidget(field);
        window.resize(size);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    // Mouse events must go to the view's viewport, not to the view itself, because the viewport is
    // the widget the QGraphicsView receives them on and paints into.
    QWidget* viewport() const { return editor->view()->viewport(); }
    // Maps a scene point through the view's current transform to viewport pixels, so the tests can
    // be written in scene units and still hold after scrolling or zooming.
    QPoint at(const QPointF& scenePoint) const { return editor->view()->mapFromScene(scenePoint); }
    // Inserts through the document, so the insertion goes through the same path as user edits, and
    // dereferences the returned id without checking it. The name is used both as the control's
    // name and its shown text; findBlock later looks it up by that name.
    int addBox(const QString& name, const QRectF& rect) {
        DiagramControl c = DiagramControl::block(rect);
        c.name = name;
        c.text.text = name;
        return *editor->document()->insert(c);
    }
    // The mouse passing over the canvas, no button down.
    void hover(const QPointF& scenePoint) {
        // A move with no buttons held is the hover case. sendEvent delivers it at once, so the
        // editor's hover state is already set when the next check runs.
        QMouseEvent move(QEvent::MouseMove, at(scenePoint), viewport()->mapToGlobal(at(scenePoint)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
    }
    // Renders the viewport to an image and reads one pixel, so the result is what a user would
    // see, with handles and marks drawn on top.
    QColor shown(const QPointF& scenePoint) {
        return viewport()->grab().toImage().pixelColor(at(scenePoint));
    }
    // Pixels of exactly `colour` within `radius` screen pixels of a point.
    int pixelsNear(const QPointF& scenePoint, const QColor& colour, int radius = 4) {
        // One grab, then a square scan of (2*radius+1)² pixels, 81 for the default radius of 4.
        // valid() skips points that fall outside the image, and exact colour equality leaves
        // anti-aliased edge pixels out of the count.
        const QImage image = viewport()->grab().toImage();
        const QPoint c = at(scenePoint);
        int n = 0;
        for (int y = c.y() - radius; y <= c.y() + radius; ++y)
            for (int x = c.x() - radius; x <= c.x() + radius; ++x)
                if (image.valid(x, y) && image.pixelColor(x, y) == colour)
                    ++n;
        return n;
    }
    // Press, a single move with the left button held, then release: the editor sees only one
    // intermediate position, which is enough to test snapping, rubber bands and handle drags.
    void drag(const QPointF& from, const QPointF& to) {
        QTest::mousePress(viewport(), Qt::LeftButton, {}, at(from));
        QMouseEvent move(QEvent::MouseMove, at(to), viewport()->mapToGlobal(at(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at(to));
    }
};

} // namespace

// QtTest runs each private slot as one test, in declaration order. Each builds its own Sheet, so
// no state carries over from one test to the next.
class TestDiagramEditor : public QObject {
    Q_OBJECT
private slots:
    void clickPlacesABlockOnTheGrid_data();
    void clickPlacesABlockOnTheGrid();
    void lineIsDrawnFromLinkPointToLinkPoint();
    void connectorNeedsTwoLinkPoints();
    void lineEndsAreReconnectedByDragging();
    void doubleClickEditsTextInPlace();
    void dragMovesSelectionAndLinesFollow();
    void dragCornerResizes();
    void selectionAndDeletion();
    void selectionSignalsAndFocusLoss();
    void toolbarActsOnTheSelection();
    void everyToolbarControlHasAName();
    void everyStyleToolShowsAtTheDefaultSize();
    void styleToolsFollowWhatIsSelected();
    void newLineShowsInsideTheDrawing();
    void handlesShowAboveEverything();
    void linkPointsShowOnSelectedOrHoveredBlocks();
    void fitShowsTheWholeContent();
};

// The expected corners match rounding the click to the nearest multiple of 8: 99→96 and 203→200 in
// the first row, 13→16 in the second. The sizes, 120×64 and 120×32, come from the editor, because
// the prototypes have empty rects.
void TestDiagramEditor::clickPlacesABlockOnTheGrid_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QPointF>("click");
    QTest::addColumn<QRectF>("placed");
    QTest::newRow("block") << int(ControlKind::Block) << QPointF(99, 203)
                           << QRectF(96, 200, 120, 64);
    QTest::newRow("text block") << int(ControlKind::TextBlock) << QPointF(13, 13)
                                << QRectF(16, 16, 120, 32);
}

// The kind is carried as an int because the data column is typed int; it is compared back the same
// way.
void TestDiagramEditor::clickPlacesABlockOnTheGrid() {
    QFETCH(int, kind);
    QFETCH(QPointF, click);
    QFETCH(QRectF, placed);
    Sheet sheet;
    // controlInserted carries the new control's id as its first argument, which is read back below
    // to find the control in the model.
    QSignalSpy inserted(sheet.editor, &DiagramEditor::controlInserted);
    DiagramControl prototype = kind == int(ControlKind::Block)
                                   ? DiagramControl::block({})
                                   : DiagramControl::textBlock({}, QStringLiteral("libre"));
    sheet.editor->beginInsert(prototype);
    QVERIFY(sheet.editor->isInserting());
    // A plain click, not a drag, is enough to place a block in insert mode.
    QTest::mouseClick(sheet.viewport(), Qt::LeftButton, {}, sheet.at(click));

    QCOMPARE(inserted.count(), 1);
    const int id = inserted.first().first().toInt();
    const DiagramControl* c = sheet.editor->model().control(id);
    QCOMPARE(int(c->kind), kind);
    QCOMPARE(c->rect, placed);
    QCOMPARE(sheet.editor->selection(), QList<int>{id});
    QVERIFY(!sheet.editor->isInserting());
    // One insertion per request: the next click selects instead.
    QTest::mouseClick(sheet.viewport(), Qt::LeftButton, {}, sheet.at({600, 500}));
    QCOMPARE(sheet.editor->model().count(), 1);
}

// A line drawn by dragging picks the link points nearest the press and the release. In this file,
// link point 3 is the right side, 2 the left side and 0 the top.
void TestDiagramEditor::lineIsDrawnFromLinkPointToLinkPoint() {
    Sheet sheet;
    const int a = sheet.addBox(QStringLiteral("A"), QRectF(40, 40, 100, 60));
    const int b = sheet.addBox(QStringLiteral("B"), QRectF(300, 200, 100, 60));
    DiagramControl link = DiagramControl::line(ControlKind::RightAngleLine, {}, {});
    // A grey pen on the prototype, checked at the end to show that the inserted line keeps its
    // style.
    link.pen = {QColor(128, 128, 128), 2, false};
    link.requiresConnection = true;
    sheet.editor->beginInsert(link);
    // Near the right side of A, then near the left side of B.
    sheet.drag({142, 72}, {297, 229});

    const DiagramControl* line = nullptr;
    // Scans the model's order for the one line; the last match wins, which does not matter with a
    // single line.
    for (int id : sheet.editor->model().order())
        if (isLineKind(sheet.editor->model().control(id)->kind))
            line = sheet.editor->model().control(id);
    QVERIFY(line);
    QCOMPARE(line->kind, ControlKind::RightAngleLine);
    // A's right edge is at x=140 with its middle at y=70, so the press at (142,72) is 2 pixels off
    // link point 3. B's left middle is (300,230), close to the release at (297,229).
    QCOMPARE(line->source, (LineEnd{a, 3, {}}));
    QCOMPARE(line->target, (LineEnd{b, 2, {}}));
    QCOMPARE(line->pen.colour, QColor(128, 128, 128));

    // The line follows B when B moves.
    DiagramControl moved = *sheet.editor->model().control(b);
    moved.rect.translate(0, 100);
    sheet.editor->document()->change(moved, QStringLiteral("Déplacer"));
    QCOMPARE(sheet.editor->model().endPoint(line->target), QPointF(300, 330));
}

// With requiresConnection set, a release in empty space must create nothing (A stays the only
// control) and keep insert mode, waiting for a proper line.
void TestDiagramEditor::connectorNeedsTwoLinkPoints() {
    Sheet sheet;
    sheet.addBox(QStringLiteral("A"), QRectF(40, 40, 100, 60));
    DiagramControl link = DiagramControl::line(ControlKind::RightAngleLine, {}, {});
    link.requiresConnection = true;
    sheet.editor->beginInsert(link);
    sheet.drag({142, 72}, {500, 500}); // released in empty space
    QCOMPARE(sheet.editor->model().count(), 1);
    QVERIFY(sheet.editor->isInserting()); // still waiting for a proper line
    // Escape on the view leaves insert mode.
    QTest::keyClick(sheet.editor->view(), Qt::Key_Escape);
    QVERIFY(!sheet.editor->isInserting());
    // Escape in the middle of a drag leaves no preview behind.
    sheet.editor->beginInsert(link);
    QTest::mousePress(sheet.viewport(), Qt::LeftButton, {}, sheet.at({142, 72}));
    QMouseEvent move(QEvent::MouseMove, sheet.at({300, 300}),
                     sheet.viewport()->mapToGlobal(sheet.at({300, 300})), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sheet.viewport(), &move);
    // During the drag the scene holds A's item plus the preview line; Escape must remove the
    // preview and leave only A.
    QCOMPARE(sheet.editor->scene()->items().size(), 2);
    QTest::keyClick(sheet.editor->view(), Qt::Key_Escape);
    QCOMPARE(sheet.editor->scene()->items().size(), 1);
}

// The line runs from A's right side (140,70) to B's left side (300,70).
void TestDiagramEditor::lineEndsAreReconnectedByDragging() {
    Sheet sheet;
    const int a = sheet.addBox(QStringLiteral("A"), QRectF(40, 40, 100, 60));
    const int b = sheet.addBox(QStringLiteral("B"), QRectF(300, 40, 100, 60));
    const int c = sheet.addBox(QStringLiteral("C"), QRectF(300, 300, 100, 60));
    DiagramControl link = DiagramControl::line(ControlKind::Line, {a, 3, {}}, {b, 2, {}});
    link.requiresConnection = true;
    const int l = *sheet.editor->document()->insert(link);
    // Selecting the line first shows its end handles; without them the drag from (300,70) would
    // not grab the target end.
    sheet.editor->select(l);

    // The target end, dragged onto the top of C.
    sheet.drag({300, 70}, {352, 302});
    QCOMPARE(sheet.editor->model().control(l)->target, (LineEnd{c, 0, {}}));

    // A connector dropped in empty space goes back where it was, with no undo step.
    const int steps = sheet.editor->document()->undoStack()->count();
    // Drags the target end from C's top at (350,300) to empty space.
    sheet.drag({350, 300}, {600, 600});
    QCOMPARE(sheet.editor->model().control(l)->target, (LineEnd{c, 0, {}}));
    QCOMPARE(sheet.editor->document()->undoStack()->count(), steps);

    // A single undo takes back the reconnect to C, so the earlier drag was one step and the failed
    // drag added none.
    sheet.editor->document()->undoStack()->undo();
    QCOMPARE(sheet.editor->model().control(l)->target, (LineEnd{b, 2, {}}));
}

// A is 250×100, so (100,100) lies inside it. The line runs from A's right middle (290,90) to B's
// left middle (400,70), so its middle is near (345,80), where the label is double-clicked below.
void TestDiagramEditor::doubleClickEditsTextInPlace() {
    Sheet sheet;
    const int a = sheet.addBox(QStringLiteral("Qui"), QRectF(40, 40, 250, 100));
    const int b = sheet.addBox(QStringLiteral("Mi2"), QRectF(400, 40, 100, 60));
    DiagramControl f = DiagramControl::line(ControlKind::Line, {a, 3, {}}, {b, 2, {}});
    f.text.text = QStringLiteral("F1");
    const int line = *sheet.editor->document()->insert(f);

    // Block text: typed, kept with Ctrl+Return, undone in one step.
    QTest::mouseDClick(sheet.viewport(), Qt::LeftButton, {}, sheet.at({100, 100}));
    // The in-place editor is a QPlainTextEdit child of the editor, found by its object name; it
    // must be visible and hold the block's current text.
    QPlainTextEdit* edit = sheet.editor->findChild<QPlainTextEdit*>(QStringLiteral("editeurTexte"));
    QVERIFY(edit && edit->isVisible());
    QCOMPARE(edit->toPlainText(), QStringLiteral("Qui"));
    edit->setPlainText(QStringLiteral("QUI\nSaisissez votre texte..."));
    // Ctrl+Return commits the text, and afterwards textEditor() returns null. A single undo then
    // restores "Qui", so the commit was one step.
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(sheet.editor->model().control(a)->text.text,
             QStringLiteral("QUI\nSaisissez votre texte..."));
    QVERIFY(!sheet.editor->textEditor());
    sheet.editor->document()->undoStack()->undo();
    QCOMPARE(sheet.editor->model().control(a)->text.text, QStringLiteral("Qui"));

    // Escape drops the edit.
    QTest::mouseDClick(sheet.viewport(), Qt::LeftButton, {}, sheet.at({100, 100}));
    QVERIFY(sheet.editor->textEditor());
    sheet.editor->textEditor()->setPlainText(QStringLiteral("perdu"));
    // Escape closes the editor without writing "perdu" to the model.
    QTest::keyClick(sheet.editor->textEditor(), Qt::Key_Escape);
    QCOMPARE(sheet.editor->model().control(a)->text.text, QStringLiteral("Qui"));

    // A line's label, on its middle; leaving the edit keeps it.
    QTest::mouseDClick(sheet.viewport(), Qt::LeftButton, {}, sheet.at({345, 80}));
    QVERIFY(sheet.editor->textEditor());
    QCOMPARE(sheet.editor->textEditor()->toPlainText(), QStringLiteral("F1"));
    sheet.editor->textEditor()->setPlainText(QStringLiteral("F7"));
    // Moving the focus to another widget commits the label. QTRY_COMPARE waits because the focus
    // change, and so the commit, happen through the event loop.
    sheet.field->setFocus();
    QTRY_COMPARE(sheet.editor->model().control(line)->text.text, QStringLiteral("F7"));
    QVERIFY(sheet.field->hasFocus()); // the canvas does not take the focus back
}

// The saved text and the undo count are taken before any move, so the two undos at the end can be
// checked against the exact starting document.
void TestDiagramEditor::dragMovesSelectionAndLinesFollow() {
    Sheet sheet;
    const int a = sheet.addBox(QStringLiteral("A"), QRectF(40, 40, 100, 60));
    const int b = sheet.addBox(QStringLiteral("B"), QRectF(300, 40, 100, 60));
    const int l = *sheet.editor->document()->insert(
        DiagramControl::line(ControlKind::Curve, {a, 3, {}}, {b, 2, {}}));
    const QString before = sheet.editor->document()->saveText();
    const int steps = sheet.editor->document()->undoStack()->count();

    // The curve's source is A's right middle, so after the move it is at (80+100, 128+30) =
    // (180,158).
    sheet.drag({90, 70}, {133, 155}); // by (43, 85): A's corner lands on the grid at (80, 128)
    QCOMPARE(sheet.editor->model().control(a)->rect, QRectF(80, 128, 100, 60));
    QCOMPARE(sheet.editor->model().endPoint(sheet.editor->model().control(l)->source),
             QPointF(180, 158));
    // One drag, one undo step.
    QCOMPARE(sheet.editor->document()->undoStack()->count(), steps + 1);

    // Ctrl+click adds B; both move together, keeping their distance.
    QTest::mouseClick(sheet.viewport(), Qt::LeftButton, Qt::ControlModifier, sheet.at({350, 70}));
    QCOMPARE(sheet.editor->selection().size(), 2);
    // Dragging B by 8 moves both A and B by 8: A from x=80 to 88, B from 300 to 308, with their y
    // unchanged.
    sheet.drag({350, 70}, {358, 70});
    QCOMPARE(sheet.editor->model().control(a)->rect.topLeft(), QPointF(88, 128));
    QCOMPARE(sheet.editor->model().control(b)->rect.topLeft(), QPointF(308, 40));

    // Two undos get back to the saved text, so the move of both blocks was a single step.
    sheet.editor->document()->undoStack()->undo();
    sheet.editor->document()->undoStack()->undo();
    QCOMPARE(sheet.editor->document()->saveText(), before);
}

// A's bottom-right corner is at (144,104); selecting A first shows the resize handles.
void TestDiagramEditor::dragCornerResizes() {
    Sheet sheet;
    const int a = sheet.addBox(QStringLiteral("A"), QRectF(40, 40, 104, 64));
    sheet.editor->select(a);
    // The corner moves by (59,57), giving 163×121, and the editor stores 160×120, a corner at
    // (200,160) on the grid.
    sheet.drag({144, 104}, {203, 161});
    QCOMPARE(sheet.editor->model().control(a)->rect, QRectF(40, 40, 160, 120));
    // Never smaller than one grid step, even dragged past the opposite corner.
    sheet.drag({200, 160}, {10, 10});
    const QRectF r = sheet.editor->model().control(a)->rect;
    QVERIFY(r.width() >= DiagramEditor::gridSize && r.height() >= DiagramEditor::gridSize);
}

void TestDiagramEditor::selectionAndDeletion() {
    Sheet sheet;
    const int a = sheet.addBox(QStringLiteral("A"), QRectF(40, 40, 100, 60));
    const int b = sheet.addBox(QStringLiteral("B"), QRectF(300, 40, 100, 60));
    const int c = sheet.addBox(QStringLiteral("C"), QRectF(40, 300, 100, 60));
    // selectAll returns the ids in insertion order.
    sheet.editor->selectAll();
    QCOMPARE(sheet.editor->selection(), (QList<int>{a, b, c}));
    sheet.editor->selectNone();
    QVERIFY(sheet.editor->selection().isEmpty());

    // Rubber band around A and B.
    sheet.drag({20, 20}, {450, 150});
    QCOMPARE(sheet.editor->selection(), (QList<int>{a, b}));

    // The view needs the focus for the Delete key to reach the editor.
    sheet.editor->view()->setFocus();
    QTest::keyClick(sheet.editor->view(), Qt::Key_Delete);
    QCOMPARE(sheet.editor->model().order(), QList<int>{c});
    QVERIFY(sheet.editor->selection().isEmpty());
    // One undo brings back both deleted blocks, names included, so the deletion was a single step.
    sheet.editor->document()->undoStack()->undo();
    QCOMPARE(sheet.editor->model().count(), 3);
    QVERIFY(sheet.editor->model().findBlock(QStringLiteral("A")));

    // Delete with nothing selected does nothing.
    sheet.editor->selectNone();
    const int steps = sheet.editor->document()->undoStack()->count();
    // With nothing selected, deleteSelection must push no undo step.
    sheet.editor->deleteSelection();
    QCOMPARE(sheet.editor->document()->undoStack()->count(), steps);
}

void TestDiagramEditor::selectionSignalsAndFocusLoss() {
    Sheet sheet;
    const int a = sheet.addBox(QStringLiteral("A"), QRectF(40, 40, 100, 60));
    const int b = sheet.addBox(QStringLiteral("B"), QRectF(300, 40, 100, 60));
    QSignalSpy selected(sheet.editor, &DiagramEditor::controlSelected);
    QSignalSpy unselected(sheet.editor, &DiagramEditor::controlUnselected);
    QSignalSpy lost(sheet.editor, &DiagramEditor::focusLost);

    // A click on B emits controlSelected once, carrying B's id.
    QTest::mouseClick(sheet.viewport(), Qt::LeftButton, {}, sheet.at({350, 70}));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.last().first().toInt(), b);
    // Shift+click adds A, and the signal names the control that joined, not the whole selection.
    QTest::mouseClick(sheet.viewport(), Qt::LeftButton, Qt::ShiftModifier, sheet.at({90, 70}));
    QCOMPARE(selected.last().first().toInt(), a); // the one that joined
    // Clearing the two-control selection with a click on empty space emits controlUnselected once.
    QTest::mouseClick(sheet.viewport(), Qt::LeftButton, {}, sheet.at({600, 500}));
    QCOMPARE(unselected.count(), 1);

    // focusLost must stay silent while the view only gains the focus, and fire exactly once when
    // the focus moves to the field.
    sheet.editor->view()->setFocus();
    QTRY_VERIFY(sheet.editor->view()->hasFocus());
    QCOMPARE(lost.count(), 0);
    sheet.field->setFocus();
    QTRY_COMPARE(lost.count(), 1);
}

// ScriptedPrompts answers the colour and font dialogs from queued answers, so the test needs no
// user.
void TestDiagramEditor::toolbarActsOnTheSelection() {
    Sheet sheet;
    ScriptedPrompts prompts;
    const int a = sheet.addBox(QStringLiteral("A"), QRectF(40, 40, 100, 60));
    const int b = sheet.addBox(QStringLiteral("B"), QRectF(300, 40, 100, 60));
    // B gets font size 14 through the document so that selecting it can show a size other than
    // A's.
    DiagramControl big = *sheet.editor->model().control(b);
    big.font.size = 14;
    sheet.editor->document()->change(big, QStringLiteral("Taille"));
    auto* size = sheet.toolbar->findChild<QComboBox*>(QStringLiteral("cbxTaille"));

    // Selecting shows the control's font size.
    sheet.editor->select(b);
    QCOMPARE(size->currentText(), QStringLiteral("14"));

    // Fill colour picked through the prompts, applied to the selection only.
    sheet.editor->select(a);
    // The queued colour answers the dialog that the fill menu's first action opens.
    prompts.chooseColour(QColor(218, 245, 205));
    auto* fill = sheet.toolbar->findChild<QToolButton*>(QStringLiteral("btnCouleurFond"));
    fill->menu()->actions().first()->trigger();
    QCOMPARE(sheet.editor->model().control(a)->fill, QColor(218, 245, 205));
    // B's fill is still white: the colour went only to the selected control.
    QCOMPARE(sheet.editor->model().control(b)->fill, QColor(Qt::white));
    // The swatch keeps the colour for other controls (as "Copier la couleur du fond" needs).
    sheet.editor->select(b);
    // Clicking the swatch reapplies the stored colour to the new selection without asking again.
    fill->click();
    QCOMPARE(sheet.editor->model().control(b)->fill, QColor(218, 245, 205));

    // Pen width and dashes.
    sheet.editor->selectAll();
    auto* width = sheet.toolbar->findChild<QComboBox*>(QStringLiteral("cbxEpaisseur"));
    // setCurrentIndex does not emit activated, the signal emitted for user choices, so the test
    // emits it itself. Index 4 gives width 4 on every selected control.
    width->setCurrentIndex(4);
    emit width->activated(4);
    QCOMPARE(sheet.editor->model().control(a)->pen.width, 4);
    QCOMPARE(sheet.editor->model().control(b)->pen.width, 4);

    // Ctrl+F on the canvas opens the font dialog; the choice applies to the selection.
    sheet.editor->select(a);
    QFont chosen(QStringLiteral("DejaVu Sans"));
    chosen.setPointSize(18);
    chosen.setBold(true);
    prompts.chooseFont(chosen);
    sheet.editor->view()->setFocus();
    // Ctrl+F reaches the editor only while the view has the focus, which is set on the line
    // before.
    QTest::keyClick(sheet.editor->view(), Qt::Key_F, Qt::ControlModifier);
    const DiagramFont font = sheet.editor->model().control(a)->font;
    QCOMPARE(font.name, QStringLiteral("DejaVu Sans"));
    QCOMPARE(font.size, 18);
    QVERIFY(font.bold);
    // Both queued answers, the colour and the font, must have been used.
    QVERIFY(prompts.allAnswersUsed());

    // Send to back, then undo and redo from the toolbar.
    sheet.toolbar->sendToBackAction()->trigger();
    QCOMPARE(sheet.editor->model().order().first(), a);
    sheet.toolbar->bringToFrontAction()->trigger();
    QCOMPARE(sheet.editor->model().order().last(), a);
    sheet.toolbar->undoAction()->trigger();
    QCOMPARE(sheet.editor->model().order().first(), a);
    sheet.toolbar->redoAction()->trigger();
    QCOMPARE(sheet.editor->model().order().last(), a);
    // No notice was shown during any of these steps.
    QVERIFY(prompts.notices().isEmpty());

    // Zoom selector.
    auto* zoom = sheet.toolbar->findChild<QComboBox*>(QStringLiteral("cbxZoom"));
    QCOMPARE(zoom->currentText(), QStringLiteral("100 %"));
    zoom->setCurrentIndex(zoom->findText(QStringLiteral("200 %")));
    // As with the width, the test emits activated itself; the editor reports zoom as a percentage,
    // so 200.0 here.
    emit zoom->activated(zoom->currentIndex());
    QCOMPARE(sheet.editor->zoom(), 200.0);
}

// Checks every widget on both bars for an accessible name and a tooltip, and names the widget by
// its objectName when one is missing.
void TestDiagramEditor::everyToolbarControlHasAName() {
    Sheet sheet;
    for (QToolBar* bar : {sheet.toolbar->commandBar(), sheet.toolbar->styleBar()}) {
        for (QAction* action : bar->actions()) {
            QWidget* widget = bar->widgetForAction(action);
            // Separators have widgets too, so they are skipped by their action as well as by a
            // null widget.
            if (!widget || action->isSeparator())
                continue;
            QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(widget->objectName()));
            QVERIFY2(!widget->toolTip().isEmpty(), qPrintable(widget->objectName()));
        }
    }
    const QStringList hints{"Supprime l'élément sélectionné",
                            "Police de carractères",
                            "Taille de caractère",
                            "Couleur de texte",
                            "Couleur de fond",
                            "Dégradé",
                            "Style de brosse",
                            "Ombre portée",
                            "Line style",
                            "Couleur de trait",
                            "Line width",
                            "Transparence",
                            "Zoom affichage"};
    QStringList names;
    // Collects the names of all descendants of the toolbar, not only the widgets placed on the two
    // bars.
    for (QWidget* w : sheet.toolbar->findChildren<QWidget*>())
        names << w->accessibleName();
    for (const QString& hint : hints)
        QVERIFY2(names.contains(hint), qPrintable(hint));
}

namespace {
// The selectors that act on a selected block, by accessible name.
const QStringList styleTools{"Police de carractères",
                             "Taille de caractère",
                             "Couleur de texte",
                             "Couleur de fond",
                             "Dégradé",
                             "Style de brosse",
                             "Ombre portée",
                             "Line style",
                             "Couleur de trait",
                             "Line width",
                             "Transparence",
                             "Zoom affichage"};

// Returns the first descendant whose accessible name matches, searching recursively, or null. A
// later widget with the same name is never found.
QWidget* toolNamed(QWidget* in, const QString& name) {
    for (QWidget* w : in->findChildren<QWidget*>())
        if (w->accessibleName() == name)
            return w;
    return nullptr;
}
} // namespace

// At the program's window size, with a block selected, each style tool and command must exist, be
// visible and enabled, and lie wholly inside the window.
void TestDiagramEditor::everyStyleToolShowsAtTheDefaultSize() {
    // The program's window opens at 1114 x 740; the canvas has the whole width.
    Sheet sheet(QSize(1114, 740));
    const int a = sheet.addBox("A", QRectF(40, 40, 100, 60));
    sheet.editor->select(a);
    const QRect window = sheet.window.rect();
    QStringList commands{"Supprime l'élément sélectionné", "Aperçu avant impression du dessin",
                         "Met l'élément au premier plan", "Met l'élément en arrière-plan",
                         "Choisit la police de l'élément (Ctrl+F)"};
    for (const QString& name : styleTools + commands) {
        QWidget* tool = toolNamed(sheet.toolbar, name);
        QVERIFY2(tool, qPrintable(name));
        QVERIFY2(tool->isVisible(), qPrintable(name + " is hidden"));
        QVERIFY2(tool->isEnabled(), qPrintable(name + " is disabled"));
        // The tool's rect is mapped into window coordinates so it can be tested against the
        // window's own rect.
        const QRect place(tool->mapTo(&sheet.window, QPoint(0, 0)), tool->size());
        QVERIFY2(window.contains(place), qPrintable(name + " is cut off"));
    }
    // Nothing waits in an overflow menu.
    for (QToolBar* bar : {sheet.toolbar->commandBar(), sheet.toolbar->styleBar()})
        for (QAction* action : bar->actions())
            if (QWidget* w = bar->widgetForAction(action); w && !action->isSeparator())
                QVERIFY2(w->isVisible(), qPrintable(action->toolTip()));
}

void TestDiagramEditor::styleToolsFollowWhatIsSelected() {
    Sheet sheet;
    const int a = sheet.addBox("A", QRectF(40, 40, 100, 60));
    const int b = sheet.addBox("B", QRectF(300, 40, 100, 60));
    const int line = *sheet.editor->document()->insert(
        DiagramControl::line(ControlKind::Line, {a, 3, {}}, {b, 2, {}}));
    // The lambda dereferences toolNamed's result, so a missing tool would crash the test rather
    // than fail it.
    auto enabled = [&](const QString& name) { return toolNamed(sheet.toolbar, name)->isEnabled(); };
    // Nothing selected: nothing to apply a style to, but the zoom serves.
    for (const QString& name : styleTools)
        QCOMPARE(enabled(name), name == "Zoom affichage");
    // A line takes text and pen looks, not a fill.
    sheet.editor->select(line);
    QVERIFY(enabled("Couleur de trait") && enabled("Line width") && enabled("Taille de caractère"));
    QVERIFY(!enabled("Couleur de fond") && !enabled("Dégradé") && !enabled("Ombre portée"));
    // With a line and a block selected, the tools are enabled if either control takes them, so the
    // fill comes back.
    sheet.editor->select({line, a});
    QVERIFY(enabled("Couleur de fond") && enabled("Transparence"));
    // Deleting the selection leaves nothing to style.
    sheet.editor->deleteSelection();
    // Deleting clears the selection, and the tools are disabled with it.
    QVERIFY(!enabled("Couleur de trait"));
}

void TestDiagramEditor::newLineShowsInsideTheDrawing() {
    // Two ellipses along the top, their lines anchored at their centres and leaving
    // upwards, as the function sheet draws a function between two elements.
    Sheet sheet(QSize(1114, 740));
    // Each ellipse has one link point, index 0, on its Up side and placed at the centre (0.5,
    // 0.5).
    auto ellipse = [&](const QString& name, const QRectF& r) {
        DiagramControl c = DiagramControl::block(r, BlockShape::Ellipse);
        c.name = name;
        c.text.text = name;
        c.linkPoints = {{LinkSide::Up, {0.5, 0.5}}};
        return *sheet.editor->document()->insert(c);
    };
    const int a = ellipse("Usager", QRectF(10, 10, 150, 80));
    const int b = ellipse("Énergie", QRectF(900, 10, 150, 80));
    // The user looks at the far end of the drawing when the line is made.
    sheet.editor->view()->centerOn(1800, 1300);
    DiagramControl curve = DiagramControl::line(ControlKind::Curve, {a, 0, {}}, {b, 0, {}});
    curve.pen = {Qt::blue, 4, true};
    curve.text.text = "F1";
    const int id = *sheet.editor->document()->insert(curve);

    const DiagramModel& model = sheet.editor->model();
    // The curve's bounds must not reach negative coordinates and must lie inside the scene rect.
    const QRectF bounds = diagram::controlBounds(model, *model.control(id));
    QVERIFY2(bounds.top() >= 0 && bounds.left() >= 0,
             qPrintable(QString("line at %1,%2").arg(bounds.left()).arg(bounds.top())));
    QVERIFY(sheet.editor->scene()->sceneRect().contains(bounds));
    const QRectF visible =
        sheet.editor->view()->mapToScene(sheet.viewport()->rect()).boundingRect();
    // Brought into view: its label, in the middle, shows.
    const QPointF middle = diagram::linePath(model, *model.control(id)).pointAtPercent(0.5);
    QVERIFY2(visible.contains(middle), qPrintable(QString("label at %1,%2, view from %3,%4")
                                                      .arg(middle.x())
                                                      .arg(middle.y())
                                                      .arg(visible.left())
                                                      .arg(visible.top())));

    // A block added far away is brought into view as well.
    sheet.editor->view()->centerOn(0, 0);
    // After centring on the origin, inserting a block at (1700,1200) must scroll the view to it.
    const int far = sheet.addBox("Loin", QRectF(1700, 1200, 100, 60));
    const QRectF now = sheet.editor->view()->mapToScene(sheet.viewport()->rect()).boundingRect();
    QVERIFY(now.contains(model.control(far)->rect));
}

void TestDiagramEditor::handlesShowAboveEverything() {
    // A line sent behind a filled block ends under it: its end handle must still show.
    Sheet sheet;
    DiagramControl box = DiagramControl::block(QRectF(100, 100, 200, 100));
    box.fill = QColor(255, 230, 128);
    // The link point appended to the block's default points becomes index 4, the one the line
    // uses; it lies at the block's centre (200,150).
    box.linkPoints.append({LinkSide::Up, {0.5, 0.5}});
    const int a = *sheet.editor->document()->insert(box);
    const int b = sheet.addBox("B", QRectF(500, 300, 100, 60));
    const int line = *sheet.editor->document()->insert(
        DiagramControl::line(ControlKind::Line, {a, 4, {}}, {b, 2, {}}));
    // Sending the line to the back puts it under the yellow block, so its end can only show
    // through a handle drawn on top.
    sheet.editor->document()->sendToBack({line});
    const QPointF end(200, 150); // the centre of the yellow block
    sheet.editor->selectNone();
    // QTRY waits for the repaint: unselected, the block's fill shows at the line's end.
    QTRY_COMPARE(sheet.shown(end), QColor(255, 230, 128));
    sheet.editor->select(line);
    QTRY_COMPARE(sheet.shown(end), QColor(Qt::white)); // the handle's white square
}

// A's top middle is (176,96), and (176,136) is inside A, while (50,400) lies outside both blocks.
void TestDiagramEditor::linkPointsShowOnSelectedOrHoveredBlocks() {
    // The marks of the link points are blue crosses; on other blocks they would cross the
    // labels, so they show only on the selected block and the one under the mouse.
    Sheet sheet;
    const int a = sheet.addBox("A", QRectF(96, 96, 160, 80));
    sheet.addBox("B", QRectF(496, 296, 160, 80));
    const QPointF top(176, 96); // the link point at the middle of A's top side
    const QColor blue(0, 0, 255);
    sheet.hover({50, 400});
    QTRY_COMPARE(sheet.pixelsNear(top, blue), 0);
    sheet.hover({176, 136});
    // More than 4 blue pixels in the 9×9 square around the point means a cross is drawn there; 0
    // means none.
    QTRY_VERIFY(sheet.pixelsNear(top, blue) > 4);
    sheet.hover({50, 400});
    QTRY_COMPARE(sheet.pixelsNear(top, blue), 0);
    sheet.editor->select(a);
    QTRY_VERIFY(sheet.pixelsNear(top, blue) > 4);
    // Turning link points off hides them even on the selected block.
    sheet.editor->setShowLinkPoints(false);
    QTRY_COMPARE(sheet.pixelsNear(top, blue), 0);
}

void TestDiagramEditor::fitShowsTheWholeContent() {
    Sheet sheet;
    // The content spans from (1500,1000) to (3400,2300).
    sheet.addBox(QStringLiteral("A"), QRectF(1500, 1000, 400, 300));
    sheet.addBox(QStringLiteral("B"), QRectF(3000, 2000, 400, 300));
    QSignalSpy zoomed(sheet.editor, &DiagramEditor::zoomChanged);
    // fitToContent must emit zoomChanged once, zoom out below 100, and bring both corners of the
    // content into the viewport.
    sheet.editor->fitToContent(2);
    QCOMPARE(zoomed.count(), 1);
    QVERIFY(sheet.editor->zoom() < 100);
    const QRect viewport = sheet.viewport()->rect();
    QVERIFY(viewport.contains(sheet.at({1500, 1000})));
    QVERIFY(viewport.contains(sheet.at({3400, 2300})));

    // The centred export at this zoom has the content against the margin.
    const QImage picture = sheet.editor->picture(DiagramEditor::Placement::Centred);
    QCOMPARE(picture.size(), viewport.size());
    const QImage trimmed = sheet.editor->picture(DiagramEditor::Placement::Trimmed, 3);
    QVERIFY(trimmed.width() <= viewport.width() + 2);
}

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestDiagramEditor)
#include "test_diagram_editor.moc"
