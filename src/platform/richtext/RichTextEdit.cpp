/*
 * Keeps a QTextEdit's content as RTF. setRtf parses the string through RtfReader and remembers it.
 * rtf() returns that same string until a user change sets the changed flag; after that, RtfWriter
 * serialises the document. The loading flag stops the textChanged signals that setRtf itself
 * causes from counting as user changes. A left click on an anchor is tracked from press to
 * release, so only a plain click, not a drag selection, opens a web or mail link.
 */
#include "RichTextEdit.h"

#include "DesktopServices.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QMouseEvent>
#include <QUrl>

namespace zetan {

namespace {
// Only web and mail links open: a text imported from anywhere must not start programs
// or open local files.
bool isWebLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("mailto"));
}
} // namespace

RichTextEdit::RichTextEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(true);
    viewport()->setMouseTracking(true);
    // textChanged also fires while setRtf fills the document; the loading flag set there filters
    // those signals out.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!loading)
            noteChange();
    });
}

void RichTextEdit::setRtf(const QString& rtf) {
    loading = true;
    // The previous text's default font must not carry over to an empty or plain one.
    document()->setDefaultFont(font());
    RtfReader::read(rtf, document());
    document()->clearUndoRedoStacks();
    document()->setModified(false);
    moveCursor(QTextCursor::Start);
    loading = false;
    loadedRtf = rtf;
    changed = false;
}

QString RichTextEdit::rtf() const {
    if (!changed)
        return loadedRtf;
    return RtfWriter::write(document());
}

void RichTextEdit::acceptChanges() {
    // This runs before changed is cleared, so rtf() serialises the edited document instead of
    // returning the old loadedRtf.
    loadedRtf = rtf();
    changed = false;
    document()->setModified(false);
}

void RichTextEdit::setChangedRtf(const QString& rtf) {
    setRtf(rtf);
    noteChange();
}

void RichTextEdit::setDefaultFont(const QFont& font) {
    document()->setDefaultFont(font);
    noteChange();
}

void RichTextEdit::noteChange() {
    // editingStarted fires only when the text goes from unchanged to changed; rtfChanged fires on
    // every change.
    const bool first = !changed;
    changed = true;
    document()->setModified(true);
    if (first)
        emit editingStarted();
    emit rtfChanged();
}

void RichTextEdit::mousePressEvent(QMouseEvent* event) {
    // Remembers the anchor under a left press; any other button clears it, so its release cannot
    // open a link.
    pressedAnchor =
        event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
    QTextEdit::mousePressEvent(event);
}

void RichTextEdit::mouseReleaseEvent(QMouseEvent* event) {
    QTextEdit::mouseReleaseEvent(event);
    const QString anchor = pressedAnchor;
    pressedAnchor.clear();
    // A click, not a selection made by dragging over the link.
    if (event->button() != Qt::LeftButton || anchor.isEmpty() || textCursor().hasSelection() ||
        anchorAt(event->position().toPoint()) != anchor)
        return;
    const QUrl url(anchor, QUrl::TolerantMode);
    if (isWebLink(url))
        desktop().openUrl(url);
}

void RichTextEdit::mouseMoveEvent(QMouseEvent* event) {
    QTextEdit::mouseMoveEvent(event);
    const bool overLink = !anchorAt(event->position().toPoint()).isEmpty();
    viewport()->setCursor(overLink ? Qt::PointingHandCursor
                                   : (isReadOnly() ? Qt::ArrowCursor : Qt::IBeamCursor));
}

} // namespace zetan
