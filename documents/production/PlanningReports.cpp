// The production reports of this folder as definitions on the report base:
// where each goods is used (the explosion read upwards over every level) and
// the material needs of the MRP runs.
#include "shell/forms/RootReport.h"

namespace {

using rpt::Criterion;

const rpt::ReportDef kSCCBOM{
    .name = QStringLiteral("frmSCCBOM"),
    .caption = QStringLiteral("产品结构逆向展开"),
    .sql = QStringLiteral("SQLQryCSCBOM"),
    .criteria = {Criterion::text(QStringLiteral("suiEdtGoodsCode"), QStringLiteral("GoodsCode"), QStringLiteral("半成品编号")),
                 Criterion::text(QStringLiteral("suiEdtGoodsName"), QStringLiteral("GoodsName"), QStringLiteral("半成品名称"))},
    .hide = {QStringLiteral("suitbAdd"), QStringLiteral("bbtCC")},
    .sortable = false,
};

const rpt::ReportDef kQryMaterialAny{
    .name = QStringLiteral("frmQryMaterialAny"),
    .caption = QStringLiteral("物料需求分析"),
    .sql = QStringLiteral("SQLQryMaterialAny"),
    .period = QStringLiteral("OrderDate"),
    .sums = {QStringLiteral("GoodsCode"), QStringLiteral("MaterialQty"), QStringLiteral("StQty"), QStringLiteral("DiffQty")},
    .criteria = {Criterion::dateFrom(QStringLiteral("dtBeginDate"), QStringLiteral("OrderDate")),
                 Criterion::dateTo(QStringLiteral("dtEndDate"), QStringLiteral("OrderDate")),
                 Criterion::text(QStringLiteral("suiEdtOrderNo"), QStringLiteral("OrderNo"), QStringLiteral("单据编号"))},
};

} // namespace

QUENDO_REGISTER_REPORT(kSCCBOM);
QUENDO_REGISTER_REPORT(kQryMaterialAny);
