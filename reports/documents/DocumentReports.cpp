// The document reports: for every kind of bill a summary of one row per bill
// (per bill and expense item for purchase expenses) over a period, which opens
// its detail on the bill of the row, and a detail of the bills' lines, which
// opens the bill's document. They open on the current month. Purchase order,
// purchase receipt and the stock documents' details mask their prices.
#include "reports/common/ReportKit.h"

namespace {

using rpt::Criterion;
using rpt::ReportDef;

// These are the object names that rk::from() and rk::to() give their boxes by default, so a change
// of the defaults there has to be made here too. The array stands above the definitions because
// namespace-scope objects of one source file are initialised from top to bottom, and copies()
// reads it while the reports below are being built.
const QString kDates[] = {QStringLiteral("dtBeginDate"), QStringLiteral("dtEndDate")};

// Builds the list of boxes a summary hands to its detail: the two dates first, then the names
// given. copies({"suiEdtSupplier"}) yields dtBeginDate, dtEndDate, suiEdtSupplier, and copies({})
// yields just the dates. The names are plain text that the compiler cannot check, so a box renamed
// in a criterion must be renamed in the matching call as well.
QStringList copies(std::initializer_list<const char *> more)
{
    QStringList out{kDates[0], kDates[1]};
    return out << rk::names(more);
}

// ---- purchase and sales orders and their return orders

const ReportDef kJHOrderTotal{
    .name = "frmQryJHOrderTotal", .caption = "进货订单汇总表", .sql = "SQLQryJHOrderTotal", .period = "OrderDate",
    .sums = {"SupplierCode", "Quantity", "InStoreQty", "BuyAmount", "TaxAmount", "Amount"}, .view = 1,
    .criteria = {rk::from(), rk::to(), rk::supplier(), rk::store("suiEdtStore", "订货仓库")},
    .detail = {.report = "frmQryJHOrderDetail", .keys = {{"OrderNo", "OrderNo"}},
               .copies = copies({"suiEdtSupplier", "suiEdtStore"})}};
// The name is what kJHOrderTotal gives as its detail report, and the supplier and store boxes keep
// the object names that summary copies. The bill number and goods code are further criteria that
// the summary lacks. buyMasks lists the amounts beside the prices because Quantity is not masked:
// an amount divided by its quantity would give the price back.
const ReportDef kJHOrderDetail{
    .name = "frmQryJHOrderDetail", .caption = "进货订单明细表", .sql = "SQLQryJHOrderDetail", .period = "OrderDate",
    .sums = {"OrderNo", "Quantity", "InStoreQty", "BuyAmount", "TaxAmount", "Amount"}, .view = 2,
    .criteria = {rk::from(), rk::to(), rk::supplier(), rk::store("suiEdtStore", "订货仓库"), rk::orderNo(),
                 rk::goodsCode()},
    .document = {.form = "frmBuyOrder"},
    .buyMasks = {"OrigPrice", "Price", "BuyAmount", "Amount", "TaxAmount"}};
// The report's name and its detail's name do not follow one pattern, so neither can be derived
// from the other. The link holds as long as detail.report here equals the name in
// kJHReOrderDetail, letter for letter.
const ReportDef kJHReOrderTotal{
    .name = "frmQryJHReOederTatol", .caption = "采购退回总表", .sql = "SQLQryJHReOrderTotal", .period = "OrderDate",
    .sums = {"SupplierCode", "Quantity", "InStoreQty", "BuyAmount", "TaxAmount", "Amount"}, .view = 1,
    .criteria = {rk::from(), rk::to(), rk::supplier(), rk::store("suiEdtStore", "订货仓库")},
    .detail = {.report = "frmQryJHReturnOrderDetail", .keys = {{"OrderNo", "OrderNo"}},
               .copies = copies({"suiEdtSupplier", "suiEdtStore"})}};
// Its bill number criterion is on plain OrderNo, the same column the summary's key puts its
// condition on. Key and criterion both have to name a column as this report's query knows it.
const ReportDef kJHReOrderDetail{
    .name = "frmQryJHReturnOrderDetail", .caption = "采购退回单明细表", .sql = "SQLQryJHReturnOrderDetail",
    .period = "OrderDate", .sums = {"OrderNo", "Quantity", "InStoreQty", "BuyAmount", "TaxAmount", "Amount"}, .view = 2,
    .criteria = {rk::from(), rk::to(), rk::supplier(), rk::store("suiEdtStore", "订货仓库"), rk::orderNo()},
    .document = {.form = "frmBuyReturnOrder"}};
// In a key pair the first name is the column in the detail's query and the second the field of the
// summary's row. A row whose OrderNo is X thus opens the detail with OrderNo equal to X, and the
// copied boxes carry over the period, client and store.
const ReportDef kXSOrderTotal{
    .name = "frmQryXSOrderTatol", .caption = "销售订单汇总", .sql = "SQLXSOrderTotal", .period = "OrderDate",
    .sums = {"ClientCode", "Quantity", "OutStoreQty", "SaleAmount", "TaxAmount", "Amount"}, .view = 1,
    .criteria = {rk::from(), rk::to(), rk::client(), rk::store("suiEdtStore", "订货仓库")},
    .detail = {.report = "frmQryXSOrderDetail", .keys = {{"OrderNo", "OrderNo"}},
               .copies = copies({"suiEdtClient", "suiEdtStore"})}};
// rk::client() takes the box name before the caption, so the default suiEdtClient has to be
// written out to change the caption. It must stay suiEdtClient, as the summary copies the client
// by that name.
const ReportDef kXSOrderDetail{
    .name = "frmQryXSOrderDetail", .caption = "销售订单明细表", .sql = "SQLQryXSOrderDetail", .period = "OrderDate",
    .sums = {"OrderNo", "Quantity", "OutStoreQty", "SaleAmount", "TaxAmount", "Amount"}, .view = 2,
    .criteria = {rk::from(), rk::to(), rk::client("suiEdtClient", " 客户名称"), rk::store("suiEdtStore", "订货仓库"),
                 rk::orderNo()},
    .document = {.form = "frmSaleOrder"}};
// Sales reports total OutStoreQty where the purchase orders total InStoreQty, and this holds for
// the returns as well. The first entry of sums is the row's party code, followed by the figures.
const ReportDef kXSReOrderTotal{
    .name = "frmQryXSReOrderTotal", .caption = "销售退回汇总表", .sql = "SQLQryXSReOrderTotal", .period = "OrderDate",
    .sums = {"ClientCode", "Quantity", "OutStoreQty", "SaleAmount", "TaxAmount", "Amount"}, .view = 1,
    .criteria = {rk::from(), rk::to(), rk::client(), rk::store("suiEdtStore", "订货仓库")},
    .detail = {.report = "frmQryXSReOrderDetail", .keys = {{"OrderNo", "OrderNo"}},
               .copies = copies({"suiEdtClient", "suiEdtStore"})}};
const ReportDef kXSReOrderDetail{
    .name = "frmQryXSReOrderDetail", .caption = "销售退回明细表", .sql = "SQLQryXSReOrderDetail", .period = "OrderDate",
    .sums = {"OrderNo", "Quantity", "OutStoreQty", "SaleAmount", "TaxAmount", "Amount"}, .view = 2,
    .criteria = {rk::from(), rk::to(), rk::client("suiEdtClient", " 客户名称"), rk::store("suiEdtStore", "订货仓库"),
                 rk::orderNo()},
    .document = {.form = "frmSaleReturnOrder"}};

// ---- expense bills, payments and collections. The purchase expense
// summary's row is one expense item of one bill; its detail shows that item's
// lines (b.ExpenseType is the line's item there). Its bill number is
// a.OrderNo: the detail it hands its condition to names the bill twice (a, b).

Criterion expenseItem() { return Criterion::text("suiedtExpense", "c.ExpenseName", "费用项目"); }

// Two keys are needed because one bill can fill several rows. A bill with three expense items
// gives three, and a key on b.OrderNo alone would open the lines of all three from any of them.
// The box is spelled suiedtExpense in expenseItem(), and copies() has to repeat that spelling.
const ReportDef kJHExpenseTotal{
    .name = "frmQryJHExpenseTotal", .caption = "采购费用汇总表", .sql = "SQLQryJHExpenseTotal", .period = "OrderDate",
    .sums = {"SupplierCode", "Amount"}, .view = 1,
    .criteria = {rk::from(), rk::to(), rk::supplier(), expenseItem(), rk::orderNo("a.OrderNo")},
    .detail = {.report = "frmQryJHExpenseDetail",
               .keys = {{"b.ExpenseType", "ExpenseNo"}, {"b.OrderNo", "OrderNo"}},
               .copies = copies({"suiEdtSupplier", "suiedtExpense"})}};
const ReportDef kJHExpenseDetail{
    .name = "frmQryJHExpenseDetail", .caption = "采购费用明细表", .sql = "SQLQryJHExpenseDetail", .period = "OrderDate",
    .sums = {"OrderNo", "Amount"}, .view = 2,
    .criteria = {rk::from(), rk::to(), rk::supplier(), expenseItem(), rk::orderNo("a.OrderNo")},
    .document = {.form = "frmJHExpense"}};
// The key is a.OrderNo, qualified as in the bill number criterion of kJHPayDetail. The account box
// exists in both reports but is not among the copies; the key already narrows the detail to the
// row's bill.
const ReportDef kJHPayTotal{
    .name = "frmQryJHPayTotal", .caption = "采购付款汇总表", .sql = "SQLQryJHPayTotal", .period = "OrderDate",
    .sums = {"SupplierCode", "Amount"}, .view = 1,
    .criteria = {rk::from(), rk::to(), rk::supplier(), rk::account(), rk::orderNo()},
    .detail = {.report = "frmQryJHPayDetail", .keys = {{"a.OrderNo", "OrderNo"}},
               .copies = copies({"suiEdtSupplier"})}};
// Adjust and NowCollated are totalled here and not in the summary, which sums Amount alone.
const ReportDef kJHPayDetail{
    .name = "frmQryJHPayDetail", .caption = "采购付款明细表", .sql = "SQLQryJHPayDetail", .period = "OrderDate",
    .sums = {"OrderNo", "Amount", "Adjust", "NowCollated"}, .view = 2,
    .criteria = {rk::from(), rk::to(), rk::supplier(), rk::account(), rk::orderNo("a.OrderNo")},
    .document = {.form = "frmJHPay"}};
// The key is the bill alone, where the purchase expense summary needs the expense item too. Keep
// this in mind before making the two definitions alike.
const ReportDef kXSExpenseTotal{
    .name = "frmQryXSExpenseTotal", .caption = "销售费用汇总表", .sql = "SQLQryXSExpenseTotal", .period = "OrderDate",
    .sums = {"ClientCode", "Amount"}, .view = 1,
    .criteria = {rk::from(), rk::to(), rk::client(), expenseItem(), rk::orderNo()},
    .detail = {.report = "frmQryXSExpenseDetail", .keys = {{"a.OrderNo", "OrderNo"}},
               .copies = copies({"suiEdtClient"})}};
const ReportDef kXSExpenseDetail{
    .name = "frmQryXSExpenseDetail", .caption = "销售费用明细表", .sql = "SQLQryXSExpenseDetail", .period = "OrderDate",
    .sums = {"OrderNo", "Amount"}, .view = 2,
    .criteria = {rk::from(), rk::to(), rk::client(), expenseItem(), rk::orderNo("a.OrderNo")},
    .document = {.form = "frmXSExpense"}};
const ReportDef kXSReceiveTotal{
    .name = "frmQryXSReceiveTotal", .caption = "销售收款汇总表", .sql = "SQLQryXSReceiveTotal", .period = "OrderDate",
    .sums = {"OrderNo", "Amount"}, .view = 1,
    .criteria = {rk::from(), rk::to(), rk::client(), rk::account(), rk::orderNo()},
    .detail = {.report = "frmQryXSReceiveDetail", .keys = {{"a.OrderNo", "OrderNo"}},
               .copies = copies({"suiEdtClient"})}};
// The form opened is frmXSPay although the report names say Receive, so the form's name cannot be
// worked out from the report's.
const ReportDef kXSReceiveDetail{
    .name = "frmQryXSReceiveDetail", .caption = "销售收款明细表", .sql = "SQLQryXSReceiveDetail", .period = "OrderDate",
    .sums = {"OrderNo", "Amount", "Adjust", "NowCollated"}, .view = 2,
    .criteria = {rk::from(), rk::to(), rk::client(), rk::account(), rk::orderNo("a.OrderNo")},
    .document = {.form = "frmXSPay"}};

// ---- purchase receipts and sales deliveries

const ReportDef kCKJHCheckTotal{
    .name = "frmQryCKJHCheckTotal", .caption = "采购入库汇总表", .sql = "SQLQryCKJHCheckTotal", .period = "OrderDate",
    .sums = {"OrderNo", "Quantity", "BuyAmount", "TaxAmount", "Amount"}, .view = 1,
    .criteria = {rk::from(), rk::to(), rk::supplier(), rk::store("suiEdtStore", "进货仓库名称"), rk::orderNo("a.OrderNo")},
    .detail = {.report = "frmQryCKJHCheckDetail", .keys = {{"a.OrderNo", "OrderNo"}},
               .copies = copies({"suiEdtSupplier"})}};
// The document form is frmCKJHOrder, not a name built from Check. The masks are those of the
// purchase order detail without OrigPrice.
const ReportDef kCKJHCheckDetail{
    .name = "frmQryCKJHCheckDetail", .caption = "采购入库明细表", .sql = "SQLQryCKJHCheckDetail", .period = "OrderDate",
    .sums = {"OrderNo", "Quantity", "BuyAmount", "TaxAmount", "Amount"}, .view = 2,
    .criteria = {rk::from(), rk::to(), rk::supplier(), rk::store("suiEdtStore", "进货仓库名称"), rk::orderNo("a.OrderNo"),
                 rk::goodsCode()},
    .document = {.form = "frmCKJHOrder"},
    .buyMasks = {"Price", "BuyAmount", "Amount", "TaxAmount"}};
// Here costMasks is used in place of buyMasks: it covers CKAmount, while SaleAmount, TaxAmount and
// Amount are left out of the list and are not masked by it.
const ReportDef kCKXSCheckTotal{
    .name = "frmQryCKXSCheckTotal", .caption = "销售出库汇总表", .sql = "SQLQryCKXSCheckTotal", .period = "OrderDate",
    .sums = {"OrderNo", "Quantity", "SaleAmount", "CKAmount", "TaxAmount", "Amount"}, .view = 1,
    .criteria = {rk::from(), rk::to(), rk::client("suiEdtClient", "客户称"), rk::store("suiEdtStore", "出货仓库名称"),
                 rk::orderNo("a.OrderNo")},
    .detail = {.report = "frmQryCKXSCheckDetail", .keys = {{"a.OrderNo", "OrderNo"}},
               .copies = copies({"suiEdtClient"})},
    .costMasks = {"CKAmount"}};
// CKPrice is masked here along with CKAmount, because either of them together with Quantity gives
// the other.
const ReportDef kCKXSCheckDetail{
    .name = "frmQryCKXSCheckDetail", .caption = "销售出库明细表", .sql = "SQLQryCKXSCheckDetail", .period = "OrderDate",
    .sums = {"OrderNo", "Quantity", "SAleAmount", "CKAmount", "TaxAmount", "Amount"}, .view = 2,
    .criteria = {rk::from(), rk::to(), rk::client("suiEdtClient", "客户称"), rk::store("suiEdtStore", "出货仓库名称"),
                 rk::orderNo("a.OrderNo")},
    .document = {.form = "frmCKXSOrder"},
    .costMasks = {"CKAmount", "CKPrice"}};

// ---- the stock documents: each summary drills on the bill's number

// A pair of stock document reports: the summary's further criteria, the
// detail's (its bill number a.OrderNo), the detail's document and masks.
struct StockPair {
    // The two definitions are built together but registered separately, as kMove.total and
    // kMove.detail below.
    ReportDef total, detail;
};

// Builds both definitions from one set of arguments, so that what they must agree on cannot drift
// apart: detailName becomes both the detail's name and the summary's drill target, and sums and
// criteria are shared. The masks are passed separately since the detail may have a price column to
// cover that the summary does not mask. For kMove each report ends up with five criteria: two
// dates, two stores and the bill number.
StockPair stockPair(const char *name, const char *totalCaption, const char *totalSql, const char *detailName,
                    const char *detailCaption, const char *detailSql, QStringList sums,
                    std::vector<Criterion> criteria, rpt::DocumentDef document, QStringList totalMasks,
                    QStringList detailMasks)
{
    // Two lists are kept because their last criterion differs; up to there they are filled alike.
    std::vector<Criterion> summary{rk::from(), rk::to()}, lines{rk::from(), rk::to()};
    for (const Criterion &c : criteria) {
        summary.push_back(c);
        lines.push_back(c);
    }
    // The bill number goes in after the caller's criteria, so it comes last in both reports. The
    // summary uses plain OrderNo.
    summary.push_back(rk::orderNo());
    // The detail needs the qualified column, the same one the drill's key uses.
    lines.push_back(rk::orderNo("a.OrderNo"));
    // Designated initialisers must follow the order in which ReportDef declares its members, so a
    // new field has to be put in its declared place. copies({}) hands over the dates alone; the
    // caller's store, goods or account boxes are not copied, and the bill key selects the row's
    // bill.
    StockPair p{{.name = name, .caption = totalCaption, .sql = totalSql, .period = "OrderDate", .sums = sums, .view = 1,
                 .criteria = summary,
                 .detail = {.report = detailName, .keys = {{"a.OrderNo", "OrderNo"}}, .copies = copies({})},
                 .costMasks = totalMasks},
                {.name = detailName, .caption = detailCaption, .sql = detailSql, .period = "OrderDate", .sums = sums,
                 .view = 2, .criteria = lines, .document = document, .costMasks = detailMasks}};
    return p;
}

// Most summaries below take kCost and the details kCostAndPrice. Both must stay above the pairs,
// which read them during static initialisation.
const QStringList kCost{"CKAmount"}, kCostAndPrice{"CKAmount", "CKPrice"};

// A transfer has two stores, so StoreName is filtered through two aliases, d for the store it
// leaves and c for the one it enters. Each box has its own object name and its own lookup number
// in place of the default 3.
const StockPair kMove = stockPair(
    "frmQryCKMoveTotal", "调拨汇总表", "SQLQryCKMoveTotal", "frmQryCKMoveDetail", "调拨明细表", "SQLQryCKMoveDetail",
    {"OrderNo", "Quantity", "CKAmount", "Amount"},
    {rk::store("suiEdtOutStore", "调出仓库名称", "d.StoreName", 31), rk::store("suiEdtInStore", "调入仓库名称", "c.StoreName", 32)},
    {.form = "frmCKMove"}, kCost, kCostAndPrice);
// One store box serves both directions, as its caption says, so receipts and issues are not
// separated by a criterion here.
const StockPair kOtherInOut = stockPair("frmQryCKOtherInOutTotal", "其他出入库汇总表", "SQLQryCKOtherInOutTotal",
                                        "frmQryCKOtherInOutDetail", "其他出入库明细表", "SQLQryCKOtherInOutDetail",
                                        {"OrderNo", "Quantity", "CKAmount"}, {rk::store("suiEdtStore", "出入仓库")},
                                        {.form = "frmCKOtherInOut"}, kCost, kCostAndPrice);
// assembly and dismantling: the goods of the header (f); the summaries show their cost
const StockPair kCombine = stockPair("frmQryCKCombineTotal", "商品组装汇总表", "SQLQryCKCombineTotal",
                                     "frmQryCKCombineDetail", "商品组装明细表", "SQLQryCKCombineDetail",
                                     {"OrderNo", "Quantity", "CkAmount"},
                                     {rk::goods("suiGoodsName", "f.GoodsName"), rk::store("suiEdtStore", "进货仓库名称")},
                                     {.form = "frmCKCombine"}, {}, kCostAndPrice);
// The goods criterion is on f.GoodsName, so it finds bills by the goods being dismantled and not
// by the parts that result. The empty list leaves the summary without masks, while the detail
// still masks cost and price.
const StockPair kDepart = stockPair("frmQryCKDepartTotal", "商品拆卸汇总表", "SQLQryCKDepartTotal", "frmQryCKDepartDetail",
                                    "商品拆卸明细表", "SQLQryCKDepartdetail", {"OrderNo", "Quantity", "CkAmount"},
                                    {rk::goods("suiGoodsName", "f.GoodsName"), rk::store("suiEdtStore", "进货仓库名称")},
                                    {.form = "frmCKDepart"}, {}, kCostAndPrice);
// The SQL names say Close where the report names say Lose, so searching for the report's name will
// not find its queries.
const StockPair kLose = stockPair("frmQryCKLoseTotal", "仓库报损汇总表", "SQLQryCKCloseTotal", "frmQryCKLoseDetail",
                                  "仓库报损明细表", "SQLQryCKCloseDetail", {"OrderNo", "Quantity", "CkAmount"},
                                  {rk::store("suiEdtStore", "进货仓库名称")}, {.form = "frmCKLose"}, kCost, kCostAndPrice);
// stock-taking: a row opens the sheet of its method, by its kind
const StockPair kCheck = stockPair("frmQryCKCheckTotal", "仓库盘点汇总表", "SQLQryCKCheckTotal", "frmQryCKCheckDetail",
                                   "仓库盘点明细表", "SQLQryCKCheckDetail",
                                   {"OrderNo", "RealQuantity", "Quantity", "AccountQuantity", "CkAmount"},
                                   {rk::store("suiEdtStore", "进货仓库名称")}, {.typeField = "OrderType"}, kCost, kCost);
// Not a stock bill, but it has the same shape: a period, one picked name and a bill number, with a
// detail keyed by the bill. The picked name is the settlement account, and both mask lists are
// empty because there is no stock cost column among the figures.
const StockPair kCWExpense = stockPair("frmQryCWExpenseTotal", "其他费用汇总表", "SQLQryCWExpenseTotal",
                                       "frmQryCWExpenseDetail", "其他费用明细表", "SQLQryCWExpenseDetail",
                                       {"OrderNo", "Amount"}, {rk::account("suiEdtAccount", "结算帐户名称")},
                                       {.form = "frmCWExpense"}, {}, {});
// Same layout as the other expenses. The form is spelled frmCWIncome, while the report and SQL
// names have InCome.
const StockPair kCWInCome = stockPair("frmQryCWInComeTotal", "其他收入单汇总表", "SQLQryCWInComeTotal",
                                      "frmQryCWInComeDetail", "其他收入明细表", "SQLQryCWInComeDetail",
                                      {"OrderNo", "Amount"}, {rk::account("suiEdtAccount", "结算帐户名称")},
                                      {.form = "frmCWIncome"}, {}, {});

} // namespace

// The registrations stand below the definitions, so the definitions are already initialised when
// these lines run at start-up. A new report needs its own line here; defining it is not enough.
QUENDO_REGISTER_REPORT(kJHOrderTotal);
QUENDO_REGISTER_REPORT(kJHOrderDetail);
QUENDO_REGISTER_REPORT(kJHReOrderTotal);
QUENDO_REGISTER_REPORT(kJHReOrderDetail);
QUENDO_REGISTER_REPORT(kXSOrderTotal);
QUENDO_REGISTER_REPORT(kXSOrderDetail);
QUENDO_REGISTER_REPORT(kXSReOrderTotal);
QUENDO_REGISTER_REPORT(kXSReOrderDetail);
QUENDO_REGISTER_REPORT(kJHExpenseTotal);
QUENDO_REGISTER_REPORT(kJHExpenseDetail);
QUENDO_REGISTER_REPORT(kJHPayTotal);
QUENDO_REGISTER_REPORT(kJHPayDetail);
QUENDO_REGISTER_REPORT(kXSExpenseTotal);
QUENDO_REGISTER_REPORT(kXSExpenseDetail);
QUENDO_REGISTER_REPORT(kXSReceiveTotal);
QUENDO_REGISTER_REPORT(kXSReceiveDetail);
QUENDO_REGISTER_REPORT(kCKJHCheckTotal);
QUENDO_REGISTER_REPORT(kCKJHCheckDetail);
QUENDO_REGISTER_REPORT(kCKXSCheckTotal);
QUENDO_REGISTER_REPORT(kCKXSCheckDetail);
// Each half of a pair needs its own line. With the detail left out, the summary's drill would name
// a report that this list does not register.
QUENDO_REGISTER_REPORT(kMove.total);
QUENDO_REGISTER_REPORT(kMove.detail);
QUENDO_REGISTER_REPORT(kOtherInOut.total);
QUENDO_REGISTER_REPORT(kOtherInOut.detail);
QUENDO_REGISTER_REPORT(kCombine.total);
QUENDO_REGISTER_REPORT(kCombine.detail);
QUENDO_REGISTER_REPORT(kDepart.total);
QUENDO_REGISTER_REPORT(kDepart.detail);
QUENDO_REGISTER_REPORT(kLose.total);
QUENDO_REGISTER_REPORT(kLose.detail);
QUENDO_REGISTER_REPORT(kCheck.total);
QUENDO_REGISTER_REPORT(kCheck.detail);
QUENDO_REGISTER_REPORT(kCWExpense.total);
QUENDO_REGISTER_REPORT(kCWExpense.detail);
QUENDO_REGISTER_REPORT(kCWInCome.total);
QUENDO_REGISTER_REPORT(kCWInCome.detail);
