/*
 * Ties report definitions, form classes and database rows together by name. A definition's sql
 * value is the DataNo of a text in XTSqlData and of its columns in XTSqlField, while its name is
 * the ModuleNo of its find fields in XTFCondition and the target another definition's detail
 * gives. Definitions and registrations are set up at program start, but the rows arrive when
 * InstallReportRows runs against the open connection. Renaming a report, text, field or control
 * therefore means changing the matching strings here and in the tests, since the compiler checks
 * none of them.
 */
#include "tests/shell/reports/TestReports.h"

#include "shell/core/ProAndFunc.h"
#include "shell/menu/FormRegistry.h"

#include <QCheckBox>
#include <QLayout>

namespace testrep {

namespace {
// The %s takes the condition, which acts on detail lines before they are grouped: with a least
// quantity of 5, lines of 3 and 4 both drop out although their sum is 7. The join to t serves no
// output column; it is there so that a condition can name t.AutoCode. Grouping by GoodsNo as well
// keeps two goods with the same code and name on separate rows.
const QString kSalesSql = QStringLiteral(
    "Select b.GoodsNo, b.GoodsCode, b.GoodsName, Cast(Sum(d.Quantity) As t_qty) As Quantity,"
    " Cast(Sum(d.Amount) As t_money) As Amount From CKXSCheck a Join CKXSCheckDetail d On d.OrderNo=a.OrderNo"
    " Left Join JBGoods b On b.GoodsNo=d.GoodsNo"
    " Left Join (Select GoodsTypeNo As GoodsTypeKey, AutoCode From JBGoodsType) t On t.GoodsTypeKey=b.GoodsTypeNo"
    " Where %s Group By b.GoodsNo, b.GoodsCode, b.GoodsName Order By b.GoodsCode");
} // namespace

// The prefixes a, b, d and t in the conditions are the table aliases of kSalesSql, so the two must
// change together. The detail key pairs d.GoodsNo with the row's GoodsNo field; that works because
// the detail's text also calls its lines d, and because GoodsNo is selected although its column is
// hidden.
const rpt::ReportDef kSales{
    .name = QStringLiteral("frmQryTestSales"),
    .caption = QStringLiteral("测试商品销售汇总表"),
    .sql = QStringLiteral("SQLQryTestSales"),
    .fixed = QStringLiteral("a.Operator='甲'"),
    .period = QStringLiteral("a.OrderDate"),
    .sums = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("Amount")},
    .view = 1,
    .chartX = QStringLiteral("GoodsName"),
    .chartY = QStringLiteral("Amount"),
    .criteria = {rpt::Criterion::dateFrom(QStringLiteral("dtBeginDate"), QStringLiteral("a.OrderDate")),
                 rpt::Criterion::dateTo(QStringLiteral("dtEndDate"), QStringLiteral("a.OrderDate")),
                 rpt::Criterion::pick(QStringLiteral("edtGoodsType"), QStringLiteral("t.AutoCode"),
                                      QStringLiteral("商品类别"), 10),
                 rpt::Criterion::text(QStringLiteral("edtGoodsName"), QStringLiteral("b.GoodsName"),
                                      QStringLiteral("商品名称")),
                 {rpt::Criterion::Kind::Edit, QStringLiteral("edtMinQty"), QStringLiteral("数量不少于："),
                  QStringLiteral("d.Quantity"), QStringLiteral("数量"), 15, 0, {}, 60}},
    .detail = {.report = QStringLiteral("frmQryTestSalesDetail"),
               .keys = {{QStringLiteral("d.GoodsNo"), QStringLiteral("GoodsNo")}}},
};

// Repeats the fixed operator condition of kSales, so that a drilled row lists lines from the same
// set of bills its sum came from. OrderType is no stored column: the SQL text computes it as a
// document type name, and the document setting pairs it with OrderNo to identify the bill to open.
const rpt::ReportDef kSalesDetail{
    .name = QStringLiteral("frmQryTestSalesDetail"),
    .caption = QStringLiteral("测试商品销售明细表"),
    .sql = QStringLiteral("SQLQryTestSalesDetail"),
    .fixed = QStringLiteral("a.Operator='甲'"),
    .period = QStringLiteral("a.OrderDate"),
    .sums = {QStringLiteral("OrderNo"), QStringLiteral("Quantity"), QStringLiteral("Amount")},
    .view = 2,
    .criteria = {rpt::Criterion::dateFrom(QStringLiteral("dtBeginDate"), QStringLiteral("a.OrderDate")),
                 rpt::Criterion::dateTo(QStringLiteral("dtEndDate"), QStringLiteral("a.OrderDate")),
                 rpt::Criterion::text(QStringLiteral("edtGoodsName"), QStringLiteral("b.GoodsName"),
                                      QStringLiteral("商品名称"))},
    .document = {.typeField = QStringLiteral("OrderType"), .billField = QStringLiteral("OrderNo")},
};

// Shares the text and columns of kSales, so it has no rows of its own in InstallReportRows, and a
// change to those rows alters both reports. With neither a period nor criteria it covers the sales
// of all dates under the fixed operator.
const rpt::ReportDef kChart{
    .name = QStringLiteral("frmQryTestChart"),
    .caption = QStringLiteral("测试商品金额分析"),
    .sql = QStringLiteral("SQLQryTestSales"),
    .fixed = QStringLiteral("a.Operator='甲'"),
    .sums = {QStringLiteral("GoodsCode"), QStringLiteral("Amount")},
    .chartX = QStringLiteral("GoodsName"),
    .chartY = QStringLiteral("Amount"),
};

// Its text holds named parameters where the sales texts have %s. Each params entry except the
// constant names the control its value comes from, so those names must match the criteria, or the
// check box made by the form's constructor. The parameter called Unused has no marker in the text,
// which exercises a value that is supplied but not asked for.
const rpt::ReportDef kLedger{
    .name = QStringLiteral("frmQryTestLedger"),
    .caption = QStringLiteral("测试往来明细"),
    .sql = QStringLiteral("SQLQryTestLedger"),
    .sums = {QStringLiteral("PartyName"), QStringLiteral("InAmount"), QStringLiteral("OutAmount"), QStringLiteral("Price")},
    .criteria = {rpt::Criterion::dateFrom(QStringLiteral("dtBeginDate"), QStringLiteral("OrderDate")),
                 rpt::Criterion::dateTo(QStringLiteral("dtEndDate"), QStringLiteral("OrderDate")),
                 rpt::Criterion::text(QStringLiteral("edtParty"), QStringLiteral("PartyNo"), QStringLiteral("单位编号"), 21),
                 rpt::Criterion::text(QStringLiteral("edtPartyName"), QStringLiteral("PartyName"), QStringLiteral("单位名称"), 21),
                 rpt::Criterion::text(QStringLiteral("edtMin"), QStringLiteral("InAmount"), QStringLiteral("收入不少于"), 15),
                 rpt::Criterion::pick(QStringLiteral("edtGoodsType"), QStringLiteral("GoodsTypeCode"),
                                      QStringLiteral("商品类别"), 10)},
    .document = {.typeField = QStringLiteral("OrderType"), .billField = QStringLiteral("OrderNo")},
    .params = {rpt::Param::date(QStringLiteral("BeginDate"), QStringLiteral("dtBeginDate")),
               rpt::Param::date(QStringLiteral("EndDate"), QStringLiteral("dtEndDate")),
               rpt::Param::trimmed(QStringLiteral("PartyNo"), QStringLiteral("edtParty")),
               rpt::Param::typed(QStringLiteral("PartyName"), QStringLiteral("edtPartyName")),
               rpt::Param::number(QStringLiteral("MinAmount"), QStringLiteral("edtMin")),
               rpt::Param::typeCode(QStringLiteral("TypeCode"), QStringLiteral("edtGoodsType")),
               rpt::Param::check(QStringLiteral("ShowAll"), QStringLiteral("chkAll")),
               rpt::Param::constant(QStringLiteral("Kind"), QStringLiteral("L")),
               rpt::Param::typed(QStringLiteral("Unused"), QStringLiteral("edtParty"))},
    .dateMessage = QStringLiteral("请选择开始日期和结束日期！"),
    .balance = {QStringLiteral("PartyNo"), QStringLiteral("期初"), QStringLiteral("Balance"), {QStringLiteral("InAmount")},
                {QStringLiteral("OutAmount")}},
    .multiTitle = true,
    .hide = {QStringLiteral("suitbAdd")},
    .sortable = false,
    .buyMasks = {QStringLiteral("Price")},
};

// Drilling copies the two dates between controls of the same name and puts the row's PartyNo into
// edtParty, so kLedger must keep all three controls. A name typed in edtPartyName is not among the
// copies, although both reports have that control.
const rpt::ReportDef kLedgerTotal{
    .name = QStringLiteral("frmQryTestLedgerTotal"),
    .caption = QStringLiteral("测试往来汇总"),
    .sql = QStringLiteral("SQLQryTestLedgerTotal"),
    .sums = {QStringLiteral("PartyNo"), QStringLiteral("InAmount"), QStringLiteral("OutAmount")},
    .view = 1,
    .criteria = {rpt::Criterion::dateFrom(QStringLiteral("dtBeginDate"), QStringLiteral("OrderDate")),
                 rpt::Criterion::dateTo(QStringLiteral("dtEndDate"), QStringLiteral("OrderDate")),
                 rpt::Criterion::text(QStringLiteral("edtPartyName"), QStringLiteral("PartyName"), QStringLiteral("单位名称"), 23)},
    .detail = {.report = QStringLiteral("frmQryTestLedger"),
               .copies = {QStringLiteral("dtBeginDate"), QStringLiteral("dtEndDate")},
               .fill = {{QStringLiteral("PartyNo"), QStringLiteral("edtParty")}}},
};

// The base constructor must have built pnlCriteria and its layout before the body runs, as the
// check box is added to them. Until then chkAll is uninitialised, and a virtual call made from the
// base constructor would not reach the OpenReport override below.
TfrmQryTestLedger::TfrmQryTestLedger(QWidget *owner, const FormArgs &args) : TfrmRootReport(kLedger, owner, args)
{
    chkAll = new QCheckBox(QStringLiteral("全部"), pnlCriteria);
    // kLedger's ShowAll parameter refers to the control by this object name; the member's name
    // plays no part in that.
    chkAll->setObjectName(QStringLiteral("chkAll"));
    pnlCriteria->layout()->addWidget(chkAll);
}

// Notes the condition before handing it on unchanged, so an opening that throws is still recorded.
// The list is static: it is shared by all ledger forms and keeps growing across tests until one
// clears it.
void TfrmQryTestLedger::OpenReport(const QString &where)
{
    openings << where;
    TfrmRootReport::OpenReport(where);
}

namespace {

// Binds kChart to the chart base, leaving the owner and arguments constructor that the other form
// class here also has. Being local to this source file, it is reached through its registration,
// and the tests handle it as a TfrmRootQryChart.
class TfrmQryTestChart : public TfrmRootQryChart {
public:
    TfrmQryTestChart(QWidget *owner, const FormArgs &args) : TfrmRootQryChart(kChart, owner, args) {}
};

} // namespace

// Keep these below the definitions: objects at namespace scope in one source file are initialised
// from top to bottom, so the strings of a definition exist by the time its registration runs.
QUENDO_REGISTER_REPORT(kSales);
QUENDO_REGISTER_REPORT(kSalesDetail);
// The chart and the ledger name their own class, since the chart needs the chart base and the
// ledger needs its extra check box and recording.
QUENDO_REGISTER_REPORT_CLASS(TfrmQryTestChart, kChart);
QUENDO_REGISTER_REPORT_CLASS(TfrmQryTestLedger, kLedger);
QUENDO_REGISTER_REPORT(kLedgerTotal);

// Copies the bill number at construction, so DrillOrderNo must be set before the form is made, and
// a later change does not reach it. The static count made goes up with each form and is not
// lowered when one closes, so tests can tell that no document was opened at all.
TfrmTestDoc::TfrmTestDoc(const QString &name, QWidget *owner) : TfrmRootMDI(name, owner)
{
    bill = ProAndFunc::DrillOrderNo;
    ++made;
}

// The variable exists so that its initialiser runs at program start. One class stands for both
// document names; each factory keeps its own copy of the name, because it is called long after the
// loop has ended.
static const bool testDocsRegistered = [] {
    for (const char *name : {"frmCKXSOrder", "frmCKJHOrder"})
        FormRegistry::global().add(QLatin1String(name), [n = QString::fromLatin1(name)](QWidget *owner, const FormArgs &) {
            return new TfrmTestDoc(n, owner);
        });
    return true;
}();

// Can be run repeatedly on one database, but the statements differ in what a second run does. The
// two ledger texts are overwritten with what stands here, whereas the sales texts, the columns and
// the find fields are left as found. After editing one of those, delete the old rows or the
// database keeps the earlier version.
void InstallReportRows()
{
    qdb::Connection &c = DMFM.PADOConnetion1;
    // An existing table is left as it is, so a column added here does not reach a database that
    // already has TestLedger. The types citext, t_money and t_price must exist beforehand.
    c.execute(QStringLiteral(
        "create table if not exists TestLedger (Seq integer primary key, PartyNo citext, PartyName citext, Type citext,"
        " OrderNo citext, OrderType citext, OrderDate timestamp, InAmount t_money, OutAmount t_money, Balance t_money,"
        " Price t_price, GoodsTypeCode citext)"));
    // The two ? marks take the ledger text, then the summary text. In the ledger, rows without a
    // date pass the date test, and the end is exclusive one day on: an end date of 31 March takes
    // in all of that day and stops before 1 April. An empty PartyNo or TypeCode, or a null
    // MinAmount, switches its condition off; a TypeCode of 01 also matches 0102. Writing :partyno
    // in lower case exercises parameter names that differ in case. Kind, ShowAll and AskedName
    // return bound values as columns, and Seq fixes the order the running balance follows.
    c.execute(QStringLiteral("insert into XTSqlData (DataNo, Name, DataType, DataSql, ClientUseFlag) values "
                             "('SQLQryTestLedger', '测试往来明细', '测试报表', ?, 1), "
                             "('SQLQryTestLedgerTotal', '测试往来汇总', '测试报表', ?, 1) "
                             "on conflict (DataNo) do update set DataSql=excluded.DataSql"),
              {QStringLiteral(
                   "Select Seq, PartyNo, PartyName, Type, OrderNo, OrderType, OrderDate, InAmount, OutAmount, Balance, Price,"
                   " :Kind::text As Kind, :ShowAll::text As ShowAll, :PartyName::text As AskedName"
                   " From TestLedger"
                   " Where (OrderDate Is Null Or (OrderDate >= :BeginDate::timestamp"
                   "        And OrderDate < :EndDate::timestamp + interval '1 day'))"
                   "   And (:PartyNo::text = '' Or PartyNo = :partyno::text)"
                   "   And (:MinAmount::numeric Is Null Or InAmount >= :MinAmount::numeric)"
                   "   And (:TypeCode::text = '' Or GoodsTypeCode Like :TypeCode::text || '%')"
                   " Order By Seq"),
               QStringLiteral("Select PartyNo, PartyName, Cast(Sum(InAmount) As t_money) As InAmount,"
                              " Cast(Sum(OutAmount) As t_money) As OutAmount From TestLedger Where %s"
                              " Group By PartyNo, PartyName Order By PartyNo")});
    // Each short tuple is widened to a full row with shared widths and flags, and KeyFlag is 1 for
    // OrderNo alone. The bar in 本期|收入 and 本期|支出 separates the two title levels that go with
    // kLedger's multiTitle.
    c.execute(QStringLiteral(
        "insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag,"
        " FixFlag, KeyFlag, CClientName, ClientWidth, ClientVisibleFlag) select v.d, v.n, v.f, v.c, 80, 1, 1, 0,"
        " case when v.f = 'OrderNo' then 1 else 0 end, v.c, 80, 1 from (values"
        " ('SQLQryTestLedger', 1, 'PartyNo', '单位编号'), ('SQLQryTestLedger', 2, 'PartyName', '单位名称'),"
        " ('SQLQryTestLedger', 3, 'Type', '类型'), ('SQLQryTestLedger', 4, 'OrderNo', '单据编号'),"
        " ('SQLQryTestLedger', 5, 'InAmount', '本期|收入'), ('SQLQryTestLedger', 6, 'OutAmount', '本期|支出'),"
        " ('SQLQryTestLedger', 7, 'Balance', '余额'), ('SQLQryTestLedger', 8, 'Price', '单价'),"
        " ('SQLQryTestLedgerTotal', 1, 'PartyNo', '单位编号'), ('SQLQryTestLedgerTotal', 2, 'PartyName', '单位名称'),"
        " ('SQLQryTestLedgerTotal', 3, 'InAmount', '收入'), ('SQLQryTestLedgerTotal', 4, 'OutAmount', '支出')"
        ") v (d, n, f, c) on conflict (DataNo, SerialNo) do nothing"));
    // An InOutTypeNo of 2 yields 销售退货入库单; any other value, null included, falls to 销售发货出库单.
    c.execute(QStringLiteral("insert into XTSqlData (DataNo, Name, DataType, DataSql, ClientUseFlag) values "
                             "('SQLQryTestSales', '测试商品销售汇总表', '测试报表', ?, 1), "
                             "('SQLQryTestSalesDetail', '测试商品销售明细表', '测试报表', ?, 1) "
                             "on conflict (DataNo) do nothing"),
              {kSalesSql,
               QStringLiteral("Select a.OrderNo, Case When a.InOutTypeNo=2 Then '销售退货入库单' Else '销售发货出库单'"
                              " End As OrderType, a.OrderDate, b.GoodsCode, b.GoodsName,"
                              " Cast(d.Quantity As t_qty) As Quantity, Cast(d.Amount As t_money) As Amount"
                              " From CKXSCheck a Join CKXSCheckDetail d On d.OrderNo=a.OrderNo"
                              " Left Join JBGoods b On b.GoodsNo=d.GoodsNo Where %s Order By a.OrderNo, d.SerialNo")});
    // GoodsNo has zero width and is not visible, yet it is the key column that the drill-down from
    // kSales relies on. The tests address columns by SerialNo, for instance 3 for the goods name
    // of the summary, so renumbering breaks them.
    c.execute(QStringLiteral(
        "insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag,"
        " FixFlag, KeyFlag, CClientName, ClientWidth, ClientVisibleFlag) values"
        " ('SQLQryTestSales', 1, 'GoodsNo', '商品编号', 0, 1, 0, 1, 1, '商品编号', 0, 0),"
        " ('SQLQryTestSales', 2, 'GoodsCode', '商品编码', 80, 1, 1, 0, 0, '商品编码', 80, 1),"
        " ('SQLQryTestSales', 3, 'GoodsName', '商品名称', 120, 1, 1, 0, 0, '商品名称', 120, 1),"
        " ('SQLQryTestSales', 4, 'Quantity', '数量', 80, 1, 1, 0, 0, '数量', 80, 1),"
        " ('SQLQryTestSales', 5, 'Amount', '金额', 90, 1, 1, 0, 0, '金额', 90, 1),"
        " ('SQLQryTestSalesDetail', 1, 'OrderNo', '单据编号', 100, 1, 1, 0, 1, '单据编号', 100, 1),"
        " ('SQLQryTestSalesDetail', 2, 'OrderType', '单据类型', 110, 1, 1, 0, 0, '单据类型', 110, 1),"
        " ('SQLQryTestSalesDetail', 3, 'OrderDate', '日期', 90, 1, 1, 0, 0, '日期', 90, 1),"
        " ('SQLQryTestSalesDetail', 4, 'GoodsName', '商品名称', 120, 1, 1, 0, 0, '商品名称', 120, 1),"
        " ('SQLQryTestSalesDetail', 5, 'Quantity', '数量', 80, 1, 1, 0, 0, '数量', 80, 1),"
        " ('SQLQryTestSalesDetail', 6, 'Amount', '金额', 90, 1, 1, 0, 0, '金额', 90, 1)"
        " on conflict (DataNo, SerialNo) do nothing"));
    // The not exists test prevents duplicates across runs without needing a unique key, but it
    // does not see rows added by the same statement, so a pair listed twice here would go in
    // twice. Rows belong to the report's name and not to its text, so kChart gets none of them
    // despite sharing the text of kSales.
    c.execute(QStringLiteral(
        "insert into XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag)"
        " select v.m, v.f, v.c, v.d, v.t, 0 from (values"
        " ('frmQryTestSales', 'b.GoodsCode', '商品编码', 1, 1),"
        " ('frmQryTestSales', 'b.GoodsName', '商品名称', 1, 1),"
        " ('frmQryTestSales', 'a.OrderDate', '单据日期', 3, 2),"
        " ('frmQryTestSales', 'd.Quantity', '数量', 2, 1),"
        " ('frmQryTestSales', 't.AutoCode', '商品类别', 4, 21),"
        " ('frmQryTestSales', 'a.StoreNo', '仓库', 5, 13),"
        " ('frmQryTestSales', 'IsNull(a.CheckFlag,0)', '审核状态', 6, 34),"
        " ('frmQryTestSales', 'a.OrderNo', '单据编号', 1, 23),"
        " ('frmQryTestSalesDetail', 'a.OrderDate', '单据日期', 3, 2),"
        " ('frmQryTestSalesDetail', 'b.GoodsName', '商品名称', 1, 1)"
        ") v (m, f, c, d, t)"
        " where not exists (select 1 from XTFCondition x where x.ModuleNo=v.m and x.FieldsName=v.f)"));
}

} // namespace testrep
