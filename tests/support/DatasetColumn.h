#pragma once

// What a dataset holds, read row by row without moving its cursor.

#include "Dataset.h"

#include <QStringList>

namespace zetan::testing {

// The values of `field` in every row of `ds`, as texts.
inline QStringList columnTexts(const Dataset& ds, const QString& field) {
    QStringList values;
    for (int i = 0; i < ds.recordCount(); ++i)
        values << ds.valueAt(i, field).toString();
    return values;
}

} // namespace zetan::testing
