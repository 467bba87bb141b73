/*
 * Mirrors one SQLite table, optionally filtered by a master dataset's current key, as rows held in
 * memory with their rowids, a current index and a state of Inactive, Browse, Edit or Insert.
 * Loading selects in the configured order; columns from the first BLOB-declared column on are left
 * unread, marked NotRead, and fetched per row on first access through readBack. Editing copies the
 * current row into a buffer with per-column modified flags and the owners that set each field;
 * post writes only the modified columns, rebuilds the stored row in memory and slots it into the
 * sorted rows, reloading when it cannot. Each change of current row emits currentChanged, which
 * detail datasets follow by reloading. Failures go to error, the failed signal and FailureScope.
 */
#include "Dataset.h"

#include "DatabaseErrors.h"
#include "FailureScope.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace zetan {

namespace {
// Double quotes inside the name are doubled, so a name a"b becomes "a""b" and can stand in SQL as
// an identifier.
QString quoted(const QString& identifier) {
    QString escaped = identifier;
    escaped.replace('"', "\"\"");
    return '"' + escaped + '"';
}

// The mark of a deferred column not read yet.
struct NotRead {
    // Lets QVariant compare two marks, as dropChangesOf does with buffer and startBuffer; any mark
    // equals any other.
    bool operator==(const NotRead&) const { return true; }
};

// The mark is told by its metatype alone, so a null value read from the file is never taken for
// it.
bool isNotRead(const QVariant& v) {
    return v.metaType() == QMetaType::fromType<NotRead>();
}
} // namespace

Dataset::Dataset(QObject* parent) : QObject(parent) {}

Dataset::~Dataset() = default;

void Dataset::setOrderColumns(const QStringList& columnsInOrder) {
    order = columnsInOrder;
    // While a row is in edit nothing is reloaded; the new order applies at the next load and to
    // where the next posted row is placed.
    if (isActive() && !isEditing())
        load(currentRowId());
}

void Dataset::setOrderCollation(const QString& name, TextCompare compare) {
    collationName = name;
    // An empty name also drops the comparison, so in-memory placement falls back to UTF-8 byte
    // order, matching SQL without COLLATE.
    textCompare = name.isEmpty() ? TextCompare() : std::move(compare);
    if (isActive() && !isEditing())
        load(currentRowId());
}

void Dataset::setMaster(Dataset* masterDataset, const QString& masterKey,
                        const QString& detailKey) {
    // Only the link to the previous master is cut here; the rows are not reloaded, so the filter
    // applies from the next load or master move.
    if (masterSet)
        disconnect(masterSet, nullptr, this, nullptr);
    masterSet = masterDataset;
    masterField = masterKey;
    detailField = detailKey;
    if (masterSet) {
        // Every read, post or move of the master ends with currentChanged.
        connect(masterSet, &Dataset::currentChanged, this, &Dataset::masterMoved);
    }
}

void Dataset::addLookupField(const QString& name, Dataset* source, const QString& keyField,
                             const QString& sourceKeyField, const QString& resultField) {
    lookups.append({name, Lookup{source, keyField, sourceKeyField, resultField}});
}

bool Dataset::fail(const QString& message) {
    error = message;
    emit failed(message);
    FailureScope::report(message);
    return false;
}

bool Dataset::execute(QSqlQuery& query) {
    if (query.exec())
        return true;
    return fail(QStringLiteral("Erreur de la base de données sur la table %1 :\n%2")
                    .arg(table, databaseErrorText(query.lastError())));
}

// A null result, with no usable master or a master row still being inserted, is bound into WHERE
// key = ?, which then matches no row.
QVariant Dataset::masterValue() const {
    if (!masterSet || !masterSet->isActive() || masterSet->isEmpty())
        return {};
    if (masterSet->state() == State::Insert)
        return {}; // the master row has no key yet
    return masterSet->value(masterField);
}

bool Dataset::readColumns(const QSqlDatabase& db) {
    QSqlQuery info(db);
    info.setForwardOnly(true);
    if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table))))
        return false;
    QStringList names;
    QStringList types;
    while (info.next()) {
        names << info.value(1).toString();
        types << info.value(2).toString().toUpper();
    }
    if (names.isEmpty())
        return false;
    columns = names;
    affinities.clear();
    for (const QString& type : types)
        affinities << affinityOf(type);
    // A value stored after a picture is reached through the picture's pages: those
    // columns wait too. Order and master columns are compared in memory: always read.
    deferred = QVector<bool>(columns.size(), false);
    bool afterPicture = false;
    for (int c = 0; c < columns.size(); ++c) {
        // Only a declared type containing BLOB starts the run; an empty type has blob affinity too
        // but does not. With columns id, photo BLOB, notes, both photo and notes are deferred
        // unless they are order or detail key columns.
        afterPicture = afterPicture || (affinities[c] == Affinity::Blob &&
                                        types[c].contains(QLatin1String("BLOB")));
        deferred[c] = afterPicture && !order.contains(columns[c], Qt::CaseInsensitive) &&
                      columns[c].compare(detailField, Qt::CaseInsensitive) != 0;
    }
    return true;
}

void Dataset::readDeferred(int index) const {
    // Nothing happens for an index out of range or when no column is deferred.
    if (index < 0 || index >= rows.size() || !deferred.contains(true))
        return;
    QVector<QVariant>& row = rows[index];
    QList<int> which;
    for (int c = 0; c < row.size() && c < deferred.size(); ++c)
        if (isNotRead(row[c]))
            which << c;
    if (which.isEmpty())
        return;
    // The copy is nulled where unread, so a rowid no longer in the file leaves those columns null
    // instead of marked; only a successful query replaces the row.
    QVector<QVariant> read = row;
    for (int c : which)
        read[c] = QVariant(); // a row gone from the file reads as empty
    // A failed read is reported; the marks stay for the next ask.
    if (const_cast<Dataset*>(this)->readBack(rowIds[index], which, read))
        row = read;
}

// Returns a reference into rows; after a failed read the mark is hidden behind a shared null, so
// callers never receive a NotRead value.
const QVariant& Dataset::cell(int index, int c) const {
    if (isNotRead(rows[index][c]))
        readDeferred(index);
    if (isNotRead(rows[index][c])) {
        static const QVariant none;
        return none;
    }
    return rows[index][c];
}

// Maps each loaded column to its declared type by upper-cased name.
void Dataset::readAffinities(const QSqlDatabase& db) {
    affinities.clear();
    QSqlQuery info(db);
    if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table))))
        return; // unknown: posted values are read back
    QHash<QString, QString> declared;
    while (info.next())
        declared.insert(info.value(1).toString().toUpper(), info.value(2).toString().toUpper());
    QVector<Affinity> found;
    for (const QString& c : columns) {
        const auto type = declared.constFind(c.toUpper());
        // One unmatched column leaves the affinities empty, and storedForm then treats every
        // non-null value as unknown, so post reads it back.
        if (type == declared.constEnd())
            return;
        found << affinityOf(*type);
    }
    affinities = found;
}

// SQLite's own rules, in its order (the type in capitals).
Dataset::Affinity Dataset::affinityOf(const QString& t) {
    // For example VARCHAR gives Text, FLOATING POINT gives Integer because POINT contains INT and
    // INT is checked first, and DECIMAL falls to Numeric.
    if (t.contains("INT"))
        return Affinity::Integer;
    if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT"))
        return Affinity::Text;
    if (t.isEmpty() || t.contains("BLOB"))
        return Affinity::Blob;
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB"))
        return Affinity::Real;
    return Affinity::Numeric;
}

// Predicts the value SQLite keeps after storing v in column c, so post can keep the buffer instead
// of reading the row again; false means the result depends on SQLite's conversion and the column
// is read back.
bool Dataset::storedForm(int c, const QVariant& v, QVariant* stored) const {
    if (v.isNull()) {
        *stored = QVariant();
        return true;
    }
    if (c >= affinities.size())
        return false;
    const Affinity a = affinities[c];
    switch (v.typeId()) {
    case QMetaType::QByteArray: // blobs are never converted
        *stored = v;
        return true;
    case QMetaType::QString:
        if (a != Affinity::Text && a != Affinity::Blob)
            return false; // may become a number
        *stored = v;
        return true;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong: {
        const qlonglong n = v.toLongLong();
        // A whole number becomes its decimal text in a text column, a double in a real column and
        // stays an integer elsewhere, so 5 in a REAL column is kept as 5.0.
        if (a == Affinity::Text)
            *stored = QString::number(n);
        else if (a == Affinity::Real)
            *stored = double(n);
        else
            *stored = n;
        return true;
    }
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (a == Affinity::Text)
            return false; // SQLite's own number text
        // Integer and numeric columns keep a whole real as an integer.
        if ((a == Affinity::Integer || a == Affinity::Numeric) && std::isfinite(d) &&
            d == std::trunc(d) && std::abs(d) < 9.2e18)
            *stored = qlonglong(d);
        else
            *stored = d;
        return true;
    }
    // Dates and every other type are read back.
    default:
        return false;
    }
}

// Reads only the listed columns of one rowid into their places in row. A rowid that matches
// nothing leaves row as it was and still returns true; only a failed statement returns false,
// after fail has reported it.
bool Dataset::readBack(qint64 rowId, const QList<int>& which, QVector<QVariant>& row) {
    if (which.isEmpty())
        return true;
    QStringList names;
    for (int c : which)
        names << quoted(columns[c]);
    QSqlQuery query(QSqlDatabase::database(connection, false));
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(names.join(", "), quoted(table)));
    query.addBindValue(rowId);
    if (!execute(query))
        return false;
    if (query.next())
        for (int i = 0; i < which.size(); ++i)
            row[which[i]] = query.value(i);
    return true;
}

namespace {
// SQLite's order of values: null, numbers, texts (bytewise), blobs.
int storageRank(const QVariant& v) {
    if (v.isNull())
        return 0;
    // Any type not listed, a QDate for instance, ranks with texts and compares by its string form.
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return 1;
    case QMetaType::QByteArray:
        return 3;
    default:
        return 2;
    }
}

int compareStored(const QVariant& a, const QVariant& b, const Dataset::TextCompare& texts = {}) {
    const int ra = storageRank(a);
    const int rb = storageRank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 1:
        // Integers compare as 64-bit values unless one side is a double, so 9007199254740993 and
        // 9007199254740992 stay distinct.
        if (a.typeId() != QMetaType::Double && b.typeId() != QMetaType::Double) {
            const qlonglong x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : x > y ? 1 : 0;
        } else {
            const double x = a.toDouble(), y = b.toDouble();
            return x < y ? -1 : x > y ? 1 : 0;
        }
    case 2:
        // The installed comparison takes over from byte order; it must order texts as the SQL
        // collation of the same name does, since placePostedRow relies on it to put rows where
        // load's ORDER BY would.
        if (texts)
            return texts(a.toString(), b.toString());
        return a.toString().toUtf8().compare(b.toString().toUtf8());
    case 3:
        return a.toByteArray().compare(b.toByteArray());
    default:
        return 0;
    }
}
} // namespace

// Follows load's ORDER BY: order columns in turn, unknown names skipped, then rowid as the final
// tie-break, so rows with equal keys stay in rowid order.
bool Dataset::rowPrecedes(const QVector<QVariant>& a, qint64 aId, const QVector<QVariant>& b,
                          qint64 bId) const {
    for (const QString& o : order) {
        const int c = columnIndex(o);
        if (c < 0)
            continue;
        const int r = compareStored(a[c], b[c], textCompare);
        if (r != 0)
            return r < 0;
    }
    return aId < bId;
}

// Scans for the first row that does not precede the new one: ordered by name with rows Ann, Bob,
// Eve, a posted Cat goes to index 2.
void Dataset::placePostedRow(qint64 rowId, const QVector<QVariant>& row) {
    int at = 0;
    while (at < recordCount() && rowPrecedes(rows[at], rowIds[at], row, rowId))
        ++at;
    rows.insert(at, row);
    rowIds.insert(at, rowId);
    emit dataChanged();
    current = -2; // force the signal: details follow the posted row
    setCurrent(at);
    atBof = true;
    atEof = false;
}

// Reselects the rows and restores the current row to the one with keepRowId when it is still
// there, else to the same index clamped to the new count, else to the first row.
bool Dataset::load(qint64 keepRowId) {
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    if (!db.isOpen())
        return fail(
            QStringLiteral("La base de données de la table %1 n'est pas ouverte.").arg(table));

    // The pictures stay in the file until a row's value is asked for.
    QStringList selected;
    if (readColumns(db)) {
        for (int c = 0; c < columns.size(); ++c)
            if (!deferred[c])
                selected << quoted(columns[c]);
    } else {
        deferred.clear();
    }
    // With no deferred column, or when readColumns failed, the query is SELECT rowid, * and the
    // column names are then taken from the result.
    const bool allColumns = selected.isEmpty() || !deferred.contains(true);
    QString sql = QStringLiteral("SELECT rowid, %1 FROM %2")
                      .arg(allColumns ? QStringLiteral("*") : selected.join(", "), quoted(table));
    const bool filtered = masterSet != nullptr;
    // Detail rows are those whose key column equals the master's value, bound as a parameter.
    if (filtered)
        sql += QStringLiteral(" WHERE %1 = ?").arg(quoted(detailField));
    QStringList orderTerms;
    for (const QString& c : order)
        orderTerms << (collationName.isEmpty() ? quoted(c)
                                               : quoted(c) + " COLLATE " + quoted(collationName));
    // rowid last makes the order total, the same tie-break rowPrecedes uses.
    orderTerms << "rowid";
    sql += " ORDER BY " + orderTerms.join(", ");

    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return fail(QStringLiteral("Erreur de la base de données sur la table %1 :\n%2")
                        .arg(table, databaseErrorText(query.lastError())));
    if (filtered)
        query.addBindValue(masterValue());
    if (!execute(query))
        return false;

    if (allColumns) {
        deferred.clear();
        const QSqlRecord record = query.record();
        QStringList names;
        for (int i = 1; i < record.count(); ++i)
            names << record.fieldName(i);
        // Affinities are read again only when the columns changed or have none known.
        if (names != columns || affinities.size() != names.size()) {
            columns = names;
            readAffinities(db);
        }
    }
    rows.clear();
    rowIds.clear();
    const QVariant notRead = QVariant::fromValue(NotRead{});
    while (query.next()) {
        QVector<QVariant> row(columns.size());
        // at walks the result's columns, 0 being the rowid, and advances only for selected
        // columns, so a deferred position takes the mark without using up a result column.
        for (int i = 0, at = 1; i < columns.size(); ++i)
            row[i] = allColumns || !deferred[i] ? query.value(at++) : notRead;
        rowIds << query.value(0).toLongLong();
        rows << row;
    }
    // keepRowId 0 goes to the first row; an empty result leaves no current row (-1).
    int index = rows.isEmpty() ? -1 : 0;
    if (keepRowId > 0) {
        const int found = static_cast<int>(rowIds.indexOf(keepRowId));
        if (found >= 0)
            index = found;
        else if (current >= 0 && !rows.isEmpty())
            index = std::min(current, recordCount() - 1);
    }
    emit dataChanged();
    current = -2; // force the signal
    setCurrent(index);
    atBof = true;
    atEof = rows.isEmpty();
    return true;
}

// The state is Browse before loading so the currentChanged emitted during load already finds the
// dataset in Browse; stateChanged follows only once the rows are in, and a failed load returns it
// to Inactive.
bool Dataset::open() {
    if (isActive())
        return true;
    currentState = State::Browse;
    current = -1;
    if (!load(0)) {
        currentState = State::Inactive;
        return false;
    }
    emit stateChanged(currentState);
    return true;
}

// Buffered edits are dropped without posting; currentChanged(-1) lets details reload against no
// master row, which selects nothing.
void Dataset::close() {
    if (!isActive())
        return;
    rows.clear();
    rowIds.clear();
    buffer.clear();
    insertedAt = -1;
    current = -1;
    atBof = atEof = true;
    setState(State::Inactive);
    emit dataChanged();
    emit currentChanged(-1);
}

// Posts first; a refused post leaves the rows and the edit as they are.
bool Dataset::refresh() {
    if (!isActive())
        return false;
    if (isEditing() && !post())
        return false;
    return load(currentRowId());
}

void Dataset::setState(State s) {
    if (currentState == s)
        return;
    currentState = s;
    emit stateChanged(s);
}

void Dataset::setCurrent(int index) {
    // Emits only on a real change; callers that have replaced the rows set current to -2 first so
    // the signal goes out even at the same index.
    if (index == current)
        return;
    current = index;
    emit currentChanged(index);
}

bool Dataset::leaveEditing() {
    return !isEditing() || post();
}

// A pending edit is posted first, and a refusal keeps the row. Out-of-range targets are clamped
// and flag the edge: moveTo(-1) stays on row 0 with atBof set and returns false, moveTo(count)
// stays on the last row with atEof set.
bool Dataset::moveTo(int index) {
    if (!isActive())
        return false;
    if (!leaveEditing())
        return false;
    if (rows.isEmpty()) {
        atBof = atEof = true;
        return false;
    }
    atBof = index < 0;
    atEof = index >= recordCount();
    setCurrent(std::clamp(index, 0, recordCount() - 1));
    return !atBof && !atEof;
}

bool Dataset::first() {
    // Unlike moveTo, first leaves atBof set even after moving to a real row, and last does the
    // same with atEof.
    const bool moved = moveTo(0);
    atBof = true;
    return moved;
}

bool Dataset::last() {
    const bool moved = moveTo(recordCount() - 1);
    atEof = true;
    return moved;
}
bool Dataset::next() {
    return moveTo(current + 1);
}
bool Dataset::prior() {
    return moveTo(current - 1);
}

// Compares with QVariant equality row by row and moves to the first match; a lookup field works as
// the field too, since valueAt resolves it.
bool Dataset::locate(const QString& field, const QVariant& wanted) {
    if (!isActive() || !leaveEditing())
        return false;
    for (int i = 0; i < recordCount(); ++i) {
        if (valueAt(i, field) == wanted) {
            moveTo(i);
            return true;
        }
    }
    return false;
}

int Dataset::columnIndex(const QString& field) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool Dataset::edit(QObject* owner) {
    if (!isActive())
        return false;
    // Joining an edit already open only adds the owner; the buffer and its start snapshot are
    // kept.
    if (isEditing()) {
        addOwner(owner);
        return true;
    }
    if (rows.isEmpty())
        return append(owner); // editing an empty table starts a new row
    // Deferred columns are read before the copy so that the buffer holds real values wherever the
    // read succeeds.
    readDeferred(current);
    buffer = rows[current];
    modified = QVector<bool>(columns.size(), false);
    startTracking(owner);
    setState(State::Edit);
    return true;
}

void Dataset::startTracking(QObject* owner) {
    // The snapshot is what dropChangesOf restores a single owner's fields to.
    startBuffer = buffer;
    startModified = modified;
    fieldOwners = QVector<QPointer<QObject>>(columns.size());
    owners.clear();
    addOwner(owner);
}

void Dataset::addOwner(QObject* owner) {
    if (owner && !owners.contains(owner))
        owners << owner;
}

bool Dataset::hasChangesOf(const QObject* owner) const {
    if (!isEditing() || !owner)
        return false;
    for (const QPointer<QObject>& o : owners)
        if (o == owner)
            return true;
    return false;
}

// True when the row is in edit, owner has no part in it and at least one other owner still exists;
// destroyed owners leave null pointers and count for nobody.
bool Dataset::onlyOthersChanges(const QObject* owner) const {
    if (!isEditing() || hasChangesOf(owner))
        return false;
    for (const QPointer<QObject>& o : owners)
        if (o)
            return true;
    return false;
}

// Lists modified columns set by this owner or by no tracked owner, such as the detail key filled
// in by beginNewRow.
QList<QPair<QString, QVariant>> Dataset::changesOf(const QObject* owner) const {
    QList<QPair<QString, QVariant>> changes;
    if (!hasChangesOf(owner))
        return changes;
    for (int c = 0; c < columns.size(); ++c)
        if (modified.value(c) && (fieldOwners.value(c) == owner || !fieldOwners.value(c)))
            changes.append({columns[c], buffer[c]});
    return changes;
}

// The placeholder row of an insert has rowid 0 and is skipped, so it is never found by its rowid.
int Dataset::indexOfRowId(qint64 rowId) const {
    for (int i = 0; i < rowIds.size(); ++i)
        if (rowIds[i] == rowId && !(currentState == State::Insert && i == insertedAt))
            return i;
    return -1;
}

namespace {
const char* const ownerProperty = "zetanChangeOwner";
}

void Dataset::markOwner(QObject* object) {
    object->setProperty(ownerProperty, true);
}

// Walks up from the object through its parents to the nearest one marked by markOwner, or null
// when none is.
QObject* Dataset::ownerOf(const QObject* object) {
    for (const QObject* o = object; o; o = o->parent())
        if (o->property(ownerProperty).toBool())
            return const_cast<QObject*>(o);
    return nullptr;
}

// Posts any pending edit, then places a placeholder row with rowid 0 holding the empty buffer at
// position, clamped to 0..count.
bool Dataset::beginNewRow(int position, QObject* owner) {
    if (!isActive() || !leaveEditing())
        return false;
    buffer = QVector<QVariant>(columns.size());
    modified = QVector<bool>(columns.size(), false);
    // A detail's new row gets the master's key, marked modified so the insert writes it.
    if (masterSet) {
        const int detail = columnIndex(detailField);
        if (detail >= 0) {
            buffer[detail] = masterValue();
            modified[detail] = true;
        }
    }
    startTracking(owner);
    insertedAt = std::clamp(position, 0, recordCount());
    rows.insert(insertedAt, buffer);
    rowIds.insert(insertedAt, 0);
    setState(State::Insert);
    emit dataChanged();
    current = -2;
    setCurrent(insertedAt);
    atBof = atEof = false;
    return true;
}

bool Dataset::insert(QObject* owner) {
    // insert opens the new row before the current one, or at 0 with none; append opens it after
    // the last.
    return beginNewRow(current < 0 ? 0 : current, owner);
}
bool Dataset::append(QObject* owner) {
    return beginNewRow(recordCount(), owner);
}

bool Dataset::post() {
    // Outside an edit, post reports only whether the dataset is open.
    if (!isEditing())
        return isActive();
    emit beforePost();
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    QSqlQuery query(db);
    QStringList names;
    QVariantList values;
    for (int i = 0; i < columns.size(); ++i) {
        if (modified[i]) {
            names << columns[i];
            values << buffer[i];
        }
    }
    const bool inserting = currentState == State::Insert;
    qint64 rowId = 0;
    if (inserting) {
        QString sql;
        // A new row with no field set is still stored, with the table's defaults.
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(table));
        } else {
            QStringList quotedNames;
            for (const QString& n : names)
                quotedNames << quoted(n);
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoted(table), quotedNames.join(", "),
                           QStringList(names.size(), "?").join(", "));
        }
        query.prepare(sql);
        for (const QVariant& v : values)
            query.addBindValue(v);
        if (!execute(query))
            return false;
        // The SQLite driver gives the new row's rowid here.
        rowId = query.lastInsertId().toLongLong();
    } else {
        rowId = rowIds[current];
        // An edit that changed nothing writes nothing but still goes through the placement below.
        if (!names.isEmpty()) {
            QStringList sets;
            for (const QString& n : names)
                sets << quoted(n) + " = ?";
            query.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                              .arg(quoted(table), sets.join(", ")));
            for (const QVariant& v : values)
                query.addBindValue(v);
            query.addBindValue(rowId);
            if (!execute(query))
                return false;
        }
    }

    // The row as stored, without reading it all again (grids and pictures weigh
    // megabytes): the buffer in the form SQLite keeps it. Only what the buffer cannot
    // tell is read back: the key and defaults of a new row, values SQLite converts.
    QVector<QVariant> row = inserting ? QVector<QVariant>(columns.size()) : rows[current];
    QList<int> unknown;
    // For a new row every column the buffer did not set is unknown, since its default comes from
    // the table; for an edit, unchanged columns keep their in-memory values.
    for (int i = 0; i < columns.size(); ++i) {
        if (modified[i]) {
            if (!storedForm(i, buffer[i], &row[i]))
                unknown << i;
        } else if (inserting) {
            unknown << i;
        }
    }
    // The statement succeeded: whatever happens now, the row is stored.
    const bool known = readBack(rowId, unknown, row);
    if (inserting)
        insertedAt = -1;
    // The row leaves its old place, then is either reinserted in order or the whole set is
    // reloaded around its rowid.
    rows.removeAt(current);
    rowIds.removeAt(current);
    buffer.clear();
    currentState = State::Browse;
    // A detail row that no longer belongs to its master leaves the shown rows.
    bool stillShown = true;
    // A detail row stays only while its key equals the master's value; one given another master's
    // key is dropped by the reload, which no longer selects it.
    if (masterSet) {
        const int detail = columnIndex(detailField);
        const QVariant master = masterValue();
        stillShown = detail >= 0 && !master.isNull() && !row[detail].isNull() &&
                     compareStored(row[detail], master) == 0;
    }
    // When the read back failed the row is reloaded, which also fetches what the failed read could
    // not.
    if (known && stillShown)
        placePostedRow(rowId, row);
    else
        load(rowId);
    emit stateChanged(currentState);
    return true;
}

// Reverts only fields that differ from the snapshot and that this owner or no one set: if sheets A
// and B each set a field, dropping A restores A's field and leaves B's pending.
void Dataset::dropChangesOf(QObject* owner) {
    owners.removeAll(owner);
    QStringList reverted;
    for (int i = 0; i < columns.size(); ++i) {
        if (modified[i] != startModified[i] || buffer[i] != startBuffer[i]) {
            if (fieldOwners[i] && fieldOwners[i] != owner)
                continue;
            buffer[i] = startBuffer[i];
            modified[i] = startModified[i];
            fieldOwners[i] = nullptr;
            reverted << columns[i];
        }
    }
    // The placeholder row of an insert is kept equal to the buffer.
    if (currentState == State::Insert)
        rows[insertedAt] = buffer;
    for (const QString& c : reverted)
        emit fieldChanged(c);
}

void Dataset::cancel(QObject* owner) {
    if (!isEditing())
        return;
    if (owner) {
        // Another sheet's changes stay pending, and so does the row they are in.
        for (const QPointer<QObject>& o : owners) {
            if (o && o != owner) {
                dropChangesOf(owner);
                return;
            }
        }
    }
    // Discarding: an inserted placeholder is removed and the row at its index, or the new last
    // row, becomes current; an edit only announces every field so views show the stored values
    // again.
    const bool wasInsert = currentState == State::Insert;
    buffer.clear();
    currentState = State::Browse;
    if (wasInsert) {
        rows.removeAt(insertedAt);
        rowIds.removeAt(insertedAt);
        const int back = std::min(insertedAt, recordCount() - 1);
        insertedAt = -1;
        emit dataChanged();
        current = -2;
        setCurrent(back);
        atBof = atEof = rows.isEmpty();
    } else {
        emit dataChanged();
        for (const QString& c : columns)
            emit fieldChanged(c);
    }
    emit stateChanged(currentState);
}

bool Dataset::remove() {
    if (!isActive() || rows.isEmpty())
        return false;
    // An unsaved insert is removed by cancelling it; a pending edit is dropped, not posted, before
    // the delete.
    if (currentState == State::Insert) {
        cancel();
        return true;
    }
    if (currentState == State::Edit)
        cancel();
    QSqlQuery query(QSqlDatabase::database(connection, false));
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(table)));
    query.addBindValue(rowIds[current]);
    if (!execute(query))
        return false;
    const int at = current;
    rows.removeAt(at);
    rowIds.removeAt(at);
    emit dataChanged();
    current = -2;
    // The row after the deleted one becomes current, or the new last row.
    setCurrent(rows.isEmpty() ? -1 : std::min(at, recordCount() - 1));
    atBof = atEof = rows.isEmpty();
    return true;
}

QVariant Dataset::value(const QString& field) const {
    if (current < 0)
        return {};
    // While editing, the current row reads from the buffer, whose unread marks show as null.
    if (isEditing()) {
        const int c = columnIndex(field);
        if (c >= 0)
            return isNotRead(buffer[c]) ? QVariant() : buffer[c];
    }
    return valueAt(current, field);
}

bool Dataset::setValue(const QString& field, const QVariant& newValue, QObject* owner) {
    const int c = columnIndex(field);
    // A missing field only sets error, without the failed signal or FailureScope.
    if (c < 0) {
        error = QStringLiteral("Le champ %1 n'existe pas dans la table %2.").arg(field, table);
        return false;
    }
    // An edit is started on demand when none is open.
    if (!isEditing() && !edit(owner))
        return false;
    // An empty text is stored as null, so that "is not null" finds the named rows only.
    const bool emptyText = newValue.typeId() == QMetaType::QString && newValue.toString().isEmpty();
    buffer[c] = emptyText ? QVariant() : newValue;
    modified[c] = true;
    fieldOwners[c] = owner;
    addOwner(owner);
    // During an insert the placeholder row mirrors the buffer so views over the rows show the
    // typing.
    if (currentState == State::Insert)
        rows[insertedAt] = buffer;
    emit fieldChanged(columns[c]);
    return true;
}

// Resolution goes from the edit buffer for the current row, to a real column read on demand, to a
// lookup field, whose key is itself read through valueAt and searched in the source dataset's
// loaded rows.
QVariant Dataset::valueAt(int index, const QString& field) const {
    if (index < 0 || index >= recordCount())
        return {};
    if (isEditing() && index == current) {
        const int c = columnIndex(field);
        if (c >= 0)
            return isNotRead(buffer[c]) ? QVariant() : buffer[c];
    }
    const int c = columnIndex(field);
    if (c >= 0)
        return cell(index, c);
    for (const auto& [name, l] : lookups) {
        if (name.compare(field, Qt::CaseInsensitive) == 0) {
            if (!l.source)
                return {};
            const QVariant key = valueAt(index, l.keyField);
            if (key.isNull())
                return {};
            return l.source->lookup(l.sourceKeyField, key, l.resultField);
        }
    }
    return {};
}

qint64 Dataset::currentRowId() const {
    if (current < 0 || current >= rowIds.size())
        return 0;
    return rowIds[current];
}

QStringList Dataset::fieldNames() const {
    QStringList names = columns;
    for (const auto& entry : lookups)
        names << entry.first;
    return names;
}

bool Dataset::isLookupField(const QString& field) const {
    for (const auto& entry : lookups)
        if (entry.first.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Matches by text form, so an integer key 12 finds a stored text 12; the first matching row wins
// and null candidates never match.
QVariant Dataset::lookup(const QString& keyField, const QVariant& key,
                         const QString& resultField) const {
    const int k = columnIndex(keyField);
    if (k < 0)
        return {};
    for (int i = 0; i < recordCount(); ++i) {
        const QVariant& candidate = cell(i, k);
        if (!candidate.isNull() && candidate.toString() == key.toString())
            return valueAt(i, resultField);
    }
    return {};
}

void Dataset::masterMoved() {
    if (!isActive())
        return;
    // A detail being edited is posted before it follows its master.
    if (isEditing() && !post())
        cancel();
    // load(0) starts the detail at its first row for the new master value.
    load(0);
}

} // namespace zetan
