// The stock reports: the in/out summary by goods for a period and its
// movement detail (parameterised texts, titles of two levels), the current
// stock, the two stock alarms (the texts the simple desktop counts), the
// monthly sales report and the new goods' statistics.
#include "reports/stock/StockReports.h"
#include "ui_TfrmQryCKTotal.h"

#include "platform/ui/DataControls.h"
#include "reports/common/ReportKit.h"
#include "shell/core/ProAndFunc.h"

#include <QCheckBox>

namespace {

using rpt::Criterion;
using rpt::Param;
using rpt::ReportDef;

// The parameters of the in/out texts, as the criteria set them.
std::vector<Param> stockParams(bool showExecute)
{
    // Both windows share one panel, so each edit named here exists in summary and detail.
    // GoodsTypeName and BrandNAme are bound to constants, so a typed goods type reaches the text
    // only as GoodsTypeCode.
    std::vector<Param> p{Param::date("BeginDate", "DBBeginDateTime"),
                         Param::date("EndDate", "dtEndDate"),
                         Param::typeCode("GoodsTypeCode", "suiEdtGoodsTypeName"),
                         Param::constant("GoodsTypeName", QString()),
                         Param::trimmed("GoodsCode", "suiEdtGoodsCode"),
                         Param::trimmed("GoodsName", "suiEdtGoodsName"),
                         Param::trimmed("DepartmentName", "suiEdtDepartmentName"),
                         Param::trimmed("EmployeeName", "suiEdtEmployeeName"),
                         Param::constant("BrandNAme", QString()),
                         Param::trimmed("StoreName", "suiEdtStoreName")};
    // The summary asks for this and gets eleven parameters; the detail, whose check box is hidden
    // and its pointer null, stays at ten.
    if (showExecute)
        p.push_back(Param::check("ShowExecute", "suiCheckBox1"));
    return p;
}

const QString kDatesMessage = QStringLiteral("请选择开始日期和结束日期！");

// Has no .keys: the detail's text takes parameters, so the row's goods and the period are handed
// over through its edits. The copied names are valid there because both windows build the same
// panel.
const ReportDef kCKTotal{
    .name = "frmQryCKTotal", .caption = "仓库出入库汇总表", .sql = "SQLQryCKTotal",
    .sums = {"GoodsCode", "BeginQuantity", "BeginAmount", "TBuyQuantity", "TBuyAmount", "TNotBuyQuantity", "TNotBuyAmount",
             "TSaleQuantity", "TSaleAmount", "TNotSaleQuantity", "TNotSaleAmount", "TAdjustAmount", "EndQuantity",
             "EndAmount"},
    .view = 1,
    // the row's goods into the detail's goods edits, the rest as they stand here
    .detail = {.report = "frmQryCKDetail",
               .copies = rk::names({"DBBeginDateTime", "dtEndDate", "suiEdtStoreName", "suiEdtDepartmentName",
                                    "suiEdtEmployeeName", "suiEdtGoodsTypeCode", "suiEdtGoodsTypeName"}),
               .fill = {{"GoodsCode", "suiEdtGoodsCode"}, {"GoodsName", "suiEdtGoodsName"}}},
    .params = stockParams(true), .dateMessage = kDatesMessage, .multiTitle = true, .hide = {"suitbAdd", "bbtBB"}};

// Declares no criteria because the panel comes from TfrmQryCKTotal's form. A row's document is
// chosen by the text in OrderType, which TfrmQryCKDetail::OpenOrderForm looks at first.
const ReportDef kCKDetail{
    .name = "frmQryCKDetail", .caption = "库存收发明细表", .sql = "SQLQryCKDetail", .sums = {"OrderDate"},
    .document = {.typeField = "OrderType", .billField = "OrderNO"},
    .params = stockParams(false), .dateMessage = kDatesMessage, .multiTitle = true, .hide = {"suitbAdd"},
    .sortable = false};

// DBBeginDateTime is named in the criterion, in the parameter MonthDate and in the window's
// constructor, which searches for it. Rename them together.
const ReportDef kMonth{
    .name = "frmQryCKXSMonthTotal", .caption = "销售月报表", .sql = "SQLQryCKXSMonthTotal",
    .sums = {"GoodsCode", "BeQuantity", "BeAmount", "SaleQuantity", "SaleCKAmount", "SaleReQuantity", "SaleReCKAmount",
             "RealSaleQuantity", "RealSaleCKAmount", "EnQuantity", "EnAmount"},
    // the month has no column of its own (the period shortcuts leave it)
    .criteria = {{Criterion::Kind::Date, "DBBeginDateTime", "月  份：", {}, {}, 0, 0, {}, 90},
                 rk::goodsCode(), Criterion::text("suiEdtGoodsName", "GoodsName", "商品名称"),
                 Criterion::text("suiEdtGoodsTypeName", "GoodsTypeName", "商品类别名称")},
    .params = {Param::date("MonthDate", "DBBeginDateTime"), Param::typed("GoodsTypeName", "suiEdtGoodsTypeName"),
               Param::trimmed("GoodsCode", "suiEdtGoodsCode"), Param::trimmed("GoodsName", "suiEdtGoodsName")},
    .dateMessage = "请选择月份！", .multiTitle = true, .hide = {"suitbAdd"}};

const ReportDef kCurrStore{
    .name = "frmQryCKCurrStoreDetail", .caption = "库存明细表", .sql = "SQLQryCKCurrStore",
    .sums = {"GoodsCode", "Quantity", "LoseQty", "Amount"}, .chartX = "GoodsName", .chartY = "Quantity",
    .criteria = {rk::store("suiEdtStore"), rk::goods(), rk::goodsCode()},
    .hide = {"bbtCC"}, .costMasks = {"CostPrice", "Amount"}};

std::vector<Criterion> alarmCriteria() { return {rk::goodsCode(), rk::store("suiEdtStore"), rk::goods("suiGoodsName", "GoodsName", 23)}; }

const ReportDef kLack{.name = "frmQryCKGoodsLack", .caption = "库存不足报警", .sql = "SQLQryCKGoodsLack",
                      .sums = {"GoodsCode", "NowQuantity", "LackQuantity"}, .criteria = alarmCriteria()};
const ReportDef kOver{.name = "frmQryCKOverTotal", .caption = "库存积压报警", .sql = "SQLQryCKGoodsAlarm",
                      .sums = {"GoodsCode", "NowQuantity", "OverQuantity"}, .criteria = alarmCriteria()};

const ReportDef kNewGoods{
    .name = "frmQryNewGoodsTotal", .caption = "新商品进销存统计", .sql = "SQLQryNewGoodsTotal",
    .sums = {"GoodsCode", "InQuantity", "InAmount", "OutQuantity", "OutAmount", "Quantity", "Amount"},
    .criteria = {rk::from(), rk::to(), rk::goodsCode(), Criterion::text("suiEdtGoodsName", "GoodsName", "商品名称")},
    .multiTitle = true};

} // namespace

// ---------------------------------------------------------------- in/out

const rpt::ReportDef &TfrmQryCKTotal::Definition() { return kCKTotal; }

TfrmQryCKTotal::TfrmQryCKTotal(QWidget *owner, const FormArgs &args) : TfrmQryCKTotal(kCKTotal, owner, args) {}

TfrmQryCKTotal::TfrmQryCKTotal(const rpt::ReportDef &def, QWidget *owner, const FormArgs &args)
    : TfrmRootReport(def, owner, args), m_ui(std::make_unique<Ui::TfrmQryCKTotal>())
{
    // pnlCriteria belongs to the base window and is there once its constructor has run. setupUi
    // creates the controls, so the pointers below can be taken only after it; they are borrowed,
    // not owned.
    m_ui->setupUi(pnlCriteria);
    DBBeginDateTime = m_ui->DBBeginDateTime;
    dtEndDate = m_ui->dtEndDate;
    suiCheckBox1 = m_ui->suiCheckBox1;
    // no dates at opening: the first query asks for them
    DBBeginDateTime->clearValue();
    dtEndDate->clearValue();
    // department, salesman and type code are kept hidden for what a drill hands on
    for (QWidget *w : std::initializer_list<QWidget *>{m_ui->lblDepartment, m_ui->suiEdtDepartmentName,
                                                      m_ui->btDepartmentName, m_ui->lblEmployee, m_ui->suiEdtEmployeeName,
                                                      m_ui->btEmployeeName, m_ui->lblGoodsTypeCode,
                                                      m_ui->suiEdtGoodsTypeCode})
        w->hide();
    strQueryExplain.clear();
}

// Defined here, where the ui header makes Ui::TfrmQryCKTotal complete; the unique_ptr in the class
// header sees only a forward declaration and could not delete it.
TfrmQryCKTotal::~TfrmQryCKTotal() = default;

const rpt::ReportDef &TfrmQryCKDetail::Definition() { return kCKDetail; }

TfrmQryCKDetail::TfrmQryCKDetail(QWidget *owner, const FormArgs &args) : TfrmQryCKTotal(kCKDetail, owner, args)
{
    suiCheckBox1->hide();
    // The box still exists on the panel, but the pointer is null in a detail window, so code that
    // works through the base class must test it before use.
    suiCheckBox1 = nullptr;
}

void TfrmQryCKDetail::OpenOrderForm(const QString &OrderType)
{
    // The price adjustment is handled here and does not reach the base. The comparison is exact,
    // so the string must equal the one in the OrderType column.
    if (OrderType == QStringLiteral("成本调价单")) {
        ReplaceOwnedForm(QStringLiteral("frmCKAdjPrice"), this);
        // DrillOrderNo outlives this call. It is cleared after the form has been opened, since the
        // form may take the number from it, and so that a later opening does not find an old one.
        ProAndFunc::DrillOrderNo.clear();
        return;
    }
    TfrmQryCKTotal::OpenOrderForm(OrderType);
}

// ---------------------------------------------------------------- monthly

const rpt::ReportDef &TfrmQryCKXSMonthTotal::Definition() { return kMonth; }

TfrmQryCKXSMonthTotal::TfrmQryCKXSMonthTotal(QWidget *owner, const FormArgs &args) : TfrmRootReport(kMonth, owner, args)
{
    // The base builds this edit from kMonth's criteria. findChild returns null if the name does
    // not match, and the next line uses the pointer at once.
    DBBeginDateTime = findChild<qui::DateEdit *>(QStringLiteral("DBBeginDateTime"));
    // Changes the display alone: with 2024-05-17 as value the edit shows 2024-05 and still holds
    // the whole date. MM is the month in Qt formats, mm the minutes.
    DBBeginDateTime->setDisplayFormat(QStringLiteral("yyyy-MM"));
    // The server's date, so a wrong clock on the workstation does not choose the month.
    DBBeginDateTime->setValue(GetServerTime().date());
    strQueryExplain.clear();
}

// ---------------------------------------------------------------- current stock

const rpt::ReportDef &TfrmQryCKCurrStoreDetail::Definition() { return kCurrStore; }

TfrmQryCKCurrStoreDetail::TfrmQryCKCurrStoreDetail(QWidget *owner, const FormArgs &args)
    : TfrmRootReport(kCurrStore, owner, args)
{
    // False for each row, so the condition lets none through until a query replaces it.
    strQuerystr = QStringLiteral(" 1=2 ");
}

// These four have a window class of their own and pass class and definition; the three below are
// described fully by their ReportDef.
QUENDO_REGISTER_REPORT_CLASS(TfrmQryCKTotal, kCKTotal);
QUENDO_REGISTER_REPORT_CLASS(TfrmQryCKDetail, kCKDetail);
QUENDO_REGISTER_REPORT_CLASS(TfrmQryCKXSMonthTotal, kMonth);
QUENDO_REGISTER_REPORT_CLASS(TfrmQryCKCurrStoreDetail, kCurrStore);
QUENDO_REGISTER_REPORT(kLack);
QUENDO_REGISTER_REPORT(kOver);
QUENDO_REGISTER_REPORT(kNewGoods);
