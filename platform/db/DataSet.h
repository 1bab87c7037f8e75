#pragma once
#include "platform/db/Connection.h"
#include "platform/db/Value.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace qdb {

class DataSet;
class FilterExpr;

// One column of a dataset: its definition, its display properties and its
// handlers. Reads and writes go to the dataset's current row (the edit buffer
// while editing). Field objects live as long as the dataset's field list.
class Field {
public:
    const QString &name() const { return m_name; }
    FieldType type() const { return m_type; }
    int index() const { return m_index; }
    int size() const { return m_size; }
    // Decimals a Decimal field keeps (its column's scale); -1: as the value
    // comes. Values written to the field are rounded to it by the one rule.
    int scale() const { return m_scale; }
    void setScale(int scale) { m_scale = scale; }
    // Digits a Decimal field's column keeps in all (numeric(18,8): 18); 0
    // when it declares none.
    int precision() const { return m_precision; }
    // Whether the field's column holds the number, rounded to its scale: no
    // more digits before the point than its precision leaves (a price of
    // numeric(18,8) below 10,000,000,000).
    bool holds(const Decimal &d) const;
    DataSet &dataSet() const { return *m_ds; }

    QVariant value() const;
    void setValue(const QVariant &v);
    QVariant oldValue() const; // value as read from the server (or last saved)
    bool isNull() const;
    void clear() { setValue(QVariant()); }

    QString asString() const;
    int asInteger() const;
    qlonglong asLargeInt() const;
    // The exact number (0 for null or a text that is not a number).
    Decimal asDecimal() const;
    // A float column's value; never for money (asDecimal).
    double asFloat() const;
    bool asBoolean() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    // The text shown to operators: display format applied ("0.###", "0.00",
    // "yyyy-MM-dd", a masked price "******").
    QString displayText() const;
    static QString formatValue(const QVariant &v, FieldType t, const QString &format);
    // A number whose display format shows no digits: a price hidden from the
    // operator, shown as the format itself ("******") and never edited as a value.
    bool masked() const;

    // Display properties (the grid, printing and export honour them).
    QString displayLabel;
    QString displayFormat;
    int displayWidth = 0;
    bool visible = true;
    bool readOnly = false;
    bool required = false;

    // Fire on every write, by the operator or by code. A validate handler throws
    // to refuse the value. Handlers can be swapped at any time (a handler that
    // writes other fields detaches theirs first).
    std::function<void(Field &, const QVariant &newValue)> onValidate;
    std::function<void(Field &)> onChange;

    // Where the column came from (write-back goes only to base-table columns).
    unsigned tableOid = 0;
    int tableColumn = 0;

private:
    friend class DataSet;
    DataSet *m_ds = nullptr;
    QString m_name;
    FieldType m_type = FieldType::String;
    int m_index = -1;
    int m_size = 0;
    int m_scale = -1;
    int m_precision = 0;
    int m_resultColumn = -1; // column of the server result, -1 for client fields
};

// Detaches the change handlers of some fields for the life of the guard, each
// given back the handler it had: the fields given (null ones skipped), the
// named fields a dataset has, or every field of the open datasets given.
class FieldEventsOff {
public:
    explicit FieldEventsOff(std::initializer_list<Field *> fields);
    FieldEventsOff(DataSet &ds, std::initializer_list<const char *> names);
    explicit FieldEventsOff(std::initializer_list<DataSet *> sets);
    ~FieldEventsOff();
    FieldEventsOff(const FieldEventsOff &) = delete;
    FieldEventsOff &operator=(const FieldEventsOff &) = delete;

private:
    void detach(Field *f);
    std::vector<std::pair<Field *, std::function<void(Field &)>>> m_saved;
};

enum class LocateOption { None = 0, CaseInsensitive = 1, PartialKey = 2 };
inline LocateOption operator|(LocateOption a, LocateOption b) { return LocateOption(int(a) | int(b)); }
inline bool operator&(LocateOption a, LocateOption b) { return (int(a) & int(b)) != 0; }

// A client-side dataset: the rows of a query (or rows made in the client), a
// current row, edit states, filters, sorting, bookmarks and a change log that is
// written back to one base table by its primary key.
class DataSet : public QObject {
    Q_OBJECT
public:
    enum State { Inactive, Browse, Edit, Insert };
    enum RowStatus : quint8 { Unchanged, Modified, Inserted, Deleted, Dead };
    using Bookmark = int;

    explicit DataSet(QObject *parent = nullptr);
    explicit DataSet(Connection *conn, QObject *parent = nullptr);
    ~DataSet() override;

    // ---- source
    void setConnection(Connection *c) { m_conn = c; }
    Connection *connection() const { return m_conn; }
    void setCommandText(const QString &sql, const QVariantList &params = {});
    const QString &commandText() const { return m_sql; }
    void setParams(const QVariantList &params) { m_params = params; }
    const QVariantList &params() const { return m_params; }

    void open();                                                     // runs commandText
    void open(const QString &sql, const QVariantList &params = {});  // on connection()
    void openResult(const Result &r);                                // rows already fetched
    // The first rows and columns of r only: a result whose last rows or
    // columns are the query's own bookkeeping rather than data.
    void openResult(const Result &r, int rows, int columns);
    void close();
    // Runs the text again; keeps the current row by key where it can.
    void requery();
    bool active() const { return m_state != Inactive; }

    // Rows in pages, for lists a person scrolls through (a picker over many
    // goods): sql runs in the order of key, a column of its result that is
    // unique and never null, and brings its first firstRows rows; fetchMore()
    // brings the next pageRows after the last row fetched (the grid asks as it
    // is scrolled to its end). The rows fetched are those of sql, each once,
    // whatever was added or removed between the pages. requery() fetches
    // again as many rows as there were. A text set or opened otherwise ends it.
    // walkKey: the rows are found by walking the key's index instead of by
    // sorting all that the condition finds, for a condition no index serves
    // (a fragment too short for the trigram indexes): each page then comes as
    // soon as its rows are found, not after a scan of the whole table.
    void openPaged(const QString &sql, const QVariantList &params, const QString &key, int firstRows = 50,
                   int pageRows = 500, bool walkKey = false);
    bool canFetchMore() const;
    // False when no row was left.
    bool fetchMore();

    // Rows made in the client: define fields, then createDataSet().
    // scale: the decimals of a Decimal field (-1: as the values come).
    Field &addField(const QString &name, FieldType type, int size = 0, int scale = -1);
    void createDataSet();
    // A copy of structure and rows (the change log is not copied).
    void copyFrom(const DataSet &src, bool withRows = true);

    // The rows as they stand (their values, the change log, the view and the
    // current row), to put back when a change of many rows must be made
    // whole or not at all (a bill's lines replaced from a sheet). Kept in
    // browse state; the fields, the filter and the sort are not kept and must
    // not change before the rows are put back.
    struct KeptRows;
    std::shared_ptr<const KeptRows> keepRows() const;
    // The rows as kept; an edit or insert under way is dropped, no event
    // fires, and the grid shows them (once its controls are enabled).
    void restoreRows(const KeptRows &kept);

    // ---- fields
    int fieldCount() const { return int(m_fields.size()); }
    Field &field(int i) const { return *m_fields[size_t(i)]; }
    Field &fieldByName(const QString &name) const; // throws DbError when missing
    Field *findField(const QString &name) const;   // case-insensitive
    int fieldIndex(const QString &name) const;
    QStringList fieldNames() const;
    QVariant value(const QString &name) const { return fieldByName(name).value(); }
    void setValue(const QString &name, const QVariant &v) { fieldByName(name).setValue(v); }
    Field &operator[](const QString &name) const { return fieldByName(name); }

    // ---- navigation (over the visible rows: filtered, in sort order)
    int recordCount() const { return int(m_view.size()); }
    bool isEmpty() const { return m_view.empty(); }
    int recNo() const { return m_cur; } // 0-based, -1 when empty
    void setRecNo(int r);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void last();
    void next();
    void prior();
    void moveBy(int n);

    // ---- editing
    State state() const { return m_state; }
    void edit();
    void insert(); // before the current row
    void append(); // after the last row
    void post();
    void cancel();
    void deleteRecord();
    bool modified() const { return m_bufferModified; }
    // Post pending edits if any (the grid leaves a row, a form saves).
    void checkBrowseMode();

    // ---- search
    bool locate(const QString &fields, const QVariantList &values, LocateOption opt = LocateOption::None);
    bool locate(const QString &field, const QVariant &value, LocateOption opt = LocateOption::None)
    {
        return locate(field, QVariantList{value}, opt);
    }
    QVariant lookup(const QString &keyFields, const QVariantList &keyValues, const QString &resultField) const;

    // ---- filter and sort
    void setFilter(const QString &text); // applied at once while filtered
    const QString &filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    // Sets the filter text and switches it on; an empty text switches it off.
    void applyFilter(const QString &text);
    void setSort(const QString &spec); // "A, B DESC"; empty: the order of the rows
    const QString &sort() const { return m_sortText; }

    // ---- bookmarks (stable for the life of the rows)
    Bookmark bookmark() const;
    bool gotoBookmark(Bookmark b);
    bool bookmarkValid(Bookmark b) const;

    // ---- controls
    void disableControls() { ++m_disableCount; }
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // ---- events (throw from a before-handler to abort the operation)
    std::function<void(DataSet &)> afterOpen, beforeClose;
    std::function<void(DataSet &)> beforeInsert, afterInsert, onNewRecord;
    std::function<void(DataSet &)> beforeEdit, afterEdit;
    std::function<void(DataSet &)> beforePost, afterPost;
    std::function<void(DataSet &)> beforeCancel, afterCancel;
    std::function<void(DataSet &)> beforeDelete, afterDelete;
    std::function<void(DataSet &)> beforeScroll, afterScroll;

    // ---- write-back
    // The base table and key the changes go to. Without them the dataset uses the
    // table most of its columns came from (of two as many, the one its FROM
    // names first) and that table's primary key.
    void setUpdateTable(const QString &table, const QStringList &keyFields = {});
    const QString &updateTable() const { return m_updateTable; }
    // Writes deletes, updates and inserts, one statement per row, all sent in
    // one round trip, in the connection's open transaction (or in one of its
    // own when none is open). Each row written shows what the table now holds
    // (defaults, rounding, generated keys). A row another workstation changed
    // or deleted since it was read is refused as a conflict, and a row whose
    // changes touch only columns of other tables (nothing would be saved) as
    // "字段<name>不能保存", the change left pending; a refusal, of
    // the dataset or of the server, leaves nothing of the call written (a
    // caller's transaction goes on as it stood). When the writes are undone (the
    // transaction, or a savepoint set before the call, rolled back) the change
    // log is put back as it was, edits made since kept. Returns the rows written.
    int applyUpdates(Connection *conn = nullptr);
    // The same writes sent with the connection's next statement (the COMMIT of
    // the caller's open transaction: a save's header and lines with it in one
    // round trip). Each write is checked on the server: a row not found as it
    // was read, or found more than once, fails its statement, and with it the
    // transaction, with applyUpdates' refusal; the writes are then never
    // taken. Each row takes what the table returned when the answer comes;
    // until then the dataset must not be changed. A refusal found before
    // anything is sent ("字段<name>不能保存") is thrown here. Outside a
    // transaction it is applyUpdates.
    void applyUpdatesLater(Connection *conn = nullptr);
    void cancelUpdates();          // drops every pending change
    bool hasPendingUpdates() const;
    RowStatus rowStatus() const;   // of the current row

    // ---- files of our own format (the change log is kept)
    void saveToFile(const QString &path) const;
    void loadFromFile(const QString &path);

    // ---- raw access for grids and models (view row numbers)
    QVariant valueAt(int viewRow, int column) const;
    // The exact sum of a column over the visible rows, as a footer shows it:
    // nulls left out, texts by the number they spell (0 when none), the row
    // being edited by its buffer. Rows as the server sent them are summed from
    // its text, without making values (a float by the decimal its text
    // spells, "1e-05" too). Throws DbError when the sum, or a float among the
    // values, does not fit 64 bits of units.
    Decimal columnSum(int column) const;
    // The sums of several columns in one pass over the rows, in the order
    // asked; each as columnSum's (result() throws when it does not fit).
    std::vector<DecimalSum> columnSums(const std::vector<int> &columns) const;
    RowStatus statusAt(int viewRow) const;
    // Replaces a value of a row without changes as though the server had sent
    // it (a figure a window works out from its rows, as a running balance):
    // the row stays unchanged, so nothing of it is ever written back. Throws
    // DbError for a row with changes, the row being edited or a value the
    // field cannot hold.
    void setValueAsRead(int viewRow, int column, const QVariant &v);
    // Writes values into a row as an edit and post of it would (each rounded
    // to its field, the row then pending as changed when a value differs), but
    // without the edit's events and the fields' handlers: for a window that
    // works out a column of many rows itself. Throws DbError while a row is
    // being edited or for a value a field cannot hold (nothing written).
    void setValuesAt(int viewRow, const std::vector<std::pair<int, QVariant>> &values);
    int physicalRow(int viewRow) const { return m_view[size_t(viewRow)]; }

Q_SIGNALS:
    void layoutReset();                 // opened, closed, filtered, sorted, requeried
    void rowChanged(int viewRow);       // values of one row changed
    void rowInserted(int viewRow);
    void rowRemoved(int viewRow);
    void rowsAppended(int firstViewRow, int lastViewRow); // a page fetched
    void currentChanged(int viewRow);
    void stateChanged(int state);

private:
    friend class Field;
    struct Stored;
    // What a row holds beyond the server's result, once it is read into
    // values, changed or written.
    struct Held {
        std::unique_ptr<std::vector<QVariant>> vals; // current values when materialised
        std::unique_ptr<std::vector<QVariant>> base; // original values (modified rows)
        std::unique_ptr<Stored> stored;              // the table's texts as last written
    };
    // 16 bytes for each row of a result as the server sent it.
    struct Row {
        int src = -1; // row of the server result
        RowStatus status = Unchanged;
        std::unique_ptr<Held> held;
        Held &hold();
        std::vector<QVariant> *vals() const { return held ? held->vals.get() : nullptr; }
        std::vector<QVariant> *base() const { return held ? held->base.get() : nullptr; }
        Stored *stored() const { return held ? held->stored.get() : nullptr; }
    };
    struct UndoEntry;
    struct WriteTarget;

    QVariant cell(int phys, int col) const;
    QVariant origCell(int phys, int col) const;
    QVariant fromResult(int src, int col) const;
    std::vector<QVariant> rowValues(int phys) const;
    void materialise(Row &r, int phys);
    static Row copyRow(const Row &r);
    QVariant readCurrent(int col) const;
    void writeCurrent(int col, const QVariant &v);

    static void checkReadable(const Result &r, int rows, int columns);
    QVariant asFieldValue(int col, const QVariant &v) const;
    void setFieldsFromResult(const Result &r, int columns);
    void resetRows(int n);
    void rebuildView(int keepPhys);
    void moveTo(int viewRow, bool fireScroll = true);
    void setState(State s);
    void fire(const std::function<void(DataSet &)> &fn) { if (fn) fn(*this); }
    void notifyReset();
    void notifyRow(int viewRow);
    void beginInsert(bool atEnd);
    bool storedText(int phys, int col, QVariant &text) const;
    void undoWrites(std::vector<UndoEntry> &entries);
    int writeBack(Connection *conn, bool later);
    void requireActive() const;
    std::unique_ptr<FilterExpr> parseFilter(const QString &text) const;
    std::vector<std::pair<int, bool>> parseSort(const QString &spec) const;
    void resolveFilterAndSort();

    Connection *m_conn = nullptr;
    QString m_sql;
    QVariantList m_params;
    State m_state = Inactive;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<Row> m_rows;
    std::vector<int> m_view;
    std::shared_ptr<PGresult> m_result;
    int m_cur = -1;
    bool m_bof = true, m_eof = true;
    std::vector<QVariant> m_buffer;
    bool m_bufferModified = false;
    int m_insertPhys = -1;
    QString m_filterText, m_sortText;
    bool m_filtered = false;
    std::unique_ptr<FilterExpr> m_filter;
    std::vector<std::pair<int, bool>> m_sortKeys; // field, descending
    int m_disableCount = 0;
    struct Pager {
        QString key;
        int firstRows = 0, pageRows = 0;
        bool more = false;
        bool walkKey = false;
    };
    Result pagedQuery(const QString &text, const QVariantList &params);
    std::unique_ptr<Pager> m_pager;
    QString pagedText(int limit, bool after) const;
    QString m_updateTable;
    QStringList m_keyFields;
    std::shared_ptr<int> m_alive;
    int m_generation = 0;
};

} // namespace qdb
