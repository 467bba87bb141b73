/*
 * Drives RichTextEdit and TextFormatCommands through loading RTF, typing, link clicks and font or
 * alignment commands, checking what the edit keeps and what it emits. An edit gives back the
 * loaded RTF untouched until a change; it then emits editingStarted once per run of changes and
 * rtfChanged on each change, and acceptChanges or a new setRtf starts a fresh run.
 * TextFormatCommands acts on the editor set last and asks for fonts through prompts that are never
 * handed to it, so the tests rely on a live ScriptedPrompts being what the commands use, just as a
 * live RecordingDesktop records link openings. Many checks read the RTF back through RtfReader
 * into a plain QTextDocument to prove a change was stored and not only shown.
 */
#include "RichTextEdit.h"
#include "RtfReader.h"
#include "ScriptedPrompts.h"
#include "TextFormatCommands.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using namespace zetan;

namespace {

// Wraps a body in an RTF header whose font table has f0, a sans face, and f1, a serif one, then
// closes the group; the fonts in the tests refer to these indexes.
QString rtfOf(const QString& body) {
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}{\\f1 DejaVu "
                          "Serif;}}\n") +
           body + QLatin1Char('}');
}

QString fixture(const QString& name) {
    // ZETAN_TEST_DATA is a string literal joined at compile time with the folder and the file
    // name.
    QFile file(QStringLiteral(ZETAN_TEST_DATA "/richtext/") + name);
    file.open(QIODevice::ReadOnly);
    // Read as Latin-1, so each byte maps to one character and the string can be compared exactly
    // with what rtf() returns.
    return QString::fromLatin1(file.readAll());
}

// Records the whole font the dialog was preset with.
class FontPrompts : public ScriptedPrompts {
public:
    // Records the preset, then defers to the base so that the scripted answer is still returned.
    std::optional<QFont> font(const QFont& initial) override {
        presets << initial;
        return ScriptedPrompts::font(initial);
    }
    QList<QFont> presets;
};

// Closes the edit while the font dialog is open, as closing its tab would.
class ClosingPrompts : public ScriptedPrompts {
public:
    // Deletes the edit before returning a font, so the command resumes with its editor gone and
    // must notice that.
    std::optional<QFont> font(const QFont&) override {
        delete victim;
        return QFont(QStringLiteral("DejaVu Sans"), 20);
    }
    QWidget* victim = nullptr;
};

// A window holding an edit and another field, shown and active, so focus can move.
struct Window {
    // The widget is shown and made active so that setFocus and hasFocus work; several tests check
    // that a command hands focus back to the edit.
    Window() {
        auto* layout = new QVBoxLayout(&widget);
        other = new QLineEdit(&widget);
        edit = new RichTextEdit(&widget);
        layout->addWidget(other);
        layout->addWidget(edit);
        widget.resize(500, 300);
        widget.show();
        QApplication::setActiveWindow(&widget);
        QVERIFY(QTest::qWaitForWindowActive(&widget));
    }
    QWidget widget;
    QLineEdit* other = nullptr;
    RichTextEdit* edit = nullptr;
};

void select(RichTextEdit* edit, const QString& text) {
    // Setting the found cursor selects the word for the commands.
    QTextCursor found = edit->document()->find(text);
    QVERIFY(!found.isNull());
    edit->setTextCursor(found);
}

QFont fontAt(RichTextEdit* edit, const QString& text) {
    QTextCursor at(edit->document());
    // charFormat gives the format of the character before the cursor, so a position one past the
    // match start reads the word's first character.
    at.setPosition(edit->document()->find(text).selectionStart() + 1);
    // Resolving against the document default fills in what the character format leaves unset, such
    // as the family of text with no font of its own.
    return at.charFormat().font().resolve(edit->document()->defaultFont());
}

QPoint centreOf(RichTextEdit* edit, const QString& text) {
    QTextCursor found = edit->document()->find(text);
    QTextCursor middle(edit->document());
    middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    // Moving one pixel right keeps the click inside the character at the midpoint instead of on
    // its left edge.
    return edit->cursorRect(middle).center() + QPoint(1, 0);
}

} // namespace

class TestRichTextEdit : public QObject {
    Q_OBJECT
private slots:
    void keepsTheRtfUntilChanged();
    void typingStartsEditingOnce();
    void readOnlyIgnoresTyping();
    void emptyAndPlainColumns();
    void linkClick_data();
    void linkClick();
    void clickOutsideALink();
    void fontPresetAndAppliedToSelection();
    void fontWithoutSelectionGoesToDefault();
    void fontCancelled();
    void alignment_data();
    void alignment();
    void commandsLeaveReadOnlyAlone();
    void toolBar();
    void commandsFollowTheEditor();
    void editClosedDuringTheDialog();
};

void TestRichTextEdit::keepsTheRtfUntilChanged() {
    RichTextEdit edit;
    QSignalSpy started(&edit, &RichTextEdit::editingStarted);
    QSignalSpy changed(&edit, &RichTextEdit::rtfChanged);
    const QString rtf = fixture(QStringLiteral("libreoffice_sample.rtf"));
    edit.setRtf(rtf);
    QVERIFY(edit.toPlainText().contains(QStringLiteral("Centré rouge")));
    // Unchanged, rtf() returns the loaded string as it was, not a rewrite made from the document.
    QCOMPARE(edit.rtf(), rtf);
    QVERIFY(!edit.isChanged());
    QCOMPARE(started.count(), 0);
    QCOMPARE(changed.count(), 0);
    // Loading must not leave an undo step back to the previous content.
    QVERIFY(!edit.document()->isUndoAvailable());
}

void TestRichTextEdit::typingStartsEditingOnce() {
    Window w;
    RichTextEdit* edit = w.edit;
    QSignalSpy started(edit, &RichTextEdit::editingStarted);
    QSignalSpy changed(edit, &RichTextEdit::rtfChanged);
    edit->setRtf(rtfOf(QStringLiteral("{\\b Bonjour} le monde")));
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, QStringLiteral(" et"));
    // keyClicks only knows ASCII.
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_Eacute, QStringLiteral("é"), Qt::NoModifier);
    QCOMPARE(started.count(), 1);
    // Four keys, the three of " et" and then "é", give four rtfChanged but only one
    // editingStarted.
    QCOMPARE(changed.count(), 4);
    QVERIFY(edit->isChanged());
    QTextDocument back;
    RtfReader::read(edit->rtf(), &back);
    // The read-back text shows the typed characters were appended after the bold word, which keeps
    // its bold.
    QCOMPARE(back.toPlainText(), QStringLiteral("Bonjour le monde eté"));
    QVERIFY(back.find(QStringLiteral("Bonjour")).charFormat().font().bold());

    // Saved: the same text until the next change, which starts editing again.
    const QString saved = edit->rtf();
    edit->acceptChanges();
    QVERIFY(!edit->isChanged());
    // acceptChanges clears the changed flag without altering the stored text.
    QCOMPARE(edit->rtf(), saved);
    QTest::keyClicks(edit, QStringLiteral("!"));
    QCOMPARE(started.count(), 2);
    QVERIFY(edit->rtf().contains(QStringLiteral("!")));

    // The next row starts afresh.
    edit->setRtf(rtfOf(QStringLiteral("Autre ligne")));
    QVERIFY(!edit->isChanged());
    // A Delete on the new row counts as its first change, so editingStarted fires a third time.
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(started.count(), 3);
}

void TestRichTextEdit::readOnlyIgnoresTyping() {
    Window w;
    RichTextEdit* edit = w.edit;
    edit->setReadOnly(true);
    const QString rtf = rtfOf(QStringLiteral("Lecture seule"));
    edit->setRtf(rtf);
    QSignalSpy started(edit, &RichTextEdit::editingStarted);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("xyz"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(started.count(), 0);
    // Read-only drops both the typing and the Backspace, leaving the text and the RTF as loaded.
    QCOMPARE(edit->toPlainText(), QStringLiteral("Lecture seule"));
    QCOMPARE(edit->rtf(), rtf);
}

void TestRichTextEdit::emptyAndPlainColumns() {
    Window w;
    RichTextEdit* edit = w.edit;
    edit->setRtf(QString());
    // An empty string stays empty rather than being turned into an empty RTF document.
    QCOMPARE(edit->rtf(), QString());
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("Nouveau"));
    // Once something is typed, the empty column holds real RTF.
    QVERIFY(RtfReader::isRtf(edit->rtf()));
    QVERIFY(edit->rtf().contains(QStringLiteral("Nouveau")));

    // A string that is not RTF is shown as plain text.
    edit->setRtf(QStringLiteral("Texte brut d'avant"));
    QCOMPARE(edit->toPlainText(), QStringLiteral("Texte brut d'avant"));

    // After a row whose RTF sets its own default font, an empty row shows the edit's font.
    edit->setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    // \fs40 is 40 half-points, so 20 points, in the serif face: a default that must not carry over
    // to the empty row loaded next.
    edit->setRtf(rtfOf(QStringLiteral("{\\fonttbl{\\f0 DejaVu Serif;}}\\fs40 grand")));
    edit->setRtf(QString());
    QCOMPARE(edit->document()->defaultFont().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(edit->document()->defaultFont().pointSize(), 10);
}

void TestRichTextEdit::linkClick_data() {
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("opens");

    // Only the web and mail rows expect an opening; the local file, script scheme and bookmark
    // rows expect none.
    QTest::newRow("web, read-only") << "https://www.example.org/a" << true << true;
    QTest::newRow("web, editable") << "http://example.fr" << false << true;
    QTest::newRow("mail") << "mailto:contact@example.fr" << true << true;
    QTest::newRow("local file") << "file:///etc/passwd" << true << false;
    QTest::newRow("program") << "javascript:alert(1)" << true << false;
    QTest::newRow("bookmark") << "#signet" << true << false;
}

void TestRichTextEdit::linkClick() {
    QFETCH(QString, href);
    QFETCH(bool, readOnly);
    Window w;
    RichTextEdit* edit = w.edit;
    // The desktop double records the URLs the edit asks to open instead of opening them.
    RecordingDesktop desktopDouble;
    edit->setReadOnly(readOnly);
    // A HYPERLINK field whose shown text, underlined, is "le lien ici", inside ordinary text.
    edit->setRtf(rtfOf(QStringLiteral("Voir {\\field{\\*\\fldinst HYPERLINK \"%1\"}"
                                      "{\\fldrslt {\\ul le lien ici}}} pour en savoir plus.")
                           .arg(href)));
    // One click at the centre of the link text must open it whether the edit is read-only or
    // editable.
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, centreOf(edit, "le lien ici"));
    QFETCH(bool, opens);
    QCOMPARE(desktopDouble.opened.size(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(desktopDouble.opened[0], QUrl(href));
}

void TestRichTextEdit::clickOutsideALink() {
    Window w;
    RecordingDesktop desktopDouble;
    w.edit->setRtf(rtfOf(QStringLiteral("Texte avant {\\field{\\*\\fldinst HYPERLINK "
                                        "\"https://a.fr\"}{\\fldrslt lien}} et après")));
    // A click on plain text opens nothing.
    QTest::mouseClick(w.edit->viewport(), Qt::LeftButton, {}, centreOf(w.edit, "avant"));
    // Pressing on the link but releasing elsewhere selects; it opens nothing.
    QTest::mousePress(w.edit->viewport(), Qt::LeftButton, {}, centreOf(w.edit, "lien"));
    QTest::mouseMove(w.edit->viewport(), centreOf(w.edit, "après"));
    QTest::mouseRelease(w.edit->viewport(), Qt::LeftButton, {}, centreOf(w.edit, "après"));
    QVERIFY(desktopDouble.opened.isEmpty());
}

void TestRichTextEdit::fontPresetAndAppliedToSelection() {
    Window w;
    RichTextEdit* edit = w.edit;
    // "gras" is bold, italic, 32 half-points (16 points) and in f1, the serif face, and the dialog
    // preset must carry all of that.
    edit->setRtf(rtfOf(QStringLiteral("avant {\\b\\i\\fs32\\f1 gras} normal")));
    QSignalSpy started(edit, &RichTextEdit::editingStarted);
    TextFormatCommands commands;
    commands.setEditor(edit);
    select(edit, "gras");
    // Focus moves away, so the check at the end proves the command gives it back to the edit.
    w.other->setFocus();

    FontPrompts prompts;
    QFont chosen(QStringLiteral("DejaVu Sans Mono"));
    chosen.setPointSize(20);
    chosen.setUnderline(true);
    // The scripted answer is applied as a whole font, so bold and italic go away because the
    // chosen font has neither.
    prompts.chooseFont(chosen);
    commands.fontAction()->trigger();

    QCOMPARE(prompts.presets.size(), 1);
    QCOMPARE(prompts.presets[0].family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(prompts.presets[0].pointSizeF(), 16.0);
    QVERIFY(prompts.presets[0].bold());
    QVERIFY(prompts.presets[0].italic());
    const QFont applied = fontAt(edit, "gras");
    QCOMPARE(applied.family(), QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(applied.pointSizeF(), 20.0);
    QVERIFY(applied.underline());
    QVERIFY(!applied.bold());
    // The text after the selection keeps the default f0 face and no underline.
    QCOMPARE(fontAt(edit, " normal").family(), QStringLiteral("DejaVu Sans"));
    QVERIFY(!fontAt(edit, " normal").underline());
    QCOMPARE(started.count(), 1);
    QVERIFY(edit->hasFocus());
    // The stored RTF carries the new font.
    QTextDocument back;
    RtfReader::read(edit->rtf(), &back);
    QCOMPARE(back.find(QStringLiteral("gras")).charFormat().font().pointSizeF(), 20.0);
}

void TestRichTextEdit::fontWithoutSelectionGoesToDefault() {
    Window w;
    RichTextEdit* edit = w.edit;
    edit->setRtf(rtfOf(QStringLiteral("sans format {\\f1 serif}")));
    QSignalSpy started(edit, &RichTextEdit::editingStarted);
    TextFormatCommands commands;
    commands.setEditor(edit);
    // With the cursor at the start and nothing selected, the chosen font becomes the document's
    // default font instead of a character format.
    edit->moveCursor(QTextCursor::Start);
    ScriptedPrompts prompts;
    QFont chosen(QStringLiteral("DejaVu Sans Mono"));
    chosen.setPointSize(9);
    prompts.chooseFont(chosen);
    commands.chooseFont();
    QCOMPARE(edit->document()->defaultFont().family(), QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(fontAt(edit, "sans format").pointSizeF(), 9.0);
    // Text with a font of its own keeps it.
    QCOMPARE(fontAt(edit, "serif").family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(started.count(), 1);
    QVERIFY(edit->hasFocus());
    QTextDocument back;
    RtfReader::read(edit->rtf(), &back);
    // The default font and the 9-point size both survive the trip through RTF.
    QCOMPARE(back.defaultFont().family(), QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(back.find(QStringLiteral("sans"))
                 .charFormat()
                 .font()
                 .resolve(back.defaultFont())
                 .pointSizeF(),
             9.0);
}

void TestRichTextEdit::fontCancelled() {
    Window w;
    RichTextEdit* edit = w.edit;
    const QString rtf = rtfOf(QStringLiteral("texte"));
    edit->setRtf(rtf);
    QSignalSpy started(edit, &RichTextEdit::editingStarted);
    TextFormatCommands commands;
    commands.setEditor(edit);
    select(edit, "texte");
    w.other->setFocus();
    ScriptedPrompts prompts;
    // cancel makes the next font prompt return nothing.
    prompts.cancel();
    commands.chooseFont();
    // The prompt was shown once even though cancelled, and nothing changed: no editingStarted and
    // the same RTF.
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown[0].kind, QStringLiteral("font"));
    QCOMPARE(started.count(), 0);
    QCOMPARE(edit->rtf(), rtf);
    QVERIFY(edit->hasFocus());
}

void TestRichTextEdit::alignment_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("alignment");
    QTest::newRow("left") << "Aligner à gauche" << int(Qt::AlignLeft);
    QTest::newRow("centre") << "Centrer" << int(Qt::AlignHCenter);
    QTest::newRow("right") << "Aligner à droite" << int(Qt::AlignRight);
}

void TestRichTextEdit::alignment() {
    QFETCH(QString, action);
    QFETCH(int, alignment);
    Window w;
    RichTextEdit* edit = w.edit;
    // Starts justified so that every button makes a change.
    edit->setRtf(rtfOf(QStringLiteral("\\qj premier\\par second\\par troisi\\'e8me")));
    QSignalSpy started(edit, &RichTextEdit::editingStarted);
    TextFormatCommands commands;
    commands.setEditor(edit);
    // The cursor sits in block 1, "second", with no selection, so only that paragraph should
    // change.
    QTextCursor cursor(edit->document()->findBlockByNumber(1));
    edit->setTextCursor(cursor);
    w.other->setFocus();
    // Picks the action whose visible text is the data row's label.
    for (QAction* a :
         {commands.alignLeftAction(), commands.alignCenterAction(), commands.alignRightAction()}) {
        if (a->text() == action)
            a->trigger();
    }
    auto alignOf = [&](int block) {
        return int(edit->document()->findBlockByNumber(block).blockFormat().alignment() &
                   Qt::AlignHorizontal_Mask);
    };
    QCOMPARE(alignOf(1), alignment);
    // The paragraphs on either side stay justified.
    QCOMPARE(alignOf(0), int(Qt::AlignJustify));
    QCOMPARE(alignOf(2), int(Qt::AlignJustify));
    QCOMPARE(started.count(), 1);
    QVERIFY(edit->hasFocus());
    QTextDocument back;
    RtfReader::read(edit->rtf(), &back);
    QCOMPARE(int(back.findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask),
             alignment);
}

void TestRichTextEdit::commandsLeaveReadOnlyAlone() {
    Window w;
    RichTextEdit* edit = w.edit;
    edit->setReadOnly(true);
    const QString rtf = rtfOf(QStringLiteral("fixe"));
    edit->setRtf(rtf);
    TextFormatCommands commands;
    commands.setEditor(edit);
    ScriptedPrompts prompts;
    // On a read-only edit neither command shows a prompt or changes the text.
    commands.fontAction()->trigger();
    commands.alignCenterAction()->trigger();
    QVERIFY(prompts.shown.isEmpty());
    QVERIFY(!edit->isChanged());
    QCOMPARE(edit->rtf(), rtf);
}

void TestRichTextEdit::toolBar() {
    Window w;
    w.edit->setRtf(rtfOf(QStringLiteral("a\\par b")));
    TextFormatCommands commands;
    commands.setEditor(w.edit);
    QToolBar* bar = commands.createToolBar(&w.widget);
    w.widget.layout()->addWidget(bar);
    QStringList names;
    QStringList hints;
    QToolButton* centre = nullptr;
    // Collects each toolbar button's accessible name and tooltip, in action order.
    for (QAction* a : bar->actions()) {
        QWidget* button = bar->widgetForAction(a);
        QVERIFY(button);
        names << button->accessibleName();
        hints << button->toolTip();
        if (a == commands.alignCenterAction())
            centre = qobject_cast<QToolButton*>(button);
    }
    // Four buttons: the font command first, then left, centre and right alignment.
    QCOMPARE(names, QStringList({QStringLiteral("Texte..."), QStringLiteral("Aligner à gauche"),
                                 QStringLiteral("Centrer"), QStringLiteral("Aligner à droite")}));
    QCOMPARE(hints[0], QStringLiteral("Affiche la fenêtre de mise en forme du texte"));
    for (const QString& hint : hints)
        QVERIFY(!hint.isEmpty());
    QVERIFY(centre);
    // The window must be on screen for the click to reach the button; the check then reads the
    // first block, "a".
    QVERIFY(QTest::qWaitForWindowExposed(&w.widget));
    QTest::mouseClick(centre, Qt::LeftButton);
    QCOMPARE(w.edit->document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
}

void TestRichTextEdit::commandsFollowTheEditor() {
    Window w;
    auto* second = new RichTextEdit(&w.widget);
    w.edit->setRtf(rtfOf(QStringLiteral("un")));
    second->setRtf(rtfOf(QStringLiteral("deux")));
    TextFormatCommands commands;
    commands.setEditor(w.edit);
    // Setting a second editor replaces the first, so the right alignment changes only the second.
    commands.setEditor(second);
    commands.alignRightAction()->trigger();
    QVERIFY(!w.edit->isChanged());
    QVERIFY(second->isChanged());
    // A closed tab's edit leaves the commands harmless.
    delete second;
    ScriptedPrompts prompts;
    commands.fontAction()->trigger();
    commands.alignLeftAction()->trigger();
    QVERIFY(prompts.shown.isEmpty());
    // After the delete, editor() returns null and neither trigger showed a prompt.
    QCOMPARE(commands.editor(), nullptr);
}

void TestRichTextEdit::editClosedDuringTheDialog() {
    // Runs once with a selection and once without, since the font goes to a different place in
    // each case.
    for (bool withSelection : {true, false}) {
        // No parent: ClosingPrompts deletes it, and nothing else does.
        auto* edit = new RichTextEdit;
        edit->setRtf(rtfOf(QStringLiteral("texte")));
        if (withSelection)
            select(edit, "texte");
        TextFormatCommands commands;
        commands.setEditor(edit);
        ClosingPrompts prompts;
        prompts.victim = edit;
        commands.chooseFont();
        // The commands drop the deleted editor instead of applying the font to it.
        QCOMPARE(commands.editor(), nullptr);
    }
}

QTEST_MAIN(TestRichTextEdit)
#include "test_rich_text_edit.moc"
