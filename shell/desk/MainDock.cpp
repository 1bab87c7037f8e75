/*
 * Shows the start desktop: unaudited orders, memos, notices with stock alarms and birthdays,
 * business figures and a turnover chart. FormShow sets the dates and checks the rights, then
 * readLists gathers the statements of the wanted parts, sends them as one batch and hands each
 * result to its list. The chart takes a detour through dtsReport, whose layoutReset signal makes
 * refillChart redraw the line, so the series must be bound before the data is read. Clicks on a
 * line open the matching form, mostly by the key kept in its hidden column.
 */
#include "shell/desk/MainDock.h"
#include "ui_TfrmMainDock.h"

#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/desk/QryAllOrderMsg.h"
#include "shell/forms/FilterString.h"
#include "shell/forms/FormServices.h"
#include "shell/forms/ReportCharts.h"
#include "shell/forms/RootReport.h"
#include "shell/framework/ModuleMeta.h"
#include "shell/framework/Rights.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/menu/FormRegistry.h"

#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTreeWidget>

namespace {

// Index of the third text addLine gives an item; the click handlers for notices and memos read it
// to decide what to open.
constexpr int kKeyColumn = 2;

QString day(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

void addLine(QTreeWidget *list, const QString &caption, const QString &second, const QString &key = QString())
{
    // Built with the list as parent, the item is appended and owned by it, so the pointer can be
    // dropped here; the list's clear() deletes it.
    auto *item = new QTreeWidgetItem(list, {caption, second, key});
    Q_UNUSED(item);
}

} // namespace

TfrmMainDock::TfrmMainDock(QWidget *owner)
    : TfrmRootMDI(QStringLiteral("frmMainDock"), owner), m_ui(std::make_unique<Ui::TfrmMainDock>())
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("简易桌面"));
    // readLists puts the date condition on OrderDate in place of %s. A bill whose CheckFlag is
    // null counts as unaudited, like one with 0.
    strSysMsgSQL = QStringLiteral("Select OrderType,Count(OrderType) As OrderCount From V_JXCAllOrder Where "
                                  "IsNull(CheckFlag,0)=0 And %s Group By OrderType Order By OrderCount Desc, OrderType");
    dtsReport = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsReport->setObjectName(QStringLiteral("dtsReport"));
    for (qui::DateEdit *d : {m_ui->dtSBeginDate, m_ui->dtSEndDate, m_ui->dtBeginDate, m_ui->dtEndDate}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    // the key column carries the line's key and is not shown
    for (QTreeWidget *list : {m_ui->cxListView2, m_ui->cxListView3, m_ui->cxListView9}) {
        list->setColumnWidth(0, 150);
        list->setColumnHidden(kKeyColumn, true);
    }
    m_ui->cxListView9->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // the figures: each caption as wide as it is, its value beside it
    m_ui->cxListView5->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    const rptchart::Charts &charts = rptchart::charts();
    LineSeries1 = charts.newLine(QStringLiteral("LineSeries1"));
    dbChartLine = charts.makeView(m_ui->pnlChart, "dbChartLine", LineSeries1, true);
    charts.widget(dbChartLine)->setMinimumHeight(180);
    m_ui->pnlChart->layout()->addWidget(charts.widget(dbChartLine));

    // The handlers' numbers do not follow the buttons': cxButton4 runs cxButton1Click, which
    // refreshes the chart, and cxButton5 runs cxButton2Click, which refreshes the lists.
    connect(m_ui->cxButton4, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    connect(m_ui->cxButton5, &QPushButton::clicked, this, [this] { cxButton2Click(); });
    connect(m_ui->cxListView2, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *i) { cxListView2Click(i); });
    connect(m_ui->cxListView3, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *i) { cxListView3Click(i); });
    connect(m_ui->cxListView9, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *i) { cxListView9Click(i); });
    // activated comes only from the operator's own choice, so refilling the box in FormShow does
    // not overwrite ProAndFunc::ImeName; currentTextChanged would.
    connect(m_ui->suiComboBox1, &QComboBox::activated, this, [this] { suiComboBox1Change(); });
    // a group's header buttons: remove it until the desktop opens again; fold it
    const std::tuple<QGroupBox *, QToolButton *, QToolButton *, QWidget *> groups[] = {
        {m_ui->dxLayoutGroup2, m_ui->btClose2, m_ui->btExpand2, m_ui->pnlChart},
        {m_ui->dxLayoutGroup3, m_ui->btClose3, m_ui->btExpand3, m_ui->pnlLists},
        {m_ui->dxLayoutGroup4, m_ui->btClose4, m_ui->btExpand4, m_ui->pnlPictures},
        {m_ui->dxLayoutGroup11, m_ui->btClose11, m_ui->btExpand11, m_ui->suiComboBox1}};
    for (const auto &[group, close, expand, content] : groups) {
        connect(close, &QToolButton::clicked, group, &QWidget::hide);
        // The button's checked state is the content's visibility: checked shows it, unchecked
        // folds it while the group's header stays.
        connect(expand, &QToolButton::toggled, content, &QWidget::setVisible);
    }
}

// dtsReport is a child and is destroyed by the base class, after this class's members are gone.
// Cutting the connection first keeps a late layoutReset from running refillChart on a
// half-destroyed window.
TfrmMainDock::~TfrmMainDock() { disconnect(m_chartConn); }

namespace {
const QString kServerTime = QStringLiteral("Select GetDate() As ServerTime");
// LoadWXPictures reads by position: the id is column 0 and the two pictures are columns 1 and 2,
// so the select order must stay.
const QString kWXPictures = QStringLiteral("Select GuidShow, WXBarCode, WebBarCode From WXSysSet Order By WXSysSetID Limit 1");
const QString kLackSql = QStringLiteral("SQLQryCKGoodsLack"), kOverSql = QStringLiteral("SQLQryCKGoodsAlarm");
} // namespace

// through fw::read: the opening reads the date ahead with its metadata
QDate TfrmMainDock::Today() { return fw::read({kServerTime, {}}).value(0, 0).toDateTime().date(); }

// These are the reads FormShow needs before it can build its batch: the server's date, the
// pictures, the SQL of both alarms and the rights. They use the same constants as the later reads,
// so the two places cannot drift apart.
std::vector<qdb::Connection::Statement> TfrmMainDock::ReadsAhead() const
{
    // what the lists' statements depend on comes with the window's metadata
    std::vector<qdb::Connection::Statement> reads{{kServerTime, {}}, {kWXPictures, {}}, ModuleSqlStatement(kLackSql),
                                                  ModuleSqlStatement(kOverSql)};
    // The same two modules are asked for by HasModuleAccess in FormShow; a right checked there in
    // addition should be added here too.
    for (const QString &module : {QStringLiteral("SeeShopMoney"), QStringLiteral("SeeMonthMoney")})
        for (qdb::Connection::Statement &r : ModuleAccessStatements(module))
            reads.push_back(std::move(r));
    return reads;
}

// Names come in order of preference, the session's own first, and each is listed once. With
// QT_IM_MODULE=fcitx and XMODIFIERS=@im=fcitx the result holds a single "fcitx".
QStringList TfrmMainDock::InputMethodNames()
{
    // what the platform offers: the input method frameworks installed and the
    // one the session names
    QStringList names;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString module = env.value(QStringLiteral("QT_IM_MODULE"));
    if (!module.isEmpty())
        names << module;
    const QString xim = env.value(QStringLiteral("XMODIFIERS"));
    // Skips the four characters of "@im=", so "@im=ibus" gives "ibus".
    if (xim.startsWith(QLatin1String("@im=")) && !names.contains(xim.mid(4)))
        names << xim.mid(4);
    // The executable is searched by its full name but listed without the suffix: "ibus-daemon" is
    // offered as "ibus", which also matches the name a session variable would have given.
    for (const char *daemon : {"fcitx5", "fcitx", "ibus-daemon"}) {
        QString name = QString::fromLatin1(daemon);
        name.remove(QStringLiteral("-daemon"));
        if (!names.contains(name) && !QStandardPaths::findExecutable(QString::fromLatin1(daemon)).isEmpty())
            names << name;
    }
    return names;
}

void TfrmMainDock::FormShow()
{
    TfrmRootMDI::FormShow();
    LoadWXPictures();
    const QDate today = Today();
    // Both ends count, so six days back makes a week: on 10 March the range is 4 to 10 March. The
    // dates must be set before readLists, which takes its ranges from these fields.
    m_ui->dtBeginDate->setValue(today.addDays(-6));
    m_ui->dtSBeginDate->setValue(today.addDays(-6));
    m_ui->dtEndDate->setValue(today);
    m_ui->dtSEndDate->setValue(today);
    m_ui->suiComboBox1->clear();
    m_ui->suiComboBox1->addItems(InputMethodNames());
    m_ui->suiComboBox1->setCurrentText(ProAndFunc::ImeName);
    const bool figures = HasModuleAccess(QStringLiteral("SeeShopMoney"));
    const bool chart = HasModuleAccess(QStringLiteral("SeeMonthMoney"));
    if (chart) {
        // The column names must be set before BindChartSeries, which calls refillChart at once,
        // and must match the aliases selected in chartRead.
        ChartXvalue = QStringLiteral("OrderDate");
        ChartYvalue = QStringLiteral("Amount");
        BindChartSeries();
    } else {
        m_ui->dxLayoutGroup2->hide();
    }
    // the lists, the figures and the chart in one round trip
    readLists(AllLists | (figures ? Figures : 0) | (chart ? Chart : 0));
}

// The lists and figures use this pair of dates; the chart has its own pair, dtSBeginDate and
// dtSEndDate, read in chartRead.
QDate TfrmMainDock::listBegin() const { return m_ui->dtBeginDate->value(); }
QDate TfrmMainDock::listEnd() const { return m_ui->dtEndDate->value(); }

// ---------------------------------------------------------------- the lists

void TfrmMainDock::LoadPendingOrders() { readLists(Pending); }
void TfrmMainDock::LoadMemos() { readLists(Memos); }
void TfrmMainDock::LoadNotices() { readLists(Notices); }
void TfrmMainDock::AddStockAlarms() { readLists(Alarms); }
void TfrmMainDock::LoadBusinessSummary() { readLists(Figures); }

// key and caption are set even when the count is 0 or the module has no SQL. They repeat the texts
// readLists writes into the notices list, and cxListView2Click tests for the same keys, so a
// change must reach all three.
int TfrmMainDock::CountStockAlarm(bool lack, QString &key, QString &caption)
{
    key = lack ? QStringLiteral("lack") : QStringLiteral("Over");
    caption = lack ? QStringLiteral("短缺商品") : QStringLiteral("积压商品");
    const std::optional<qdb::Connection::Statement> count = alarmCount(lack);
    return count ? DMFM.PADOConnetion1.query(count->sql, count->params).value(0, 0).toInt() : 0;
}

// Wraps the module's own query with the always-true condition 1=1 and counts its goods numbers
// once each: an article returned in three rows adds 1, not 3. Without SQL for the module there is
// no statement, and callers treat that as 0.
std::optional<qdb::Connection::Statement> TfrmMainDock::alarmCount(bool lack) const
{
    const QString sql = GetModuleSQL(lack ? kLackSql : kOverSql);
    if (sql.isEmpty())
        return std::nullopt;
    return qdb::Connection::Statement{QStringLiteral("Select Count(Distinct GoodsNo) From (") +
                                          FormServices::FormatSQL(sql, QStringLiteral("1=1")) + QStringLiteral(") t"),
                                      {}};
}

// Works in two passes: collect the statements, then share out the results by position. For Pending
// | Chart, pending becomes 0 and chart 1, so r[0] fills the order list and r[1] the chart, while
// the other parts stay at -1 and their widgets are left alone.
void TfrmMainDock::readLists(int which)
{
    using Statement = qdb::Connection::Statement;
    const QString begin = day(listBegin()), end = day(listEnd());
    std::vector<Statement> reads;
    // each part's first statement in reads, -1 when not read
    auto add = [&](Statement st) {
        reads.push_back(std::move(st));
        // The index is taken after the push, so the first statement gets 0.
        return int(reads.size()) - 1;
    };
    const int pending = which & Pending
                            ? add({FormServices::FormatSQL(strSysMsgSQL,
                                                           DateRangeCondition(QStringLiteral("OrderDate"), begin, end)),
                                   {}})
                            : -1;
    // Only the current user's memos are read, and a null ExcuteFlag counts as not done.
    const int memos = which & Memos
                          ? add({QStringLiteral("Select ExcutDate,MemoryDate,MemoryContent,FZMemoryNo From FZMemory Where "
                                                "IsNull(ExcuteFlag,0)<>1 And Operator=? And ") +
                                     DateRangeCondition(QStringLiteral("MemoryDate"), begin, end) +
                                     QStringLiteral(" Order By MemoryDate, FZMemoryNo"),
                                 {ProAndFunc::UserName}})
                          : -1;
    // the alarms head the notices
    int alarms[2] = {-1, -1};
    // A Notices read includes the alarms because it clears the list they share. A module without
    // SQL adds no statement and keeps its -1.
    if (which & (Notices | Alarms))
        for (bool lack : {true, false})
            if (std::optional<Statement> count = alarmCount(lack))
                alarms[lack ? 0 : 1] = add(std::move(*count));
    // Birthdays are counted inclusively: with AlarmBeforeDay at 3 and a server date of 30
    // December, 2 January is three days off and still listed. A negative setting is raised to 0,
    // which leaves today's birthdays only.
    int notices = -1, cards = -1;
    if (which & Notices) {
        notices = add({QStringLiteral("Select AfficheNo,AfficheMan,AfficheSubject From FZAffiche Where ") +
                           DateRangeCondition(QStringLiteral("AfficheDate"), begin, end) +
                           QStringLiteral(" Order By AfficheDate, AfficheNo"),
                       {}});
        // card holders whose birthday (29 February on the 28th in other years)
        // comes within AlarmBeforeDay days of the server's date, across the year's end
        cards = add({QStringLiteral("Select CardsCode, HolderNAme, BirhtDate, SendOperator From QTCards Where BirhtDate is "
                                    "not null And P_NextBirthday(BirhtDate, GetDate()::date) - GetDate()::date Between 0 "
                                    "And ? Order By P_NextBirthday(BirhtDate, GetDate()::date), CardsCode"),
                     {std::max(0, ProAndFunc::AlarmBeforeDay)}});
    }
    const int figures = which & Figures ? add({QStringLiteral("select * from Operations(?, ?, '')"), {begin, end}}) : -1;
    const int chart = which & Chart ? add(chartRead()) : -1;
    // Nothing has been cleared up to here, so if the batch throws, the lists keep what they
    // showed.
    const std::vector<qdb::Result> r = DMFM.PADOConnetion1.queryAll(reads);

    if (pending >= 0) {
        QTreeWidget *list = m_ui->cxListView9;
        list->clear();
        // These lines carry no key; the trimmed order type in the first column serves as one in
        // cxListView9Click. A count of 12 is shown as "(12)张".
        const qdb::Result &p = r[size_t(pending)];
        for (int i = 0; i < p.rowCount(); ++i)
            addLine(list, p.value(i, 0).toString().trimmed(),
                    QStringLiteral("(") + p.value(i, 1).toString() + QStringLiteral(")张"));
    }
    if (memos >= 0) {
        QTreeWidget *list = m_ui->cxListView3;
        list->clear();
        // The date shown is ExcutDate, column 0; MemoryDate only filters and sorts. Column 3, the
        // memo's number, becomes the hidden key.
        const qdb::Result &m = r[size_t(memos)];
        for (int i = 0; i < m.rowCount(); ++i)
            addLine(list, m.value(i, 0).toDate().toString(QStringLiteral("yyyy-MM-dd")), m.value(i, 2).toString(),
                    m.value(i, 3).toString());
    }
    // An Alarms read on its own does not clear the list: its lines are added below those already
    // there.
    if (which & Notices)
        m_ui->cxListView2->clear();
    if (which & (Notices | Alarms))
        for (bool lack : {true, false}) {
            const int at = alarms[lack ? 0 : 1];
            // A part without a statement counts as 0, and a count of 0 adds no line.
            const int n = at >= 0 ? r[size_t(at)].value(0, 0).toInt() : 0;
            if (n > 0)
                addLine(m_ui->cxListView2, lack ? QStringLiteral("短缺商品") : QStringLiteral("积压商品"),
                        QStringLiteral("(") + QString::number(n) + QStringLiteral(")个"),
                        lack ? QStringLiteral("lack") : QStringLiteral("Over"));
        }
    // notices and cards are set together, so this test covers the index of both results.
    if (notices >= 0) {
        QTreeWidget *list = m_ui->cxListView2;
        const qdb::Result &n = r[size_t(notices)];
        for (int i = 0; i < n.rowCount(); ++i)
            addLine(list, n.value(i, 1).toString().trimmed(), n.value(i, 2).toString(), n.value(i, 0).toString());
        const qdb::Result &c = r[size_t(cards)];
        for (int i = 0; i < c.rowCount(); ++i) {
            // SendOperator only chooses the caption. The key gets the prefix "BH:" to tell a card
            // from a notice in the same list: card 0012 is stored as "BH:0012".
            const bool wx = c.value(i, 3).toString() == QStringLiteral("微信");
            addLine(list,
                    (wx ? QStringLiteral("微信会员生日:") : QStringLiteral("普通会员生日:")) + c.value(i, 1).toString(),
                    c.value(i, 2).toDate().toString(QStringLiteral("yy年MM月dd日")),
                    QStringLiteral("BH:") + c.value(i, 0).toString());
        }
    }
    if (figures >= 0)
        fillFigures(r[size_t(figures)]);
    if (chart >= 0) {
        // The dataset receives the rows fetched in the batch together with the statement they came
        // from; opening it is what leads to refillChart through the bound signal.
        dtsReport->close();
        dtsReport->setConnection(&DMFM.PADOConnetion1);
        dtsReport->setCommandText(reads[size_t(chart)].sql, reads[size_t(chart)].params);
        dtsReport->openResult(r[size_t(chart)]);
    }
}

// Uses row 0 only, and leaves the list empty when there is none.
void TfrmMainDock::fillFigures(const qdb::Result &r)
{
    QTreeWidget *list = m_ui->cxListView5;
    list->clear();
    if (r.rowCount() == 0)
        return;
    // Values are fetched by column name, so the order here is just the display order, but each
    // name must be a column that Operations returns. ShopQty 5 is shown as "5家"; amounts have no
    // unit.
    const struct {
        const char *caption, *column, *unit;
    } lines[] = {
        {"一共有零售店：", "ShopQty", "家"},
        {"零售总件数为：", "QSaleQty", "件"},
        {"零售总金额为：", "QSaleAmount", ""},
        {"零售退货件数为：", "QSaleOutQty", "件"},
        {"零售现金收款金额为：", "QCashAmount", ""},
        {"零售储值卡收款金额为：", "QCardAmount", ""},
        {"零售银行卡收款金额为：", "QBankCardAmount", ""},
        {"零售其他收款金额为：", "QOrtherAmount", ""},
        {"销售总件数为：", "HSaleQty", "件"},
        {"销售退货件数为：", "HSaleOutQty", "件"},
        {"销售总金额为：", "HSaleAmount", ""},
        {"销售现金收款金额为：", "HCashAmount", ""},
        {"销售银行卡收款金额为：", "HBankCardAmount", ""},
    };
    for (const auto &l : lines)
        addLine(list, QString::fromUtf8(l.caption),
                r.value(0, QLatin1String(l.column)).toString() + QString::fromUtf8(l.unit));
}

void TfrmMainDock::LoadWXPictures()
{
    const qdb::Result r = fw::read({kWXPictures, {}});
    // Pictures are taken only when the lowest WXSysSetID is 1; otherwise both labels stay as they
    // are.
    if (r.rowCount() == 0 || r.value(0, 0).toInt() != 1)
        return;
    const std::pair<QLabel *, int> pictures[] = {{m_ui->Image1, 1}, {m_ui->Image2, 2}};
    for (const auto &[label, column] : pictures) {
        const QByteArray bytes = r.value(0, column).toByteArray();
        if (bytes.isEmpty())
            continue;
        // Empty or undecodable bytes leave the label unchanged. A readable image is fitted inside
        // the label's minimum size with its proportions kept: 300 by 600 in a 150 by 150 label
        // becomes 75 by 150.
        const QImage image = QImage::fromData(bytes);
        if (!image.isNull())
            label->setPixmap(QPixmap::fromImage(image).scaled(label->minimumSize(), Qt::KeepAspectRatio,
                                                              Qt::SmoothTransformation));
    }
}

// ---------------------------------------------------------------- buttons and clicks

namespace {
// Both ends of a range are dates; else the operator is told.
bool rangeGiven(const qui::DateEdit *begin, const qui::DateEdit *end)
{
    // Only emptiness is tested, not whether the begin lies before the end.
    if (!begin->isEmpty() && !end->isEmpty())
        return true;
    ShowInfo(QStringLiteral("请选择开始日期和结束日期！"));
    return false;
}
} // namespace

bool TfrmMainDock::cxButton2Click()
{
    if (!rangeGiven(m_ui->dtBeginDate, m_ui->dtEndDate))
        return false;
    // The right to the figures is asked again on each click. The chart is left out because it
    // follows its own dates and button.
    readLists(AllLists | (HasModuleAccess(QStringLiteral("SeeShopMoney")) ? Figures : 0));
    return true;
}

bool TfrmMainDock::cxButton1Click()
{
    if (!rangeGiven(m_ui->dtSBeginDate, m_ui->dtSEndDate))
        return false;
    // The order matters: the old line is cleared, the series is bound again, and only then is the
    // data read, because the new rows reach the line through the connection made by
    // BindChartSeries.
    UnbindChartSeries();
    BindChartSeries();
    openChart();
    return true;
}

// The CTE r binds each date once, though the day series and the turnover function both use it. For
// 1 to 3 March with sales only on the 2nd, the rows are 0, the amount, 0.
qdb::Connection::Statement TfrmMainDock::chartRead() const
{
    // the turnover day by day, as the figures count it: audited bills,
    // returns negative; every day of the range, one without sales at 0
    return {QStringLiteral("with r as (select ?::date as b, ?::date as e) "
                           "select to_char(d.Day, 'YYYY-MM-DD') as OrderDate, "
                           "Cast(coalesce(t.Amount, 0) As t_money) as Amount "
                           "from r cross join generate_series(r.b, r.e, interval '1 day') as d(Day) "
                           "left join P_SalesTurnover(r.b, r.e) t on t.Day = d.Day::date Order By d.Day"),
            {day(m_ui->dtSBeginDate->value()), day(m_ui->dtSEndDate->value())}};
}

void TfrmMainDock::openChart() { readLists(Chart); }

void TfrmMainDock::BindChartSeries()
{
    // Dropping the former connection first keeps repeated binding from redrawing the chart several
    // times per read.
    disconnect(m_chartConn);
    rptchart::charts().styleLine(LineSeries1);
    m_chartConn = connect(dtsReport, &qdb::DataSet::layoutReset, this, [this] { refillChart(); });
    refillChart();
}

void TfrmMainDock::UnbindChartSeries()
{
    // Disconnected before the clearing, so that a reset of dtsReport cannot refill a line that is
    // being emptied.
    disconnect(m_chartConn);
    rptchart::charts().keepFirstSeries(dbChartLine);
    rptchart::charts().clear(LineSeries1);
}

void TfrmMainDock::refillChart()
{
    // The line and the axes get the same points, so the axes fit exactly what is drawn.
    const rptchart::Points p = rptchart::Read(*dtsReport, ChartXvalue, ChartYvalue);
    rptchart::charts().fillLine(LineSeries1, p);
    rptchart::charts().fitAxes(dbChartLine, p);
}

// The key decides the form: the two alarm words first, then the "BH:" prefix, and anything else is
// taken as a notice number. Notice numbers must therefore never equal an alarm word or start with
// that prefix. A null item or an empty key opens nothing.
void TfrmMainDock::cxListView2Click(QTreeWidgetItem *item)
{
    const QString key = item ? item->text(kKeyColumn) : QString();
    if (key.isEmpty())
        return;
    if (key == QLatin1String("lack") || key == QLatin1String("Over")) {
        FormRegistry::global().open(key == QLatin1String("lack") ? QStringLiteral("frmQryCKGoodsLack")
                                                                  : QStringLiteral("frmQryCKOverTotal"),
                                    OpenMode::Single, this);
    } else if (key.startsWith(QLatin1String("BH:"))) {
        QString code = key;
        // "BH:0012" becomes 0012, the bare card code the filter compares with CardsCode.
        code.remove(QStringLiteral("BH:"));
        ReplaceOwnedForm(QStringLiteral("frmCardsInfo"), this,
                         {QStringLiteral(" CardsCode= ") + QuoteSqlText(code), QString()});
    } else {
        ReplaceOwnedForm(QStringLiteral("frmAfficheInfo"), this,
                         {QStringLiteral(" AfficheNo=") + QuoteSqlText(key), QString()});
    }
}

void TfrmMainDock::cxListView3Click(QTreeWidgetItem *item)
{
    const QString key = item ? item->text(kKeyColumn) : QString();
    if (!key.isEmpty())
        ReplaceOwnedForm(QStringLiteral("frmFZMemory"), this,
                         {QStringLiteral(" FZMemoryNo=") + QuoteSqlText(key), QString()});
}

void TfrmMainDock::cxListView9Click(QTreeWidgetItem *item)
{
    // The caption itself is the filter value, so the text shown in the first column must remain
    // the plain order type.
    const QString type = item ? item->text(0).trimmed() : QString();
    if (!type.isEmpty())
        TfrmQryAllOrderMsg::OpenUnauditedOfType(this, type);
}

// Keeps the choice in the program-wide setting, from which FormShow preselects the entry next
// time.
void TfrmMainDock::suiComboBox1Change() { ProAndFunc::ImeName = m_ui->suiComboBox1->currentText(); }

QUENDO_REGISTER_FORM(TfrmMainDock);
