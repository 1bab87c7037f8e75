#include "platform/ui/DBGrid.h"
#include "platform/ui/MdiHost.h"
#include "tests/support/TestDb.h"

#include "tests/support/Readers.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace qui;
using qdb::DataSet;
using qdb::FieldType;

namespace {

// Goods lines with a quantity shown as "0.00", a cost price masked as for an
// operator without the cost-price right, and an amount without format.
void fillLines(DataSet &ds)
{
    ds.addField(QStringLiteral("GoodsCode"), FieldType::String);
    ds.addField(QStringLiteral("GoodsName"), FieldType::String);
    ds.addField(QStringLiteral("Quantity"), FieldType::Decimal, 0, 4).displayFormat = QStringLiteral("0.00");
    ds.addField(QStringLiteral("CostPrice"), FieldType::Decimal, 0, 8).displayFormat = QStringLiteral("******");
    ds.addField(QStringLiteral("Amount"), FieldType::Decimal, 0, 2);
    ds.createDataSet();
    const struct {
        const char *code, *name;
        const char *qty, *cost, *amount;
    } rows[] = {{"003", "垫片", "2.5", "1.2", "3"}, {"001", "螺丝", "10", "0.5", "5"}, {"002", "螺母", "3", "0.25", "0.75"}};
    for (const auto &r : rows) {
        ds.append();
        ds.setValue(QStringLiteral("GoodsCode"), QString::fromLatin1(r.code));
        ds.setValue(QStringLiteral("GoodsName"), QString::fromUtf8(r.name));
        ds.setValue(QStringLiteral("Quantity"), QLatin1String(r.qty));
        ds.setValue(QStringLiteral("CostPrice"), QLatin1String(r.cost));
        ds.setValue(QStringLiteral("Amount"), QLatin1String(r.amount));
        ds.post();
    }
    ds.first();
}

std::vector<GridColumn> lineColumns()
{
    return {{QStringLiteral("GoodsCode"), QStringLiteral("商品编号"), 70, true, true, 1},
            {QStringLiteral("GoodsName"), QStringLiteral("商品|名称"), 120, true, true, 2},
            {QStringLiteral("Quantity"), QStringLiteral("数量"), 60, true, false, 3},
            {QStringLiteral("CostPrice"), QStringLiteral("成本价"), 60, true, true, 4},
            {QStringLiteral("Amount"), QStringLiteral("金额"), 60, false, true, 5}};
}

QStringList column(const GridTable &t, int c)
{
    QStringList out;
    for (const QStringList &r : t.rows)
        out << r.value(c);
    return out;
}

} // namespace

TEST(Grid, FormatsMasksAndFooterReachScreenTableAndPrint)
{
    DataSet ds;
    fillLines(ds);
    TDBGrid grid;
    grid.setDataSet(&ds);
    grid.setColumns(lineColumns());
    grid.setFooterVisible(true);
    grid.setFooter(QStringLiteral("GoodsName"), FooterKind::Text, QStringLiteral("合计"));
    grid.setFooter(QStringLiteral("Quantity"), FooterKind::Sum);
    grid.setFooter(QStringLiteral("CostPrice"), FooterKind::Sum);
    grid.setFooter(QStringLiteral("GoodsCode"), FooterKind::Count);
    grid.resize(500, 300);
    grid.show();

    EXPECT_EQ(grid.dataModel()->data(grid.dataModel()->index(0, 2)).toString(), QStringLiteral("2.50"));
    EXPECT_EQ(grid.dataModel()->data(grid.dataModel()->index(0, 3)).toString(), QStringLiteral("******"));
    EXPECT_EQ(grid.dataModel()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("商品\n名称"));
    EXPECT_EQ(grid.footerText(0), QStringLiteral("3"));
    EXPECT_EQ(grid.footerText(1), QStringLiteral("合计"));
    EXPECT_EQ(grid.footerText(2), QStringLiteral("15.50"));
    EXPECT_EQ(grid.footerText(3), QStringLiteral("******")) << "a masked column's sum stays masked";
    EXPECT_TRUE(grid.isColumnHidden(4));

    // the sum follows an edit made through the grid
    ASSERT_TRUE(grid.dataModel()->setData(grid.dataModel()->index(1, 2), QStringLiteral("20")));
    ds.post();
    EXPECT_EQ(grid.footerText(2), QStringLiteral("25.50"));

    // what export and printing get: visible columns in display order, as shown
    grid.moveColumn(2, 0);
    const GridTable t = grid.displayedTable();
    EXPECT_EQ(t.fieldNames, (QStringList{QStringLiteral("Quantity"), QStringLiteral("GoodsCode"),
                                         QStringLiteral("GoodsName"), QStringLiteral("CostPrice")}));
    EXPECT_EQ(column(t, 0), (QStringList{QStringLiteral("2.50"), QStringLiteral("20.00"), QStringLiteral("3.00")}));
    EXPECT_EQ(column(t, 3), QStringList(3, QStringLiteral("******")));
    EXPECT_EQ(t.footer, (QStringList{QStringLiteral("25.50"), QStringLiteral("3"), QStringLiteral("合计"),
                                     QStringLiteral("******")}));
    EXPECT_EQ(t.captions[2], QStringLiteral("商品\n名称"));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("grid.pdf"));
    ASSERT_TRUE(grid.printToPdf(pdf, QStringLiteral("商品明细")));
    // the generic printout: title, captions, the lines as shown, the footer
    // (masked sum included), page numbers
    const QStringList lines = readers::pdfText(pdf).split(QLatin1Char('\n'));
    auto line = [&](const QString &needle) {
        for (const QString &l : lines)
            if (l.contains(needle))
                return l.simplified();
        return QString();
    };
    EXPECT_FALSE(line(QStringLiteral("明细")).isEmpty());
    EXPECT_EQ(line(QStringLiteral("螺丝")), QStringLiteral("20.00 001 螺丝 ******"));
    EXPECT_EQ(line(QStringLiteral("合计")), QStringLiteral("25.50 3 合计 ******"));
    EXPECT_FALSE(line(QStringLiteral("共1")).isEmpty());
}

// What an operator sees of a cell: its text inside the cell, clear of the
// lines, text from the left and numbers from the right, centred in the row's
// height; a text too long for the cell ends before the cell's edge, shortened
// to fit, never cut off nor running into the next cell.
TEST(Grid, CellTextsShowInsideTheirCellsAlignedByType)
{
    DataSet ds;
    ds.addField(QStringLiteral("Code"), FieldType::String);
    ds.addField(QStringLiteral("Qty"), FieldType::Float).displayFormat = QStringLiteral("0.00");
    ds.addField(QStringLiteral("Name"), FieldType::String);
    ds.createDataSet();
    const struct {
        const char *code;
        double qty;
        const char *name;
    } rows[] = {{"current", 0, "the current row"}, // selected: not looked at
                {"A1", 2.5, "螺丝"},
                {"WWWWWWWWWWWWWWWWWWWWWWWW", 123456789012.25, "商品名称很长很长很长很长很长很长很长"},
                {"", 7, ""}};
    for (const auto &r : rows) {
        ds.append();
        ds.setValue(QStringLiteral("Code"), QString::fromUtf8(r.code));
        ds.setValue(QStringLiteral("Qty"), r.qty);
        ds.setValue(QStringLiteral("Name"), QString::fromUtf8(r.name));
        ds.post();
    }
    ds.first();
    TDBGrid grid;
    grid.setDataSet(&ds);
    grid.setColumns({{QStringLiteral("Code"), QStringLiteral("编号"), 90},
                     {QStringLiteral("Qty"), QStringLiteral("数量"), 80},
                     {QStringLiteral("Name"), QStringLiteral("名称"), 90}});
    grid.resize(400, 250);
    grid.show();
    QImage shown(grid.size(), QImage::Format_ARGB32);
    grid.render(&shown);

    const int pad = 3; // the cell's inner margin on either side
    for (int row = 1; row < 4; ++row)
        for (int col = 0; col < 3; ++col) {
            SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(row).arg(col).toStdString());
            QRect cell = grid.visualRect(grid.dataModel()->index(row, col));
            cell.translate(grid.viewport()->mapTo(&grid, QPoint(0, 0)));
            const QRect inner = cell.adjusted(0, 1, -2, -2); // without the grid lines
            const QRgb background = shown.pixel(inner.left() + 1, inner.top() + 1);
            QRect ink;
            for (int y = inner.top(); y <= inner.bottom(); ++y)
                for (int x = inner.left(); x <= inner.right(); ++x)
                    if (shown.pixel(x, y) != background)
                        ink |= QRect(x, y, 1, 1);
            // and nothing of it beside the cell, in the next one's margin
            for (int y = inner.top(); y <= inner.bottom(); ++y)
                EXPECT_EQ(shown.pixel(cell.right() + 2, y), shown.pixel(cell.right() + 2, inner.top() + 1)) << y;
            const QString text = grid.dataModel()->displayText(row, col);
            if (text.isEmpty()) {
                EXPECT_TRUE(ink.isNull()) << "an empty cell shows nothing";
                continue;
            }
            ASSERT_FALSE(ink.isNull()) << text.toStdString();
            EXPECT_GE(ink.left(), cell.left() + pad - 1);
            EXPECT_LE(ink.right(), cell.right() - pad + 1) << "the text ends before the cell's edge";
            EXPECT_NEAR(ink.center().y(), cell.center().y(), 3) << "centred in the row";
            const bool number = col == 1;
            if (number)
                EXPECT_GE(ink.right(), cell.right() - pad - 2) << "a number sits at the right";
            else
                EXPECT_LE(ink.left(), cell.left() + pad + 2) << "a text starts at the left";
            const bool tooLong = grid.fontMetrics().horizontalAdvance(text) > cell.width() - 2 * pad;
            if (!tooLong)
                continue;
            // shortened to fit: it fills the cell and ends in the ellipsis,
            // whose last columns hold a dot, not the cut stroke of a letter
            EXPECT_GE(ink.width(), cell.width() - 2 * pad - grid.fontMetrics().horizontalAdvance(QStringLiteral("W…")));
            QRect end;
            for (int y = inner.top(); y <= inner.bottom(); ++y)
                for (int x = ink.right() - 1; x <= ink.right(); ++x)
                    if (shown.pixel(x, y) != background)
                        end |= QRect(x, y, 1, 1);
            EXPECT_LE(end.height(), grid.fontMetrics().height() / 4 + 1) << text.toStdString();
        }
}

TEST(Grid, CurrentRowAndEditingFollowTheDataSet)
{
    DataSet ds;
    fillLines(ds);
    TDBGrid grid;
    grid.setDataSet(&ds);
    grid.setColumns(lineColumns());
    grid.setReadOnly(false);
    grid.show();

    ds.setRecNo(2);
    EXPECT_EQ(grid.currentRow(), 2);
    grid.setCurrentIndex(grid.dataModel()->index(0, 2));
    EXPECT_EQ(ds.recNo(), 0);

    // read-only columns refuse, the others edit the row and post on leaving it
    EXPECT_FALSE(grid.dataModel()->flags(grid.dataModel()->index(0, 1)) & Qt::ItemIsEditable);
    ASSERT_TRUE(grid.dataModel()->setData(grid.dataModel()->index(0, 2), QStringLiteral("7.25")));
    EXPECT_EQ(ds.state(), DataSet::Edit);
    grid.setCurrentIndex(grid.dataModel()->index(1, 2));
    EXPECT_EQ(ds.state(), DataSet::Browse);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(ds.valueAt(0, ds.fieldIndex(QStringLiteral("Quantity"))).toString(), QStringLiteral("7.2500"));

    // a value the field refuses is reported and not written
    QString reported;
    DataSetModel::setErrorReporter([&](const QString &m) { reported = m; });
    EXPECT_FALSE(grid.dataModel()->setData(grid.dataModel()->index(1, 2), QStringLiteral("十")));
    DataSetModel::setErrorReporter(nullptr);
    EXPECT_FALSE(reported.isEmpty());

    // Up on the first row lets the dataset try to move above it
    ds.setRecNo(1);
    ds.setRecNo(0);
    EXPECT_FALSE(ds.bof());
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_TRUE(ds.bof());
}

// The document line grid moves on with Enter as with Tab, out of a cell being
// typed into too (after writing what was typed); other grids keep the cell.
TEST(Grid, EnterMovesLikeTabWhereTheGridAsksForIt)
{
    for (const bool likeTab : {false, true}) {
        SCOPED_TRACE(likeTab);
        DataSet ds;
        fillLines(ds);
        TDBGrid grid;
        grid.setDataSet(&ds);
        grid.setColumns(lineColumns());
        grid.setReadOnly(false);
        grid.setEnterMovesLikeTab(likeTab);
        grid.show();
        QApplication::setActiveWindow(&grid);
        grid.setFocus();
        grid.setCurrentIndex(grid.dataModel()->index(0, 2));
        QTest::keyClick(&grid, Qt::Key_Return);
        EXPECT_EQ(grid.currentIndex().column(), likeTab ? 3 : 2);

        grid.setCurrentIndex(grid.dataModel()->index(1, 2));
        grid.edit(grid.currentIndex());
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("4"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the editor is closed after its key is handled,
        QCoreApplication::processEvents(); // and the move follows after that
        EXPECT_EQ(ds.fieldByName(QStringLiteral("Quantity")).asString(), QStringLiteral("4"));
        EXPECT_EQ(grid.currentIndex().row(), 1);
        EXPECT_EQ(grid.currentIndex().column(), likeTab ? 3 : 2);
    }
}

// What an operator types into a number cell is what the server stores and
// what the cell shows when the rows are read again: exactly, rounded to the
// column's scale by the one rule where more decimals were typed.
TEST(Grid, ATypedNumberIsStoredAndReadBackIdentical)
{
    qdb::Connection &c = testdb::conn();
    c.execute(QStringLiteral("create table gridnum (Id integer primary key, Quantity t_qty, Price t_price, Amount t_money)"));
    c.execute(QStringLiteral("insert into gridnum values (1, 1, 1, 1)"));
    const struct {
        int column; // 1 Quantity, 2 Price, 3 Amount
        const char *typed, *stored, *edited; // edited: what the editor offers again
    } cases[] = {
        {3, "0.1", "0.10", "0.1"},
        {3, "-1234567.89", "-1234567.89", "-1234567.89"},
        {3, "2.675", "2.68", "2.68"},                       // rounded by the rule
        {3, "9999999999999999.99", "9999999999999999.99", "9999999999999999.99"},
        {1, "0.3333", "0.3333", "0.3333"},
        {1, "1e3", "1000.0000", "1000"},
        {2, "33.33333333", "33.33333333", "33.33333333"},
        {2, "0.000000005", "0.00000001", "0.00000001"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.typed);
        DataSet ds(&c);
        ds.open(QStringLiteral("select Id, Quantity, Price, Amount from gridnum"));
        TDBGrid grid;
        grid.setDataSet(&ds);
        grid.setReadOnly(false);
        DataSetModel &m = *grid.dataModel();
        ASSERT_TRUE(m.setData(m.index(0, k.column), QString::fromLatin1(k.typed)));
        ds.post();
        ds.applyUpdates();
        EXPECT_EQ(c.scalar(QStringLiteral("select %1::text from gridnum")
                               .arg(ds.field(k.column).name()))
                      .toString(),
                  QLatin1String(k.stored));
        ds.requery();
        EXPECT_EQ(ds.field(k.column).value().toString(), QLatin1String(k.stored));
        EXPECT_EQ(m.data(m.index(0, k.column), Qt::EditRole).toString(), QLatin1String(k.edited));
    }
    c.execute(QStringLiteral("drop table gridnum"));
}

// A field the grid shows is called by its column's title: a value it refuses
// names what the operator sees; a label of the field's own stays.
TEST(Grid, ARefusedValueNamesTheColumnsTitle)
{
    DataSet ds;
    ds.addField(QStringLiteral("Quantity"), qdb::FieldType::Decimal);
    ds.addField(QStringLiteral("UnitPrice"), qdb::FieldType::Decimal);
    ds.addField(QStringLiteral("Memo"), qdb::FieldType::String).displayLabel = QStringLiteral("说明");
    ds.createDataSet();
    ds.append();
    ds.post();
    TDBGrid grid;
    grid.setDataSet(&ds);
    grid.setColumns({{QStringLiteral("Quantity"), QStringLiteral("数量|基本")},
                     {QStringLiteral("UnitPrice"), QStringLiteral("单价")},
                     {QStringLiteral("Memo"), QStringLiteral("备注")}});
    grid.setReadOnly(false);
    QStringList reported;
    DataSetModel::setErrorReporter([&](const QString &m) { reported << m; });
    DataSetModel &m = *grid.dataModel();
    EXPECT_FALSE(m.setData(m.index(0, 1), QStringLiteral("12x")));
    EXPECT_FALSE(m.setData(m.index(0, 0), QStringLiteral("1000x")));
    DataSetModel::setErrorReporter(nullptr);
    EXPECT_EQ(reported, (QStringList{QStringLiteral("“12x”不是字段“单价”的有效值"),
                                     QStringLiteral("“1000x”不是字段“数量基本”的有效值")}));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Memo")).displayLabel, QStringLiteral("说明"));
}

TEST(Grid, SortMarkersOnSeveralColumns)
{
    DataSet ds;
    fillLines(ds);
    ds.setRecNo(1);
    ds.edit();
    ds.setValue(QStringLiteral("Quantity"), 3); // two rows of quantity 3
    ds.post();
    TDBGrid grid;
    grid.setDataSet(&ds);
    grid.setColumns(lineColumns());
    grid.resize(600, 300);
    grid.show();
    auto codes = [&] { return column(grid.displayedTable(), 0); };

    int sorted = 0;
    QObject::connect(&grid, &TDBGrid::sortMarkingChanged, [&] { ++sorted; });
    // clicks on the titles, as the operator makes them
    auto click = [&](int logical, Qt::KeyboardModifiers mods = {}) {
        QHeaderView *h = grid.horizontalHeader();
        const QPoint at(h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, mods, at);
    };
    click(2);
    EXPECT_EQ(ds.sort(), QStringLiteral("Quantity ASC"));
    click(2);
    EXPECT_EQ(ds.sort(), QStringLiteral("Quantity DESC"));
    click(0, Qt::ControlModifier);
    EXPECT_EQ(ds.sort(), QStringLiteral("Quantity DESC,GoodsCode ASC"));
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003")}));
    click(0, Qt::ControlModifier);
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("002"), QStringLiteral("001"), QStringLiteral("003")}));
    click(1);
    EXPECT_EQ(ds.sort(), QStringLiteral("GoodsName ASC"));
    EXPECT_EQ(sorted, 5);

    // a requery (here a filter) keeps the operator's column order and widths
    grid.moveColumn(3, 0);
    grid.setColumnWidth(1, 133);
    const QList<int> order = grid.displayOrder();
    ds.applyFilter(QStringLiteral("Quantity>1"));
    EXPECT_EQ(grid.displayOrder(), order);
    EXPECT_EQ(grid.columnWidth(1), 133);
    EXPECT_EQ(grid.column(1).width, 133);
}

// A module window holding a grid over ds with two frozen columns and a
// footer, shown in the area (at its size); the grid is the form's.
TDBGrid &frozenGridIn(MdiHost &area, QSize size, DataSet &ds, std::vector<GridColumn> cols)
{
    area.resize(size);
    area.show();
    auto *form = new QWidget;
    TDBGrid &grid = *new TDBGrid(form);
    (new QVBoxLayout(form))->addWidget(&grid);
    grid.setDataSet(&ds);
    grid.setColumns(cols);
    grid.setFrozenCols(2);
    grid.setFooterVisible(true);
    grid.setRowNoTitle(QStringLiteral("序号"));
    area.addForm(form);
    return grid;
}

TEST(Grid, FrozenColumnsAndRowNumberTitle)
{
    DataSet ds;
    fillLines(ds);
    // on a module window, laid out when the window is shown in the module area
    MdiHost area;
    auto cols = lineColumns();
    cols[0].visible = false; // hidden columns are not frozen
    TDBGrid &grid = frozenGridIn(area, {260, 300}, ds, cols);

    auto *frozen = grid.findChild<QTableView *>();
    ASSERT_NE(frozen, nullptr);
    EXPECT_TRUE(frozen->isVisible());
    // in place from the first paint on: beside the row numbers, as tall as
    // the titles and the rows above the footer
    const QRect rows = grid.viewport()->geometry();
    EXPECT_EQ(frozen->geometry(), QRect(rows.left(), rows.top() - grid.horizontalHeader()->height(), 180,
                                        grid.horizontalHeader()->height() + rows.height() - grid.footerHeight()));
    // ... where it covers the grid's own cells, which are left unpainted
    struct Painted : QStyledItemDelegate {
        QSet<int> columns;
        void paint(QPainter *, const QStyleOptionViewItem &, const QModelIndex &i) const override
        {
            const_cast<Painted *>(this)->columns.insert(i.column());
        }
    } painted;
    grid.setItemDelegate(&painted);
    QPixmap picture(grid.size());
    grid.render(&picture);
    EXPECT_FALSE(painted.columns.contains(1) || painted.columns.contains(2));
    EXPECT_TRUE(painted.columns.contains(3));
    QTest::qWait(0);
    QStringList shown;
    for (int c = 0; c < grid.columnCount(); ++c)
        if (!frozen->isColumnHidden(c))
            shown << grid.column(c).fieldName;
    EXPECT_EQ(shown, (QStringList{QStringLiteral("GoodsName"), QStringLiteral("Quantity")}));
    EXPECT_EQ(frozen->width(), 120 + 60);
    // the columns that scroll keep their widths
    EXPECT_EQ(grid.columnWidth(3), 60);
    // the columns set on an open dataset show its current row
    EXPECT_EQ(grid.currentIndex().row(), ds.recNo());
    EXPECT_EQ(grid.dataModel()->headerData(0, Qt::Vertical).toInt(), 1);

    // scrolling to the last column keeps it clear of the frozen ones
    grid.scrollTo(grid.dataModel()->index(0, 3));
    EXPECT_GE(grid.visualRect(grid.dataModel()->index(0, 3)).left(), 180);

    // widening a frozen column widens it in the grid
    frozen->setColumnWidth(1, 150);
    EXPECT_EQ(grid.columnWidth(1), 150);
    EXPECT_EQ(frozen->width(), 150 + 60);
}

TEST(Grid, FrozenColumnsGetTheirViewOnceTheColumnsNoLongerFit)
{
    DataSet ds;
    fillLines(ds);
    MdiHost area;
    TDBGrid &grid = frozenGridIn(area, {800, 150}, ds, lineColumns());
    // every column fits: nothing scrolls sideways, the grid's cells are enough
    EXPECT_EQ(grid.findChild<QTableView *>(), nullptr);
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    ASSERT_GT(grid.verticalScrollBar()->value(), 0) << "the rows must scroll for the check below";

    // narrowed: the first two columns stay in place, on the rows the grid shows
    area.resize(260, 150);
    QTest::qWait(0);
    auto *frozen = grid.findChild<QTableView *>();
    ASSERT_NE(frozen, nullptr);
    EXPECT_TRUE(frozen->isVisible());
    EXPECT_EQ(frozen->width(), 70 + 120);
    EXPECT_EQ(frozen->verticalScrollBar()->value(), grid.verticalScrollBar()->value());
}

TEST(Grid, FindGoesThroughTheDisplayedTextsFromTheCurrentRow)
{
    DataSet ds;
    fillLines(ds); // 003 垫片 2.50, 001 螺丝 10.00, 002 螺母 3.00; the cost masked
    TDBGrid grid;
    grid.setDataSet(&ds);
    grid.setColumns(lineColumns());
    grid.resize(500, 300);
    grid.show();

    const struct {
        int from;        // current row before the find
        const char *text;
        int column;      // -1: every visible column
        FindMatch how;
        bool forward;
        int expect;      // row found, -1: none (the current row stays)
    } cases[] = {
        {0, "螺", -1, FindMatch::AnyPart, true, 1},         // starts after the current row
        {1, "螺", -1, FindMatch::AnyPart, true, 2},
        {2, "螺", -1, FindMatch::AnyPart, true, -1},        // no wrap past the last row
        {2, "螺", -1, FindMatch::AnyPart, false, 1},        // backwards
        {0, "10.00", -1, FindMatch::AnyPart, true, 1},      // the formatted text, not the value
        {0, "10", 2, FindMatch::WholeField, true, -1},
        {0, "10.00", 2, FindMatch::WholeField, true, 1},
        {0, "00", 0, FindMatch::FieldStart, true, 1},       // only in the code column
        {0, "*", -1, FindMatch::AnyPart, true, -1},         // a masked price is never found
        {0, "0.5", -1, FindMatch::AnyPart, true, -1},       // nor the value behind the mask
        {0, "5", -1, FindMatch::AnyPart, true, -1},         // the hidden amount column is not searched
        {0, "", -1, FindMatch::AnyPart, true, -1},
    };
    for (const auto &c : cases) {
        ds.setRecNo(c.from);
        ASSERT_EQ(grid.currentRow(), c.from);
        const bool found = grid.findNext(QString::fromUtf8(c.text), c.column, c.how, c.forward);
        EXPECT_EQ(found, c.expect >= 0) << c.text << " from " << c.from;
        EXPECT_EQ(grid.currentRow(), c.expect >= 0 ? c.expect : c.from) << c.text << " from " << c.from;
        EXPECT_EQ(ds.recNo(), grid.currentRow()) << "the dataset follows the hit";
    }
}
