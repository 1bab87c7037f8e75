// The summaries of the bills the mobile client entered (as the operator
// "手机端用户"): purchase receipts and sales deliveries, each row drilling to
// the workstation's detail report of that bill with the same dates and party.
// The fixed condition stays here: the detail lists the bill whoever entered it.
#include "shell/forms/RootReport.h"

namespace {

using rpt::Criterion;

const QString kMobile = QStringLiteral(" operator='手机端用户' ");

std::vector<Criterion> criteria(Criterion party, const QString &storeCaption)
{
    return {Criterion::dateFrom(QStringLiteral("dtBeginDate"), QStringLiteral("OrderDate")),
            Criterion::dateTo(QStringLiteral("dtEndDate"), QStringLiteral("OrderDate")), std::move(party),
            Criterion::text(QStringLiteral("suiEdtOrderNo"), QStringLiteral("a.OrderNo"), QStringLiteral("单据编号")),
            Criterion::pick(QStringLiteral("suiEdtStore"), QStringLiteral("StoreName"), storeCaption, 3)};
}

const rpt::ReportDef kMBQryJHTotal{
    .name = "frmMBQryJHTotal", .caption = "手机端采购汇总", .sql = "SQLQryCKJHCheckTotal", .fixed = kMobile,
    .period = "OrderDate", .sums = {"OrderNo", "Quantity", "BuyAmount", "TaxAmount", "Amount"}, .view = 1,
    .criteria = criteria(Criterion::pick(QStringLiteral("suiEdtSupplier"), QStringLiteral("SupplierName"),
                                         QStringLiteral("供应商"), 1),
                         QStringLiteral("进货仓库 ")),
    .detail = {.report = "frmQryCKJHCheckDetail", .keys = {{"a.OrderNo", "OrderNo"}},
               .copies = {"dtBeginDate", "dtEndDate", "suiEdtSupplier"}}};

const rpt::ReportDef kQryMBSaleTotal{
    .name = "frmQryMBSaleTotal", .caption = "手机端销售汇总表", .sql = "SQLQryCKXSCheckTotal", .fixed = kMobile,
    .period = "OrderDate", .sums = {"OrderNo", "Quantity", "SaleAmount", "CKAmount", "TaxAmount", "Amount"}, .view = 1,
    .criteria = criteria(Criterion::pick(QStringLiteral("suiEdtClient"), QStringLiteral("ClientName"),
                                         QStringLiteral("客 户"), 2),
                         QStringLiteral("出库仓库 ")),
    .detail = {.report = "frmQryCKXSCheckDetail", .keys = {{"a.OrderNo", "OrderNo"}},
               .copies = {"dtBeginDate", "dtEndDate", "suiEdtClient"}},
    .costMasks = {"CKAmount"}};

} // namespace

QUENDO_REGISTER_REPORT(kMBQryJHTotal);
QUENDO_REGISTER_REPORT(kQryMBSaleTotal);
