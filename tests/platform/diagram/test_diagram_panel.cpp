// The drawing panel the sheets show: its pop-up menu acting on the block selected last,
// its sheet commands and its picture export, driven with scripted prompts.
#include "DiagramPanel.h"
#include "DiagramScene.h"
#include "DiagramToolbar.h"
#include "PopupMenuKeys.h"
#include "SafeWrite.h"
#include "ScriptedPrompts.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

using namespace zetan;

namespace {

// Searches the panel's pop-up menu by exact visible text and returns the first match, or nullptr
// when no action has that text. Callers check the result with QVERIFY before triggering it, except
// the removal check in copyFillAndTargets, which relies on "Centrer" being present.
QAction* menuAction(const DiagramPanel& panel, const QString& text) {
    for (QAction* a : panel.menu()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// A black block with a black pen of 2: its ink is its rectangle plus one pixel around.
DiagramControl solidBlock(const QRectF& rect, const QString& name) {
    DiagramControl c = DiagramControl::block(rect);
    c.name = name;
    c.fill = Qt::black;
    c.pen = {Qt::black, 2, false};
    return c;
}

// Visits every pixel and unions a 1 x 1 rectangle for each one that is not pure white. The result
// is the smallest rectangle holding all the ink, or an empty QRect for an all-white image. For
// example, pixels at (3,4) and (10,2) give QRect(3,2,8,3).
QRect inkBounds(const QImage& image) {
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                r = r.united(QRect(x, y, 1, 1));
    return r;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as an empty array. So a picture that was never written
    // compares equal to QByteArray() in the failed-export check.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test runs each private slot as a test. A slot with a matching _data slot runs once per row it
// adds.
class TestDiagramPanel : public QObject {
    Q_OBJECT
private slots:
    void alignmentsActOnTheTarget_data();
    void alignmentsActOnTheTarget();
    void copyFillAndTargets();
    void menuOpensOverATargetOnly();
    void menuFromTheKeyboard_data();
    void menuFromTheKeyboard();
    void sheetCommandsComeFirst();
    void pictureExport_data();
    void pictureExport();
    void failingExportIsToldInFrench_data();
    void failingExportIsToldInFrench();
};

// Each row names a menu action, the text alignment before it and the alignment expected after. The
// before value differs from the after value on the axis the action changes, so an action that did
// nothing would fail. The other axis stays as it was, e.g. "Centrer" turns Right into Centre and
// leaves Bottom alone.
void TestDiagramPanel::alignmentsActOnTheTarget_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<HAlign>("hBefore");
    QTest::addColumn<VAlign>("vBefore");
    QTest::addColumn<HAlign>("hAfter");
    QTest::addColumn<VAlign>("vAfter");
    QTest::newRow("gauche") << "Aligner à gauche" << HAlign::Right << VAlign::Top << HAlign::Left
                            << VAlign::Top;
    QTest::newRow("centrer") << "Centrer" << HAlign::Right << VAlign::Bottom << HAlign::Centre
                             << VAlign::Bottom;
    QTest::newRow("droite") << "Aligner à droite" << HAlign::Left << VAlign::Bottom << HAlign::Right
                            << VAlign::Bottom;
    QTest::newRow("haut") << "Aligner en haut" << HAlign::Left << VAlign::Bottom << HAlign::Left
                          << VAlign::Top;
    QTest::newRow("milieu") << "Aligner au milieu" << HAlign::Right << VAlign::Top << HAlign::Right
                            << VAlign::Centre;
    QTest::newRow("bas") << "Aligner en bas" << HAlign::Centre << VAlign::Top << HAlign::Centre
                         << VAlign::Bottom;
}

void TestDiagramPanel::alignmentsActOnTheTarget() {
    QFETCH(QString, action);
    QFETCH(HAlign, hBefore);
    QFETCH(VAlign, vBefore);
    QFETCH(HAlign, hAfter);
    QFETCH(VAlign, vAfter);
    DiagramPanel panel;
    DiagramDocument* doc = panel.editor()->document();
    DiagramControl block = DiagramControl::block(QRectF(10, 10, 120, 60));
    block.text = {QStringLiteral("Bloc"), hBefore, vBefore, true};
    const int target = *doc->insert(block);
    // A copy moved 200 pixels right, so the test can show that the action touches only the
    // selected block.
    DiagramControl other = block;
    other.rect.translate(200, 0);
    const int untouched = *doc->insert(other);
    const DiagramControl otherBefore = *panel.editor()->model().control(untouched);

    QAction* a = menuAction(panel, action);
    QVERIFY2(a, qPrintable(action));
    // Nothing selected: nothing to act on.
    a->trigger();
    QCOMPARE(panel.editor()->model().control(target)->text.hAlign, hBefore);

    panel.editor()->select(target);
    QCOMPARE(panel.menuTarget(), target);
    // Counted so the test can require exactly one undo step per action; undoing it must restore
    // both alignments.
    const int steps = doc->undoStack()->count();
    a->trigger();
    const DiagramControl* after = panel.editor()->model().control(target);
    QCOMPARE(after->text.hAlign, hAfter);
    QCOMPARE(after->text.vAlign, vAfter);
    QCOMPARE(after->text.text, QStringLiteral("Bloc"));
    QCOMPARE(*panel.editor()->model().control(untouched), otherBefore);
    QCOMPARE(doc->undoStack()->count(), steps + 1);
    doc->undoStack()->undo();
    QCOMPARE(panel.editor()->model().control(target)->text.hAlign, hBefore);
    QCOMPARE(panel.editor()->model().control(target)->text.vAlign, vBefore);
}

void TestDiagramPanel::copyFillAndTargets() {
    DiagramPanel panel;
    DiagramEditor* editor = panel.editor();
    DiagramControl block = DiagramControl::block(QRectF(10, 10, 120, 60));
    block.fill = QColor(255, 200, 0);
    const int b = *editor->document()->insert(block);
    const int t = *editor->document()->insert(
        DiagramControl::textBlock(QRectF(10, 200, 120, 40), QStringLiteral("Note")));
    const int l = *editor->document()->insert(
        DiagramControl::line(ControlKind::Line, LineEnd{b, 1, {}}, LineEnd{0, 0, {300, 300}}));

    QAction* copy = menuAction(panel, QStringLiteral("Copier la couleur du fond"));
    QVERIFY(copy);
    editor->select(b);
    // Enabled here because the selected block has a fill colour; triggering copies that colour
    // into the toolbar.
    QVERIFY(copy->isEnabled());
    copy->trigger();
    QCOMPARE(panel.toolbar()->fillColour(), QColor(255, 200, 0));

    // A free text is a target without a fill colour to copy; a line is no target.
    editor->select(t);
    QCOMPARE(panel.menuTarget(), t);
    QVERIFY(!copy->isEnabled());
    editor->select(l);
    QCOMPARE(panel.menuTarget(), 0);
    editor->selectNone();
    QCOMPARE(panel.menuTarget(), 0);
    // The target's removal leaves the menu nothing to act on.
    editor->select(b);
    // The target is removed while still selected. Triggering "Centrer" afterwards must act on
    // nothing, so the block stays gone and nothing fails.
    editor->document()->remove({b});
    menuAction(panel, QStringLiteral("Centrer"))->trigger();
    QVERIFY(!editor->model().control(b));
}

void TestDiagramPanel::menuOpensOverATargetOnly() {
    DiagramPanel panel;
    panel.resize(800, 600);
    panel.show();
    // Waits for the window to be shown, so the pop-up's visibility means something.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    DiagramEditor* editor = panel.editor();
    const int b = *editor->document()->insert(DiagramControl::block(QRectF(10, 10, 120, 60)));
    QGraphicsView* view = editor->view();

    // The signal is emitted by hand, as a right click would. With nothing selected the menu must
    // stay closed.
    emit view->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(!panel.menu()->isVisible());
    editor->select(b);
    emit view->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(panel.menu()->isVisible());
    // Closed again, so the later checks start from a hidden menu.
    panel.menu()->hide();

    // A sheet without the menu: the view keeps its ordinary context menu handling.
    panel.setMenuEnabled(false);
    // Turning the menu off gives the view back the default policy. A request emitted by hand still
    // opens nothing.
    QCOMPARE(view->contextMenuPolicy(), Qt::DefaultContextMenu);
    emit view->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(!panel.menu()->isVisible());
}

void TestDiagramPanel::menuFromTheKeyboard_data() {
    QTest::addColumn<zetan::testing::MenuKey>("key");
    // The two keyboard ways of asking for a context menu; each row runs the same checks.
    QTest::newRow("menu key") << zetan::testing::MenuKey::Menu;
    QTest::newRow("shift+F10") << zetan::testing::MenuKey::ShiftF10;
}

void TestDiagramPanel::menuFromTheKeyboard() {
    using namespace zetan::testing;
    QFETCH(MenuKey, key);
    DiagramPanel panel;
    panel.resize(800, 600);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    DiagramEditor* editor = panel.editor();
    const int first = *editor->document()->insert(DiagramControl::block(QRectF(10, 10, 120, 60)));
    const int second =
        *editor->document()->insert(DiagramControl::block(QRectF(300, 200, 100, 80)));
    QGraphicsView* view = editor->view();

    // Nothing selected: nothing to open on.
    QVERIFY(!openMenuByKey(view, key));
    editor->select(first);
    // Two selections in a row: the menu acts on the block selected last, so only the second block
    // is realigned below.
    editor->select(second);
    QMenu* menu = openMenuByKey(view, key);
    QVERIFY(menu);
    QCOMPARE(menu, panel.menu());
    // Under the block it acts on, not under the mouse.
    const QRect shown =
        view->mapFromScene(editor->scene()->item(second)->sceneBoundingRect()).boundingRect();
    QCOMPARE(menu->pos(),
             view->viewport()->mapToGlobal(QPoint(shown.center().x(), shown.bottom())));
    QCOMPARE(accessibleName(menu), QStringLiteral("Menu du dessin"));
    const QStringList names = accessibleItemNames(menu);
    QCOMPARE(names.size(), 7);
    QCOMPARE(names.first(), QStringLiteral("Copier la couleur du fond"));
    QVERIFY(names.contains(QStringLiteral("Aligner à droite")));

    QVERIFY(chooseByKeys(menu, QStringLiteral("Aligner à droite")));
    // QTRY_VERIFY keeps processing events until the menu has closed after the keyboard choice.
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(editor->model().control(second)->text.hAlign, HAlign::Right);
    // The first block keeps the Centre alignment it was inserted with, proving the action reached
    // only the last selection.
    QCOMPARE(editor->model().control(first)->text.hAlign, HAlign::Centre);

    // A sheet without the menu: the keys open nothing.
    panel.setMenuEnabled(false);
    QVERIFY(!openMenuByKey(view, key));
}

void TestDiagramPanel::sheetCommandsComeFirst() {
    DiagramPanel panel;
    QToolBar* bar = panel.toolbar()->commandBar();
    const QList<QAction*> own = bar->actions();
    // Without a "before" action, sheet commands go to the front in the order added, followed by
    // one separator. The toolbar's own actions keep their order: own [o0, o1] becomes [first,
    // second, separator, o0, o1].
    QAction* first = panel.addCommand(QStringLiteral("actUn"), QStringLiteral("Un"),
                                      QStringLiteral("Premier ordre"));
    QAction* second = panel.addCommand(QStringLiteral("actDeux"), QStringLiteral("Deux"),
                                       QStringLiteral("Second ordre"));
    const QList<QAction*> now = bar->actions();
    QCOMPARE(now.mid(0, 2), (QList<QAction*>{first, second}));
    QVERIFY(now[2]->isSeparator());
    QCOMPARE(now.mid(3), own);
    QCOMPARE(second->objectName(), QStringLiteral("actDeux"));
    QCOMPARE(bar->widgetForAction(second)->accessibleName(), QStringLiteral("Second ordre"));

    // Placed before a given action: no second separator.
    QAction* after = panel.addCommand(QStringLiteral("actTrois"), QStringLiteral("Trois"),
                                      QStringLiteral("Après l'aperçu"), own.value(2));
    QCOMPARE(bar->actions().indexOf(after), bar->actions().indexOf(own.value(2)) - 1);
    // Only the first added commands bring a separator; inserting before a given action adds none.
    int separators = 0;
    for (QAction* a : bar->actions())
        separators += a->isSeparator() ? 1 : 0;
    QCOMPARE(separators, 1);
}

void TestDiagramPanel::pictureExport_data() {
    // Each row gives the format name used to write, the bytes such a file starts with, whether the
    // picture is trimmed to its content, and the margin around it.
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("magic");
    QTest::addColumn<bool>("trimmed");
    QTest::addColumn<int>("margin");
    QTest::newRow("BMP centré") << QByteArray("BMP") << QByteArray("BM") << false << 0;
    QTest::newRow("BMP rogné, marge 3") << QByteArray("BMP") << QByteArray("BM") << true << 3;
    QTest::newRow("PNG rogné, sans marge")
        << QByteArray("PNG") << QByteArray("\x89PNG") << true << 0;
    QTest::newRow("PNG rogné, marge 20")
        << QByteArray("PNG") << QByteArray("\x89PNG") << true << 20;
}

void TestDiagramPanel::pictureExport() {
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, magic);
    QFETCH(bool, trimmed);
    QFETCH(int, margin);
    QTemporaryDir dir;
    DiagramPanel panel;
    panel.resize(700, 500);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    DiagramDocument* doc = panel.editor()->document();
    QVERIFY(doc->insert(solidBlock(QRectF(300, 200, 100, 50), QStringLiteral("A"))));
    QVERIFY(doc->insert(solidBlock(QRectF(600, 400, 50, 50), QStringLiteral("B"))));
    // An older picture is replaced whole.
    const QString path = dir.filePath(QStringLiteral("Dessin.") + QString::fromLatin1(format));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // A large older file at the target path. After the export it must start with the format's
        // own bytes and be the only file in the folder, so it was replaced and nothing else was
        // left beside it.
        old.write(QByteArray(200000, 'x'));
    }

    // Answers the save dialog with path and records each prompt shown, with its kind and text.
    ScriptedPrompts prompts;
    prompts.file(path);
    const auto placement =
        trimmed ? DiagramEditor::Placement::Trimmed : DiagramEditor::Placement::Centred;
    const QString proposed = dir.filePath(QStringLiteral("Propose.bmp"));
    QVERIFY(panel.exportPicture(QStringLiteral("Exporter le diagramme"), proposed, placement,
                                margin, format.constData()));
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown[0].kind, QStringLiteral("save"));
    // The prompt shows the title, a line break, then the proposed name. The file written is the
    // one the dialog returned, even though the proposed name ends in .bmp.
    QCOMPARE(prompts.shown[0].text, QStringLiteral("Exporter le diagramme\n") + proposed);

    QVERIFY(readAll(path).startsWith(magic));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    const QImage image(path, format.constData());
    QVERIFY(!image.isNull());
    const QRect ink = inkBounds(image);
    if (trimmed) {
        // Content spans 299..651 by 199..451 (the pen around the blocks) at zoom 100 %.
        QCOMPARE(image.size(), QSize(352 + 2 * margin, 252 + 2 * margin));
        // Each edge of the ink may sit one pixel away from the margin.
        QVERIFY(std::abs(ink.left() - margin) <= 1);
        QVERIFY(std::abs(ink.top() - margin) <= 1);
        QVERIFY(std::abs(image.width() - 1 - ink.right() - margin) <= 1);
        QVERIFY(std::abs(image.height() - 1 - ink.bottom() - margin) <= 1);
    } else {
        // The visible canvas, the content centred in it.
        QCOMPARE(image.size(), panel.editor()->view()->viewport()->size());
        QVERIFY(std::abs(ink.center().x() - image.width() / 2) <= 1);
        QVERIFY(std::abs(ink.center().y() - image.height() / 2) <= 1);
    }
}

void TestDiagramPanel::failingExportIsToldInFrench_data() {
    // Each row gives a file name inside the temporary folder, whether it is protected first, and
    // the expected start of the error text with %1 standing for the folder path.
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("protect");
    QTest::addColumn<QString>("message");
    QTest::newRow("dossier absent")
        << "absent/Diagramme.bmp" << false
        << "Le dossier « %1/absent » n'existe pas : le fichier « Diagramme.bmp » n'a pas pu "
           "être écrit.";
    QTest::newRow("fichier protégé")
        << "Etude.bmp" << true << "« %1/Etude.bmp » est l'étude ouverte";
}

void TestDiagramPanel::failingExportIsToldInFrench() {
    QFETCH(QString, file);
    QFETCH(bool, protect);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    const QByteArray kept("contenu à garder");
    if (protect) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kept);
        f.close();
        // Marks the existing file as protected with a description. That description appears in the
        // expected error message.
        SafeWrite::protectPath(path, QStringLiteral("l'étude ouverte"));
    }
    DiagramPanel panel;
    QVERIFY(panel.editor()->document()->insert(solidBlock(QRectF(0, 0, 50, 50), "A")));

    ScriptedPrompts prompts;
    prompts.file(path);
    const bool written = panel.exportPicture(QStringLiteral("Exporter le diagramme"), path,
                                             DiagramEditor::Placement::Trimmed, 3);
    // Unprotected straight after the export and before any QVERIFY, since a failing check returns
    // from the test at once.
    if (protect)
        SafeWrite::unprotectPath(path);
    QVERIFY(!written);
    // Two prompts: the save dialog, then the error that reports the failure.
    QCOMPARE(prompts.shown.size(), 2);
    QCOMPARE(prompts.shown[1].kind, QStringLiteral("error"));
    QVERIFY2(prompts.shown[1].text.startsWith(message.arg(dir.path())),
             qPrintable(prompts.shown[1].text));
    // Nothing written beside it, the file left as it was.
    QCOMPARE(readAll(path), protect ? kept : QByteArray());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), protect ? 1 : 0);

    // A cancelled file dialog writes nothing and says nothing more.
    ScriptedPrompts cancelled;
    // The dialog is cancelled, so the export returns false and shows nothing after the dialog
    // itself.
    cancelled.cancel();
    QVERIFY(!panel.exportPicture(QStringLiteral("Exporter le diagramme"), path,
                                 DiagramEditor::Placement::Centred));
    QCOMPARE(cancelled.shown.size(), 1);
}

QTEST_MAIN(TestDiagramPanel)
#include "test_diagram_panel.moc"
