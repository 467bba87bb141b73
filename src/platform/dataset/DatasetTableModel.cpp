#include "DatasetTableModel.h"

namespace zetan {

DatasetTableModel::DatasetTableModel(Dataset* dataset, QObject* parent)
    : QAbstractTableModel(parent), data_(dataset) {
    connect(dataset, &Dataset::dataChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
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
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return data_->valueAt(index.row(), fieldAt(index.column()));
    return {};
}

bool DatasetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !data_)
        return false;
    if (data_->currentIndex() != index.row() && !data_->moveTo(index.row()))
        return false;
    if (data_->valueAt(index.row(), fieldAt(index.column())) == value)
        return true;
    return data_->setValue(fieldAt(index.column()), value, Dataset::ownerOf(this));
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
    if (index.isValid() && !allReadOnly && index.column() < shown.size() &&
        !shown[index.column()].readOnly && !data_->isLookupField(shown[index.column()].field))
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace zetan
