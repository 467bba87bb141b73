#pragma once

#include <QTextEdit>

namespace zetan {

// A rich-text edit whose content is RTF, as the rich-text columns hold it. Read-only
// or editable (QTextEdit::setReadOnly). A click on a web link opens it through the
// desktop services.
class RichTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit RichTextEdit(QWidget* parent = nullptr);

    // Shows `rtf` (plain text is shown as it is). Not a change by the user.
    void setRtf(const QString& rtf);
    // The content as RTF. Until the user changes it, exactly the RTF last given.
    QString rtf() const;
    // True once the user has changed the text since the last setRtf or acceptChanges.
    bool isChanged() const { return changed; }
    // The current text becomes the reference, as after the row was saved: the next
    // change emits editingStarted again.
    void acceptChanges();

    // Shows `rtf` as a change by the user (work taken back after a crash): the row it
    // belongs to goes into edit state as on a first key.
    void setChangedRtf(const QString& rtf);

    // Font of the text that has none of its own; a change like any edit.
    void setDefaultFont(const QFont& font);

signals:
    // The first change by the user after setRtf (the row goes into edit state).
    void editingStarted();
    // Every change by the user.
    void rtfChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void noteChange();

    QString loadedRtf;
    QString pressedAnchor;
    bool loading = false;
    bool changed = false;
};

} // namespace zetan
