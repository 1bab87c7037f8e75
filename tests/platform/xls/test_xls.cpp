// The .xls writer and reader: the record bytes of the cell kinds, files read
// back by FreeXL (and by xlrd where installed), the sheet and text limits, a
// failed export that leaves the old file, and the reader's refusals.
#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/xls/Biff.h"
#include "platform/xls/XlsExport.h"
#include "platform/xls/XlsReader.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qxls;
using qdb::DataSet;
using qdb::FieldType;

namespace {

QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

// Goods rows: a text, an integer, a floating number (null in the second row).
void fillGoods(DataSet &ds)
{
    ds.addField(QStringLiteral("GoodsName"), FieldType::String).displayLabel = QStringLiteral("商品名称");
    ds.addField(QStringLiteral("Qty"), FieldType::Integer);
    ds.addField(QStringLiteral("Price"), FieldType::Float);
    ds.createDataSet();
    const struct {
        const char *name;
        QVariant qty, price;
    } rows[] = {{"螺丝钉", 5, 12.5}, {"垫片", -3, QVariant()}};
    for (const auto &r : rows) {
        ds.append();
        ds.setValue(QStringLiteral("GoodsName"), QString::fromUtf8(r.name));
        ds.setValue(QStringLiteral("Qty"), r.qty);
        ds.setValue(QStringLiteral("Price"), r.price);
        ds.post();
    }
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(XlsRecords, CellKindsAsTheRecordsSpellThem)
{
    DataSet empty;
    empty.addField(QStringLiteral("Name"), FieldType::String).displayLabel = QStringLiteral("名称");
    empty.addField(QStringLiteral("Qty"), FieldType::Integer);
    empty.createDataSet();
    // header only: BOF, one header row (label, then the field name), EOF
    EXPECT_EQ(DataSetBook(true, empty).sheetStream(0).toHex(),
              hex("0908 0800 0000 1000 0000 0000"
                  "0002 0a00 0000 0100 0000 0200 0000"
                  "0402 0c00 0000 0000 0000 0400 c3fb b3c6"
                  "0402 0b00 0000 0100 0000 0300 517479"
                  "0a00 0000")
                  .toHex());

    DataSet goods;
    fillGoods(goods);
    const QByteArray s = DataSetBook(false, goods).sheetStream(0);
    // three Chinese characters: n = 6
    EXPECT_TRUE(s.contains(hex("0402 0e00 0000 0000 0000 0600 c2dd cbbf b6a4")));
    // 5 is stored as 22, -3 as -10; the null price as a floating 0
    EXPECT_TRUE(s.contains(hex("7e02 0a00 0000 0100 0000 1600 0000")));
    EXPECT_TRUE(s.contains(hex("7e02 0a00 0100 0100 0000 f6ff ffff")));
    EXPECT_TRUE(s.contains(hex("0302 0e00 0100 0200 0000 0000 0000 0000 0000")));
}

TEST(XlsRecords, TextsStayValidRecords)
{
    const QString longChinese = QString(300, QChar(0x4E2D)); // 中
    const struct {
        QString text;
        QByteArray gbk;
    } cases[] = {
        {QStringLiteral("abc"), "abc"},
        {QStringLiteral("a\u20ACb"), "a\x80" "b"},               // the euro sign has a GBK form
        {QStringLiteral("x\U0001F600y"), "x?y"},                  // no GBK form: one "?" for the pair
        {QStringLiteral("\u0E01"), "?"},                          // Thai
        {longChinese, QByteArray("\xD6\xD0").repeated(255)},      // 255 characters, whole ones
        {QString(300, QLatin1Char('a')), QByteArray(255, 'a')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.left(10).toStdString());
        EXPECT_EQ(biff::labelText(c.text), c.gbk);
    }
}

TEST(XlsBook, IntegersBeyondThirtyBitsAreNumbers)
{
    XlsBook book;
    for (qint64 v : {biff::kRkMax, biff::kRkMax + 1, biff::kRkMin, biff::kRkMin - 1, qint64(1) << 40})
        book.addInteger(v);
    const QByteArray s = book.sheetStream(0);
    int rk = 0, number = 0;
    for (int at = 0; at + 4 <= s.size();) {
        const quint16 id = quint16(uchar(s[at]) | uchar(s[at + 1]) << 8);
        rk += id == biff::kRk;
        number += id == biff::kNumber;
        at += 4 + int(uchar(s[at + 2]) | uchar(s[at + 3]) << 8);
    }
    EXPECT_EQ(rk, 2);
    EXPECT_EQ(number, 3);
}

class XlsFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

TEST_F(XlsFiles, DataSetExportReadsBack)
{
    DataSet ds;
    ds.addField(QStringLiteral("GoodsName"), FieldType::String).displayLabel = QStringLiteral("商品名称");
    ds.addField(QStringLiteral("Qty"), FieldType::Integer);
    ds.addField(QStringLiteral("Price"), FieldType::Float);
    ds.addField(QStringLiteral("Serial"), FieldType::LargeInt);
    ds.addField(QStringLiteral("Photo"), FieldType::Blob);
    ds.createDataSet();
    const QVariantList rows[] = {{QStringLiteral("螺丝钉"), 5, 12.5, qint64(1) << 40, QByteArray("ab")},
                                 {QStringLiteral("垫片 M6"), -3, QVariant(), -7, QVariant()}};
    for (const QVariantList &r : rows) {
        ds.append();
        for (int i = 0; i < r.size(); ++i)
            ds.field(i).setValue(r[i]);
        ds.post();
    }
    ds.setRecNo(1);
    const QString file = path(QStringLiteral("goods.xls"));
    ExportDataSetToXls(file, true, ds);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_FALSE(ds.controlsDisabled());

    const XlsSheet sheet = readSheet(file);
    ASSERT_EQ(sheet.rowCount(), 3);
    ASSERT_EQ(sheet.columnCount, 5);
    const QStringList expected[] = {{"商品名称", "Qty", "Price", "Serial", "Photo"},
                                    {"螺丝钉", "5", "12.5", "1099511627776", "ab"},
                                    {"垫片 M6", "-3", "0", "-7", ""}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(sheet.text(r, c), expected[r][c]) << r << "," << c;
    EXPECT_EQ(sheet.cell(1, 2).typeId(), QMetaType::Double);

    // a second reader, where installed
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/python3/dist-packages/xlrd")))
        GTEST_SKIP() << "xlrd not installed";
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys,xlrd\nb=xlrd.open_workbook(sys.argv[1])\ns=b.sheet_by_index(0)\n"
                             "print(s.nrows);print('|'.join(str(s.cell_value(r,c)) for r in range(s.nrows) "
                             "for c in range(s.ncols)))"),
              file});
    ASSERT_TRUE(py.waitForFinished(30000));
    const QStringList out = QString::fromUtf8(py.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(out.size(), 2) << py.readAllStandardError().toStdString();
    EXPECT_EQ(out[0], QStringLiteral("3"));
    EXPECT_EQ(out[1], QStringLiteral("商品名称|Qty|Price|Serial|Photo|螺丝钉|5.0|12.5|1099511627776.0|ab|垫片 "
                                     "M6|-3.0|0.0|-7.0|"));
}

TEST_F(XlsFiles, RowsPastASheetContinueOnTheNext)
{
    XlsBook book;
    book.setHeader({QStringLiteral("序号"), QStringLiteral("名称")});
    const int rows = 100001;
    for (int r = 0; r < rows; ++r) {
        book.addInteger(r);
        book.addText(QStringLiteral("行"));
        book.nextRow();
    }
    const QString file = path(QStringLiteral("big.xls"));
    book.save(file);
    EXPECT_EQ(sheetNames(file), (QStringList{QStringLiteral("Sheet1"), QStringLiteral("Sheet2")}));
    const XlsSheet one = readSheet(file, 0), two = readSheet(file, 1);
    // header and 65,534 rows, then the header again and the rest
    ASSERT_EQ(one.rowCount(), biff::kMaxRows);
    ASSERT_EQ(two.rowCount(), rows - (biff::kMaxRows - 1) + 1);
    EXPECT_EQ(two.text(0, 0), QStringLiteral("序号"));
    EXPECT_EQ(one.text(biff::kMaxRows - 1, 0), QString::number(biff::kMaxRows - 2));
    EXPECT_EQ(two.text(1, 0), QString::number(biff::kMaxRows - 1));
    EXPECT_EQ(two.text(two.rowCount() - 1, 0), QString::number(rows - 1));
}

TEST_F(XlsFiles, FailedExportLeavesTheOldFile)
{
    const QString file = path(QStringLiteral("old.xls"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents");
    }
    DataSet ds;
    fillGoods(ds);
    ds.setRecNo(1);
    ds.afterScroll = [](DataSet &d) {
        if (d.recNo() == 1 && d.controlsDisabled())
            throw qdb::DbError(QStringLiteral("字段读取失败"));
    };
    EXPECT_THROW(ExportDataSetToXls(file, true, ds), qdb::DbError);
    ds.afterScroll = nullptr;
    EXPECT_FALSE(ds.controlsDisabled());
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(readFile(file), QByteArray("old contents"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.xls")});

    // a folder that does not exist: the writer's error, nothing written
    EXPECT_THROW(ExportDataSetToXls(path(QStringLiteral("no/such.xls")), true, ds), XlsError);
}

TEST_F(XlsFiles, GridAsTheOperatorSeesIt)
{
    DataSet ds;
    ds.addField(QStringLiteral("Code"), FieldType::String);
    ds.addField(QStringLiteral("Name"), FieldType::String);
    ds.addField(QStringLiteral("Qty"), FieldType::Float).displayFormat = QStringLiteral("0.00");
    ds.addField(QStringLiteral("Cost"), FieldType::Float).displayFormat = QStringLiteral("******");
    ds.createDataSet();
    qui::TDBGrid grid;
    grid.setDataSet(&ds);
    grid.setColumns({{QStringLiteral("Code"), QStringLiteral("编号"), 60},
                     {QStringLiteral("Name"), QStringLiteral("商品|名称"), 90},
                     {QStringLiteral("Qty"), QStringLiteral("数量"), 60},
                     {QStringLiteral("Cost"), QStringLiteral("成本"), 60}});
    const QString file = path(QStringLiteral("grid.xls"));
    EXPECT_FALSE(ExportGridToXls(grid, file)); // no rows: nothing written
    EXPECT_FALSE(QFileInfo::exists(file));

    for (const QVariantList &r : {QVariantList{"A1", "螺丝", 2.5, 1.25}, QVariantList{"A2", "螺母", QVariant(), 3}}) {
        ds.append();
        for (int i = 0; i < r.size(); ++i)
            ds.field(i).setValue(r[i]);
        ds.post();
    }
    grid.setColumnVisible(0, false);
    grid.moveColumn(3, 1); // Cost before Name
    ASSERT_TRUE(ExportGridToXls(grid, file));
    const XlsSheet s = readSheet(file);
    ASSERT_EQ(s.rowCount(), 3);
    ASSERT_EQ(s.columnCount, 3);
    const QStringList expected[] = {{"成本", "商品\n名称", "数量"}, {"******", "螺丝", "2.5"}, {"******", "螺母", ""}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(s.text(r, c), expected[r][c]) << r << "," << c;
    EXPECT_EQ(s.cell(1, 2).typeId(), QMetaType::Double);
}

TEST_F(XlsFiles, ReaderNamesWhatIsWrong)
{
    XlsBook book;
    book.addText(QStringLiteral("x"));
    const QByteArray good = book.bytes();
    const struct {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"random", QByteArray(3000, '\x5A'), "不是Excel"},
        {"cut", good.left(700), "损坏"},
        {"bare", book.sheetStream(0), "失败"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name) + QStringLiteral(".xls"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        try {
            readSheet(file);
            ADD_FAILURE() << "read";
        } catch (const XlsError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.message().toStdString();
        }
    }
    EXPECT_THROW(readSheet(path(QStringLiteral("missing.xls"))), XlsError);
    const QString ok = path(QStringLiteral("ok.xls"));
    book.save(ok);
    EXPECT_THROW(readSheet(ok, 1), XlsError);
    EXPECT_EQ(readSheet(ok).text(0, 0), QStringLiteral("x"));
}
