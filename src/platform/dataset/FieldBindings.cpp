/*
 * Ties single widgets to one field of a dataset's current row in both directions. Each FieldLink
 * is a child of its widget, shows the field again on currentChanged, dataChanged and a matching
 * fieldChanged, and writes widget changes through setValue under the owner found from the widget's
 * parents. The showing flag makes write ignore widget signals raised while a value is being shown.
 * The bind functions choose, for each widget kind, the signal that writes and the conversion that
 * shows.
 */
#include "FieldBindings.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

namespace zetan {

FieldLink::FieldLink(Dataset* ds, const QString& field, QWidget* widget, Show showValue)
    : QObject(widget), dataset(ds), fieldName(field), show(std::move(showValue)) {
    connect(ds, &Dataset::currentChanged, this, &FieldLink::reload);
    connect(ds, &Dataset::dataChanged, this, &FieldLink::reload);
    connect(ds, &Dataset::fieldChanged, this, [this](const QString& changed) {
        if (changed.compare(fieldName, Qt::CaseInsensitive) == 0)
            reload();
    });
    reload();
}

void FieldLink::reload() {
    if (!dataset)
        return;
    showing = true;
    show(dataset->value(fieldName));
    showing = false;
}

void FieldLink::write(const QVariant& value) {
    // Nothing is written while a value is being shown, when the dataset is gone or inactive, or
    // when there is no current row (-1).
    if (showing || !dataset || !dataset->isActive() || dataset->currentIndex() < 0)
        return;
    // An equal value is skipped so that a re-emitted widget signal does not start editing the row.
    if (dataset->value(fieldName) == value)
        return;
    showing = true; // the field change must not rewrite the widget being typed in
    // The change belongs to the sheet the widget is on.
    dataset->setValue(fieldName, value, Dataset::ownerOf(parent()));
    showing = false;
}

FieldLink* bindLineEdit(QLineEdit* edit, Dataset* dataset, const QString& field) {
    auto* link = new FieldLink(dataset, field, edit, [edit](const QVariant& v) {
        if (edit->text() != v.toString())
            edit->setText(v.toString());
    });
    // textEdited fires only for user edits, not for setText, so showing a value never writes it
    // back.
    QObject::connect(edit, &QLineEdit::textEdited, link,
                     [link](const QString& text) { link->write(text); });
    return link;
}

FieldLink* bindNumberEdit(QDoubleSpinBox* edit, Dataset* dataset, const QString& field) {
    // A null field shows as 0. setValue on the spin box emits valueChanged, which write ignores
    // because showing is set.
    auto* link = new FieldLink(dataset, field, edit,
                               [edit](const QVariant& v) { edit->setValue(v.toDouble()); });
    QObject::connect(edit, &QDoubleSpinBox::valueChanged, link,
                     [link](double v) { link->write(v); });
    return link;
}

FieldLink* bindCheckBox(QCheckBox* box, Dataset* dataset, const QString& field) {
    auto* link = new FieldLink(dataset, field, box,
                               [box](const QVariant& v) { box->setChecked(v.toInt() != 0); });
    // Logical columns hold 0 or 1.
    QObject::connect(box, &QCheckBox::toggled, link,
                     [link](bool on) { link->write(on ? 1 : 0); });
    return link;
}

FieldLink* bindPicture(QLabel* view, Dataset* dataset, const QString& field) {
    // Null or undecodable bytes clear the label.
    return new FieldLink(dataset, field, view, [view](const QVariant& v) {
        QImage image;
        if (!v.isNull())
            image.loadFromData(v.toByteArray());
        if (image.isNull()) {
            view->setPixmap(QPixmap());
            return;
        }
        // Scaled once, when shown, to the label's size keeping the aspect ratio; a label with an
        // empty size gets the image at its own size.
        const QSize room = view->size().isEmpty() ? image.size() : view->size();
        view->setPixmap(QPixmap::fromImage(
            image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    });
}

} // namespace zetan
