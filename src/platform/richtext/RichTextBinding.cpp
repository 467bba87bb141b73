#include "RichTextBinding.h"

namespace zetan {

FieldLink* bindRichTextEdit(RichTextEdit* edit, Dataset* dataset, const QString& field) {
    auto* link = new FieldLink(dataset, field, edit, [edit](const QVariant& value) {
        const QString rtf = value.toString();
        // Showing the same text again would move the cursor back to the start.
        if (edit->rtf() == rtf)
            return;
        edit->setRtf(rtf);
    });
    QObject::connect(edit, &RichTextEdit::editingStarted, link, [dataset, edit] {
        if (dataset->isActive() && dataset->currentIndex() >= 0 && !dataset->isEditing())
            // A refusal is reported; the text stays in the edit.
            (void)dataset->edit(Dataset::ownerOf(edit));
    });
    // Serialising on every key would be wasteful: the text is written once, when posting.
    QObject::connect(dataset, &Dataset::beforePost, link, [edit, link] {
        if (!edit->isChanged())
            return;
        link->write(edit->rtf());
        edit->acceptChanges();
    });
    QObject::connect(dataset, &Dataset::stateChanged, link, [edit, link](Dataset::State state) {
        // A cancelled edit shows the stored text again.
        if (state == Dataset::State::Browse && edit->isChanged())
            link->reload();
    });
    return link;
}

} // namespace zetan
