/*
 * Adapts a Dataset to Qt's item-model interface: each view row is a cached dataset row and each
 * column a field from the configured list, or every field when none is set. Reads go through
 * valueAt by row index, while a write first moves the dataset to the edited row and then sets the
 * field under the owner found from the model's parents. Dataset signals become model
 * notifications: dataChanged resets the whole model, fieldChanged refreshes the matching cells of
 * the current row, and stateChanged refreshes that row's header marker. Money columns convert
 * between stored numbers and typed text in both directions.
 */
#include "DatasetTableModel.h"

#include "NumberFormat.h"

namespace zetan {

DatasetTableModel::DatasetTableModel(Dataset* dataset, QObject* parent)
    : QAbstractTableModel(parent), data_(dataset) {
    // A full reset, because dataChanged does not say which rows were read, added, removed or
    // changed; views lose their persistent indexes.
    connect(dataset, &Dataset::dataChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    // Only the current row can be affected, since fieldChanged concerns the current row or edit
    // buffer. A field may be shown under several columns, so every matching column is signalled,
    // and nothing is emitted when there is no current row (-1).
    connect(dataset, &Dataset::fieldChanged, this, [this](const QString& field) {
        const int row = data_->currentIndex();
        const QList<Column> shown = effectiveColumns();
        for (int c = 0; c < shown.size(); ++c)
            if (shown[c].field.compare(field, Qt::CaseInsensitive) == 0 && row >= 0)
                emit QAbstractTableModel::dataChanged(index(row, c), index(row, c));
    });
    connect(dataset, &Dataset::stateChanged, this, [this] {
        if (data_->currentIndex() >= 0)
            emit headerDataChanged(Qt::Vertical, data_->currentIndex(), data_->currentIndex());
    });
}

void DatasetTableModel::setColumns(const QList<Column>& shown) {
    beginResetModel();
    columns = shown;
    endResetModel();
}

// Built again on each call when no columns are set: the title is the field name, and the third
// member (readOnly) is true for lookup fields. An empty list results when nothing is set and the
// dataset is gone.
QList<DatasetTableModel::Column> DatasetTableModel::effectiveColumns() const {
    if (!columns.isEmpty() || !data_)
        return columns;
    QList<Column> all;
    for (const QString& f : data_->fieldNames())
        all.append({f, f, data_->isLookupField(f)});
    return all;
}

QString DatasetTableModel::fieldAt(int column) const {
    const QList<Column> shown = effectiveColumns();
    return column >= 0 && column < shown.size() ? shown[column].field : QString();
}

int DatasetTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !data_ ? 0 : data_->recordCount();
}

int DatasetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(effectiveColumns().size());
}

QVariant DatasetTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !data_)
        return {};
    const QList<Column> shown = effectiveColumns();
    // The column is checked against the list's size before reading its kind.
    const bool money = index.column() < shown.size() && shown[index.column()].kind == Kind::Money;
    if (money && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        const QVariant v = data_->valueAt(index.row(), fieldAt(index.column()));
        if (v.isNull())
            return QString();
        // A text stored by an older version ("77,25") reads as the number it states.
        const std::optional<double> amount = v.typeId() == QMetaType::QString
                                                 ? fr::parseMoney(v.toString())
                                                 : std::optional<double>(v.toDouble());
        // A text that does not parse as an amount is shown as it is stored rather than blanked.
        if (!amount)
            return v.toString();
        // Edited as text, so that no spin box drops the decimals or reads the locale.
        return role == Qt::DisplayRole ? fr::money(*amount)
                                       : fr::exact(*amount, 0, fr::Grouping::None);
    }
    // Money is right-aligned; every other role not handled above gives an empty value.
    if (money && role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return data_->valueAt(index.row(), fieldAt(index.column()));
    return {};
}

bool DatasetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !data_)
        return false;
    QVariant stored = value;
    const QList<Column> shown = effectiveColumns();
    // Only a typed text is converted; a value of another type is stored unchanged. A blank text
    // stores null, "1234,50" stores 1234.5, and a text such as "abc" is refused with inputRefused
    // and nothing is written.
    if (index.column() < shown.size() && shown[index.column()].kind == Kind::Money &&
        value.typeId() == QMetaType::QString) {
        const QString typed = value.toString().trimmed();
        const std::optional<double> amount = fr::parseMoney(typed);
        if (!typed.isEmpty() && !amount) {
            emit inputRefused(QStringLiteral("« %1 » n'est pas un montant : tapez un nombre, "
                                             "par exemple 1234,50 ou 1234.50.")
                                  .arg(typed));
            return false;
        }
        stored = amount ? QVariant(*amount) : QVariant();
    }
    // setValue acts on the current row, so the dataset moves first; a move posts a pending edit,
    // and if that post fails the cell edit is refused.
    if (data_->currentIndex() != index.row() && !data_->moveTo(index.row()))
        return false;
    // An unchanged value returns success without calling setValue, because setting a field in
    // browse state would start editing the row just for closing an editor.
    if (data_->valueAt(index.row(), fieldAt(index.column())) == stored)
        return true;
    return data_->setValue(fieldAt(index.column()), stored, Dataset::ownerOf(this));
}

QVariant DatasetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        const QList<Column> shown = effectiveColumns();
        return section < shown.size() ? shown[section].title : QVariant();
    }
    // Row marker as data grids show it: the current row, and "*" while inserting.
    if (data_ && section == data_->currentIndex()) {
        if (data_->state() == Dataset::State::Insert)
            return QStringLiteral("*");
        if (data_->state() == Dataset::State::Edit)
            return QStringLiteral("I");
        return QStringLiteral("▶");
    }
    return QString();
}

Qt::ItemFlags DatasetTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const QList<Column> shown = effectiveColumns();
    // Editable only when the whole model is not read-only, the column exists in the list, the
    // column is not marked read-only and its field is not a lookup field.
    if (index.isValid() && !allReadOnly && index.column() < shown.size() &&
        !shown[index.column()].readOnly && !data_->isLookupField(shown[index.column()].field))
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace zetan
