#include "reports/user/UserReportWindows.h"

#include "platform/db/DataSet.h"
#include "reports/user/ConfinedRunner.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FilterString.h"
#include "platform/ui/DataControls.h"

#include <QDateEdit>

namespace udr {

QStringList SumFields(qdb::Connection &c, const QString &dataNo)
{
    const qdb::Result r = c.query(QStringLiteral("select SqFieldName, coalesce(SumFlag, 0), coalesce(ClientVisibleFlag, 1)"
                                                 " from XTSqlField where DataNo = $1 order by SerialNo"),
                                  {dataNo});
    QString first;
    QStringList sums;
    for (int i = 0; i < r.rowCount(); ++i) {
        if (first.isEmpty() && r.value(i, 2).toInt() == 1)
            first = r.value(i, 0).toString();
        if (r.value(i, 1).toInt() == 1)
            sums << r.value(i, 0).toString();
    }
    if (sums.isEmpty() || first.isEmpty())
        return {};
    // a first column that is summed too ends as a sum
    sums.removeAll(first);
    return QStringList{first} + sums;
}

namespace {

rpt::ReportDef definitionOf(const QString &name, const QString &dataNo, bool dated)
{
    qdb::Connection &c = DMFM.PADOConnetion1;
    rpt::ReportDef def;
    def.name = name;
    def.sql = dataNo;
    def.caption = c.scalar(QStringLiteral("select Name from XTSqlData where DataNo = $1"), {dataNo}).toString();
    def.sums = SumFields(c, dataNo);
    def.hide = QStringList{QStringLiteral("suitbPrint")};
    if (dated)
        def.hide << QStringLiteral("bbtCC");
    if (dated) {
        def.criteria.push_back(rpt::Criterion::dateFrom(QStringLiteral("dtBeginDate"), QStringLiteral("OrderDate")));
        def.criteria.push_back(rpt::Criterion::dateTo(QStringLiteral("dtEndDate"), QStringLiteral("OrderDate")));
    }
    const qdb::Result rows = c.query(
        QStringLiteral("select FileName, Helpkeyword, Tag, coalesce(btFlag, 0), HelpContext from XTJDQry"
                       " where ModuleId = $1 and coalesce(StopFlag, 0) = 0 and coalesce(DateFlag, 0) = 0 order by QryId"),
        {dataNo});
    for (int i = 0; i < rows.rowCount() && i < (dated ? 7 : 8); ++i) {
        rpt::Criterion k;
        k.kind = rows.value(i, 3).toInt() == 1 ? rpt::Criterion::Kind::PickEdit : rpt::Criterion::Kind::Edit;
        k.name = QStringLiteral("suiEdt%1").arg(i + 1);
        k.label = rows.value(i, 1).toString() + QStringLiteral("：");
        k.hint = rows.value(i, 0).toString();
        k.keyword = rows.value(i, 1).toString();
        k.tag = rows.value(i, 2).toInt();
        k.lookup = rows.value(i, 4).toInt();
        def.criteria.push_back(k);
    }
    return def;
}

rpt::Period periodOf(const QString &memo)
{
    static const std::pair<const char *, rpt::Period> periods[] = {
        {"今天", rpt::Period::Today},         {"本周", rpt::Period::ThisWeek}, {"上周", rpt::Period::LastWeek},
        {"本月", rpt::Period::ThisMonth},     {"上月", rpt::Period::LastMonth}, {"本年", rpt::Period::ThisYear},
        {"上年", rpt::Period::LastYear},
    };
    for (const auto &p : periods)
        if (memo.trimmed() == QString::fromUtf8(p.first))
            return p.second;
    return rpt::Period::ThisMonth;
}

} // namespace

bool HasDateRow(const QString &dataNo)
{
    return DMFM.PADOConnetion1
        .scalar(QStringLiteral("select exists (select from XTJDQry where ModuleId = $1 and coalesce(DateFlag, 0) = 1"
                               " and coalesce(StopFlag, 0) = 0)"),
                {dataNo})
        .toBool();
}

} // namespace udr

TfrmUserReport::TfrmUserReport(const rpt::ReportDef &def, const QString &dataNo, QWidget *parent)
    : TfrmRootReport(def, parent)
{
    setProperty("Hint", dataNo);
    strModuleNo = dataNo;
}

TfrmText1::TfrmText1(const QString &dataNo, QWidget *parent)
    : TfrmUserReport(udr::definitionOf(QStringLiteral("frmText1"), dataNo, false), dataNo, parent)
{
}

TfrmText::TfrmText(const QString &dataNo, QWidget *parent)
    : TfrmUserReport(udr::definitionOf(QStringLiteral("frmText"), dataNo, true), dataNo, parent)
{
    const QString memo = DMFM.PADOConnetion1
                             .scalar(QStringLiteral("select dtMemo from XTJDQry where ModuleId = $1 and coalesce(DateFlag, 0) = 1"
                                                    " and coalesce(StopFlag, 0) = 0 order by QryId limit 1"),
                                     {dataNo})
                             .toString();
    QDate begin, end;
    QString explain;
    rpt::PeriodRange(udr::periodOf(memo), GetServerTime().date(), begin, end, explain);
    for (const char *name : {"dtBeginDate", "dtEndDate"}) {
        const QDate d = QByteArray(name) == "dtBeginDate" ? begin : end;
        QWidget *w = findChild<QWidget *>(QLatin1String(name));
        if (auto *de = qobject_cast<qui::DateEdit *>(w))
            de->setValue(d);
        else if (auto *dt = qobject_cast<QDateEdit *>(w))
            dt->setDate(d);
    }
    strQuerystr = DateRangeCondition(QStringLiteral("OrderDate"), begin.toString(QStringLiteral("yyyy-MM-dd")),
                                     end.toString(QStringLiteral("yyyy-MM-dd")));
    strQueryExplain = explain;
}

void TfrmUserReport::OpenReport(const QString &where)
{
    try {
        udr::Run(DMFM.PADOConnetion1, strReportSQL, where, *dtsReport);
    } catch (const udr::RunError &e) {
        ShowError(e.message());
    }
}
