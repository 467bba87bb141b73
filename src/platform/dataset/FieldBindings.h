#pragma once

#include "Dataset.h"

#include <QPointer>
#include <functional>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;

namespace zetan {

// Keeps one widget in step with one field of a dataset's current row: the widget
// shows the field whenever the row or the field changes, and the user's changes set
// the field (which puts the row in edit state). Owned by the widget.
class FieldLink : public QObject {
    Q_OBJECT
public:
    using Show = std::function<void(const QVariant&)>;
    FieldLink(Dataset* dataset, const QString& field, QWidget* widget, Show show);

    // Called by the widget's change signal.
    void write(const QVariant& value);
    // Shows the field again (after the row moved or the field changed).
    void reload();
    QString field() const { return fieldName; }

private:
    QPointer<Dataset> dataset;
    QString fieldName;
    Show show;
    bool showing = false;
};

FieldLink* bindLineEdit(QLineEdit* edit, Dataset* dataset, const QString& field);
FieldLink* bindNumberEdit(QDoubleSpinBox* edit, Dataset* dataset, const QString& field);
FieldLink* bindCheckBox(QCheckBox* box, Dataset* dataset, const QString& field);
// A picture stored as encoded image bytes (PNG, JPEG, BMP) shown scaled in a label.
FieldLink* bindPicture(QLabel* view, Dataset* dataset, const QString& field);

} // namespace zetan
