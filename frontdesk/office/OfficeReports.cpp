// The reports of the auxiliary tools: the OA messages ("OA信息查询") and the
// SMS bills not yet sent ("未发送") and sent ("已发送"). Each opens on the
// current month; a double click on an SMS bill opens it in the SMS bill's
// window (an open one is replaced).
#include "shell/forms/RootReport.h"

namespace {

using rpt::Criterion;

// Shared by the two SMS reports, so the sending type reads the same in both. It has to stand above
// them: objects in one source file are initialized from top to bottom, and both definitions use
// it.
const QStringList kSendTypes{QStringLiteral("即时发送"), QStringLiteral("定时发送")};

// The period and both date criteria name a.SendTime and have to change together. The statement
// behind SQLQryOAMSG must supply the aliases used here: a for the message, b for the sender's name
// and c for the receiver's.
const rpt::ReportDef kQryOAMSG{
    .name = QStringLiteral("frmQryOAMSG"),
    .caption = QStringLiteral("OA信息查询"),
    .sql = QStringLiteral("SQLQryOAMSG"),
    .period = QStringLiteral("a.SendTime"),
    .criteria = {Criterion::dateFrom(QStringLiteral("dtBeginDate"), QStringLiteral("a.SendTime"), QStringLiteral("发送开始日期")),
                 Criterion::dateTo(QStringLiteral("dtEndDate"), QStringLiteral("a.SendTime"), QStringLiteral("发送结束日期")),
                 Criterion::text(QStringLiteral("edtSendName"), QStringLiteral("b.UserName"), QStringLiteral("发送人名称")),
                 Criterion::text(QStringLiteral("edtReceiveName"), QStringLiteral("c.UserNAme"), QStringLiteral("接受人名称"))},
};

// The period and both dates go by a.OrderDate, the date of the bill. The document entry names the
// form that shows a bill.
const rpt::ReportDef kQryNotSendMsg{
    .name = QStringLiteral("frmQryNotSendMsg"),
    .caption = QStringLiteral("未发送"),
    .sql = QStringLiteral("SQLQryNotSendMsg"),
    .period = QStringLiteral("a.OrderDate"),
    .view = 2,
    .criteria = {Criterion::list(QStringLiteral("suicmbTypeNo"), QStringLiteral("a.TypeNo"), QStringLiteral("发送方式"), kSendTypes, 21),
                 Criterion::dateFrom(QStringLiteral("dtBeginDate"), QStringLiteral("a.OrderDate"), QStringLiteral("单据日期开始")),
                 Criterion::dateTo(QStringLiteral("dtEndDate"), QStringLiteral("a.OrderDate"), QStringLiteral("日期")),
                 Criterion::text(QStringLiteral("edtOrderNo"), QStringLiteral("a.OrderNo"), QStringLiteral("单据编号"))},
    .document = {.form = QStringLiteral("frmSendMsg1")},
};

// Shares its date column, sending types and bill form with kQryNotSendMsg, so a change to one of
// these usually concerns both. It has no criterion for the bill number.
const rpt::ReportDef kQrySendMsg{
    .name = QStringLiteral("frmQrySendMsg"),
    .caption = QStringLiteral("已发送"),
    .sql = QStringLiteral("SQLQrySendMsg"),
    .period = QStringLiteral("a.OrderDate"),
    .view = 2,
    .criteria = {Criterion::dateFrom(QStringLiteral("dtBeginDate"), QStringLiteral("a.OrderDate"), QStringLiteral("发送日期开始")),
                 Criterion::dateTo(QStringLiteral("dtEndDate"), QStringLiteral("a.OrderDate"), QStringLiteral("结束")),
                 Criterion::list(QStringLiteral("suicmbTypeNo"), QStringLiteral("a.TypeNo"), QStringLiteral("发送方式"), kSendTypes, 21)},
    .document = {.form = QStringLiteral("frmSendMsg1")},
};

} // namespace

// The reports have no form class here; the definition itself is registered, and a further report
// needs its own line.
QUENDO_REGISTER_REPORT(kQryOAMSG);
QUENDO_REGISTER_REPORT(kQryNotSendMsg);
QUENDO_REGISTER_REPORT(kQrySendMsg);
