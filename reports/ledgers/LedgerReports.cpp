// The ledgers: payables by supplier, receivables by client and the cash and
// bank accounts, each a summary for a period and a detail that opens every
// party with its balance before the first day and works out the balance after
// each movement (parameterised texts: the dates first, then "查 询"). A
// summary row opens the detail on its party and dates; a detail row opens its
// bill by its kind. The statements of the bills clients and suppliers still
// owe, and of the collections, open on the current month and open their bills.
#include "reports/common/ReportKit.h"

namespace {

using rpt::Criterion;
using rpt::Param;
using rpt::ReportDef;

const QString kDatesMessage = QStringLiteral("请选择开始日期和结束日期！");

// The period and a party's code and name, as the ledgers pass them.
struct Party {
    const char *codeEdit, *codeColumn, *codeCaption;
    Criterion name;
    int codeTag;
    Param::Kind kind;
};

std::vector<Criterion> criteria(const Party &p)
{
    return {rk::from(), rk::to(), Criterion::text(p.codeEdit, p.codeColumn, p.codeCaption, p.codeTag), p.name};
}

std::vector<Param> params(const Party &p, const char *code, const char *name)
{
    return {Param::date("BeginDate", "dtBeginDate"),
            Param::date("EndDate", "dtEndDate"),
            {code, p.kind, p.codeEdit, {}},
            {name, p.kind, p.name.name, {}}};
}

// A ledger summary and its detail.
struct Ledger {
    ReportDef total, detail;
};

Ledger ledger(const Party &p, const char *code, const char *name, ReportDef total, ReportDef detail)
{
    total.view = 1;
    total.criteria = detail.criteria = criteria(p);
    total.params = detail.params = params(p, code, name);
    total.dateMessage = detail.dateMessage = kDatesMessage;
    total.hide = detail.hide = {QStringLiteral("suitbAdd")};
    total.multiTitle = true;
    // the row's party and the dates into the detail, which runs its own query
    total.detail = {.report = detail.name,
                    .copies = {QStringLiteral("dtBeginDate"), QStringLiteral("dtEndDate")},
                    .fill = {{QString::fromLatin1(code), QString::fromLatin1(p.codeEdit)},
                             {QString::fromLatin1(name), p.name.name}}};
    return {total, detail};
}

const Party kSupplier{"suiEdtSupplierCode", "SupplierCode", "供应商编号", rk::supplier(), 21, Param::Kind::Typed};
const Party kClient{"suiEdtClientCode", "ClientCode", "客户编号", rk::client(), 21, Param::Kind::Typed};
const Party kAccount{"suiEdtAccountCode", "AccountCode", "帐户编号", rk::account(), 23, Param::Kind::Trimmed};

const Ledger kPay = ledger(
    kSupplier, "SupplierCode", "SupplierName",
    {.name = "frmQryPayTotal", .caption = "应付款总帐", .sql = "SQLQryPayTotal",
     .sums = {"SupplierCode", "BeAmount", "HKAmount", "FYAmount", "YFAmount", "FKAmount", "AdjustAmount", "EnAmount"}},
    {.name = "frmQryPayDetail", .caption = "应付款明细", .sql = "SQLQryPayDetail",
     .sums = {"SupplierCode", "FYAmount", "YFAmount", "FKAmount", "AdjustAmount"},
     .document = {.typeField = "OrderType", .billField = "OrderNO"},
     .balance = {"SupplierNo", "期初应付", "EnAmount", {"HKAmount", "FYAmount"}, {"FKAmount", "YFAmount", "AdjustAmount"}},
     .sortable = false});
const Ledger kRec = ledger(
    kClient, "ClientCode", "ClientName",
    {.name = "frmQryRecTotal", .caption = "应收款总帐", .sql = "SQLQryRecTotal",
     .sums = {"ClientCode", "BeAmount", "HKAmount", "FYAmount", "YSAmount", "SKAmount", "AdjustAmount", "EnAmount"}},
    {.name = "frmQryRecDetail", .caption = "应收款明细表", .sql = "SQLQryRecDetail",
     .sums = {"ClientCode", "FYAmount", "YSAmount", "SKAmount", "AdjustAmount"},
     .document = {.typeField = "OrderType", .billField = "OrderNO"},
     .balance = {"ClientNo", "期初应收", "EnAmount", {"HKAmount", "FYAmount"}, {"SKAmount", "YSAmount", "AdjustAmount"}}});
const Ledger kAccountLedger = ledger(
    kAccount, "AccSubjectCode", "AccSubjectName",
    {.name = "frmQryAccountTotal", .caption = "现金银行汇总表", .sql = "SqlQryAccountTotal",
     .sums = {"AccSubjectCode", "BeginAmount", "NowInAmount", "NowOutAmount", "EndAmount"}},
    {.name = "frmQryAccountDetail", .caption = "现金银行明细表", .sql = "SqlQryAccountDetail",
     .sums = {"OrderNo", "NowInAmount", "NowOutAmount"}, .view = 2, .document = {.typeField = "OrderType"},
     .balance = {"AccSubjectNo", "期初结存", "EndAmount", {"NowInAmount"}, {"NowOutAmount"}}});

// ---- what is still owed, and the collections: open on the current month

Criterion days()
{
    return Criterion::text(QStringLiteral("suiEdtDays"), QStringLiteral("datediff(dd,OrderDate,Getdate())"),
                           QStringLiteral("欠款天数"), 15);
}

const ReportDef kClientOwing{
    .name = "frmQryClientTotal", .caption = "客户催款统计表", .sql = "SqlQryClientQKTotal", .period = "OrderDate",
    .sums = {"OrderNO", "Amount", "PayAmount", "QKAmount", "AdjustAmount"}, .view = 2,
    .criteria = {rk::from(), rk::to(), rk::client(), Criterion::text("suiEdtClientCode", "ClientCode", "客户编号", 21),
                 rk::employee(), days()},
    .document = {.typeField = "OrderType", .billField = "OrderNO"}};
const ReportDef kSupplierOwing{
    .name = "frmQrySupplierTotal", .caption = "供应商欠款统计", .sql = "SqlQrySupplierTotal", .period = "OrderDate",
    .sums = {"OrderNO", "Amount", "PayAmount", "FKAmount", "AdjustAmount"}, .view = 2,
    .criteria = {rk::from(), rk::to(), rk::employee(),
                 Criterion::text("suiEdtSupplierCode", "SupplierCode", "供应商编号", 21), rk::supplier(), days()},
    .document = {.typeField = "OrderType", .billField = "OrderNO"}};
// a delivery settled at once shows as the delivery, every other collection as itself
const ReportDef kCollections{
    .name = "frmQryClientPayTotalALl", .caption = "客户收款情况汇总明细表", .sql = "SQLQryClientPayTotalALl",
    .period = "OrderDate", .sums = {"ClientName", "PatchAmount", "ThisPayAmount", "ThisAdjAmount"}, .view = 2,
    .criteria = {rk::from(), rk::to(), rk::client(), Criterion::text("suiEdtClientCode", "ClientCode", "客户编号", 21)},
    .document = {.typeField = "OrderType"}};

} // namespace

QUENDO_REGISTER_REPORT(kPay.total);
QUENDO_REGISTER_REPORT(kPay.detail);
QUENDO_REGISTER_REPORT(kRec.total);
QUENDO_REGISTER_REPORT(kRec.detail);
QUENDO_REGISTER_REPORT(kAccountLedger.total);
QUENDO_REGISTER_REPORT(kAccountLedger.detail);
QUENDO_REGISTER_REPORT(kClientOwing);
QUENDO_REGISTER_REPORT(kSupplierOwing);
QUENDO_REGISTER_REPORT(kCollections);
