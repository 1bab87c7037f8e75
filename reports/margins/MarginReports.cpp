// Gross margins of audited deliveries by client, by bill, by line and by goods
// (the goods summary opens its lines on a double click), the slow sellers
// (stock against what sold, bounds typed or left open), how far purchase and
// sales orders and their return orders are fulfilled, and the prices goods
// were bought and sold at over a period.
#include "reports/common/ReportKit.h"

namespace {

using rpt::Criterion;
using rpt::Param;
using rpt::ReportDef;

// Has to stand above the price reports: kBuyPrices and kSalePrices are built by prices(), which
// reads this text, and objects of one file are initialised from top to bottom. Moved below them,
// it would be read before it exists.
const QString kDatesMessage = QStringLiteral("请选择开始日期和结束日期！");

// Fixes the edit name and label that the margin and completion reports share. The slow sellers
// call rk::store() themselves, because their store is labelled 进货仓库名称 on the same edit.
Criterion store() { return rk::store("suiEdtStore", "仓库名称"); }
// Edit and column are the same for each caller and only the tag differs: lineCriteria() passes 23,
// completion() and prices() pass 21.
Criterion goodsName(int tag) { return rk::goods("suiGoodsName", "GoodsName", tag); }

// ---- margins: current month

const ReportDef kByClient{
    .name = "frmQryXSMLClientTotal", .caption = "客户销售毛利汇总表", .sql = "SQLQryXSMLClientTotal",
    .period = "OrderDate", .sums = {"ClientCode", "Amount", "CKAmount", "ProfitAmount"},
    .criteria = {rk::from(), rk::to(), store(), rk::client(),
                 Criterion::text("suiEdtClientCode", "ClientCode", "客户编号", 21)}};
const ReportDef kByBill{
    .name = "frmQryXSMLOrderDetail", .caption = "销售按单毛利", .sql = "SQLQryXSMLOrderDetail", .period = "OrderDate",
    .sums = {"Type", "Amount", "CKAmount", "ProfitAmount"}, .view = 2,
    .criteria = {rk::from(), rk::to(), store(), rk::client()}, .document = {.form = "frmCKXSOrder"}};

// kLines and kByGoods take the same criteria, so the condition built in the goods summary names
// columns and edits that the lines have too. A criterion added here reaches both; one added to the
// summary alone would have no counterpart in the lines.
std::vector<Criterion> lineCriteria()
{
    return {rk::from(), rk::to(), store(), rk::goodsCode(), goodsName(23), rk::client()};
}

// kByGoods finds this report by its name string in .detail, so a renamed .name has to be changed
// there as well; the compiler does not link the two.
const ReportDef kLines{
    .name = "frmQryXSMLDetail", .caption = "销售毛利明细表", .sql = "SQLQryXSMLDetail", .period = "OrderDate",
    .sums = {"GoodsCode", "Quantity", "Amount", "CKAmount", "ProfitAmount"}, .view = 2, .criteria = lineCriteria(),
    .document = {.form = "frmCKXSOrder"}};
// a double click opens the goods' lines with this report's condition
const ReportDef kByGoods{
    .name = "frmQryXSMLGoosTotal", .caption = "商品销售毛利汇总表", .sql = "SQLQryXSGoodsTotal", .period = "OrderDate",
    .sums = {"GoodsCode", "Amount", "CKAmount", "ProfitAmount"}, .criteria = lineCriteria(),
    .detail = {.report = "frmQryXSMLDetail", .keys = {{"GoodsCode", "GoodsCode"}}}};

// ---- slow sellers: dates and bounds may stay empty

const ReportDef kSlow{
    .name = "frmQryXSZSTotal", .caption = "滞销商品统计表", .sql = "SQLQryXSZSTotal",
    .sums = {"GoodsCode", "Quantity", "Amount", "OutQuantity", "OutCKAmount"},
    .criteria = {rk::from(), rk::to(), rk::store("suiEdtStore", "进货仓库名称"),
                 Criterion::pick("suiEdtDepartment", "DepartmentName", "部门名称", 5), rk::employee(), rk::goodsCode(),
                 Criterion::text("suiEdtGoodsName", "GoodsName", "商品名称"),
                 Criterion::pick("suiEdtGoodsTypeName", "GoodsTypeName", "商品类别名称", 10, 23), rk::client(),
                 Criterion::text("suiEdtClientCode", "ClientCode", "客户编号"),
                 Criterion::text("suiEdtOutQuantity", "OutQuantity", "实销数量小于"),
                 Criterion::text("suiEdtQuantity", "Quantity", "库存数量大于")},
    .params = {Param::date("BeginDate", "dtBeginDate"), Param::date("EndDate", "dtEndDate"),
               Param::typed("GoodsTypeName", "suiEdtGoodsTypeName"), Param::trimmed("GoodsCode", "suiEdtGoodsCode"),
               Param::trimmed("GoodsName", "suiEdtGoodsName"), Param::trimmed("ClientCode", "suiEdtClientCode"),
               Param::trimmed("ClientName", "suiEdtClient"), Param::trimmed("DepartmentName", "suiEdtDepartment"),
               Param::trimmed("EmployeeName", "suiEdtEmployee"), Param::trimmed("StoreName", "suiEdtStore"),
               Param::number("OutQuantity", "suiEdtOutQuantity"), Param::number("Quantity", "suiEdtQuantity")},
    .multiTitle = true, .hide = {"suitbAdd"}};

// ---- order completion: current month, each line of the orders that stand

struct Completion {
    // Filled by position, and six members in a row are plain strings, so a swapped pair still
    // compiles. done and open are field names that completion() puts into the sums; form is the
    // document a row opens.
    const char *name, *caption, *sql, *done, *open, *form;
    // Chooses the last criterion: supplier when true, client when false.
    bool purchase;
};

ReportDef completion(const Completion &c)
{
    // Designated initialisers must follow the order in which ReportDef declares its members, so a
    // new entry cannot go just anywhere. For kJHOrderFinish the sums become GoodsCode, Quantity,
    // InStoreQty, NotInQty and the last criterion is rk::supplier().
    return {.name = c.name, .caption = c.caption, .sql = c.sql, .period = "OrderDate",
            .sums = {"GoodsCode", "Quantity", c.done, c.open}, .view = 2,
            .criteria = {rk::from(), rk::to(), Criterion::text("suiEdtGoodsCode", "GoodsCode", "商品编号", 21),
                         goodsName(21), store(), c.purchase ? rk::supplier() : rk::client()},
            .document = {.form = c.form}};
}

const ReportDef kJHOrderFinish = completion({"frmQryJHOrderFinish", "采购订单完成情况表", "SQLQryJHOrderFinish",
                                             "InStoreQty", "NotInQty", "frmBuyOrder", true});
const ReportDef kJHReOrderFinish = completion({"frmQryJHReOrderFinish", "采购退货订单完成情况", "SqyQryJHReOrderFinish",
                                               "InStoreQty", "NotInQty", "frmBuyReturnOrder", true});
const ReportDef kXSOrderFinish = completion({"frmQryXSOrderFinish", "销售订单完成情况表", "SQLQryXSOrderFinish",
                                             "OutStoreQty", "NotOutQty", "frmSaleOrder", false});
const ReportDef kXSReOrderFinish = completion({"frmQryXSReOrderFinish", "销售退回订单完成情况", "SQLQryXSReOrderFinish",
                                               "OutStoreQty", "NotOutQty", "frmSaleReturnOrder", false});

// ---- prices: both dates needed

ReportDef prices(const char *name, const char *caption, const char *sql)
{
    // No .period is set: the dates reach the SQL text as the parameters BeginDate and EndDate.
    // Each Param names the edit it reads, so suiEdtGoodsCode and suiGoodsName must stay the edit
    // names used in .criteria.
    return {.name = name, .caption = caption, .sql = sql, .sums = {"GoodsCode"},
            .criteria = {rk::from(), rk::to(), Criterion::text("suiEdtGoodsCode", "GoodsCode", "商品编号", 21),
                         goodsName(21)},
            .params = {Param::date("BeginDate", "dtBeginDate"), Param::date("EndDate", "dtEndDate"),
                       Param::trimmed("GoodsCode", "suiEdtGoodsCode"), Param::trimmed("GoodsName", "suiGoodsName")},
            .dateMessage = kDatesMessage, .multiTitle = true, .hide = {"suitbAdd"}};
}

const ReportDef kBuyPrices = prices("frmQryCKJHCheckAlas", "商品采购价格分析表", "SqlQryCKJHCheckAlas");
const ReportDef kSalePrices = prices("frmQryCKXSCheckAlas", "商品销售价格分析表", "SqlQryCKXSCheckAlas");

} // namespace

// The constants are local to this file through the unnamed namespace, so they are registered here.
// A definition added above needs its own line in this list.
QUENDO_REGISTER_REPORT(kByClient);
QUENDO_REGISTER_REPORT(kByBill);
QUENDO_REGISTER_REPORT(kLines);
QUENDO_REGISTER_REPORT(kByGoods);
QUENDO_REGISTER_REPORT(kSlow);
QUENDO_REGISTER_REPORT(kJHOrderFinish);
QUENDO_REGISTER_REPORT(kJHReOrderFinish);
QUENDO_REGISTER_REPORT(kXSOrderFinish);
QUENDO_REGISTER_REPORT(kXSReOrderFinish);
QUENDO_REGISTER_REPORT(kBuyPrices);
QUENDO_REGISTER_REPORT(kSalePrices);
