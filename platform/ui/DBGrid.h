#pragma once
// The data grid: a table view over a dataset with the grid columns of a module
// (captions with several title lines, widths, hidden and read-only columns,
// tags), a footer row of sums, counts or fixed texts, frozen left columns, sort
// markers on several columns (click a title; Ctrl+click adds a column), the
// row-number column with its title, the current row kept in step with the
// dataset's, editing through the dataset's edit/post, the displayed table for
// export, and printing. Masked prices stay masked everywhere.
#include "platform/ui/DataSetModel.h"

#include <QHeaderView>
#include <QList>
#include <QTableView>

class QPrinter;
namespace qreport {
struct ListColumn;
}

namespace qui {

// The grid as the operator sees it: visible columns in display order, texts
// as displayed (formats and masks applied).
struct GridTable {
    QStringList fieldNames;
    QStringList captions;     // "|" already turned into line breaks (titles of two levels: the column's own)
    QStringList spans;        // titles of two levels: the spanning title of each column, else empty
    QList<int> widths;        // pixels
    QList<Qt::Alignment> alignments;
    QList<QStringList> rows;
    bool hasFooter = false;
    QStringList footer;
};

enum class FooterKind { None, Sum, Count, Text };

// How the grid's find compares a cell's displayed text with the text sought.
enum class FindMatch { AnyPart, WholeField, FieldStart };

struct SortMark {
    QString fieldName;
    bool ascending = true;
    bool operator==(const SortMark &o) const
    {
        return fieldName.compare(o.fieldName, Qt::CaseInsensitive) == 0 && ascending == o.ascending;
    }
};

class GridFooter;
class GridHeader;

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    // ---- data
    void setDataSet(qdb::DataSet *ds);
    qdb::DataSet *dataSet() const;
    DataSetModel *dataModel() const { return m_model; }

    // ---- columns (logical index = position in the column list)
    void setColumns(const std::vector<GridColumn> &cols);
    // Back to one column per field of the dataset.
    void clearColumns();
    int columnCount() const;
    const GridColumn &column(int logical) const;
    GridColumn &column(int logical);
    int columnByField(const QString &fieldName) const; // logical, -1 when none
    // Logical indexes in display order (hidden ones included).
    QList<int> displayOrder() const;
    // Moves a column to another display position.
    void moveColumn(int fromVisual, int toVisual);
    void setColumnVisible(int logical, bool visible);
    // Applies changed GridColumn values (caption, width, visibility) to the view.
    void refreshColumns();

    void setReadOnly(bool ro);
    bool isReadOnly() const;
    // Editable grids only: Down on the last row appends a row, Insert inserts one.
    void setAllowAppend(bool on) { m_allowAppend = on; }
    // On: Enter moves to the next cell as Tab does (also out of a cell being edited,
    // after its value is written), instead of leaving the current cell where it is.
    void setEnterMovesLikeTab(bool on) { m_enterLikeTab = on; }

    // ---- a cell being typed
    // A cell's editor is open and holds a value other than the one it opened
    // with: typed, not yet written to the row.
    bool editorChanged() const;
    // Closes a cell's open editor without writing what it holds.
    void discardEditor();
    // Writes what a cell's open editor holds, as leaving the cell would, and
    // closes it.
    void commitEditor();
    // On: the open cell editor writes nothing when it loses the focus (to a
    // question on the screen); off: it goes on as before.
    void holdEditor(bool on);

    // ---- titles of two levels: neighbouring visible columns whose titles
    // share the part before "|" show it once, as one cell above their own
    // titles ("期初|数量", "期初|金额": "期初" over "数量" and "金额"); a title
    // without "|" fills both levels. Off: "|" only breaks a title into lines.
    void setMultiTitle(bool on);
    bool multiTitle() const { return m_multiTitle; }

    // ---- footer
    void setFooterVisible(bool on);
    bool footerVisible() const { return m_footerVisible; }
    void setFooter(const QString &fieldName, FooterKind kind, const QString &text = QString());
    void clearFooters();
    // Text of a column's footer cell as shown (sums in the field's display
    // format; a masked field's sum stays masked).
    QString footerText(int logical) const;
    int footerHeight() const;

    // ---- frozen columns: the first n visible columns stay in place while the
    // others scroll horizontally.
    void setFrozenCols(int n);
    int frozenCols() const { return m_frozenCols; }

    // ---- sort markers
    // On: a title click marks the column and the dataset is sorted by the marks.
    void setAutoSortMarking(bool on) { m_autoSort = on; }
    bool autoSortMarking() const { return m_autoSort; }
    // On: Ctrl+click adds a column to the marks (else a click replaces them).
    void setMultiSortMarking(bool on) { m_multiSort = on; }
    QList<SortMark> sortMarks() const { return m_sortMarks; }
    void setSortMarks(const QList<SortMark> &marks);
    // The dataset's sort text for the marks: "A ASC,B DESC"; empty without marks.
    QString sortSpec() const;
    // A click on a column title (what the header does; code and tests use it).
    void titleClick(int logical, Qt::KeyboardModifiers mods = Qt::NoModifier);

    // ---- a grid without rows says why in its middle (empty: says nothing)
    void setEmptyText(const QString &text);
    QString emptyText() const { return m_emptyText; }

    // ---- the row-number column
    void setRowNumbersVisible(bool on);
    void setRowNoTitle(const QString &title);
    QString rowNoTitle() const { return m_rowNoTitle; }

    // ---- the current row
    int currentRow() const;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

    // ---- find: over the displayed texts (masked cells never match), starting
    // at the row after the current one (before it, backwards); a hit becomes
    // the current row. column is a logical index, -1 for every visible column.
    bool findNext(const QString &text, int column = -1, FindMatch match = FindMatch::AnyPart, bool forward = true,
                  bool caseSensitive = false);
    // On: Ctrl+F opens the find dialog.
    void setFindDialogEnabled(bool on) { m_findDialog = on; }
    bool findDialogEnabled() const { return m_findDialog; }
    void showFindDialog();

    // ---- export and printing
    GridTable displayedTable() const;
    // Prints the grid through the generic list printout (platform/report):
    // title, column titles on every page, rows, footer, page numbers; column
    // widths shrink to the page when the grid is wider.
    QList<qreport::ListColumn> printColumns() const;
    void print(QPrinter *printer, const QString &title = QString()) const;
    bool printToPdf(const QString &fileName, const QString &title = QString()) const;

Q_SIGNALS:
    // The marks changed (after the dataset has been sorted when auto marking is on).
    void sortMarkingChanged();
    // The column list was rebuilt or a column's width or position changed.
    void columnsChanged();
    // The "…" button of a column's editor was clicked (GridColumn::editButton).
    void editButtonClicked(int logical);

protected:
    void paintEvent(QPaintEvent *e) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    friend class GridFooter;
    QWidget *openEditor() const;
    friend class GridHeader;
    void onColumnsReset();
    void moveLikeTab();
    void applyColumnsToView();
    void onDataSetRow(int row);
    void onSectionResized(int logical, int oldSize, int newSize);
    void onSectionMoved();
    void updateFrozen();
    bool needsFrozenView() const;
    void makeFrozenView();
    void layoutOverlays();
    int frozenWidth() const;
    QList<int> frozenLogical() const;
    void recomputeFooter() const;
    void applySortToDataSet();
    void paintCorner(QWidget *corner);

    DataSetModel *m_model = nullptr;
    GridHeader *m_header = nullptr;
    GridFooter *m_footer = nullptr;
    QTableView *m_frozen = nullptr;
    QWidget *m_corner = nullptr;
    bool m_footerVisible = false;
    struct FooterDef {
        QString fieldName;
        FooterKind kind = FooterKind::None;
        QString text;
    };
    QList<FooterDef> m_footerDefs;
    mutable bool m_footerDirty = true;
    mutable QStringList m_footerTexts; // per logical column
    int m_frozenCols = 0;
    bool m_autoSort = true;
    bool m_multiSort = true;
    QList<SortMark> m_sortMarks;
    QString m_rowNoTitle;
    bool m_syncing = false;
    bool m_allowAppend = false;
    bool m_enterLikeTab = false;
    bool m_findDialog = false;
    bool m_applying = false;
    bool m_multiTitle = false;
    QList<int> m_savedOrder;
    QString m_emptyText;
};

// The column titles: sort markers on several columns with their order number,
// titles of several lines, clicks with their modifiers.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    GridHeader(TDBGrid *grid, QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    TDBGrid *m_grid;
    Qt::KeyboardModifiers m_pressMods;
    int m_pressSection = -1;
    QPoint m_pressPos;
};

} // namespace qui
