// The production reports (master plans, production orders and their lines,
// production by goods and by department, production receipts, requisitions
// by goods and by department), the material issues and returns, the opening
// stock (its costs masked) and the expenses and incomes by item. Summaries of
// bills open their detail on the row's bill, the production summaries open
// the production orders of the row's goods, the expense and income summaries
// the lines of the row's item; details open their documents.
#include "reports/common/ReportKit.h"

namespace {

using rpt::Criterion;
using rpt::Param;
using rpt::ReportDef;

// Read while kTakeGoods and kTakeDepartments are being initialised, so it must stay above them.
const QString kDatesMessage = QStringLiteral("请选择开始日期和结束日期！");
// Names of the two date edits, used as .copies so that a detail opens on the same period as its
// summary. Like the message above, it has to precede the definitions that read it, those made by
// bills() included.
const QStringList kDates{QStringLiteral("dtBeginDate"), QStringLiteral("dtEndDate")};

// Edit and column names are fixed and only the label changes, for instance to 部门车间名称 for the
// workshops. Because of that, .copies and .fill can address suiEdtDepartment in the details that
// have this criterion.
Criterion department(const char *caption = "部门名称")
{
    return Criterion::pick(QStringLiteral("suiEdtDepartment"), QStringLiteral("DepartmentName"),
                           QString::fromUtf8(caption), 5);
}
// The column may be qualified while the edit keeps its name. kOrders passes c.GoodsCode for its
// condition, yet the fills of kByGoods and kByDepartment still reach the field as suiEdtGoodsCode.
Criterion code(int tag, const char *column = "GoodsCode")
{
    return Criterion::text(QStringLiteral("suiEdtGoodsCode"), QString::fromLatin1(column), QStringLiteral("商品编号"), tag);
}
// Puts the two date criteria in front of the ones given and keeps their order. period({code(21),
// rk::goods()}) returns four criteria: from, to, code, goods; an empty list would return the dates
// alone.
std::vector<Criterion> period(std::vector<Criterion> more)
{
    std::vector<Criterion> out{rk::from(), rk::to()};
    out.insert(out.end(), more.begin(), more.end());
    return out;
}
// Each pair reads as the row's column, then the edit in the opened report that receives its value.
const std::vector<std::pair<QString, QString>> kGoodsFill{{"GoodsCode", "suiEdtGoodsCode"}, {"GoodsName", "suiGoodsName"}};

// ---- master plans

const ReportDef kPlans{
    .name = "frmQrySCMPDetail", .caption = "主生产计划单汇总表", .sql = "SqlQrySCMPDetail", .period = "OrderDate",
    .sums = {"GoodsCode", "Quantity", "ManuQuantity"}, .view = 2, .criteria = period({code(21), rk::goods()}),
    .document = {.form = "frmSCMPlan"}};
const ReportDef kPlanGoods{
    .name = "frmQrySCMPTotal", .caption = "主生产计划商品汇总表", .sql = "SqlQrySCMPTotal", .period = "OrderDate",
    .sums = {"GoodsCode", "Quantity", "ManuQuantity"}, .criteria = period({code(21), rk::goods()})};

// ---- production orders

const ReportDef kOrders{
    .name = "frmQrySCManuDetail", .caption = "加工单汇总表", .sql = "SqlQrySCManuDetail", .period = "OrderDate",
    .sums = {"OrderNo", "JGQuantity", "InStoreQty", "UnFinishQty"}, .view = 1,
    .criteria = period({code(21, "c.GoodsCode"), rk::goods(), department(), rk::orderNo("a.OrderNo")}),
    // the row's order; the number typed here goes along as it stands
    .detail = {.report = "frmQrySCManuDetail_TT", .keys = {{"a.OrderNo", "OrderNo"}}, .copies = {"suiEdtOrderNo"}}};
// Opened by kOrders on a.OrderNo, the column its own order criterion also uses. The edit must
// remain suiEdtOrderNo, since kOrders copies it by that name.
const ReportDef kOrderLines{
    .name = "frmQrySCManuDetail_TT", .caption = "加工单明细表", .sql = "SqlQrySCManuDetail_TT", .period = "OrderDate",
    .sums = {"OrderNo", "Quantity", "TakeQuantity", "UsedQty"}, .view = 2,
    .criteria = period({Criterion::text("suiEdtOrderNo", "a.OrderNo", "单据编号", 21)}),
    .document = {.form = "frmSCManuOrder"}};
// production by goods and by department open the orders of the row's goods
const ReportDef kByGoods{
    .name = "frmQrySCInStoreGoodsTotal", .caption = "商品生产入库汇总表", .sql = "SqlQrySCInStoreGoodsTotal",
    .period = "OrderDate", .sums = {"GoodsCode", "JGQuantity", "InStoreQty", "UnFinishQty"}, .view = 1,
    .criteria = period({code(21), rk::goods()}),
    .detail = {.report = "frmQrySCManuDetail", .keys = {{"GoodsCode", "GoodsCode"}}, .copies = kDates, .fill = kGoodsFill}};
// The fill repeats the two pairs of kGoodsFill and adds the department, so the orders open with
// those three edits filled. The department code is not handed on: kOrders has no criterion for it.
const ReportDef kByDepartment{
    .name = "frmQrySCInStoreDepTotal", .caption = "部门生产入库汇总表", .sql = "SqlQrySCInStoreDepTotal",
    .period = "OrderDate", .sums = {"GoodsCode", "JGQuantity", "InStoreQty", "UnFinishQty"}, .view = 1,
    .criteria = period({code(23), rk::goods(), department("部门车间名称"),
                        Criterion::text("suiEdtDepartmentCode", "DepartmentCode", "部门车间编号")}),
    .detail = {.report = "frmQrySCManuDetail", .keys = {{"GoodsCode", "GoodsCode"}}, .copies = kDates,
               .fill = {{"GoodsCode", "suiEdtGoodsCode"}, {"GoodsName", "suiGoodsName"},
                        {"DepartmentName", "suiEdtDepartment"}}}};

// ---- production receipts

Criterion inStore() { return rk::store("suiEdtStore", "入库仓库名称"); }

// This summary's number column is written OrderNO, so the second half of the key and the first
// half of the fill use that spelling, while the detail is filtered on its own a.OrderNo.
const ReportDef kReceipts{
    .name = "frmQrySCInStoreTotal", .caption = "生产验收入库汇总表", .sql = "SqlQrySCInStoreTotal", .period = "OrderDate",
    .sums = {"OrderNO", "Quantity", "CKAmount"}, .view = 1, .criteria = period({rk::orderNo(), inStore(), department()}),
    .detail = {.report = "frmQrySCInStoreDetail", .keys = {{"a.OrderNo", "OrderNO"}}, .copies = kDates,
               .fill = {{"OrderNO", "suiEdtOrderNo"}, {"DepartmentName", "suiEdtDepartment"},
                        {"StoreName", "suiEdtStore"}}}};
const ReportDef kReceiptLines{
    .name = "frmQrySCInStoreDetail", .caption = "生产验收入库明细表", .sql = "SqlSqySCInStoreDetail",
    .period = "OrderDate", .sums = {"OrderNo", "Quantity"}, .view = 2,
    .criteria = period({inStore(), department(), rk::orderNo("a.OrderNo")}), .document = {.form = "frmSCInStoreOrder"}};

// ---- requisitions: both dates needed

std::vector<Param> takeParams(bool byDepartment)
{
    std::vector<Param> p{Param::date("BeginDate", "dtBeginDate"), Param::date("EndDate", "dtEndDate"),
                         Param::trimmed("GoodsCode", "suiEdtGoodsCode"), Param::trimmed("GoodsName", "suiGoodsName")};
    // The flag must agree with the criteria of the report. kTakeGoods has no department edits and
    // gets four parameters; kTakeDepartments has both suiEdtDepartmentCode and suiEdtDepartment
    // and gets six.
    if (byDepartment) {
        p.push_back(Param::trimmed("DepartmentCode", "suiEdtDepartmentCode"));
        p.push_back(Param::trimmed("DepartmentName", "suiEdtDepartment"));
    }
    return p;
}

const ReportDef kTakeGoods{
    .name = "frmQrySCTakeGoodsTotal", .caption = "商品领料汇总表", .sql = "SqlQrySCTakeGoodsTotal",
    .sums = {"GoodsCode", "TakeQty", "ReturnQty", "UsedQty"}, .criteria = period({code(23), rk::goods("suiGoodsName", "GoodsName", 23)}),
    .params = takeParams(false), .dateMessage = kDatesMessage, .hide = {"suitbAdd"}};
const ReportDef kTakeDepartments{
    .name = "frmQrySCTakeDepGoodsTotal", .caption = "部门车间领料汇总表", .sql = "SqlQrySCTakeDepGoodsTotal",
    .sums = {"DepartmentName", "TakeQty", "ReturnQty", "UsedQty"},
    .criteria = period({code(23), rk::goods(), department("部门车间名称"),
                        Criterion::text("suiEdtDepartmentCode", "DepartmentCode", "部门车间编号")}),
    .params = takeParams(true), .dateMessage = kDatesMessage, .hide = {"suitbAdd"}};

// ---- material issues and returns, opening stock: a summary of bills opens their lines

struct Bills {
    // A summary and its lines made by one call, so the report name in total.detail and the name of
    // detail come from the same argument and cannot drift apart.
    ReportDef total, detail;
};

// The first seven arguments are plain strings, three for the summary, then three and the form for
// the lines; a wrong order still compiles. criteria goes to both reports, detailMore to the lines
// alone, and each half has its own masks.
Bills bills(const char *name, const char *caption, const char *sql, const char *detailName, const char *detailCaption,
            const char *detailSql, const char *form, QStringList totalSums, std::vector<Criterion> criteria,
            std::vector<Criterion> detailMore, QStringList totalMasks, QStringList detailMasks)
{
    // Extended on a copy, because the summary below still needs criteria without the additions.
    // kInitStore passes from, to, number and store: its summary keeps these four, its lines get
    // six with goods code and goods name.
    std::vector<Criterion> lines = criteria;
    lines.insert(lines.end(), detailMore.begin(), detailMore.end());
    // The first inner braces fill total, the second detail. The row's OrderNo becomes a condition
    // on a.OrderNo and the two dates are copied, so the lines open on that bill within the same
    // period.
    return {{.name = name, .caption = caption, .sql = sql, .period = "OrderDate", .sums = totalSums, .view = 1,
             .criteria = criteria,
             .detail = {.report = detailName, .keys = {{"a.OrderNo", "OrderNo"}}, .copies = kDates},
             .costMasks = totalMasks},
            {.name = detailName, .caption = detailCaption, .sql = detailSql, .period = "OrderDate",
             .sums = {"OrderNo", "Quantity", "CKAmount"}, .view = 2, .criteria = lines, .document = {.form = form},
             .costMasks = detailMasks}};
}

std::vector<Criterion> materialCriteria()
{
    return period({rk::orderNo(), rk::store("suiEdtStore", "进货仓库名称"), department()});
}

// the material summaries show no footer
const Bills kTake = bills("frmQryTakeMateriTotal", "领料单汇总表", "SQLQryTakeMateriTotal", "frmQryTakeMaterialDetail",
                          "领料单明细表", "SQLQryTakeMaterialDetail", "frmSCTakeMaterial", {}, materialCriteria(), {},
                          {}, {});
const Bills kReturn = bills("frmQryTakeReMaterialTotal", "退料单汇总表", "QryTakeReMaterialTotal",
                            "frmQryTakeReMaterialDetail", "退料单明细表", "SQLQryTakeReMaterialDetail",
                            "frmReturnMaterial", {}, materialCriteria(), {}, {}, {});
// The one pair here with footer sums, extra criteria for the lines and masks. CKAmount is masked
// in both reports, CKPrice only in the lines.
const Bills kInitStore = bills("frmQryInitStoreTotal", "期初库存录入单汇总表", "SQLQryInitStoreTotal",
                               "frmQryInitStoreDetail", "期初库存录入单明细表", "SQLQryInitStoreDetail",
                               "frmInitStoreGoods", {"OrderNo", "Quantity", "CKAmount"},
                               period({rk::orderNo(), rk::store("suiEdtStore", "出货仓库名称")}),
                               {rk::goodsCode(), Criterion::text("suiEdtGoodsName", "GoodsName", "商品名称")},
                               {"CKAmount"}, {"CKAmount", "CKPrice"});

// ---- expenses and incomes by item: the row's item, salesman and department go along

const ReportDef kExpenses{
    .name = "frmQryExpenseTotal", .caption = "费用汇总表", .sql = "SQLExpenseTotal", .period = "OrderDate",
    .sums = {"ExpenseCode", "Amount"}, .view = 1,
    .criteria = period({Criterion::text("suiedtExpense", "b.ExpenseName", "费用项目"), rk::employee(), department()}),
    .detail = {.report = "frmQryExpenseDetail", .keys = {{"Expensecode", "ExpenseCode"}},
               .copies = kDates + QStringList{"suiEdtEmployee", "suiEdtDepartment"},
               .fill = {{"ExpenseName", "suiedtExpense"}}}};
// an expense bill opens by its kind, whatever its number
const ReportDef kExpenseLines{
    .name = "frmQryExpenseDetail", .caption = "费用明细", .sql = "SQLExpenseDetail", .period = "OrderDate",
    .sums = {"OrderNo", "Amount"}, .view = 2,
    .criteria = period({Criterion::text("suiedtExpense", "b.ExpenseName", "费用项目"), rk::employee(), department()}),
    .document = {.typeField = "OrderType"}};
// Mirrors kExpenses, with the item name under the alias c instead of b; the alias has to fit the
// SQL text the report runs. The edit is spelt suiedtExpense with a small e, and .fill must repeat
// that spelling.
const ReportDef kIncomes{
    .name = "frmQryInComeTotal", .caption = "其他收入汇总", .sql = "SQLCWIncomeTotal", .period = "OrderDate",
    .sums = {"ExpenseCode", "Amount"}, .view = 1,
    .criteria = period({Criterion::text("suiedtExpense", "c.ExpenseName", "费用项目"), rk::employee(), department()}),
    .detail = {.report = "frmQryInComeDetail", .keys = {{"Expensecode", "ExpenseCode"}},
               .copies = kDates + QStringList{"suiEdtEmployee", "suiEdtDepartment"},
               .fill = {{"ExpenseName", "suiedtExpense"}}}};
// Unlike the expense lines, which choose their form by OrderType, a row here has one fixed form.
// The item is a pick criterion instead of typed text but keeps the edit name that kIncomes fills.
const ReportDef kIncomeLines{
    .name = "frmQryInComeDetail", .caption = "其他收入单明细", .sql = "SQLIncomeDetail", .period = "OrderDate",
    .sums = {"OrderNo", "Amount"}, .view = 2,
    .criteria = period({Criterion::pick("suiedtExpense", "c.ExpenseName", "费用项目", 11, 23), rk::employee(),
                        department()}),
    .document = {.form = "frmCWIncome"}};

} // namespace

QUENDO_REGISTER_REPORT(kPlans);
QUENDO_REGISTER_REPORT(kPlanGoods);
QUENDO_REGISTER_REPORT(kOrders);
QUENDO_REGISTER_REPORT(kOrderLines);
QUENDO_REGISTER_REPORT(kByGoods);
QUENDO_REGISTER_REPORT(kByDepartment);
QUENDO_REGISTER_REPORT(kReceipts);
QUENDO_REGISTER_REPORT(kReceiptLines);
QUENDO_REGISTER_REPORT(kTakeGoods);
QUENDO_REGISTER_REPORT(kTakeDepartments);
// bills() registers nothing itself, so both halves of each pair need a line of their own; without
// the detail's line the summary would name a report that is not registered here.
QUENDO_REGISTER_REPORT(kTake.total);
QUENDO_REGISTER_REPORT(kTake.detail);
QUENDO_REGISTER_REPORT(kReturn.total);
QUENDO_REGISTER_REPORT(kReturn.detail);
QUENDO_REGISTER_REPORT(kInitStore.total);
QUENDO_REGISTER_REPORT(kInitStore.detail);
QUENDO_REGISTER_REPORT(kExpenses);
QUENDO_REGISTER_REPORT(kExpenseLines);
QUENDO_REGISTER_REPORT(kIncomes);
QUENDO_REGISTER_REPORT(kIncomeLines);
