// The client analyses: five charts counting every client by level, source,
// kind, industry and status (bars, 3-D bars and a pie above the grid; no
// criteria), the sales chances (a chance opens its goods with the client in
// the detail's boxes), the visits and the contact tracking (a client opens its
// contacts). None has a period: they open on every row.
#include "reports/common/ReportKit.h"
#include "shell/forms/RootQryChart.h"

namespace {

using rpt::Criterion;
using rpt::ReportDef;

// A chart of clients counted by one of their codes.
ReportDef chart(const char *name, const char *caption, const char *sql, const char *label, bool refresh = true)
{
    QStringList hide{"pnlSimpleQuery", "pnlQueryExplain", "suitbAdd", "bbtCC", "bbtAA"};
    if (!refresh)
        hide << QStringLiteral("bbtBB");
    return {.name = name, .caption = caption, .sql = sql, .sums = {label, "Qty"}, .chartX = label, .chartY = "Qty",
            .hide = hide};
}

const ReportDef kLevel = chart("frmQryClientLevel", "客户等级分析统计", "SQLQryClientLevel", "LevelName", false);
const ReportDef kSource = chart("frmQryClientSource", "客户来源分析", "SqlQryClientSource", "KHSoureceName");
const ReportDef kKind = chart("frmQryClientKind", "客户类型分析", "SQLQryClientKind", "ClientKindName");
const ReportDef kIndustry = chart("frmQryClientIndustry", "客户行业分析", "SQLQryClientIndustry", "IndustryName");
const ReportDef kStatus = chart("frmQryClientStatus", "客户状态分析", "SQLQryClientStatus", "KHStatusName");

// "客户编号" and "客户名称" in every report
std::vector<Criterion> clientCriteria()
{
    return {Criterion::text("suiEdtClientCode", "ClientCode", "客户编号"), rk::client()};
}
// the row's client into the detail's boxes
const std::vector<std::pair<QString, QString>> kClientFill{{"clientCode", "suiEdtClientCode"},
                                                           {"clientName", "suiEdtClient"}};

const ReportDef kChances{
    .name = "frmQryClientChanceTotal", .caption = "客户销售机会分析汇总", .sql = "SqlQryClientChanceTotal",
    .sums = {"clientCode", "DiffAmount", "PreAmount"}, .view = 1, .criteria = clientCriteria(),
    .detail = {.report = "frmQryClientChanceDetail", .keys = {{"a.SaleChanceNo", "SaleChanceNo"}}, .fill = kClientFill}};
const ReportDef kChanceGoods{
    .name = "frmQryClientChanceDetail", .caption = "客户销售机会分析明细", .sql = "SqlQryClientChanceDetail",
    .sums = {"clientCode", "WeAmount", "ClientAMount", "DiffAmount"}, .criteria = clientCriteria()};
const ReportDef kVisits{.name = "frmQryClientInterview", .caption = "客户回访信息分析", .sql = "SqlQryClientInterview",
                        .sums = {"clientCode"}, .criteria = clientCriteria()};
const ReportDef kTracking{
    .name = "frmQryClientLinkTotal", .caption = "客户跟踪汇总分析", .sql = "SqlQryClientLinkTotal",
    .sums = {"clientCode"}, .view = 1, .criteria = clientCriteria(),
    .detail = {.report = "frmQryClientLinkDetail", .keys = {{"clientcode", "clientCode"}}, .fill = kClientFill}};
const ReportDef kContacts{.name = "frmQryClientLinkDetail", .caption = "客户跟踪分析明细", .sql = "SqlQryClientLinkDetail",
                          .sums = {"clientCode"}, .criteria = clientCriteria()};

// The charts stand on the chart base.
template <const ReportDef &Def>
QWidget *makeChart(QWidget *owner, const FormArgs &args)
{
    return new TfrmRootQryChart(Def, owner, args);
}

} // namespace

static const rpt::detail::ReportRegistrar levelChart(kLevel, makeChart<kLevel>);
static const rpt::detail::ReportRegistrar sourceChart(kSource, makeChart<kSource>);
static const rpt::detail::ReportRegistrar kindChart(kKind, makeChart<kKind>);
static const rpt::detail::ReportRegistrar industryChart(kIndustry, makeChart<kIndustry>);
static const rpt::detail::ReportRegistrar statusChart(kStatus, makeChart<kStatus>);
QUENDO_REGISTER_REPORT(kChances);
QUENDO_REGISTER_REPORT(kChanceGoods);
QUENDO_REGISTER_REPORT(kVisits);
QUENDO_REGISTER_REPORT(kTracking);
QUENDO_REGISTER_REPORT(kContacts);
