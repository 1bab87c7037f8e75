// The report engine: the template format and its refusals, the expressions
// (exact sums, masks, variables, functions), the layout (pages, groups,
// stretching, page counts), and a template fault that leaves the data as the
// form had it.
#include "platform/db/DataSet.h"
#include "platform/ini/Gbk.h"
#include "platform/report/Engine.h"
#include "platform/report/Output.h"
#include "platform/xls/XlsReader.h"
#include "tests/support/Readers.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qreport;
using qdb::DataSet;
using qdb::FieldType;

namespace {

// y keeps its ReportObject default, so objects of one band are set apart by x alone. Positions and
// sizes are in millimetres, and barcodeObject builds on the result and changes its kind.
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

// group is the expression that tells one group from the next, and it matters for a GroupHeader.
// The object list is taken by value and moved in, so the calls can pass a braced list.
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
    // The first n / 2 rows belong to 甲公司 and the rest to 乙公司, by integer division: n = 3 gives one
    // row and two, n = 60 gives 30 and 30. Rows of one client stand together, which grouping by
    // [Client] relies on.
    ds.addField(QStringLiteral("Client"), FieldType::String);
    ds.addField(QStringLiteral("GoodsName"), FieldType::String);
    ds.addField(QStringLiteral("Qty"), FieldType::Integer);
    // addField returns the new field, so its display format is set in the same statement. The
    // format is the mask: the stored price stays 0.1 in both cases, and the report has to notice
    // from the format that it may not be shown.
    ds.addField(QStringLiteral("Price"), FieldType::Decimal, 0, 4).displayFormat =
        maskPrice ? QStringLiteral("******") : QStringLiteral("0.00");
    ds.createDataSet();
    for (int i = 0; i < n; ++i) {
        ds.append();
        ds.setValue(QStringLiteral("Client"), i < n / 2 ? QStringLiteral("甲公司") : QStringLiteral("乙公司"));
        ds.setValue(QStringLiteral("GoodsName"), QStringLiteral("螺丝%1").arg(i + 1));
        ds.setValue(QStringLiteral("Qty"), i + 1);
        // One unit with one decimal place is exactly 0.1, a value binary floating point cannot
        // hold. A sum made in doubles could therefore drift, which the tests of exact sums depend
        // on.
        ds.setValue(QStringLiteral("Price"), QVariant::fromValue(qdb::Decimal::fromUnits(1, 1)));
        ds.post();
    }
    // Back to the first row: a title band is filled before the rows are walked, so its fields show
    // the row the dataset stands on.
    ds.first();
}

// A barcode object with literal data (as a text object's text).
ReportObject barcodeObject(BarcodeKind kind, const QString &data, double x, double w, double h)
{
    // A barcode carries its data in the same text member as a text object, so text() fills it and
    // the two assignments after it turn it into a barcode.
    ReportObject bar = text(QStringLiteral("Bar"), data, x, w, h);
    bar.kind = ObjectKind::Barcode;
    bar.barcode = kind;
    return bar;
}

// The pages of a template over the rows of ds.
PreparedReport preparedOver(const Template &t, DataSet &ds)
{
    // The report holds the address of this local link, so the link has to live until prepare()
    // returns. The prepared pages are returned by value and outlast both.
    DataLink link(&ds);
    Report r(t);
    r.link = &link;
    return r.prepare();
}

// The texts of a prepared page, in order.
QStringList texts(const PreparedReport &r, int page)
{
    // Barcodes, pictures and other items are skipped, so an index into the result counts texts and
    // not page items. The page number must be a valid one, but a caller asking value(0) of a page
    // without texts gets an empty string.
    QStringList out;
    for (const PageItem &it : r.pages[page].items)
        if (it.kind == PageItem::Text)
            out << it.text;
    return out;
}

QStringList allTexts(const PreparedReport &r)
{
    // Page boundaries are lost here: the result is one flat list in printing order, which lets a
    // test compare positions across pages with indexOf.
    QStringList out;
    for (int i = 0; i < r.pages.size(); ++i)
        out << texts(r, i);
    return out;
}

} // namespace

TEST(ReportFormat, RoundTripAndRefusals)
{
    // Members are set away from their plain values across the page, variables, objects and bands,
    // so that one lost in writing or reading makes the comparison after the round trip fail.
    Template t;
    t.page.landscape = true;
    t.variables = {{QStringLiteral("StortStr"), QStringLiteral("'GoodsCode'")}};
    ReportObject pic;
    pic.kind = ObjectKind::Picture;
    pic.name = QStringLiteral("Logo");
    // The length is given because the first byte is not text: one byte, then "PNG fake" with
    // eight, makes nine. The picture has to come back byte for byte and need not be a real image.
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

    // The spoilt copies start from good bytes and differ in one place each, so the reason given
    // can be put down to that place. XOR with a value other than zero is sure to change the byte.
    QByteArray flipped = bytes;
    flipped[30] = char(flipped[30] ^ 0x55);
    QByteArray later = bytes;
    later[8] = 9;
    QByteArray huge = bytes; // the length field claims more than the file holds
    huge[15] = 0x40;
    // The reason is a fragment of the message expected. The cases tell a file that is not a
    // template from one that is cut short, altered or of a later version, since the user has to
    // act differently on each. The foreign stream's length of 29 counts its control byte.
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
            // Reading must throw: coming to the next line means that spoilt bytes were accepted.
            // An exception of another type is not caught here and fails the test as well.
            Template::fromBytes(c.bytes);
            ADD_FAILURE() << "read";
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.message().toStdString();
        }
    }
}

TEST(ReportExpressions, ValuesAsPrinted)
{
    // Two datasets are in play: ds is the one linked to the report, whose fields are named
    // directly, while head is reached through the name given to addDataSet.
    DataSet ds;
    fillLines(ds, 3);
    DataSet head;
    head.addField(QStringLiteral("ClientName"), FieldType::String);
    head.createDataSet();
    head.append();
    head.setValue(QStringLiteral("ClientName"), QStringLiteral("甲公司"));
    head.post();
    // The function is registered for templates at large and not on one report, so it has to be
    // taken out again at the end of the test. For [Twice(Qty + 0.5)] on the first row it gets 1.5
    // and returns 3.
    setTemplateFunction(QStringLiteral("Twice"), [](const QList<Value> &a) {
        return Value::number(multiply(a.value(0).toNumber(), Number::fromInteger(2)));
    });
    // All values come from the first row, where Qty is 1 and Price 0.1: (1 + 2) * 3 / 4 gives
    // 2.25. Names of datasets and fields match in any letter case, and doubled brackets mean the
    // same as single ones. LINE# is 0 because no data line has been printed when the title is
    // filled.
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
        // A variable's value is itself an expression. The inner quotes make it a string, so the
        // word GoodsName is printed and not the contents of the field of that name.
        t.variables = {{QStringLiteral("StortStr"), QStringLiteral("'GoodsName'")}};
        t.bands = {band(BandKind::ReportTitle, {text(QStringLiteral("Memo1"), QString::fromUtf8(c.text))})};
        DataLink link(&ds);
        Report r(t);
        r.link = &link;
        r.addDataSet(QStringLiteral("dtsMain"), &head);
        r.variables.insert(QStringLiteral("操作员"), QStringLiteral("'张三'"));
        // The value has quotes inside its quotes, which are not doubled. The outermost pair is
        // taken as the delimiters and the inner quotes are printed.
        r.variables.insert(QStringLiteral("查询条件"), QStringLiteral("'名称='螺丝''"));
        const PreparedReport out = r.prepare();
        EXPECT_EQ(texts(out, 0).value(0), QString::fromUtf8(c.printed));
    }
    // A null function removes the name, so that tests running later in the same process do not
    // find it.
    setTemplateFunction(QStringLiteral("Twice"), nullptr);
}

TEST(ReportExpressions, SumsAreExactAndMasksHold)
{
    // The two datasets hold the same rows and differ in the price's display format, so a different
    // result comes from the mask alone.
    DataSet ds;
    fillLines(ds, 10);
    DataSet masked;
    fillLines(masked, 10, true);
    // Qty runs from 1 to 10, which gives the sum 55 and the average 5.5. Multiplied by 0.1 the sum
    // is 5.5, printed as 5.50 in the format of Price. An expression that touches the masked price
    // prints the mask, even inside a sum from which the price could be worked out, while the sum
    // of Qty stays readable.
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
        // A summary is filled after the rows have been read, so the aggregates cover the whole
        // dataset.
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
    // Each client has 30 rows: quantities 1 to 30 add up to 465, 31 to 60 to 1365, together 1830.
    // The footers and the total below are checked against these.
    fillLines(ds, 60);
    Template t;
    t.page.height = 100; // 80 mm of body: few lines a page
    ReportObject stretchy = text(QStringLiteral("Name"), QStringLiteral("[GoodsName]"), 0, 40, 6);
    // The bands are listed in the order of a printed sheet. The same [SUM(Qty)] stands in three of
    // them and differs by band: over the group in the group footer, over the report in the summary
    // and over one page in the page footer.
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
    // Page header and footer take 12 of the 80 mm, so a page has room for at most 11 lines of 6 mm
    // and 60 lines need six pages or more. The assertion stops the test before pages are indexed.
    ASSERT_GT(pages, 5);
    const QStringList all = allTexts(out);
    EXPECT_EQ(all.count(QStringLiteral("出库单")), 1);
    // On the first page the title comes before the page header, hence index 1; later pages start
    // with the header at index 0. The page count has to be right on the first page already,
    // although it is known only once the layout is finished.
    EXPECT_EQ(texts(out, 0).value(1), QStringLiteral("第1页 共%1页").arg(pages));
    EXPECT_EQ(texts(out, pages - 1).value(0), QStringLiteral("第%1页 共%1页").arg(pages));
    // each client's header once, its footer after its last line, then the total
    EXPECT_EQ(all.filter(QStringLiteral("客户：")),
              (QStringList{QStringLiteral("客户：甲公司"), QStringLiteral("客户：乙公司")}));
    EXPECT_EQ(all.filter(QStringLiteral("小计")),
              (QStringList{QStringLiteral("小计 465"), QStringLiteral("小计 1365")}));
    // indexOf looks for a whole entry and not a part of one, so 螺丝30 is found as the first
    // client's last line. The footer must stand between that line and the next client's header.
    const qsizetype footer = all.indexOf(QStringLiteral("小计 465"));
    EXPECT_GT(footer, all.indexOf(QStringLiteral("螺丝30")));
    EXPECT_LT(footer, all.indexOf(QStringLiteral("客户：乙公司")));
    EXPECT_TRUE(all.contains(QStringLiteral("合计 1830")));
    // the page sums add up to the total
    qint64 pageSums = 0;
    // mid(3) drops the two characters of the label and the space, leaving the number. A row
    // counted on two pages, or on none, at a page break would put the sum off 1830.
    for (const QString &s : all.filter(QStringLiteral("页计 ")))
        pageSums += s.mid(3).toLongLong();
    EXPECT_EQ(pageSums, 1830);
    // The last page, which may be partly empty, has its footer too.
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
    // The first row fits in one line and shows the height a band keeps. The second has 200
    // characters in a box 40 mm wide, so it has to wrap over many lines.
    for (const QString &s : {QStringLiteral("短"), QString(200, QChar(0x957F))}) {
        ds.append();
        ds.setValue(QStringLiteral("Remark"), s);
        ds.setValue(QStringLiteral("Code"), QStringLiteral("A"));
        ds.post();
    }
    ReportObject remark = text(QStringLiteral("Remark"), QStringLiteral("[Remark]"), 0, 40, 6);
    // Stretching is turned on for the remark and not for the code beside it, so a change in the
    // code's height can come only from the row being evened out.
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
    // Two rows of two objects, in the order of the band: items 0 and 1 are the remark and code of
    // the first row, 2 and 3 those of the second.
    ASSERT_EQ(items.size(), 4);
    EXPECT_DOUBLE_EQ(items[0].rect.height(), 6);
    EXPECT_GT(items[2].rect.height(), 30);                        // the long remark grew
    EXPECT_DOUBLE_EQ(items[3].rect.height(), items[2].rect.height()); // its row's frame grew with it
    // The second row starts exactly where the first ends, so the frames join without a gap.
    EXPECT_DOUBLE_EQ(items[2].rect.top(), items[0].rect.bottom());
}

TEST(ReportFaults, RefusedBeforeAnythingPrintsAndTheDataIsBack)
{
    DataSet ds;
    fillLines(ds, 5);
    // The message has to name the object at fault as well as the reason, since a template holds
    // many objects and the operator must find the right one.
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
        // The counts are compared with each other and not with a number: whether the fault is
        // found before the link is opened or after, an open must be matched by a close.
        int opened = 0, closed = 0;
        link.onOpen = [&](Report &) { ++opened; };
        link.onClose = [&](Report &) { ++closed; };
        Report r(t);
        r.link = &link;
        // A row away from the start, so that a cursor left at the first row or at the end would be
        // noticed.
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
        // A form bound to this dataset would stop following it if a failed report left its
        // controls disabled.
        EXPECT_FALSE(ds.controlsDisabled());
        EXPECT_EQ(ds.recNo(), 2);
    }
    // a failure while reading the rows: the link is closed and the row kept
    Template t;
    // The expression is well formed, so it gets past the checks made beforehand. It gives 1 / -2
    // and 2 / -1 on the first two lines and fails at 3 / 0, with the link open and the cursor
    // moved.
    t.bands = {band(BandKind::MasterData, {text(QStringLiteral("Memo1"), QStringLiteral("[Qty / (Qty - 3)]"))})};
    DataLink link(&ds);
    int closed = 0;
    link.onClose = [&](Report &) { ++closed; };
    Report r(t);
    r.link = &link;
    ds.setRecNo(4);
    EXPECT_THROW(r.prepare(), ReportError); // a division by zero on the third line
    // Here the link was certainly opened, so exactly one close is expected.
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(ds.controlsDisabled());
    EXPECT_EQ(ds.recNo(), 4);
}

TEST(ReportOutput, SheetRowsAndFiles)
{
    DataSet ds;
    fillLines(ds, 3, true);
    Template t;
    // The objects are listed out of their order on the page: x is 40, 0, 60. The sheet's columns
    // must follow x, which puts the name in column 0, the quantity in 1 and the price in 2.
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
    // One row of headings and three of data; row 3 is therefore the third line, with Qty 3.
    ASSERT_EQ(s.rowCount(), 4);
    EXPECT_EQ(s.text(0, 0), QStringLiteral("名称"));
    EXPECT_EQ(s.text(3, 0), QStringLiteral("螺丝3"));
    EXPECT_EQ(s.cell(3, 1).toDouble(), 3.0);
    // The mask goes into the sheet as well, so an export does not give away a price the screen
    // hides.
    EXPECT_EQ(s.text(3, 2), QStringLiteral("******"));

    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    exportPdf(out, pdf);
    // A rough lower bound that tells a written document from an empty file; the next test checks
    // the contents.
    EXPECT_GT(QFileInfo(pdf).size(), 500);
    // A picture is written per page and the names used are returned, so the test opens what the
    // list says and not the name it asked for.
    const QStringList pngs = exportPictures(out, dir.filePath(QStringLiteral("r.png")));
    ASSERT_EQ(pngs.size(), 1);
    EXPECT_FALSE(QImage(pngs[0]).isNull());
    // The folder does not exist. The failure has to reach the caller as a ReportError and not pass
    // for a finished export.
    EXPECT_THROW(exportPdf(out, dir.filePath(QStringLiteral("no/such/r.pdf"))), ReportError);
}

TEST(ReportOutput, ThePdfTextIsWhatIsPrinted)
{
    // the 6,763 ideographs of GB2312 (rows 16 to 87; row 55 ends at 0xF9),
    // 40 to a line, and a table of codes and words whose glyphs the font
    // shares with radicals or sets apart when beside Latin letters
    QString hanzi;
    for (int row = 0xB0; row <= 0xF7; ++row)
        for (int cell = 0xA1; cell <= 0xFE; ++cell)
            if (row != 0xD7 || cell <= 0xF9)
                hanzi += qini::fromGbk(QByteArray(1, char(row)) + char(cell));
    // 72 rows of 94 cells make 6768, less the five cells after 0xF9 in row 0xD7. Each character
    // takes one UTF-16 unit, so size() counts characters, and one that failed to convert would not
    // go unnoticed if it vanished.
    ASSERT_EQ(hanzi.size(), 6763);
    QStringList lines;
    // 6763 characters make 169 full lines and a last one of three.
    for (int i = 0; i < hanzi.size(); i += 40)
        lines << hanzi.mid(i, 40);
    lines << QStringLiteral("QD-2026-0001") << QStringLiteral("G1") << QStringLiteral("商品G12 型号A-3B") << QStringLiteral("第8页 共12页")
          << QStringLiteral("金额大写：壹万贰仟元整") << QStringLiteral("胶 一 人 大 日 月 金 门 页 角 户") << QStringLiteral("€ 12.50 -3")
          << QStringLiteral("6901234567892");
    DataSet ds;
    ds.addField(QStringLiteral("Line"), FieldType::String);
    ds.createDataSet();
    for (const QString &l : std::as_const(lines)) {
        ds.append();
        ds.setValue(QStringLiteral("Line"), l);
        ds.post();
    }
    Template t;
    // The summary is filled with the cursor still on the last row, so [Line] repeats the last line
    // there. This puts text in the bold face through the same check.
    ReportObject bold = text(QStringLiteral("B"), QStringLiteral("[Line]"), 0, 190, 6);
    bold.font.bold = true;
    t.bands = {band(BandKind::MasterData, {text(QStringLiteral("L"), QStringLiteral("[Line]"), 0, 190, 6)}, 7),
               band(BandKind::Summary, {bold}, 7)};
    const PreparedReport out = preparedOver(t, ds);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("text.pdf"));
    exportPdf(out, pdf);
    // every line exactly, in order (the last one again in bold)
    QStringList read = readers::pdfText(pdf, false).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    read.removeAll(QStringLiteral("\f"));
    for (QString &l : read)
        l = l.trimmed();
    read.removeAll(QString());
    QStringList expected = lines;
    expected << lines.last();
    // The sizes must agree before the lines are compared by index; the first three lines read are
    // shown to tell what went wrong.
    ASSERT_EQ(read.size(), expected.size()) << read.mid(0, 3).join(QLatin1Char('|')).toStdString();
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(read[i], expected[i]) << i;
}

TEST(ReportBarcodes, EachSymbologyTakesOnlyItsOwnData)
{
    // what the label prints, read by zbar at the usual label printer's 203 dpi
    // and at 300 dpi; refused data and boxes too narrow print nothing and say why
    const struct {
        BarcodeKind kind;
        const char *data;
        double w, h;
        const char *read;    // zbarimg's line at both resolutions; empty: nothing printed
        const char *refused; // the start of the problem told; empty: none
    } cases[] = {
        {BarcodeKind::Code128, "GD-00123", 50, 15, "CODE-128:GD-00123", ""},
        {BarcodeKind::Code128, "12345678901234567890", 50, 15, "CODE-128:12345678901234567890", ""},
        {BarcodeKind::Code128, "GD-2026-ABCDEFGHIJKL", 50, 15, "", "标签“标签”的条码框宽50.0毫米，不够印Code 128码“GD-2026-ABCDEFGHIJKL”：至少要"},
        {BarcodeKind::Code128, "货号", 50, 15, "", "条码货号不能印成Code 128码"},
        {BarcodeKind::Ean13, "690123456789", 50, 20, "EAN-13:6901234567892", ""},
        {BarcodeKind::Ean13, "6901234567892", 50, 20, "EAN-13:6901234567892", ""},
        {BarcodeKind::Ean13, "6901234567890", 50, 20, "", "条码6901234567890不是有效的EAN-13码"},
        {BarcodeKind::Ean13, "9638507", 50, 20, "", "条码9638507不是有效的EAN-13码"},
        {BarcodeKind::Ean13, "12345", 50, 20, "", "条码12345不是有效的EAN-13码"},
        {BarcodeKind::Ean13, "69012345678A", 50, 20, "", "条码69012345678A不是有效的EAN-13码"},
        {BarcodeKind::Ean8, "96385074", 40, 20, "EAN-8:96385074", ""},
        {BarcodeKind::Ean8, "9638507", 40, 20, "EAN-8:96385074", ""},
        {BarcodeKind::Ean8, "96385075", 40, 20, "", "条码96385075不是有效的EAN-8码"},
        {BarcodeKind::Ean8, "6901234567892", 40, 20, "", "条码6901234567892不是有效的EAN-8码"},
        {BarcodeKind::QrCode, "货号 A-17", 30, 30, "QR-Code:货号 A-17", ""},
        {BarcodeKind::QrCode, "", 30, 30, "", "条码内容为空"},
        {BarcodeKind::QrCode, "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十", 8, 8, "", "标签“标签”的条码框宽8.0毫米，不够印QR码"},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.data);
        const ReportObject bar = barcodeObject(c.kind, QString::fromUtf8(c.data), 5, c.w, c.h);
        Template t;
        t.page.width = 70;
        t.page.height = 50;
        t.page.left = t.page.right = t.page.top = t.page.bottom = 2;
        t.bands = {band(BandKind::ReportTitle, {bar}, 40)};
        // The template has a title band and no data, so the report is prepared without a link. The
        // title set next is the name quoted in the problems.
        Report r(t);
        r.title = QStringLiteral("标签");
        const PreparedReport out = r.prepare();
        if (*c.refused) {
            ASSERT_EQ(out.problems.size(), 1);
            EXPECT_TRUE(out.problems[0].startsWith(QString::fromUtf8(c.refused))) << out.problems[0].toStdString();
        } else {
            EXPECT_EQ(out.problems, QStringList());
        }
        for (const int dpi : {203, 300}) {
            SCOPED_TRACE(dpi);
            // A refusal told by prepare() is not told again for the printer, and a code that was
            // accepted has to fit at both resolutions.
            EXPECT_EQ(printProblems(out, dpi), QStringList());
            const QString png = dir.filePath(QStringLiteral("bar%1.png").arg(dpi));
            ASSERT_TRUE(renderPage(out, 0, dpi).save(png));
            EXPECT_EQ(readers::barcodes(png), QString::fromUtf8(c.read));
        }
    }
}

// The picture export draws at 150 dpi, where a dot is 0.17 mm: a module is
// two dots there. A box wide enough at the least module but not for two dots
// a module prints nothing in the picture and says so; a wider one scans.
TEST(ReportBarcodes, PicturesAt150DpiTakeTwoDotsAModule)
{
    QTemporaryDir dir;
    // With one symbol a character the code takes 187 modules, quiet zones included. At 0.25 mm
    // that is 46.8 mm and fits both boxes; at two dots of 150 dpi it is 63.3 mm and fits the box
    // of 70 mm but not that of 50.
    for (const auto &[width, read] : {std::pair{70.0, "CODE-128:QD-2026-0001"}, std::pair{50.0, ""}}) {
        SCOPED_TRACE(width);
        Template t;
        t.bands = {band(BandKind::ReportTitle, {barcodeObject(BarcodeKind::Code128, QStringLiteral("QD-2026-0001"), 0, width, 15)}, 20)};
        Report r(t);
        r.title = QStringLiteral("单据");
        const PreparedReport out = r.prepare();
        EXPECT_EQ(out.problems, QStringList()) << "the least module fits at any resolution";
        // Picture changes what the message calls the resolution: it speaks of the picture and not
        // of the printer.
        const QStringList problems = printProblems(out, 150, DotsOf::Picture);
        EXPECT_EQ(problems.size(), *read ? 0 : 1);
        if (!problems.isEmpty()) {
            EXPECT_TRUE(problems[0].endsWith(QStringLiteral("（图片150 dpi）"))) << problems[0].toStdString();
        }
        const QStringList files = exportPictures(out, dir.filePath(QStringLiteral("bill%1.png").arg(width)));
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(readers::barcodes(files[0]), QLatin1String(read));
    }
}

TEST(ReportBarcodes, ModulesAreWholeDotsNoNarrowerThanTheLeast)
{
    // a box just wide enough at 300 dpi but not at 203 dpi, where an EAN-13's
    // module of 0.33 mm takes 3 dots: printed at 300, left out at 203
    BarcodeSymbol s;
    ASSERT_TRUE(encodeBarcode(BarcodeKind::Ean13, QStringLiteral("690123456789"), s, nullptr));
    EXPECT_EQ(s.columns, 113); // 95 and the quiet zones of 11 and 7
    const QRectF box(0, 0, 40, 20);
    // A resolution of 0 leaves out the rounding to dots: 40 / 113 is 0.354 mm, above the least
    // module of 0.33.
    EXPECT_GT(barcodeModule(s, box, 0), 0.33);
    // Three dots at 203 dpi are 0.375 mm, and 113 of them need 42.4 mm. A result of 0 means that
    // the code does not fit.
    EXPECT_EQ(barcodeModule(s, box, 203), 0.0);
    // Four dots at 300 dpi are 0.339 mm, so the code takes 38.3 mm; five dots would need 47.8.
    EXPECT_DOUBLE_EQ(barcodeModule(s, box, 300), 4 * 25.4 / 300);
    Template t;
    t.bands = {band(BandKind::ReportTitle, {barcodeObject(BarcodeKind::Ean13, QStringLiteral("690123456789"), 0, 40, 20)}, 30)};
    Report r(t);
    r.title = QStringLiteral("价签");
    const PreparedReport out = r.prepare();
    EXPECT_EQ(out.problems, QStringList());
    EXPECT_EQ(printProblems(out, 300), QStringList());
    // The width needed, 42.42 mm, is told rounded up to 42.5, so that a box made to the message is
    // wide enough.
    EXPECT_EQ(printProblems(out, 203),
              QStringList{QStringLiteral("标签“价签”的条码框宽40.0毫米，不够印EAN-13码“690123456789”：至少要42.5毫米（打印机203 dpi）")});
    QTemporaryDir dir;
    for (const auto &[dpi, read] : {std::pair{300, "EAN-13:6901234567892"}, std::pair{203, ""}}) {
        const QString png = dir.filePath(QStringLiteral("ean%1.png").arg(dpi));
        ASSERT_TRUE(renderPage(out, 0, dpi).save(png));
        EXPECT_EQ(readers::barcodes(png), QLatin1String(read)) << dpi;
    }

    // the module in dots: the widest that fits, never below 0.25 mm
    BarcodeSymbol code;
    ASSERT_TRUE(encodeBarcode(BarcodeKind::Code128, QStringLiteral("GD-00123"), code, nullptr));
    // The least count of dots differs by resolution: one dot at 96 dpi is 0.265 mm and will do,
    // 203 dpi needs two and 600 dpi six. The small tolerances take up rounding in the division,
    // and the lower bound also rules out the 0 of a code that does not fit.
    for (const double dpi : {96.0, 150.0, 203.0, 300.0, 600.0}) {
        const double m = barcodeModule(code, QRectF(0, 0, 60, 15), dpi);
        const double dots = m * dpi / 25.4;
        EXPECT_NEAR(dots, std::round(dots), 1e-9) << dpi;
        EXPECT_GE(m + 1e-9, 0.25) << dpi;
        EXPECT_LE(code.columns * m, 60 + 1e-9) << dpi;
    }
    // what one who designs a label is told about a box
    EXPECT_EQ(barcodeBoxAdvice(BarcodeKind::Code128, QRectF(0, 0, 50, 20)),
              QStringLiteral("框宽50.0毫米，最多可印13个字母或26个数字的Code 128条码"));
    // 113 modules of 0.33 mm are 37.29 mm, again rounded up.
    EXPECT_EQ(barcodeBoxAdvice(BarcodeKind::Ean13, QRectF(0, 0, 30, 20)),
              QStringLiteral("框宽30.0毫米，印不下EAN-13条码：至少要37.3毫米"));
}
