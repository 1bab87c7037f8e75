// The purchase and sales analyses: audited receipts and deliveries over a
// period by supplier, client, goods, salesman, goods type and store. The
// summaries by party, goods and salesman open their detail on the row's name
// (the salesman, client and sales goods through IsNull(name,''), so that a row
// without a name opens the lines without one); the details open the receipt
// or delivery. Nine summaries chart their amounts; the purchase details mask
// their prices.
#include "reports/common/ReportKit.h"

namespace {

using rpt::Criterion;
using rpt::ReportDef;

// Puts the two date names in front, so a pair lists only its other fields and cannot leave the
// period out of what its detail takes over.
QStringList copies(std::initializer_list<const char *> more)
{
    return QStringList{QStringLiteral("dtBeginDate"), QStringLiteral("dtEndDate")} << rk::names(more);
}

// Must stay above the pairs that use it: objects in one source file are initialized from top to
// bottom, and a pair built earlier would copy a list not yet constructed. The sales pairs pass an
// empty list instead.
const QStringList kBuyMasks{"Price", "BuyAmount", "Amount", "TaxAmount"};

// A summary and its detail: the same criteria, the drill on the row's name.
struct Pair {
    // total carries the drill and the chart, detail the document form and the price masks.
    ReportDef total, detail;
};

// Builds both reports from one set of arguments. Names, captions and statements are neighbouring
// strings, and the last four arguments are all string lists, so the compiler cannot notice two
// that are swapped; check the order when adding a pair. party serves three times: as the chart's X
// column, as the column the drill reads, and inside the drill's key.
Pair pair(const char *name, const char *caption, const char *sql, const char *detailName, const char *detailCaption,
          const char *detailSql, const char *party, bool isNull, const char *document,
          std::vector<Criterion> criteria, QStringList copied, QStringList totalSums, QStringList detailSums,
          QStringList masks)
{
    // With party EmployeeName and isNull set, the key is IsNull(EmployeeName,''). In SQL a null
    // equals nothing, not even an empty string, so a bare column would match no line for a row
    // without a name.
    const QString key = isNull ? QStringLiteral("IsNull(%1,'')").arg(QLatin1String(party)) : QString::fromLatin1(party);
    // The summary knows its detail only through detailName, which must therefore equal the name
    // given to the second report. criteria goes into both, so a field named in copied has its
    // counterpart in the detail.
    return {{.name = name, .caption = caption, .sql = sql, .period = "OrderDate", .sums = totalSums, .view = 1,
             .chartX = party, .chartY = "Amount", .criteria = criteria,
             .detail = {.report = detailName, .keys = {{key, party}}, .copies = copied}},
            {.name = detailName, .caption = detailCaption, .sql = detailSql, .period = "OrderDate", .sums = detailSums,
             .view = 2, .criteria = criteria, .document = {.form = document}, .buyMasks = masks}};
}

// ---- purchase

const Pair kSupplier = pair(
    "frmQryCKSupplierTotal", "供应商供货汇总表", "SQLQryCKSupplierTotal", "frmQryCKSupplierDetail", "供应商供货明细表",
    "SQLQryCKSupplierDetail", "SupplierName", false, "frmCKJHOrder",
    {rk::from(), rk::to(), rk::supplier(), rk::store("suiStore"), rk::goods()},
    copies({"suiEdtSupplier", "suiStore", "suiGoodsName"}), {"SupplierCode", "BuyAmount", "Quantity", "TaxAmount", "Amount"},
    {"SupplierCode", "Quantity", "BuyAmount", "TaxAmount", "Amount"}, kBuyMasks);
// isNull is false here, so the key is the bare GoodsName. The sales counterpart kXSGoods passes
// true, so neither definition can be made from the other by changing names alone.
const Pair kGoods = pair(
    "frmQryCKGoodsTotal", "商品采购汇总表", "SQLQryCKGoodsTotal", "frmQryCKGoodsDetail", "商品采购明细表",
    "SQLQryCKGoodsDetail", "GoodsName", false, "frmCKJHOrder",
    {rk::from(), rk::to(), rk::goods(), rk::store("suiStore"), rk::supplier(), rk::goodsCode()},
    copies({"suiEdtSupplier", "suiStore", "suiGoodsName"}), {"GoodsCode", "BuyAmount", "Quantity", "TaxAmount", "Amount"},
    {"GoodsCode", "Quantity", "BuyAmount", "TaxAmount", "Amount"}, kBuyMasks);
// The two sums lists hold the same columns in a different order, BuyAmount second in the summary
// and fourth in the detail, which is one reason pair() takes them separately.
const Pair kEmployee = pair(
    "frmQryCKEmployeeTotal", "业务员采购汇总表", "SQLQryCKEmployeeTotal", "frmQryCKEmployeeDetail", "业务员采购明细表",
    "SQLQryCKEmployeeDetail", "EmployeeName", true, "frmCKJHOrder",
    {rk::from(), rk::to(), rk::employee(), rk::goods(), rk::store("suiStore")},
    copies({"suiEdtEmployee", "suiStore", "suiGoodsName"}), {"EmployeeCode", "BuyAmount", "Quantity", "TaxAmount", "Amount"},
    {"EmployeeCode", "Quantity", "TaxAmount", "BuyAmount", "Amount"}, kBuyMasks);

// The goods type criterion stands for the type picked and its subtypes.
Criterion goodsType() { return Criterion::pick("suiEdtGoodsType", "GoodstypeAutoCode", "商品类别名称", 10); }

// Stands alone, built without pair(): it names no detail, so it has no drill, and leaves view at
// the ReportDef default.
const ReportDef kGoodsType{
    .name = "frmQryCKGoodsTypeTotal", .caption = "商品类别汇总表", .sql = "SQLQryCKGoodsTypeTotal", .period = "OrderDate",
    .sums = {"GoodsTypeCode", "BuyAmount", "Quantity", "TaxAmount", "Amount"}, .chartX = "GoodsTypeName",
    .chartY = "Amount", .criteria = {rk::from(), rk::to(), goodsType(), rk::store("suiStore")}};
// The one summary here without chartX and chartY; its sales counterpart kXSStore charts Amount by
// StoreName.
const ReportDef kJHStore{
    .name = "frmQryCKJHStoreTotal", .caption = "仓库采购汇总表", .sql = "SQLQryCKJHStoreTotal", .period = "OrderDate",
    .sums = {"StoreCode", "BuyAmount", "Quantity", "TaxAmount", "Amount"},
    .criteria = {rk::from(), rk::to(), rk::goods(), rk::store("suiStore"), rk::supplier()}};

// ---- sales

const Pair kClient = pair(
    "frmQryCKXSClientTotal", "客户销售汇总表", "SQLQryCKXSClientTotal", "frmQryCKXSClientDetail", "客户销售明细表",
    "SQLQryCKXSClientDetail", "ClientName", true, "frmCKXSOrder",
    {rk::from(), rk::to(), rk::client(), rk::store("suiStore"), rk::goods()},
    copies({"suiEdtClient", "suiGoodsName", "suiStore"}), {"clientCode", "SaleAmount", "Quantity", "TaxAmount", "Amount"},
    {"clientCode", "Quantity", "SaleAmount", "TaxAmount", "Amount"}, {});
// The empty list at the end is masks: the sales details name no price columns to hide, unlike the
// purchase details with kBuyMasks.
const Pair kXSGoods = pair(
    "frmQryCKXSGoodsTotal", "商品销售汇总表", "SQLQryCKXSGoodsTotal", "frmQryCKXSGoodsDetail", "商品销售明细表",
    "SQLQryCKXSGoodsDetail", "GoodsName", true, "frmCKXSOrder",
    {rk::from(), rk::to(), rk::goods(), rk::store("suiStore"), rk::client(), rk::goodsCode()},
    copies({"suiEdtClient", "suiGoodsName", "suiStore"}), {"GoodsCode", "SaleAmount", "Quantity", "TaxAmount", "Amount"},
    {"GoodsCode", "Quantity", "SaleAmount", "TaxAmount", "Amount"}, {});
// The goods field is called suiGoods here, and the copied list has to use that same name. The
// other pairs call rk::goods() without an argument and copy suiGoodsName. The sums lists differ
// too: the summary begins with EmployeeCode, the detail with GoodsCode, and both add TSAmount.
const Pair kXSEmployee = pair(
    "frmQryCKXSEmployeeTotal", "业务员销售汇总表", "SQLQryCKXSEmployeeTotal", "frmQryCKXSEmployeeDetail", "业务员销售明细表",
    "SQLQryCKXSEmployeeDetail", "EmployeeName", true, "frmCKXSOrder",
    {rk::from(), rk::to(), rk::employee(), rk::store("suiStore"), rk::goods("suiGoods")},
    copies({"suiEdtEmployee", "suiStore", "suiGoods"}),
    {"EmployeeCode", "SaleAmount", "Quantity", "TaxAmount", "Amount", "TSAmount"},
    {"GoodsCode", "Quantity", "SaleAmount", "TaxAmount", "Amount", "TSAmount"}, {});
// The statement's name has no Total at the end although the report's name does, so one cannot be
// derived from the other.
const ReportDef kXSGoodsType{
    .name = "frmQryCKXSGoodsTypeTotal", .caption = "商品类别销售汇总表", .sql = "SQLQryCKXSGoodsType", .period = "OrderDate",
    .sums = {"GoodsTypeCode", "SaleAmount", "Quantity", "TaxAmount", "Amount"}, .chartX = "GoodsTypeName",
    .chartY = "Amount", .criteria = {rk::from(), rk::to(), goodsType(), rk::store("suiStore")}};
const ReportDef kXSStore{
    .name = "frmQryCKXSStoreTotal", .caption = "仓库销售汇总表", .sql = "SQLQryCKXSStoreTotal", .period = "OrderDate",
    .sums = {"StoreCode", "SaleAmount", "Quantity", "TaxAmount", "Amount"}, .chartX = "StoreName", .chartY = "Amount",
    .criteria = {rk::from(), rk::to(), rk::store("suiStore"), rk::goods(), rk::client()}};

} // namespace

// The halves of a pair are registered one by one. A summary refers to its detail by name alone, so
// dropping a detail line would still compile and leave the drill pointing at a report not
// registered here.
QUENDO_REGISTER_REPORT(kSupplier.total);
QUENDO_REGISTER_REPORT(kSupplier.detail);
QUENDO_REGISTER_REPORT(kGoods.total);
QUENDO_REGISTER_REPORT(kGoods.detail);
QUENDO_REGISTER_REPORT(kEmployee.total);
QUENDO_REGISTER_REPORT(kEmployee.detail);
// The four reports without a detail need one line each; a new definition above stays out of the
// program's reports until it has its own line in this list.
QUENDO_REGISTER_REPORT(kGoodsType);
QUENDO_REGISTER_REPORT(kJHStore);
QUENDO_REGISTER_REPORT(kClient.total);
QUENDO_REGISTER_REPORT(kClient.detail);
QUENDO_REGISTER_REPORT(kXSGoods.total);
QUENDO_REGISTER_REPORT(kXSGoods.detail);
QUENDO_REGISTER_REPORT(kXSEmployee.total);
QUENDO_REGISTER_REPORT(kXSEmployee.detail);
QUENDO_REGISTER_REPORT(kXSGoodsType);
QUENDO_REGISTER_REPORT(kXSStore);
