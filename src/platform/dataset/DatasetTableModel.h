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
    // How a column's values are shown and typed.
    enum class Kind {
        Plain,
        // An amount: shown "1 234,50 €", typed with "," or "." ("1234,5", "-12.5"), stored
        // as a number whatever the locale; other text is refused (inputRefused).
        Money,
    };
    struct Column {
        QString field;
        QString title;
        bool readOnly = false;
        Kind kind = Kind::Plain;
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

signals:
    // A typed text the column does not take; nothing was written.
    void inputRefused(const QString& message);

private:
    QList<Column> effectiveColumns() const;
    QPointer<Dataset> data_;
    QList<Column> columns;
    bool allReadOnly = false;
};

} // namespace zetan
