// The report engine: the template format and its refusals, the expressions
// (exact sums, masks, variables, functions), the layout (pages, groups,
// stretching, page counts), and a template fault that leaves the data as the
// form had it.
#include "platform/db/DataSet.h"
#include "platform/report/Engine.h"
#include "platform/report/Output.h"
#include "platform/xls/XlsReader.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qreport;
using qdb::DataSet;
using qdb::FieldType;

namespace {

ReportObject text(const QString &name, const QString &t, double x = 0, double w = 40, double h = 6)
{
    ReportObject o;
    o.name = name;
    o.text = t;
    o.x = x;
    o.w = w;
    o.h = h;
    return o;
}

Band band(BandKind k, QList<ReportObject> objects, double h = 6, const QString &group = QString())
{
    Band b;
    b.kind = k;
    b.height = h;
    b.objects = std::move(objects);
    b.group = group;
    return b;
}

// Lines of goods: client, name, quantity, price (masked when asked).
void fillLines(DataSet &ds, int n, bool maskPrice = false)
{
    ds.addField(QStringLiteral("Client"), FieldType::String);
    ds.addField(QStringLiteral("GoodsName"), FieldType::String);
    ds.addField(QStringLiteral("Qty"), FieldType::Integer);
    ds.addField(QStringLiteral("Price"), FieldType::Decimal, 0, 4).displayFormat =
        maskPrice ? QStringLiteral("******") : QStringLiteral("0.00");
    ds.createDataSet();
    for (int i = 0; i < n; ++i) {
        ds.append();
        ds.setValue(QStringLiteral("Client"), i < n / 2 ? QStringLiteral("甲公司") : QStringLiteral("乙公司"));
        ds.setValue(QStringLiteral("GoodsName"), QStringLiteral("螺丝%1").arg(i + 1));
        ds.setValue(QStringLiteral("Qty"), i + 1);
        ds.setValue(QStringLiteral("Price"), QVariant::fromValue(qdb::Decimal::fromUnits(1, 1)));
        ds.post();
    }
    ds.first();
}

// The texts of a prepared page, in order.
QStringList texts(const PreparedReport &r, int page)
{
    QStringList out;
    for (const PageItem &it : r.pages[page].items)
        if (it.kind == PageItem::Text)
            out << it.text;
    return out;
}

QStringList allTexts(const PreparedReport &r)
{
    QStringList out;
    for (int i = 0; i < r.pages.size(); ++i)
        out << texts(r, i);
    return out;
}

} // namespace

TEST(ReportFormat, RoundTripAndRefusals)
{
    Template t;
    t.page.landscape = true;
    t.variables = {{QStringLiteral("StortStr"), QStringLiteral("'GoodsCode'")}};
    ReportObject pic;
    pic.kind = ObjectKind::Picture;
    pic.name = QStringLiteral("Logo");
    pic.picture = QByteArray("\x89PNG fake", 9);
    ReportObject bar;
    bar.kind = ObjectKind::Barcode;
    bar.barcode = BarcodeKind::Ean13;
    bar.text = QStringLiteral("[BarCode]");
    ReportObject memo = text(QStringLiteral("Memo1"), QStringLiteral("第[PAGE#]页"));
    memo.font.bold = true;
    memo.align = Qt::AlignRight | Qt::AlignBottom;
    memo.frame = FrameLeft | FrameBottom;
    memo.format = QStringLiteral("0.00");
    t.bands = {band(BandKind::PageHeader, {memo, pic}), band(BandKind::GroupHeader, {bar}, 8, QStringLiteral("[Client]"))};
    const QByteArray bytes = t.toBytes();
    EXPECT_EQ(Template::fromBytes(bytes), t);

    QByteArray flipped = bytes;
    flipped[30] = char(flipped[30] ^ 0x55);
    QByteArray later = bytes;
    later[8] = 9;
    QByteArray huge = bytes; // the length field claims more than the file holds
    huge[15] = 0x40;
    const struct {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"empty", QByteArray(), "空"},
        {"foreign", QByteArray("FRF\x02 some other report stream", 29), "不是本系统"},
        {"random", QByteArray(500, '\xA7'), "不是本系统"},
        {"header only", bytes.left(12), "不完整"},
        {"cut short", bytes.left(bytes.size() - 7), "不完整"},
        {"trailing bytes", bytes + "xx", "损坏"},
        {"one byte changed", flipped, "损坏"},
        {"later version", later, "版本"},
        {"length beyond the file", huge, "不完整"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Template::fromBytes(c.bytes);
            ADD_FAILURE() << "read";
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.message().toStdString();
        }
    }
}

TEST(ReportExpressions, ValuesAsPrinted)
{
    DataSet ds;
    fillLines(ds, 3);
    DataSet head;
    head.addField(QStringLiteral("ClientName"), FieldType::String);
    head.createDataSet();
    head.append();
    head.setValue(QStringLiteral("ClientName"), QStringLiteral("甲公司"));
    head.post();
    setTemplateFunction(QStringLiteral("Twice"), [](const QList<Value> &a) {
        return Value::number(multiply(a.value(0).toNumber(), Number::fromInteger(2)));
    });
    const struct {
        const char *text;
        const char *printed;
    } cases[] = {
        {"[GoodsName] x [Qty]", "螺丝1 x 1"},
        {"[Price]", "0.10"},                          // the field's format
        {"[Price + 0.2]", "0.30"},                    // exact, in the field's format
        {"[(Qty + 2) * 3 / 4]", "2.25"},
        {"['单价' + Price]", "单价0.10"},
        {"[dtsMain.ClientName]", "甲公司"},
        {"[[dtsmain.clientname]]", "甲公司"},
        {"[操作员]", "张三"},
        {"[查询条件]", "名称='螺丝'"},              // a value the form did not quote
        {"[StortStr]", "GoodsName"},                 // the template's own variable
        {"[Twice(Qty + 0.5)]", "3"},
        {"[LINE#]", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Template t;
        t.variables = {{QStringLiteral("StortStr"), QStringLiteral("'GoodsName'")}};
        t.bands = {band(BandKind::ReportTitle, {text(QStringLiteral("Memo1"), QString::fromUtf8(c.text))})};
        DataLink link(&ds);
        Report r(t);
        r.link = &link;
        r.addDataSet(QStringLiteral("dtsMain"), &head);
        r.variables.insert(QStringLiteral("操作员"), QStringLiteral("'张三'"));
        r.variables.insert(QStringLiteral("查询条件"), QStringLiteral("'名称='螺丝''"));
        const PreparedReport out = r.prepare();
        EXPECT_EQ(texts(out, 0).value(0), QString::fromUtf8(c.printed));
    }
    setTemplateFunction(QStringLiteral("Twice"), nullptr);
}

TEST(ReportExpressions, SumsAreExactAndMasksHold)
{
    DataSet ds;
    fillLines(ds, 10);
    DataSet masked;
    fillLines(masked, 10, true);
    const struct {
        DataSet *ds;
        const char *text;
        const char *printed;
    } cases[] = {
        {&ds, "[SUM(Price)]", "1.00"}, // ten times 0.1, exactly
        {&ds, "[SUM(Qty)]", "55"},
        {&ds, "[SUM([Qty] * [Price])]", "5.50"},
        {&ds, "[COUNT()]", "10"},
        {&ds, "[AVG(Qty)]", "5.5"},
        {&ds, "[MIN(GoodsName)]|[MAX(Qty)]", "螺丝1|10"},
        {&masked, "[Price]", "******"},
        {&masked, "[SUM(Price)]", "******"},
        {&masked, "[SUM(Price * Qty)]", "******"},
        {&masked, "[SUM(Qty)]", "55"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Template t;
        t.bands = {band(BandKind::Summary, {text(QStringLiteral("Sum"), QString::fromUtf8(c.text))})};
        DataLink link(c.ds);
        Report r(t);
        r.link = &link;
        const PreparedReport out = r.prepare();
        EXPECT_EQ(texts(out, 0).value(0), QString::fromUtf8(c.printed));
    }
}

TEST(ReportLayout, PagesGroupsAndPageCount)
{
    DataSet ds;
    fillLines(ds, 60);
    Template t;
    t.page.height = 100; // 80 mm of body: few lines a page
    ReportObject stretchy = text(QStringLiteral("Name"), QStringLiteral("[GoodsName]"), 0, 40, 6);
    t.bands = {band(BandKind::ReportTitle, {text(QStringLiteral("Title"), QStringLiteral("出库单"))}, 10),
               band(BandKind::PageHeader, {text(QStringLiteral("No"), QStringLiteral("第[PAGE#]页 共[TOTALPAGES]页"))}),
               band(BandKind::GroupHeader, {text(QStringLiteral("GH"), QStringLiteral("客户：[Client]"))}, 6,
                    QStringLiteral("[Client]")),
               band(BandKind::MasterData, {stretchy, text(QStringLiteral("Qty"), QStringLiteral("[Qty]"), 40)}),
               band(BandKind::GroupFooter, {text(QStringLiteral("GF"), QStringLiteral("小计 [SUM(Qty)]"))}),
               band(BandKind::Summary, {text(QStringLiteral("Total"), QStringLiteral("合计 [SUM(Qty)]"))}),
               band(BandKind::PageFooter, {text(QStringLiteral("PF"), QStringLiteral("页计 [SUM(Qty)]"))})};
    DataLink link(&ds);
    Report r(t);
    r.link = &link;
    const PreparedReport out = r.prepare();
    const int pages = int(out.pages.size());
    ASSERT_GT(pages, 5);
    const QStringList all = allTexts(out);
    EXPECT_EQ(all.count(QStringLiteral("出库单")), 1);
    EXPECT_EQ(texts(out, 0).value(1), QStringLiteral("第1页 共%1页").arg(pages));
    EXPECT_EQ(texts(out, pages - 1).value(0), QStringLiteral("第%1页 共%1页").arg(pages));
    // each client's header once, its footer after its last line, then the total
    EXPECT_EQ(all.filter(QStringLiteral("客户：")),
              (QStringList{QStringLiteral("客户：甲公司"), QStringLiteral("客户：乙公司")}));
    EXPECT_EQ(all.filter(QStringLiteral("小计")),
              (QStringList{QStringLiteral("小计 465"), QStringLiteral("小计 1365")}));
    const qsizetype footer = all.indexOf(QStringLiteral("小计 465"));
    EXPECT_GT(footer, all.indexOf(QStringLiteral("螺丝30")));
    EXPECT_LT(footer, all.indexOf(QStringLiteral("客户：乙公司")));
    EXPECT_TRUE(all.contains(QStringLiteral("合计 1830")));
    // the page sums add up to the total
    qint64 pageSums = 0;
    for (const QString &s : all.filter(QStringLiteral("页计 ")))
        pageSums += s.mid(3).toLongLong();
    EXPECT_EQ(pageSums, 1830);
    EXPECT_EQ(all.filter(QStringLiteral("页计 ")).size(), pages);
    // nothing runs past the foot of a page
    for (const PreparedPage &p : out.pages)
        for (const PageItem &it : p.items)
            EXPECT_LE(it.rect.bottom(), t.page.height - t.page.bottom + 0.01);
}

TEST(ReportLayout, LongTextsStretchTheirBand)
{
    DataSet ds;
    ds.addField(QStringLiteral("Remark"), FieldType::String);
    ds.addField(QStringLiteral("Code"), FieldType::String);
    ds.createDataSet();
    for (const QString &s : {QStringLiteral("短"), QString(200, QChar(0x957F))}) {
        ds.append();
        ds.setValue(QStringLiteral("Remark"), s);
        ds.setValue(QStringLiteral("Code"), QStringLiteral("A"));
        ds.post();
    }
    ReportObject remark = text(QStringLiteral("Remark"), QStringLiteral("[Remark]"), 0, 40, 6);
    remark.stretch = true;
    remark.frame = FrameAll;
    ReportObject code = text(QStringLiteral("Code"), QStringLiteral("[Code]"), 40, 20, 6);
    code.frame = FrameAll;
    Template t;
    t.bands = {band(BandKind::MasterData, {remark, code})};
    DataLink link(&ds);
    Report r(t);
    r.link = &link;
    const PreparedReport out = r.prepare();
    const QList<PageItem> &items = out.pages[0].items;
    ASSERT_EQ(items.size(), 4);
    EXPECT_DOUBLE_EQ(items[0].rect.height(), 6);
    EXPECT_GT(items[2].rect.height(), 30);                        // the long remark grew
    EXPECT_DOUBLE_EQ(items[3].rect.height(), items[2].rect.height()); // its row's frame grew with it
    EXPECT_DOUBLE_EQ(items[2].rect.top(), items[0].rect.bottom());
}

TEST(ReportFaults, RefusedBeforeAnythingPrintsAndTheDataIsBack)
{
    DataSet ds;
    fillLines(ds, 5);
    const struct {
        const char *object, *text;
        const char *reason;
    } cases[] = {
        {"Memo7", "[NoSuchField]", "未知的字段或变量“NoSuchField”"},
        {"Memo8", "[Qty +]", "表达式"},
        {"Memo9", "[Qty", "缺少“]”"},
        {"Memo10", "[Nope(Qty)]", "未知的函数“Nope”"},
        {"Memo11", "[dtsNone.Name]", "dtsNone.Name"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Template t;
        t.bands = {band(BandKind::MasterData, {text(QString::fromLatin1(c.object), QString::fromUtf8(c.text))})};
        DataLink link(&ds);
        int opened = 0, closed = 0;
        link.onOpen = [&](Report &) { ++opened; };
        link.onClose = [&](Report &) { ++closed; };
        Report r(t);
        r.link = &link;
        ds.setRecNo(2);
        try {
            r.prepare();
            ADD_FAILURE() << "printed";
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("报表打印失败！原因：")));
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.object))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.message().toStdString();
        }
        EXPECT_EQ(opened, closed);
        EXPECT_FALSE(ds.controlsDisabled());
        EXPECT_EQ(ds.recNo(), 2);
    }
    // a failure while reading the rows: the link is closed and the row kept
    Template t;
    t.bands = {band(BandKind::MasterData, {text(QStringLiteral("Memo1"), QStringLiteral("[Qty / (Qty - 3)]"))})};
    DataLink link(&ds);
    int closed = 0;
    link.onClose = [&](Report &) { ++closed; };
    Report r(t);
    r.link = &link;
    ds.setRecNo(4);
    EXPECT_THROW(r.prepare(), ReportError); // a division by zero on the third line
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(ds.controlsDisabled());
    EXPECT_EQ(ds.recNo(), 4);
}

TEST(ReportOutput, SheetRowsAndFiles)
{
    DataSet ds;
    fillLines(ds, 3, true);
    Template t;
    t.bands = {band(BandKind::ColumnHeader, {text(QStringLiteral("H2"), QStringLiteral("数量"), 40),
                                             text(QStringLiteral("H1"), QStringLiteral("名称"), 0),
                                             text(QStringLiteral("H3"), QStringLiteral("单价"), 60)}),
               band(BandKind::MasterData, {text(QStringLiteral("Q"), QStringLiteral("[Qty]"), 40),
                                           text(QStringLiteral("N"), QStringLiteral("[GoodsName]"), 0),
                                           text(QStringLiteral("P"), QStringLiteral("[Price]"), 60)})};
    DataLink link(&ds);
    Report r(t);
    r.link = &link;
    const PreparedReport out = r.prepare();
    QTemporaryDir dir;
    const QString xls = dir.filePath(QStringLiteral("r.xls"));
    exportXls(out, xls);
    const qxls::XlsSheet s = qxls::readSheet(xls);
    ASSERT_EQ(s.rowCount(), 4);
    EXPECT_EQ(s.text(0, 0), QStringLiteral("名称"));
    EXPECT_EQ(s.text(3, 0), QStringLiteral("螺丝3"));
    EXPECT_EQ(s.cell(3, 1).toDouble(), 3.0);
    EXPECT_EQ(s.text(3, 2), QStringLiteral("******"));

    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    exportPdf(out, pdf);
    EXPECT_GT(QFileInfo(pdf).size(), 500);
    const QStringList pngs = exportPictures(out, dir.filePath(QStringLiteral("r.png")));
    ASSERT_EQ(pngs.size(), 1);
    EXPECT_FALSE(QImage(pngs[0]).isNull());
    EXPECT_THROW(exportPdf(out, dir.filePath(QStringLiteral("no/such/r.pdf"))), ReportError);
}

TEST(ReportOutput, BarcodesReadBack)
{
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg not installed";
    const struct {
        BarcodeKind kind;
        const char *data, *read;
        double w, h;
    } cases[] = {
        {BarcodeKind::Code128, "GD-00123", "CODE-128:GD-00123", 60, 15},
        {BarcodeKind::Ean13, "690123456789", "EAN-13:6901234567892", 50, 20},
        {BarcodeKind::Ean8, "1234567", "EAN-8:12345670", 40, 20},
        {BarcodeKind::QrCode, "货号 A-17", "QR-Code:货号 A-17", 30, 30},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.read);
        ReportObject bar;
        bar.kind = ObjectKind::Barcode;
        bar.name = QStringLiteral("Bar");
        bar.barcode = c.kind;
        bar.text = QString::fromUtf8(c.data); // literal text, as a text object's
        bar.x = 10;
        bar.w = c.w;
        bar.h = c.h;
        Template t;
        t.page.height = 60;
        t.bands = {band(BandKind::ReportTitle, {bar}, 40)};
        Report r(t);
        const QString png = dir.filePath(QStringLiteral("bar.png"));
        ASSERT_TRUE(renderPage(r.prepare(), 0, 300).save(png));
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png});
        ASSERT_TRUE(zbar.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), QString::fromUtf8(c.read));
    }
}
