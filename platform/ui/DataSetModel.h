#pragma once
// A table model over a client-side dataset: one model column per grid column,
// the dataset's visible rows (filtered, in sort order) as model rows. Texts are
// the fields' display texts, so display formats and masked prices ("******")
// show as the operator must see them.
#include "platform/db/DataSet.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <functional>
#include <vector>

namespace qui {

// One column of a grid: the field it shows and how.
struct GridColumn {
    QString fieldName;
    QString caption;      // title; a line break or "|" starts a second title line
    int width = 90;       // pixels
    bool visible = true;
    bool readOnly = false;
    int tag = 0;          // SerialNo of the XTSqlField row the column was built from
    Qt::Alignment alignment = {}; // 0: numbers right, everything else left
    bool editButton = false;      // its editor carries a "…" button (TDBGrid::editButtonClicked)
    // A tick box over a switch (1 ticked, 0 not): clicking it writes and posts
    // the row at once.
    bool checkBox = false;
};

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(QObject *parent = nullptr);

    void setDataSet(qdb::DataSet *ds);
    qdb::DataSet *dataSet() const { return m_ds; }

    // Without columns of its own the model shows every field of the dataset
    // (caption the field's display label or name, width from displayWidth).
    void setColumns(const std::vector<GridColumn> &cols);
    void clearColumns();
    bool hasOwnColumns() const { return m_ownColumns; }
    const std::vector<GridColumn> &columns() const { return m_cols; }
    GridColumn &column(int c) { return m_cols[size_t(c)]; }
    int columnForField(const QString &fieldName) const; // -1 when none

    // The field a column shows (null when the dataset lacks it or is closed).
    qdb::Field *field(int column) const;
    // Text of a cell as shown (display format and mask applied).
    QString displayText(int row, int column) const;
    // Alignment of a column's cells (numbers right unless the column says).
    Qt::Alignment columnAlignment(int column) const;
    // Raw value of a cell.
    QVariant value(int row, int column) const;

    void setReadOnly(bool ro) { m_readOnly = ro; }
    bool isReadOnly() const { return m_readOnly; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    // A dataset opened in pages brings its next page when the view reaches its end.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Where a refused write (a value the field does not take, a validate
    // handler's refusal) is reported. Default: a warning box.
    static void setErrorReporter(std::function<void(const QString &)> fn);
    static void reportError(const QString &text);

Q_SIGNALS:
    // The dataset moved to another row (view row; -1 when empty).
    void currentRowChanged(int row);
    // Rows or values changed: sums must be recomputed.
    void contentsChanged();
    // The columns were rebuilt (new dataset, opened, new column list).
    void columnsReset();

private:
    void resolveFields();
    void defaultColumns();
    void onLayoutReset();

    QPointer<qdb::DataSet> m_ds;
    std::vector<GridColumn> m_cols;
    std::vector<int> m_fieldIndex; // per column, -1 when missing
    bool m_ownColumns = false;
    bool m_readOnly = false;
    std::vector<QMetaObject::Connection> m_conns;
};

// Caption as the header shows it: "|" becomes a line break.
QString captionLines(const QString &caption);
// A title of two levels ("期初|数量"): the title spanning the neighbouring
// columns that share it (before the first "|") and the column's own (after
// it, further "|" as line breaks). No spanning title without a "|".
struct TitleLevels {
    QString span, own;
};
TitleLevels titleLevels(const QString &caption);

} // namespace qui
