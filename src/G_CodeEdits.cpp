// The shared routines that act on edits; the rest of G_Code is model code.
#include "G_Code.h"

#include "FieldBindings.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

namespace zetan::G_Code {

namespace {
// The binding of an edit writes the column; a value equal to the shown one would not
// reach it, so write through the link as well.
void writeZeroToColumn(QWidget* edit) {
    if (auto* link = edit->findChild<FieldLink*>(QString(), Qt::FindDirectChildrenOnly))
        link->write(0);
}
} // namespace

void ZeroIfBlank(QAbstractSpinBox* edit) {
    if (!edit)
        return;
    QString shown = edit->text();
    if (auto* spin = qobject_cast<QSpinBox*>(edit))
        shown = spin->cleanText();
    else if (auto* number = qobject_cast<QDoubleSpinBox*>(edit))
        shown = number->cleanText();
    if (!shown.isEmpty())
        return;
    if (auto* spin = qobject_cast<QSpinBox*>(edit))
        spin->setValue(0);
    else if (auto* number = qobject_cast<QDoubleSpinBox*>(edit))
        number->setValue(0);
    writeZeroToColumn(edit);
}

void ZeroIfBlank(QLineEdit* edit) {
    if (!edit || !edit->text().isEmpty())
        return;
    edit->setText(QStringLiteral("0"));
    writeZeroToColumn(edit);
}

} // namespace zetan::G_Code
