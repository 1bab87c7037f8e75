/*
 * Shows a qdb::DataSet to Qt's item views: rows are read live from the dataset, columns come from
 * a list set by the owner or built from the dataset's fields. m_fieldIndex links the two, so
 * resolveFields() must run after every change of columns or layout; field() reads it, and the cell
 * methods go through field(). The connections made in setDataSet() turn dataset signals into model
 * signals. Edits go the other way: setData() moves the dataset to the row, starts an edit if none
 * is under way and writes the field, and a DbError ends in reportError().
 */
#include "platform/ui/DataSetModel.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>

namespace qui {

namespace {
// One handler for the whole process, shared by all models; while it is empty, reportError() shows
// a message box.
std::function<void(const QString &)> g_reporter;

bool isNumeric(qdb::FieldType t) { return qdb::isNumberType(t); }
} // namespace

QString captionLines(const QString &caption)
{
    QString s = caption;
    s.replace(QLatin1Char('|'), QLatin1Char('\n'));
    return s;
}

TitleLevels titleLevels(const QString &caption)
{
    // Only the first bar splits: "a|b|c" gives span "a" and own "b", line break, "c".
    const qsizetype bar = caption.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {QString(), caption};
    return {caption.left(bar), captionLines(caption.mid(bar + 1))};
}

void DataSetModel::setErrorReporter(std::function<void(const QString &)> fn) { g_reporter = std::move(fn); }

void DataSetModel::reportError(const QString &text)
{
    if (g_reporter)
        g_reporter(text);
    else
        QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("错误！"), text);
}

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

void DataSetModel::setDataSet(qdb::DataSet *ds)
{
    // The reset opens before m_ds changes, because rowCount() asks the dataset directly and its
    // answer changes with the pointer.
    beginResetModel();
    // Cut by handle, since a connection to a lambda has no slot that a disconnect could name.
    // Otherwise the former dataset would go on announcing its rows here.
    for (auto &c : m_conns)
        disconnect(c);
    m_conns.clear();
    m_ds = ds;
    if (ds) {
        m_conns.push_back(connect(ds, &qdb::DataSet::layoutReset, this, &DataSetModel::onLayoutReset));
        m_conns.push_back(connect(ds, &qdb::DataSet::rowChanged, this, [this](int r) {
            if (r >= 0 && r < rowCount()) {
                Q_EMIT dataChanged(index(r, 0), index(r, columnCount() - 1));
                Q_EMIT contentsChanged();
            }
        }));
        m_conns.push_back(connect(ds, &qdb::DataSet::rowInserted, this, [this](int r) {
            beginInsertRows(QModelIndex(), r, r);
            endInsertRows();
            Q_EMIT contentsChanged();
        }));
        m_conns.push_back(connect(ds, &qdb::DataSet::rowsAppended, this, [this](int first, int last) {
            // Both ends count, as beginInsertRows expects: 100 to 149 stands for fifty rows.
            beginInsertRows(QModelIndex(), first, last);
            endInsertRows();
            Q_EMIT contentsChanged();
        }));
        m_conns.push_back(connect(ds, &qdb::DataSet::rowRemoved, this, [this](int r) {
            beginRemoveRows(QModelIndex(), r, r);
            endRemoveRows();
            Q_EMIT contentsChanged();
        }));
        m_conns.push_back(connect(ds, &qdb::DataSet::currentChanged, this, &DataSetModel::currentRowChanged));
        // destroyed is sent from ~QObject, when the DataSet part is already gone, so nothing here
        // may call into it. With m_ds null, resolveFields() just fills the index with -1. Columns
        // set by the owner stay, those derived from the fields go.
        m_conns.push_back(connect(ds, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_ds = nullptr;
            m_conns.clear();
            if (!m_ownColumns)
                m_cols.clear();
            resolveFields();
            endResetModel();
            Q_EMIT columnsReset();
        }));
    }
    // Without a dataset, or before it has fields, defaultColumns() leaves the former list as it
    // was, so the headers stay.
    if (!m_ownColumns)
        defaultColumns();
    resolveFields();
    endResetModel();
    // Sent after endResetModel(), so that listeners asking back find columns and field numbers
    // that agree.
    Q_EMIT columnsReset();
    Q_EMIT contentsChanged();
}

// Columns set by the owner survive a new layout, but their field numbers are looked up again, as a
// field may now stand at another position. Only derived columns are rebuilt and announced with
// columnsReset.
void DataSetModel::onLayoutReset()
{
    beginResetModel();
    const bool rebuilt = !m_ownColumns;
    if (rebuilt)
        defaultColumns();
    resolveFields();
    endResetModel();
    if (rebuilt)
        Q_EMIT columnsReset();
    Q_EMIT contentsChanged();
}

// Sends no model signals itself, so a caller must hold a reset open around it.
void DataSetModel::defaultColumns()
{
    // keep the column list while the dataset is closed (a requery closes and
    // opens); rebuild it from the fields once they are there
    if (!m_ds || m_ds->fieldCount() == 0)
        return;
    std::vector<GridColumn> cols;
    for (int i = 0; i < m_ds->fieldCount(); ++i) {
        const qdb::Field &f = m_ds->field(i);
        GridColumn c;
        c.fieldName = f.name();
        c.caption = f.displayLabel.isEmpty() ? f.name() : f.displayLabel;
        // A display width of 0 or less becomes 90, the default of GridColumn.
        c.width = f.displayWidth > 0 ? f.displayWidth : 90;
        c.visible = f.visible;
        c.readOnly = f.readOnly;
        cols.push_back(std::move(c));
    }
    m_cols = std::move(cols);
}

void DataSetModel::setColumns(const std::vector<GridColumn> &cols)
{
    // the rows stay: only the columns are replaced (a reset would make the
    // views rebuild one header section per row)
    if (!m_cols.empty()) {
        beginRemoveColumns(QModelIndex(), 0, int(m_cols.size()) - 1);
        m_cols.clear();
        // Emptied together with m_cols: field() checks its column against this vector, and views
        // may ask during endRemoveColumns().
        m_fieldIndex.clear();
        endRemoveColumns();
    }
    // Set for an empty list too: the model then shows no columns until clearColumns(), whatever
    // fields the dataset has.
    m_ownColumns = true;
    if (!cols.empty()) {
        beginInsertColumns(QModelIndex(), 0, int(cols.size()) - 1);
        m_cols = cols;
        // Must come before endInsertColumns(), where views may already ask for cells; without
        // field numbers they would get empty ones.
        resolveFields();
        endInsertColumns();
    }
    Q_EMIT columnsReset();
    Q_EMIT contentsChanged();
}

void DataSetModel::clearColumns()
{
    beginResetModel();
    m_ownColumns = false;
    // Cleared here because defaultColumns() may return early. With no fields at hand the model
    // then has no columns until a layout reset or a new dataset brings them.
    m_cols.clear();
    defaultColumns();
    resolveFields();
    endResetModel();
    Q_EMIT columnsReset();
    Q_EMIT contentsChanged();
}

void DataSetModel::resolveFields()
{
    // Starts at -1 for each column, so without a dataset field() answers null for all of them.
    m_fieldIndex.assign(m_cols.size(), -1);
    if (!m_ds)
        return;
    for (size_t c = 0; c < m_cols.size(); ++c) {
        const int i = m_ds->fieldIndex(m_cols[c].fieldName);
        m_fieldIndex[c] = i;
        // a field the grid shows is called by its column's title, so that
        // messages name what the operator sees
        if (qdb::Field *f = i >= 0 ? &m_ds->field(i) : nullptr; f && f->displayLabel.isEmpty()) {
            // A title "期初|数量" gives the label "期初数量". A label already present is kept, so of two
            // columns on one field the first title wins. The label stays on the field, where
            // defaultColumns() can later take it as caption.
            QString title = m_cols[c].caption; // the lines of a title read as one name
            title.remove(QLatin1Char('|')).remove(QLatin1Char('\n'));
            title = title.trimmed();
            if (!title.isEmpty() && title.compare(f->name(), Qt::CaseInsensitive) != 0)
                f->displayLabel = title;
        }
    }
}

// Ignores case; when several columns show the same field, the first in the list is returned.
int DataSetModel::columnForField(const QString &fieldName) const
{
    for (size_t c = 0; c < m_cols.size(); ++c)
        if (m_cols[c].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(c);
    return -1;
}

qdb::Field *DataSetModel::field(int column) const
{
    if (!m_ds || !m_ds->active() || column < 0 || size_t(column) >= m_fieldIndex.size())
        return nullptr;
    // The stored number is checked against the present field count, so one left from an earlier
    // layout gives null instead of reaching past the fields.
    const int fi = m_fieldIndex[size_t(column)];
    return fi < 0 || fi >= m_ds->fieldCount() ? nullptr : &m_ds->field(fi);
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, hence 0 for a valid parent.
    if (parent.isValid() || !m_ds || !m_ds->active())
        return 0;
    return m_ds->recordCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_cols.size()); }

QVariant DataSetModel::value(int row, int column) const
{
    qdb::Field *f = field(column);
    if (!f || row < 0 || row >= rowCount())
        return QVariant();
    return m_ds->valueAt(row, f->index());
}

QString DataSetModel::displayText(int row, int column) const
{
    qdb::Field *f = field(column);
    if (!f || row < 0 || row >= rowCount())
        return QString();
    // Read by row number and formatted from the field's type and format, so painting a cell needs
    // no setRecNo().
    return qdb::Field::formatValue(m_ds->valueAt(row, f->index()), f->type(), f->displayFormat);
}

Qt::Alignment DataSetModel::columnAlignment(int column) const
{
    if (column < 0 || size_t(column) >= m_cols.size())
        return Qt::AlignLeft | Qt::AlignVCenter;
    const GridColumn &c = m_cols[size_t(column)];
    // An alignment set on the column is used as it stands; vertical centring is added only to the
    // defaults below.
    if (c.alignment)
        return c.alignment;
    qdb::Field *f = field(column);
    return (f && isNumeric(f->type()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (m_cols[size_t(index.column())].checkBox) {
        if (role == Qt::CheckStateRole) {
            const QVariant v = value(index.row(), index.column());
            // Null, 0 and false are unticked, any other value ticks the box. Comparing texts lets
            // integers and booleans share one test.
            return int(!v.isNull() && v.toString() != QLatin1String("0") && v.toString() != QLatin1String("false")
                           ? Qt::Checked
                           : Qt::Unchecked);
        }
        // No text and no editor value, or the 1 or 0 would stand beside the box.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return QVariant();
    }
    switch (role) {
    case Qt::DisplayRole: return displayText(index.row(), index.column());
    case Qt::EditRole: {
        qdb::Field *f = field(index.column());
        if (!f)
            return QVariant();
        const QVariant v = value(index.row(), index.column());
        // a masked price is not shown in the editor either
        if (f->masked())
            return displayText(index.row(), index.column());
        // Null opens as empty text, and setData() turns empty text back into null, so an untouched
        // empty cell stays null.
        if (v.isNull())
            return QString();
        // numbers are edited as text: a spin box would round them; an exact
        // value without its trailing zeros
        if (v.metaType() == qdb::Decimal::metaType())
            return v.value<qdb::Decimal>().toPlainString();
        // The fewest digits that read back as the same double: 0.1 opens as "0.1", without the
        // digits of its binary value.
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.value<double>(), 'g', QLocale::FloatingPointShortest);
        return v;
    }
    case Qt::TextAlignmentRole: return int(columnAlignment(index.column()));
    default: return QVariant();
    }
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == Qt::CheckStateRole && index.isValid() && m_cols[size_t(index.column())].checkBox &&
        (flags(index) & Qt::ItemIsUserCheckable)) {
        try {
            // Field::setValue() names no row and writes to the current record, so the dataset must
            // stand on the clicked row first.
            if (m_ds->recNo() != index.row())
                m_ds->setRecNo(index.row());
            // A row already being edited is not put into edit again; the tick joins its pending
            // changes and post() sends them together.
            if (m_ds->state() == qdb::DataSet::Browse)
                m_ds->edit();
            field(index.column())->setValue(value.toInt() == Qt::Checked ? 1 : 0);
            m_ds->post();
            return true;
        } catch (const qdb::DbError &e) {
            reportError(e.message());
            return false;
        }
    }
    // Tick box columns end here as well: flags() makes them checkable, never editable.
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    qdb::Field *f = field(index.column());
    if (!f)
        return false;
    try {
        if (m_ds->recNo() != index.row())
            m_ds->setRecNo(index.row());
        QVariant v = value;
        if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
            v = QVariant();
        const QVariant cur = m_ds->valueAt(index.row(), f->index());
        const bool curNull = cur.isNull() || !cur.isValid();
        // An unchanged value counts as accepted without calling edit(), so opening and leaving an
        // editor does not start an edit. Texts are compared: for a stored double 12.5, typing
        // "12.5" is no change, "12.50" is one.
        if ((curNull && v.isNull()) || (!curNull && !v.isNull() && cur.toString() == v.toString()))
            return true;
        if (m_ds->state() == qdb::DataSet::Browse)
            m_ds->edit();
        // Not posted here, unlike a tick: the value stays pending in the dataset's edit.
        f->setValue(v);
        return true;
    } catch (const qdb::DbError &e) {
        reportError(e.message());
        return false;
    }
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    qdb::Field *f = field(index.column());
    // Model, field and column must all allow writing, and the field must exist in an open dataset.
    // Otherwise the cell can only be selected.
    if (!m_readOnly && f && !f->readOnly && !m_cols[size_t(index.column())].readOnly)
        fl |= m_cols[size_t(index.column())].checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return fl;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Vertical) {
        // Rows are numbered from 1 for the reader: section 0 shows 1.
        if (role == Qt::DisplayRole)
            return section + 1;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return QVariant();
    }
    if (section < 0 || size_t(section) >= m_cols.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return captionLines(m_cols[size_t(section)].caption);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QVariant();
}

bool DataSetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_ds && m_ds->canFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex &parent)
{
    // No beginInsertRows() here: new rows are announced through the rowsAppended connection made
    // in setDataSet().
    if (!parent.isValid() && m_ds)
        m_ds->fetchMore();
}

} // namespace qui
