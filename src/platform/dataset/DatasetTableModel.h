#pragma once

#include "Dataset.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace zetan {

// Shows a dataset in a Qt item view: one column per listed field, one row per record.
// Editing a cell moves the dataset to that row and sets the field (starting an edit).
class DatasetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
        bool readOnly = false;
    };

    explicit DatasetTableModel(Dataset* dataset, QObject* parent = nullptr);

    // Shown columns; with none set, every field of the dataset under its own name.
    void setColumns(const QList<Column>& shown);
    void setReadOnly(bool readOnly) { allReadOnly = readOnly; }
    Dataset* dataset() const { return data_; }
    QString fieldAt(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<Column> effectiveColumns() const;
    QPointer<Dataset> data_;
    QList<Column> columns;
    bool allReadOnly = false;
};

} // namespace zetan
