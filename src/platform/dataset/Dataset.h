#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class QSqlDatabase;
class QSqlQuery;

namespace zetan {

// A table cursor over one SQLite table: a current row, the states browse / edit /
// insert, post and cancel, master-detail links and lookup fields. Rows are read into
// memory on open and refresh (study tables are small) and identified by their rowid,
// so that tables without a key (one-row tables) work the same way. BLOB columns (chart
// pictures of a megabyte) are read the first time a row's value is asked for.
class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    explicit Dataset(QObject* parent = nullptr);
    ~Dataset() override;

    // Configuration (while closed).
    void setConnectionName(const QString& name) { connection = name; }
    QString connectionName() const { return connection; }
    void setTableName(const QString& name) { table = name; }
    QString tableName() const { return table; }
    // Columns the rows are ordered by (an index's columns); empty = stored order.
    // May change while open: the rows are read again and the current row kept.
    void setOrderColumns(const QStringList& columns);
    QStringList orderColumns() const { return order; }
    // Texts of the order columns compared by a collation registered on the connection
    // (`name` goes into the ORDER BY) and by `compare` in memory, so that a posted row
    // lands where a refresh puts it. An empty name is SQLite's bytewise order.
    using TextCompare = std::function<int(const QString&, const QString&)>;
    void setOrderCollation(const QString& name, TextCompare compare);
    QString orderCollation() const { return collationName; }
    // Follow `master`: only rows whose `detailField` equals the master's current
    // `masterField` are shown, and rows inserted here receive that value.
    void setMaster(Dataset* master, const QString& masterField, const QString& detailField);
    Dataset* master() const { return masterSet; }
    // A read-only computed field: the `resultField` of the row of `source` whose
    // `sourceKeyField` equals this row's `keyField`.
    void addLookupField(const QString& name, Dataset* source, const QString& keyField,
                        const QString& sourceKeyField, const QString& resultField);

    // Opening and reading.
    bool open();
    void close();
    bool isActive() const { return currentState != State::Inactive; }
    State state() const { return currentState; }
    bool isEditing() const { return currentState == State::Edit || currentState == State::Insert; }
    // Reads the rows again, keeping the current row (by rowid) when it still exists.
    bool refresh();

    int recordCount() const { return static_cast<int>(rows.size()); }
    bool isEmpty() const { return rows.isEmpty(); }
    // Index of the current row in the order, -1 when empty.
    int currentIndex() const { return current; }
    bool bof() const { return atBof; }
    bool eof() const { return atEof; }

    // Moving: posts a pending edit first; a failing post cancels the move.
    bool first();
    bool prior();
    bool next();
    bool last();
    bool moveTo(int index);
    bool locate(const QString& field, const QVariant& value);

    // Editing.
    // Pending changes belong to whoever made them (`owner`, a sheet), since several sheets
    // hold the same row open: one sheet's cancel drops only what that sheet changed. A null
    // owner is nobody in particular, and anyone's cancel drops its changes.
    // These fail on a database error (reported, and the state kept): callers check them.
    [[nodiscard]] bool edit(QObject* owner = nullptr);
    bool insert(QObject* owner = nullptr);               // new row before the current one
    [[nodiscard]] bool append(QObject* owner = nullptr); // new row at the end
    [[nodiscard]] bool post();
    // Without an owner, drops every pending change. With one, drops that owner's changes
    // and nobody's; the row stays in edit (a new row stays new) while another owner has
    // changes pending in it.
    void cancel(QObject* owner = nullptr);
    [[nodiscard]] bool remove();
    // Whether `owner` has changes pending in the row being edited.
    bool hasChangesOf(const QObject* owner) const;
    // Whether the pending changes are only other owners' than `owner`.
    bool onlyOthersChanges(const QObject* owner) const;

    // The fields of the pending row that `owner` set, with their values, and those nobody
    // in particular set in a row where `owner` has changes (a detail's master key); empty
    // when `owner` has no changes pending here.
    QList<QPair<QString, QVariant>> changesOf(const QObject* owner) const;
    // Index in the order of the row with that rowid, -1 when it is not among the rows.
    int indexOfRowId(qint64 rowId) const;

    // Marks `object` (a sheet) as the owner of the changes made through its widgets.
    static void markOwner(QObject* object);
    // The nearest marked object among `object` and its parents, or null.
    static QObject* ownerOf(const QObject* object);

    // Fields of the current row (the edit buffer while editing). Setting a field in
    // browse state starts editing the current row; an empty text is stored as null.
    QVariant value(const QString& field) const;
    bool setValue(const QString& field, const QVariant& value, QObject* owner = nullptr);
    QVariant valueAt(int index, const QString& field) const;
    // The rowid of the current row (0 for a row being inserted).
    qint64 currentRowId() const;
    // Table columns then lookup fields.
    QStringList fieldNames() const;
    bool isLookupField(const QString& field) const;
    // The value of `resultField` in the row where `keyField` equals `key`.
    QVariant lookup(const QString& keyField, const QVariant& key, const QString& resultField) const;

    QString lastError() const { return error; }

signals:
    // Rows were read, added, removed or changed.
    void dataChanged();
    // The current row changed (index in the order, -1 when none).
    void currentChanged(int index);
    void stateChanged(zetan::Dataset::State state);
    // A field of the current row (or edit buffer) changed.
    void fieldChanged(const QString& field);
    // Before posting (sheets use it to write derived columns).
    void beforePost();
    // An operation failed; the message is also shown (or gathered by a FailureScope).
    void failed(const QString& message);

private:
    struct Lookup {
        QPointer<Dataset> source;
        QString keyField;
        QString sourceKeyField;
        QString resultField;
    };

    // SQLite column affinities, from the declared types.
    enum class Affinity : quint8 { Integer, Text, Blob, Real, Numeric };

    bool load(qint64 keepRowId);
    void readAffinities(const QSqlDatabase& db);
    static Affinity affinityOf(const QString& declaredType);
    // The table's columns, their affinities and which are read on first use, from the
    // declared types; false when the table cannot tell.
    bool readColumns(const QSqlDatabase& db);
    // The value of column `c` in row `index`, read from the file first when deferred.
    const QVariant& cell(int index, int c) const;
    // Reads the deferred columns of that row (before it is copied for editing).
    void readDeferred(int index) const;
    // The value SQLite gives back for `v` stored in column `c`; false when only reading it
    // back tells (a text in a numeric column, a date...).
    bool storedForm(int c, const QVariant& v, QVariant* stored) const;
    // Reads these columns of one row into `row`.
    bool readBack(qint64 rowId, const QList<int>& which, QVector<QVariant>& row);
    // Puts a posted row at its place in the order and makes it current.
    void placePostedRow(qint64 rowId, const QVector<QVariant>& row);
    bool rowPrecedes(const QVector<QVariant>& a, qint64 aId, const QVector<QVariant>& b,
                     qint64 bId) const;
    bool execute(QSqlQuery& query);
    int columnIndex(const QString& field) const;
    void setState(State s);
    void setCurrent(int index);
    bool leaveEditing();
    bool beginNewRow(int position, QObject* owner);
    // Remembers the buffer as editing starts, for a cancel by one owner.
    void startTracking(QObject* owner);
    void addOwner(QObject* owner);
    void dropChangesOf(QObject* owner);
    QVariant masterValue() const;
    void masterMoved();
    bool fail(const QString& message);

    QString connection;
    QString table;
    QStringList order;
    QString collationName;
    TextCompare textCompare;
    QPointer<Dataset> masterSet;
    QString masterField;
    QString detailField;
    QList<QPair<QString, Lookup>> lookups;

    QStringList columns;          // table columns, without rowid
    QVector<Affinity> affinities; // of each column; empty when unknown
    // Cached rows in order; a deferred column holds a mark until it is first read.
    mutable QList<QVector<QVariant>> rows;
    QVector<bool> deferred;        // columns left out of the row reads (pictures)
    QList<qint64> rowIds;          // rowid of each cached row
    QVector<QVariant> buffer;      // edit / insert buffer
    QVector<bool> modified;        // fields set in the buffer
    QVector<QVariant> startBuffer; // the buffer when editing started
    QVector<bool> startModified;
    QVector<QPointer<QObject>> fieldOwners; // who set each field of the buffer
    QList<QPointer<QObject>> owners;        // owners with changes pending
    int current = -1;
    int insertedAt = -1; // position of the row being inserted
    bool atBof = true;
    bool atEof = true;
    State currentState = State::Inactive;
    QString error;
};

} // namespace zetan
