#pragma once

#include "FieldBindings.h"
#include "RichTextEdit.h"

namespace zetan {

// Binds a rich-text edit to a dataset column holding RTF. The edit shows the column of
// the current row; the user's first change puts the row in edit state, and the text is
// written into the column when the row is posted (also when moving to another row).
FieldLink* bindRichTextEdit(RichTextEdit* edit, Dataset* dataset, const QString& field);

} // namespace zetan
