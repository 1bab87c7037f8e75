/*
 * Describes the front-desk sales, card and cashier reports as constant definitions and builds the
 * monthly retail summary, whose columns are known only once its rows arrive. The definitions are
 * plain data: criteria, SQL name, summed columns and the report or document a row opens,
 * registered so that they can be found by name. The monthly form checks its criteria, calls one of
 * two cursor functions in a transaction, hands the rows to dtsReport and then lays out the grid
 * and binds the charts from the columns it finds. The layout of the rows on show is kept in
 * m_shown, which grid and charts read instead of the radio buttons. It must therefore be set
 * before either is refreshed.
 */
#include "frontdesk/retail/RetailReports.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/Bars3D.h"
#include "shell/forms/ReportCharts.h"
#include "shell/forms/RootQryChart.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>

namespace {

using rpt::Criterion;

// This pair filters on OrderDate. A report dated by another field has to build its own pair, as
// kOverTotal does with OverTime, while keeping the same control names.
Criterion from() { return Criterion::dateFrom(QStringLiteral("dtBeginDate"), QStringLiteral("OrderDate")); }
Criterion to() { return Criterion::dateTo(QStringLiteral("dtEndDate"), QStringLiteral("OrderDate")); }
// The literals hold Chinese captions as UTF-8 bytes, so they are converted explicitly and do not
// depend on the platform's narrow character set.
QString s(const char *text) { return QString::fromUtf8(text); }
QStringList list(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *i : items)
        out << QString::fromUtf8(i);
    return out;
}
// Copied into the detail definitions below while the program's static objects are initialised.
// That runs in order of definition within a source file, so this constant has to stay above them.
const rpt::DocumentDef kReceipt{.form = QStringLiteral("frmQTSaleOrder"), .billField = QStringLiteral("OrderNo")};

// Summary and detail share their criteria controls (names), so a drill
// carries them; the summary's row narrows the detail by its keys.
std::vector<Criterion> goodsCriteria()
{
    return {from(), to(), Criterion::pick(s("edtGoodsName"), s("GoodsName"), s("商品名称"), 7, 21),
            Criterion::pick(s("edtStoreName"), s("StoreName"), s("仓库名称"), 3, 21),
            Criterion::pick(s("edtGoodsType"), s("GoodsTypeAutoCode"), s("商品类别名称"), 10),
            Criterion::text(s("edtGoodsCode"), s("GoodsCode"), s("商品编号"), 21)};
}
std::vector<Criterion> cashierCriteria()
{
    return {from(), to(), Criterion::text(s("edtCashierCode"), s("CashierCode"), s("收银员编号"), 21),
            Criterion::pick(s("edtCashierName"), s("CashierName"), s("收银员名称"), 13, 21)};
}
std::vector<Criterion> employeeCriteria()
{
    return {from(), to(), Criterion::text(s("edtEmployeeCode"), s("EmployeeCode"), s("导购员编号"), 21),
            Criterion::pick(s("edtEmployeeName"), s("EmployeeName"), s("导购员名称"), 60, 21)};
}
std::vector<Criterion> shopTemCriteria()
{
    return {from(), to(), Criterion::text(s("edtShopTemCode"), s("ShopTemCode"), s("柜组编号"), 21),
            Criterion::text(s("edtShopTemName"), s("ShopTemName"), s("柜组名称"), 21)};
}
// With period false only the card code is asked for. The points report uses that form because its
// definition has no period field for a date range to act on.
std::vector<Criterion> cardCriteria(bool period)
{
    std::vector<Criterion> c;
    if (period)
        c = {from(), to()};
    c.push_back(Criterion::text(s("edtCardsCode"), s("CardsCode"), s("卡编号"), 23));
    return c;
}

// The drill target is named by string, so .detail.report must match the .name of the detail
// definition exactly; renaming one means renaming the other. Two keys are passed here because a
// row is identified by goods and store: with the goods code alone the detail would also take in
// that item's sales from other stores.
const rpt::ReportDef kGoodsTotal{
    .name = s("frmQryQTXSGoodsTotal"), .caption = s("前台按商品销售汇总表"), .sql = s("SQLQryQTXSGoodsTotal"),
    .period = s("OrderDate"), .sums = list({"GoodsCode", "Quantity", "DisAmount", "Amount"}), .view = 1,
    .criteria = goodsCriteria(),
    .detail = {.report = s("frmQryQTXSGoodsDetail"),
               .keys = {{s("GoodsCode"), s("GoodsCode")}, {s("StoreName"), s("StoreName")}}}};
const rpt::ReportDef kGoodsDetail{
    .name = s("frmQryQTXSGoodsDetail"), .caption = s("前台销售明细表"), .sql = s("SQLQryQTXSGoodsDetail"),
    .period = s("OrderDate"), .sums = list({"OrderNo", "Quantity", "DisAmount", "Amount"}), .view = 2,
    .criteria = goodsCriteria(), .document = kReceipt};
const rpt::ReportDef kCashierTotal{
    .name = s("frmQryQTXSCashierTotal"), .caption = s("前台收银员收银汇总表"), .sql = s("SQLQryQTXSCashierTotal"),
    .period = s("OrderDate"),
    .sums = list({"CashierCode", "CashAmount", "CardAmount", "BankCardAmount", "CashCardAmount", "RealAmount",
                  "AdjustAmount", "Amount"}),
    .view = 1, .criteria = cashierCriteria(),
    .detail = {.report = s("frmQryQTXSCashierDetail"), .keys = {{s("CashierCode"), s("CashierCode")}}}};
// The summed amount columns are the same as in kCashierTotal, so a cashier's row can be compared
// column by column with the receipts it drills to.
const rpt::ReportDef kCashierDetail{
    .name = s("frmQryQTXSCashierDetail"), .caption = s("前台收银员收款明细表"), .sql = s("SQLQryQTXSCashierDetail"),
    .period = s("OrderDate"),
    .sums = list({"OrderNo", "CashAmount", "CardAmount", "BankCardAmount", "CashCardAmount", "RealAmount",
                  "AdjustAmount", "Amount"}),
    .view = 2, .criteria = cashierCriteria(), .document = kReceipt};
const rpt::ReportDef kEmployeeTotal{
    .name = s("frmQryQTXSEmployeeTotal"), .caption = s("前台按导购员销售汇总"), .sql = s("SQLQryQTXSEmployeeTotal"),
    .period = s("OrderDate"), .sums = list({"EmployeeCode", "Quantity", "Amount"}), .view = 1,
    .criteria = employeeCriteria(),
    .detail = {.report = s("frmQryQTXSEmployeeDetail"), .keys = {{s("EmployeeCode"), s("EmployeeCode")}}}};
const rpt::ReportDef kEmployeeDetail{
    .name = s("frmQryQTXSEmployeeDetail"), .caption = s("前台导购员销售明细表"), .sql = s("SQLQryQTXSEmployeeDetail"),
    .period = s("OrderDate"), .sums = list({"OrderNo", "Quantity", "Amount"}), .view = 2,
    .criteria = employeeCriteria(), .document = kReceipt};
const rpt::ReportDef kShopTemTotal{
    .name = s("frmQryQTXSShopTemTotal"), .caption = s("前台柜组销售汇总表"), .sql = s("SqlQryQTXSShopTemTotal"),
    .period = s("OrderDate"), .sums = list({"ShopTemCode", "Quantity", "Amount"}), .view = 1,
    .criteria = shopTemCriteria(),
    .detail = {.report = s("frmQryQTXSShopTemDetail"), .keys = {{s("ShopTemCode"), s("ShopTemCode")}}}};
const rpt::ReportDef kShopTemDetail{
    .name = s("frmQryQTXSShopTemDetail"), .caption = s("前台柜组销售明细表"), .sql = s("SqlQryQTXSShopTemDetail"),
    .period = s("OrderDate"), .sums = list({"OrderNo", "Quantity", "Amount"}), .view = 2,
    .criteria = shopTemCriteria(), .document = kReceipt};
// Drills to frmQryCardsDetail. The similarly named frmQryCardsTotal is the points report further
// down, not a summary of this one.
const rpt::ReportDef kCardTotal{
    .name = s("frmQryQTCardTotal"), .caption = s("会员卡/储值卡销售汇总表"), .sql = s("SqlQryQTCardTotal"),
    .period = s("OrderDate"), .sums = list({"CardsCode", "CardAmount", "CashAmount", "AdjustAmount", "Amount"}),
    .view = 1, .criteria = cardCriteria(true),
    .detail = {.report = s("frmQryCardsDetail"), .keys = {{s("CardsCode"), s("CardsCode")}}}};
const rpt::ReportDef kCardDetail{
    .name = s("frmQryCardsDetail"), .caption = s("会员卡/储值卡消费明细表"), .sql = s("SqlQryQTCarddetail"),
    .period = s("OrderDate"), .sums = list({"OrderNo", "Quantity", "Amount"}), .view = 2,
    .criteria = cardCriteria(true), .document = kReceipt};
// Has neither a period nor a drill target: it lists cards with their points, narrowed by card code
// at most.
const rpt::ReportDef kCardPoints{
    .name = s("frmQryCardsTotal"), .caption = s("卡类积分情况表"), .sql = s("SqlQryQTCardsTotal"),
    .sums = list({"CardsCode", "PointTotal"}), .criteria = cardCriteria(false)};
// Withdrawals are dated by OverTime, so the period and both date criteria name that field; the
// shared from() and to() would filter on OrderDate.
const rpt::ReportDef kOverTotal{
    .name = s("frmQryQTOverTotal"), .caption = s("前台收银员取款汇总表"), .sql = s("SQLQryQTOverTotal"),
    .period = s("OverTime"), .sums = list({"CashierCode", "GetAmount"}),
    .criteria = {Criterion::dateFrom(s("dtBeginDate"), s("OverTime")), Criterion::dateTo(s("dtEndDate"), s("OverTime")),
                 Criterion::text(s("edtCashierCode"), s("CashierCode"), s("收银员编号"), 21)}};
// Names its chart axes, the shop across and its Amount upwards. It takes no criteria besides the
// two dates.
const rpt::ReportDef kShopSale{
    .name = s("frmQryShopSaleT"), .caption = s("零售店销售汇总表"), .sql = s("SQLQryShopSaleT"),
    .period = s("OrderDate"),
    .sums = list({"ShopCode", "CashAmount", "CardAmount", "BankCardAmount", "CashCardAmount", "RealAmount",
                  "AdjustAmount", "Amount"}),
    .chartX = s("ShopName"), .chartY = s("Amount"), .criteria = {from(), to()}};

// The monthly summary: its own criteria besides these (month, kind, layout).
const rpt::ReportDef kHTSaleTotal{
    .name = s("frmQryHTSaleTotal"), .caption = s("零售月销售汇总表"), .sql = s("SqlQryQTSaleTotal"), .view = 1,
    .criteria = {Criterion::pick(s("suiStore"), s("StoreName"), s("仓  库"), 3, 21),
                 Criterion::text(s("suiEdtOrderNo"), s("GoodsCode"), s("商品编号"), 21),
                 Criterion::pick(s("suiEditGoodsTypeName"), s("GoodsTypeAutoCode"), s("商品类别"), 10),
                 Criterion::text(s("suiEdit1"), s("BrandName"), s("品牌名称"), 21)}};

// Decides which columns get a number's width and a footer sum. Only Decimal counts, so a column of
// another numeric type is laid out like text and not summed.
bool isNumber(const qdb::Field &f) { return f.type() == qdb::FieldType::Decimal; }

} // namespace

QUENDO_REGISTER_REPORT(kGoodsTotal);
QUENDO_REGISTER_REPORT(kGoodsDetail);
QUENDO_REGISTER_REPORT(kCashierTotal);
QUENDO_REGISTER_REPORT(kCashierDetail);
QUENDO_REGISTER_REPORT(kEmployeeTotal);
QUENDO_REGISTER_REPORT(kEmployeeDetail);
QUENDO_REGISTER_REPORT(kShopTemTotal);
QUENDO_REGISTER_REPORT(kShopTemDetail);
QUENDO_REGISTER_REPORT(kCardTotal);
QUENDO_REGISTER_REPORT(kCardDetail);
QUENDO_REGISTER_REPORT(kCardPoints);
QUENDO_REGISTER_REPORT(kOverTotal);
QUENDO_REGISTER_REPORT(kShopSale);
// Registered with its own class because the generic report form cannot serve it. The constructor
// passes the same definition to the base, so both places must name kHTSaleTotal.
QUENDO_REGISTER_REPORT_CLASS(TfrmQryHTSaleTotal, kHTSaleTotal);

// ================================================================ the monthly summary

TfrmQryHTSaleTotal::TfrmQryHTSaleTotal(QWidget *owner, const FormArgs &args)
    : TfrmRootReport(kHTSaleTotal, owner, args)
{
    ChartMostBars = 31; // the rows are the days of one month: each drawn
    auto *box = new QWidget(pnlSimpleQuery);
    box->setObjectName(QStringLiteral("pnlMonthly"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("月份："), box));
    dtBeginDate = new qui::DateEdit(box);
    dtBeginDate->setObjectName(QStringLiteral("dtBeginDate"));
    dtBeginDate->setDisplayFormat(QStringLiteral("yyyy-MM"));
    dtBeginDate->setCalendarPopup(true);
    const QDate today = GetServerTime().date();
    // The box shows only year and month, but a date needs a day, so the first is used. OpenReport
    // formats the month alone and appends its own day, so the day held here does not reach the
    // query.
    dtBeginDate->setValue(QDate(today.year(), today.month(), 1));
    row->addWidget(dtBeginDate);
    // Builds one titled box of radio buttons and stores each button through the address of its
    // member. Qt makes radio buttons exclusive among those with the same parent, so parenting them
    // to their own group box lets the kind and the layout be chosen independently.
    auto group = [&](const char *name, const QString &title, std::initializer_list<std::pair<QRadioButton **, const char *>> buttons) {
        auto *g = new QGroupBox(title, box);
        g->setObjectName(QLatin1String(name));
        auto *l = new QHBoxLayout(g);
        l->setContentsMargins(4, 0, 4, 0);
        for (const auto &[member, text] : buttons) {
            *member = new QRadioButton(QString::fromUtf8(text), g);
            l->addWidget(*member);
        }
        row->addWidget(g);
    };
    group("suiRdpTotal", QStringLiteral("汇总方式"),
          {{&rbStore, "按仓库"}, {&rbGoods, "按商品"}, {&rbBrand, "按品牌"}, {&rbType, "按类别"}});
    group("suirdpDAte", QStringLiteral("日期排列"), {{&rbVertical, "竖排"}, {&rbHorizontal, "横排"}});
    // Both groups need a checked button from the start: the first opening queries by store with
    // the days down the rows.
    rbStore->setChecked(true);
    rbVertical->setChecked(true);
    chkHideZero = new QCheckBox(QStringLiteral("不显示0值"), box);
    chkHideZero->setObjectName(QStringLiteral("chkHideZero"));
    row->addWidget(chkHideZero);
    suiRkRLeft = new QSlider(Qt::Horizontal, box);
    suiRkRLeft->setObjectName(QStringLiteral("suiRkRLeft"));
    suiRkRLeft->setRange(0, 360);
    suiRkRLeft->setValue(30);
    suiRkRLeft->setFixedWidth(120);
    suiRkRLeft->setToolTip(QStringLiteral("三维旋转"));
    suiRkRLeft->setVisible(TfrmRootQryChart::Can3D());
    row->addWidget(suiRkRLeft);
    row->addStretch(1);
    // addWidget moves the box from its first parent to the criteria panel. Without a layout there,
    // it is only given the new parent.
    pnlCriteria->layout() ? pnlCriteria->layout()->addWidget(box) : void(box->setParent(pnlCriteria));
    // Ticking the box changes the labels of charts already drawn; the data is not queried again.
    connect(chkHideZero, &QCheckBox::toggled, this, [this] { applyHideZero(); });
    connect(suiRkRLeft, &QSlider::valueChanged, this, &TfrmQryHTSaleTotal::suiRkRLeftChange);
    // its functions take only the criteria above: no advanced find
    suitbAdd->setVisible(false);
    bQuery->setEnabled(false);
    // printing is the grid's, titled by the explanation
    suitbPrint->setMenu(nullptr);
    suitbPrint->setPopupMode(QToolButton::DelayedPopup);
    connect(bPrint, &QAction::triggered, this, &TfrmQryHTSaleTotal::bPrintExecute);
}

// Defined here and not in the header because the header only forward-declares Bars3DView, and
// unique_ptr needs the complete type to delete it.
TfrmQryHTSaleTotal::~TfrmQryHTSaleTotal() = default;

// The base runs first and the settings after it are applied on top, so the order matters: the
// print menu and the find action set in the constructor are set again here.
void TfrmQryHTSaleTotal::IniForm()
{
    TfrmRootReport::IniForm();
    layOutGrid();
    pgChart->setCurrentIndex(0);
    suitbPrint->setMenu(nullptr); // no templates: the grid is printed
    bQuery->setEnabled(false);    // no advanced find (the rights set the actions on show)
}

// Vertical is the fallback whenever the horizontal button is not checked. This is the choice for
// the next query; the rows on show may have the other layout, kept in m_shown.
TfrmQryHTSaleTotal::Layout TfrmQryHTSaleTotal::layout() const
{
    return rbHorizontal->isChecked() ? Layout::Horizontal : Layout::Vertical;
}

// The result goes to the server function as a number, Store 1 to GoodsType 4, so the order of the
// enum is part of that call. Store is the fallback when none of the other three is checked.
TfrmQryHTSaleTotal::Kind TfrmQryHTSaleTotal::kind() const
{
    return rbGoods->isChecked() ? Kind::Goods : rbBrand->isChecked() ? Kind::Brand
                                            : rbType->isChecked()    ? Kind::GoodsType
                                                                     : Kind::Store;
}

// The condition passed in is ignored, since the server functions take only the six bound values.
// Each check and the query itself can return early, and dtsReport is touched only after the fetch
// has succeeded, so the former rows, grid and charts stay as they were on a refusal or a database
// error.
void TfrmQryHTSaleTotal::OpenReport(const QString &)
{
    const QDate month = dtBeginDate->value();
    // The month box can be emptied, which yields an invalid date.
    if (!month.isValid()) {
        ShowInfo(QStringLiteral("请选择月份！"));
        return;
    }
    // Reads a criterion's box by object name, trimmed. A name that is not found counts as an empty
    // criterion, so these names must match those in kHTSaleTotal.
    const auto text = [this](const char *name) {
        auto *e = findChild<QLineEdit *>(QLatin1String(name));
        return e ? e->text().trimmed() : QString();
    };
    const QString store = text("suiStore"), goods = text("suiEdtOrderNo"), brand = text("suiEdit1");
    // The box shows the type's name while the function is given strGoodsTypeNo. Testing the box
    // first means that clearing it drops the filter even if strGoodsTypeNo still holds the last
    // choice.
    const QString type = text("suiEditGoodsTypeName").isEmpty() ? QString() : strGoodsTypeNo;
    const Layout shape = layout();
    // By goods with the days down the rows, every item becomes a column, so at least one of goods,
    // type or brand must narrow it. A store alone is not enough. With the days across, items are
    // rows and the check does not apply.
    if (shape == Layout::Vertical && kind() == Kind::Goods && goods.isEmpty() && type.isEmpty() && brand.isEmpty()) {
        ShowInfo(QStringLiteral("选择商品竖排时必须输入商品相关查询条件,并尽可能输入准确查询条件！"));
        return;
    }
    m_call = shape == Layout::Horizontal ? QStringLiteral("Select P_QryHTSaleTotal(?,?,?,?,?,?)")
                                         : QStringLiteral("Select P_QryHTSaleTotal_2(?,?,?,?,?,?)");
    // The order must follow the function's parameters: month, kind, store, type, goods, brand. For
    // March 2024 by brand the first two values are "2024-03-1" and 3.
    m_values = {QString(month.toString(QStringLiteral("yyyy-MM")) + QStringLiteral("-1")), int(kind()), store, type, goods,
                brand};
    qdb::Connection &conn = DMFM.PADOConnetion1;
    qdb::Result rows;
    try {
        // the cursor lives in the function's transaction
        qdb::inTransaction(conn, [&] {
            // The function returns the cursor's name, which the next two statements use as a
            // quoted identifier. Quoting keeps capitals and blanks in the name, and a quote inside
            // it is doubled, so a"b is written as "a""b".
            const QString cursor = conn.scalar(m_call, m_values).toString();
            rows = conn.query(QStringLiteral("Fetch All From \"%1\"").arg(QString(cursor).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
            conn.execute(QStringLiteral("Close \"%1\"").arg(QString(cursor).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
        });
    } catch (const qdb::DbError &e) {
        ShowError(QStringLiteral("打开数据失败！原因：") + e.message());
        return;
    }
    // In either layout the charts let go of their columns before the data set is closed, because
    // the new rows may not have columns of those names.
    if (shape == Layout::Horizontal) {
        lslLegend.clear();
        UnbindChartSeries();
    } else {
        UnbindChartSeries();
    }
    dtsReport->close();
    dtsReport->openResult(rows);
    // Set before layOutGrid and BindChartSeries, which both read it. They cannot ask layout(), as
    // the user may switch the radio buttons after the query while the old rows are still on show.
    m_shown = shape;
    layOutGrid();
    if (shape == Layout::Vertical)
        BindChartSeries();
    // A successful query replaces whatever a drill had selected, so its condition and explanation
    // are dropped. The early returns above leave them in place, along with the rows they describe.
    DrillQuerystr.clear();
    DrillQueryExplain.clear();
}

// The report grid takes its columns from the rows fetched, not from a layout stored under DataNo.
// Other grids of the form keep the base's handling.
void TfrmQryHTSaleTotal::initDbGrid(qui::TDBGrid *grid, const QString &DataNo)
{
    if (grid != dbgReport) {
        TfrmRootReport::initDbGrid(grid, DataNo);
        return;
    }
    layOutGrid();
}

// Rebuilds columns and footers from the open data set, so it has to run again after each query.
// Without an open data set it leaves the grid alone.
void TfrmQryHTSaleTotal::layOutGrid()
{
    if (!dtsReport->active())
        return;
    qdb::DataSet &ds = *dtsReport;
    std::vector<qui::GridColumn> cols;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const qdb::Field &f = ds.field(i);
        qui::GridColumn c;
        c.fieldName = f.name();
        // the days across are D1 ... D31, shown as "1日" ...
        static const QRegularExpression day(QStringLiteral("^D([0-9]{1,2})$"));
        // D7 becomes "7日" and D31 "31日", while a name such as D123 or Day1 does not match and is
        // shown as it is. The label is also set on the field, so grid and data set use the same
        // caption.
        const QRegularExpressionMatch m = day.match(f.name());
        c.caption = m.hasMatch() ? m.captured(1) + QStringLiteral("日") : f.name();
        if (m.hasMatch())
            ds.field(i).displayLabel = c.caption;
        // Hidden in the grid only. The field stays in the data set and still counts in
        // fieldCount() and in the positions used below and by the charts.
        c.visible = f.name() != QLatin1String("M");
        c.readOnly = true;
        c.tag = i + 1;
        // Days across need narrow number columns: 31 of them at 40 take 1240, where 70 would take
        // 2170. In that layout the second column, if it is text, gets 130.
        if (i == 0)
            c.width = 90;
        else if (isNumber(f))
            c.width = m_shown == Layout::Horizontal ? 40 : 70;
        else
            c.width = m_shown == Layout::Horizontal && i == 1 ? 130 : 90;
        cols.push_back(std::move(c));
    }
    dbgReport->setColumns(cols);
    // The first two columns stay in view while scrolling sideways, but only when there are more
    // than three; with three or fewer nothing is frozen.
    dbgReport->setFrozenCols(ds.fieldCount() > 3 ? 2 : 0);
    dbgReport->clearFooters();
    if (ds.fieldCount() > 0)
        dbgReport->setFooter(ds.field(0).name(), qui::FooterKind::Text, QStringLiteral("合计"));
    // Starts at 1 because the first column's footer holds the "合计" text, which a sum would
    // replace.
    for (int i = 1; i < ds.fieldCount(); ++i)
        if (isNumber(ds.field(i)))
            dbgReport->setFooter(ds.field(i).name(), qui::FooterKind::Sum);
    dbgReport->setFooterVisible(true);
}

// Takes the first field for the X axis and the third for the values, hence the minimum of three
// fields. The checks are repeated here, although OpenReport calls this for the vertical layout
// only, because the method is also a virtual of the base. When they fail, the names are cleared so
// that no column of an earlier query stays bound.
void TfrmQryHTSaleTotal::BindChartSeries()
{
    // the charts follow the days down the rows ("竖排") only
    if (m_shown != Layout::Vertical || !dtsReport->active() || dtsReport->fieldCount() < 3) {
        ChartXvalue.clear();
        ChartYvalue.clear();
        lslLegend.clear();
        return;
    }
    ChartXvalue = dtsReport->field(0).name();
    ChartYvalue = dtsReport->field(2).name();
    TfrmRootReport::BindChartSeries();
}

void TfrmQryHTSaleTotal::UnbindChartSeries()
{
    TfrmRootReport::UnbindChartSeries();
    lslLegend.clear();
}

// The base draws the first amount column, and this adds the others on top, so the base call has to
// come first. The legend list is started afresh each time and grows in step with the series.
void TfrmQryHTSaleTotal::DrawCharts()
{
    TfrmRootReport::DrawCharts();
    lslLegend = QStringList{ChartYvalue};
    const rptchart::Charts &charts = rptchart::charts();
    charts.setName(LineSeries1, ChartYvalue);
    // a series for every further amount column but the total (the last)
    qdb::DataSet &ds = *dtsReport;
    // Field 2 is already drawn and the last field is the total, so with 7 fields this looks at 3,
    // 4 and 5. With 4 fields the range is empty and only the first series remains. Columns without
    // "金额" in their name are skipped.
    for (int i = 3; i <= ds.fieldCount() - 2; ++i) {
        const QString name = ds.field(i).name();
        if (!name.contains(QStringLiteral("金额")))
            continue;
        // The hue comes from the number of series so far: the list holds one name at the first
        // added series, giving 67, then 134, 201, 268, 335 and, past the full circle, 402 - 360 =
        // 42. The name must be appended after this line, or the hues shift.
        AddChartColumn(name, QColor::fromHsv((lslLegend.size() * 67) % 360, 200, 200));
        lslLegend << name;
    }
    // several series: each named in the legend by the list's texts
    charts.nameLegend(dbChartLine, lslLegend);
    charts.nameLegend(dbChartBar, lslLegend);
    charts.spreadPies(dbCharPie);
    // The series have just been added, so the check box's present state is applied to them here.
    applyHideZero();
    // The 3-D view is made at the first drawing that can show it and then kept. If MakeBars3D
    // returns nothing, the block is skipped and the next drawing tries again.
    if (m_3d || (TfrmRootQryChart::Can3D() && (m_3d = MakeBars3D(pgChart)))) {
        // The kept view is added to the pages once; later drawings only give it new values.
        if (pgChart->indexOf(m_3d->widget()) < 0)
            pgChart->addWidget(m_3d->widget());
        const rptchart::Points p = rptchart::Read(ds, ChartXvalue, ChartYvalue, rptchart::AllRows(ds));
        m_3d->setValues(p.values, ChartYvalue, p.labels);
        // Slider moves made before the view existed had no effect, so the present position is
        // applied now.
        suiRkRLeftChange(suiRkRLeft->value());
    }
}

// Before the charts are drawn there is nothing to change, and a tick made then takes effect
// through the call in DrawCharts. The setting reaches the labels of the line and pie charts.
void TfrmQryHTSaleTotal::applyHideZero()
{
    if (!dbChartLine)
        return;
    const bool hide = chkHideZero->isChecked();
    rptchart::charts().hideZeroLabels(dbChartLine, hide);
    rptchart::charts().hideZeroLabels(dbCharPie, hide);
}

// The slider's 0 to 360 becomes the middle camera value while the other two stay fixed. Without a
// 3-D view the move is ignored.
void TfrmQryHTSaleTotal::suiRkRLeftChange(int position)
{
    if (m_3d)
        m_3d->setCamera(100.f, float(position), 30.f);
}

// The heading is the explanation of the query, or the window title when there is none;
// bPrintExecute chooses it the same way, so paper and PDF match.
bool TfrmQryHTSaleTotal::PrintToPdf(const QString &fileName) const
{
    return dbgReport->printToPdf(fileName, lblExplain->text().isEmpty() ? windowTitle() : lblExplain->text());
}

void TfrmQryHTSaleTotal::bPrintExecute()
{
    if (!CanPrint())
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    const QString title = lblExplain->text().isEmpty() ? windowTitle() : lblExplain->text();
    // The preview asks for painting when it opens and again when page settings change, so the grid
    // is printed anew each time. The title is captured by value and stays the same throughout.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this, title](QPrinter *p) { dbgReport->print(p, title); });
    // Blocks until the preview is closed, which keeps the printer and the dialog, both local
    // objects, alive while they are in use.
    preview.exec();
}
