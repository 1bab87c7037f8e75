/*
 * Shows how the stock of one goods develops by day, week or month from its latest opening row in
 * SCMrpPlanBala. suiComboBox1Change does the work, whether the query button, a new period unit or
 * FormShow starts it: FindGoodsNo resolves what was entered, the opening row supplies the start
 * date and quantity, Periods cuts the time into rows, and one SQL statement sums each row and
 * carries the balance. A second grid lists the single movements. The reads of SCMrpPlanBala here
 * filter by the same intIsZhenghe, so that opening row and movements belong together.
 */
#include "documents/production/QrySCRequery.h"
#include "ui_TfrmQrySCRequery.h"

#include "documents/production/PlanningForms.h"
#include "platform/db/DataSet.h"
#include "shell/calc/Calc.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/Lookups.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/menu/FormRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kDay = QStringLiteral("yyyy-MM-dd");
} // namespace

TfrmQrySCRequery::TfrmQrySCRequery(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmQrySCRequery"), owner), m_ui(std::make_unique<Ui::TfrmQrySCRequery>())
{
    m_ui->setupUi(this);
    suiEdtGoodsCode = m_ui->suiEdtGoodsCode;
    suiGoodsName = m_ui->suiGoodsName;
    suiComboBox1 = m_ui->suiComboBox1;
    lblModel = m_ui->lblModel;
    lblBaseUnit = m_ui->lblBaseUnit;
    lblBeginSTQty = m_ui->lblBeginSTQty;
    lblSafeQty = m_ui->lblSafeQty;
    lblPlanDate = m_ui->lblPlanDate;
    dtsTSSTQty = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsTSSTQty->setObjectName(QStringLiteral("dtsTSSTQty"));
    dtsDetailData = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsDetailData->setObjectName(QStringLiteral("dtsDetailData"));
    m_ui->dbgTSSTQty->setDataSet(dtsTSSTQty);
    // The field names in these specs must match the column aliases of the queries in
    // suiComboBox1Change. No spec ends in "e", so both grids are read-only.
    m_ui->dbgTSSTQty->setColumns(planning::Columns(
        {QStringLiteral("WorkDate|期间起算日|100"), QStringLiteral("OrderNeedQty|订单需求|90"),
         QStringLiteral("OtherNeedQty|其他需求|90"), QStringLiteral("PlanReciveQty|计划收到|90"),
         QStringLiteral("SCQty|建议生产数|90"), QStringLiteral("TuiSuanQty|推算库存|90")}));
    m_ui->dbgDetailData->setDataSet(dtsDetailData);
    m_ui->dbgDetailData->setColumns(planning::Columns(
        {QStringLiteral("WorkDate|日期|100"), QStringLiteral("OrderName|单据类型|100"), QStringLiteral("OrderNo|单号|130"),
         QStringLiteral("InQuantity|收入|90"), QStringLiteral("OutQuantity|发出|90")}));
    m_ui->pgData->setCurrentIndex(1);
    connect(m_ui->suiBtQuery, &QPushButton::clicked, this, &TfrmQrySCRequery::suiComboBox1Change);
    // Connected after setupUi, so an index set while the window is being built starts no query.
    connect(suiComboBox1, &QComboBox::currentIndexChanged, this, &TfrmQrySCRequery::suiComboBox1Change);
    connect(m_ui->suiButton2, &QPushButton::clicked, this, &TfrmQrySCRequery::suiButton2Click);
}

TfrmQrySCRequery::~TfrmQrySCRequery() = default;

void TfrmQrySCRequery::FormShow()
{
    TfrmRootDialog::FormShow();
    // With blnClick set the query runs as soon as the window shows, so the goods has to stand in
    // the edits by then.
    if (blnClick)
        suiComboBox1Change();
}

void TfrmQrySCRequery::suiButton2Click()
{
    qdb::DataSet found(&DMFM.PADOConnetion1);
    // The lookup starts from the name typed and offers the same goods as the production documents,
    // those with CombineFlag 0 or null. When it yields no row, both edits stay as they were.
    if (RunLookup(LookupKind::Goods, QStringLiteral("GoodsName"), suiGoodsName->text(), QStringLiteral("IsNull(CombineFlag,0)=1"),
                  found) &&
        found.active() && !found.isEmpty()) {
        // both, so that the query finds what was picked
        suiEdtGoodsCode->setText(found.fieldByName(QStringLiteral("GoodsCode")).asString());
        suiGoodsName->setText(found.fieldByName(QStringLiteral("GoodsName")).asString());
    }
}

QString TfrmQrySCRequery::FindGoodsNo()
{
    // by the code when one is given (the name may still be the last goods'),
    // else by the name
    const QString code = suiEdtGoodsCode->text().trimmed(), name = suiGoodsName->text().trimmed();
    // The code is bound twice, once to test whether it was given and once to compare, so the
    // values go in as code, code, name. Several goods of one name give the one with the lowest
    // GoodsNo; no match ends as an empty string, which the caller tests for.
    return fw::sharedConn()
        .scalar(QStringLiteral("select GoodsNo from JBGoods where case when ? <> '' then GoodsCode = ? else GoodsName = ? end "
                               "order by GoodsNo limit 1"),
                {code, code, name})
        .toString();
}

std::vector<TfrmQrySCRequery::Period> TfrmQrySCRequery::Periods(const QDateTime &opening, int unit)
{
    std::vector<Period> out;
    const QDateTime horizon = ProAndFunc::GetMonthFirstDay(3, opening);
    // Everything before the opening day falls into one overdue row, and the opening day has a row
    // to itself. The rows must meet without gap or overlap, since the balance adds them up: a day
    // left out would be missing from every later row.
    out.push_back({QStringLiteral("已经超期"), QDateTime(QDate(1888, 10, 10), QTime()), opening.addDays(-1)});
    out.push_back({opening.toString(kDay), opening, opening});
    if (unit == 0) {
        for (QDateTime d = opening.addDays(1); d < horizon; d = d.addDays(1))
            out.push_back({d.toString(kDay), d, d});
        return out;
    }
    // A row ends on the day the helper returns and the next begins the day after: opened on the
    // 5th and given the 11th, it covers the 6th to the 11th and is labelled with the 11th. The
    // helper has to return a later day than it was passed, or the loop would not end. The last row
    // may reach past the horizon.
    for (QDateTime last = opening; last < horizon;) {
        const QDateTime begin = last.addDays(1);
        // unit is the index of suiComboBox1: 0 was handled above, 1 goes by weeks, and anything
        // else, -1 for no choice included, by months.
        last = unit == 1 ? ProAndFunc::GetWeekFirstDay(1, last) : ProAndFunc::GetMonthFirstDay(1, last);
        out.push_back({last.toString(kDay), begin, last});
    }
    return out;
}

void TfrmQrySCRequery::suiComboBox1Change()
{
    if (suiEdtGoodsCode->text().trimmed().isEmpty() && suiGoodsName->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("请选择您要查询的商品！"));
        return;
    }
    const QString goods = FindGoodsNo();
    if (goods.isEmpty()) {
        ShowInfo(QStringLiteral("没有找到该商品！"));
        return;
    }
    qdb::Connection &conn = fw::sharedConn();
    // the goods found shows by both its code and its name
    const qdb::Result found = conn.query(QStringLiteral("select GoodsCode, GoodsName from JBGoods where GoodsNo = ?"), {goods});
    suiEdtGoodsCode->setText(found.value(0, 0).toString());
    suiGoodsName->setText(found.value(0, 1).toString());
    const qdb::Result opening = conn.query(
        QStringLiteral("select a.WorkDate, a.Quantity, a.IsSafe, b.Model, b.BaseUnit, b.MinStorage from SCMrpPlanBala a "
                       "left join JBGoods b on a.GoodsNo = b.GoodsNo where a.OrderName = '期初库存' and a.GoodsNo = ? "
                       "and a.IsZhengHe = ? order by a.ID desc limit 1"),
        {goods, intIsZhenghe});
    // Emptied before the opening row is tested, so that a goods without one does not show the
    // figures of the goods queried before it.
    dtsTSSTQty->close();
    dtsDetailData->close();
    for (QLabel *l : {lblModel, lblBaseUnit, lblBeginSTQty, lblSafeQty, lblPlanDate})
        l->clear();
    m_ui->suiChkIsSafe->setChecked(false);
    if (opening.rowCount() == 0) {
        ShowInfo(QStringLiteral("该商品没有整合数据！"));
        return;
    }
    // The periods count from the date of the opening row and not from today, so older data still
    // shows its own span of time.
    const QDateTime open = opening.value(0, 0).toDateTime();
    lblModel->setText(opening.value(0, 3).toString());
    lblBaseUnit->setText(opening.value(0, 4).toString());
    lblPlanDate->setText(open.toString(kDay));
    m_ui->suiChkIsSafe->setChecked(opening.value(0, 2).toInt() == 1);
    lblBeginSTQty->setText(opening.text(0, 1));
    lblSafeQty->setText(opening.text(0, 5));
    // The lists are sent as newline-joined texts and unnested side by side, so they need the same
    // length and order; n keeps that order for the running sum. An opening stock of 100 with 20
    // ordered in the first row gives a balance of 80; 30 to be received and 5 of other need in the
    // second row make it 105.
    QStringList labels, begins, ends;
    for (const Period &p : Periods(open, suiComboBox1->currentIndex())) {
        labels << p.label;
        begins << p.begin.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        ends << p.end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    // the sums of each period and the balance carried from the opening stock
    dtsTSSTQty->open(
        QStringLiteral("select b.l as WorkDate, s.OrderNeedQty::numeric(18,3) as OrderNeedQty, "
                       "s.OtherNeedQty::numeric(18,3) as OtherNeedQty, s.PlanReciveQty::numeric(18,3) as PlanReciveQty, "
                       "s.SCQty::numeric(18,3) as SCQty, (?::numeric + sum(s.PlanReciveQty + s.SCQty - s.OrderNeedQty - "
                       "s.OtherNeedQty) over (order by b.n))::numeric(18,3) as TuiSuanQty "
                       "from unnest(string_to_array(?, chr(10)), string_to_array(?, chr(10))::timestamp[], "
                       "string_to_array(?, chr(10))::timestamp[]) with ordinality b(l, f, t, n) "
                       "cross join lateral P_GetTSStoreQty(?, b.f, b.t, ?) s order by b.n"),
        {opening.value(0, 1), labels.join(QLatin1Char('\n')), begins.join(QLatin1Char('\n')), ends.join(QLatin1Char('\n')),
         goods, intIsZhenghe});
    // The opening row is left out, as it is no movement and its quantity already stands in
    // lblBeginSTQty. InOutFlag decides the column a quantity shows in, 0 for received and 1 for
    // issued, with 0 in the other. The rows come in the order of their ID, not sorted by date.
    dtsDetailData->open(QStringLiteral("select to_char(WorkDate, 'YYYY-MM-DD') as WorkDate, OrderName, OrderNo, "
                                       "case InOutFlag when 0 then Quantity else 0 end as InQuantity, "
                                       "case InOutFlag when 1 then Quantity else 0 end as OutQuantity from SCMrpPlanBala "
                                       "where OrderName <> '期初库存' and IsZhengHe = ? and GoodsNo = ? order by ID"),
                        {intIsZhenghe, goods});
}

QUENDO_REGISTER_FORM(TfrmQrySCRequery);
