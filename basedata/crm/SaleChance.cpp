/*
 * Edits one sales chance together with its goods lines, keeping the amounts in step while the user
 * types. IniForm opens the lines and hooks change handlers onto five input fields; a change there
 * runs lineChanged, which works out the line and calls SumLines to carry the total into the
 * chance's own record. On saving, BeforeSave settles the line being typed and sums again, then
 * AfterBaseSave deletes the stored lines and inserts those on screen. A blank line may stand at
 * the end of the grid, so summing and saving both pass over lines without GoodsNo.
 */
#include "basedata/crm/SaleChance.h"
#include "ui_TfrmKHSaleChance.h"

#include "basedata/forms/SelectBaseNOrder.h"
#include "platform/db/Decimal.h"
#include "platform/ui/DBGrid.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/DataSetUtils.h"
#include "shell/framework/Rights.h"

#include <QMenu>

namespace {

// IniForm appends its Where clause to this text. The left join keeps a line in the list even when
// its goods record is not found; its code and name are then null.
const QString kLinesSQL =
    QStringLiteral(" Select a.*,b.GoodsCode,b.GoodsName From KHSaleChanceDetail  a  Left Join JBGoods   b On "
                   "a.GoodsNo=b.GoodsNo");

// the columns whose change recalculates the line
const char *const kInputs[] = {"Quantity", "WePrice", "WeAmount", "ClientPrice", "ClientAmount"};

// The columns open to typing are the five inputs of kInputs and Memo. The others are filled by the
// goods lookup or worked out by lineChanged, so they are read-only.
std::vector<qui::GridColumn> lineColumns()
{
    struct Spec {
        const char *field, *caption;
        int width;
        bool readOnly;
    };
    const Spec specs[] = {{"GoodsName", "商品名称", 160, true},        {"CPrice", "成本价", 70, true},
                          {"Quantity", "数量", 60, false},             {"CAmount", "成本金额", 80, true},
                          {"WePrice", "我方报价|单价", 70, false},     {"WeAmount", "我方报价|金额", 80, false},
                          {"ClientPrice", "客户报价|单价", 70, false}, {"ClientAmount", "客户报价|金额", 80, false},
                          {"DiffAmount", "报价差额", 80, true},        {"Memo", "备注", 160, false}};
    std::vector<qui::GridColumn> cols;
    for (const Spec &s : specs) {
        qui::GridColumn c;
        c.fieldName = QLatin1String(s.field);
        c.caption = QString::fromUtf8(s.caption);
        c.width = s.width;
        c.readOnly = s.readOnly;
        cols.push_back(c);
    }
    return cols;
}

ClientRecordDef saleChanceDef()
{
    ClientRecordDef d;
    d.name = QStringLiteral("frmKHSaleChance");
    d.required = {{QStringLiteral("Theme"), QStringLiteral("主题不能为空")},
                  {QStringLiteral("ChanceLevelNo"), QStringLiteral("机会等级不能为空")}};
    d.mainField = QStringLiteral("Theme");
    d.continueInput = false;
    return d;
}

// A number of the line: null counts as 0.
qdb::Decimal num(const qdb::Field &f)
{
    const std::optional<qdb::Decimal> d = qdb::Decimal::fromVariant(f.value());
    return d ? *d : qdb::Decimal();
}

// The scale a column stores (its values are rounded to it once, by the rule).
int scaleOf(const qdb::Field &f) { return f.scale() >= 0 ? f.scale() : qdb::Decimal::kMaxScale; }

} // namespace

// Builds the grid, its data set and the popup menu but opens no data; the lines come with IniForm,
// which needs the edit mode and the key.
TfrmKHSaleChance::TfrmKHSaleChance(QWidget *owner)
    : TfrmRootClientSet(saleChanceDef(), owner), m_ui(std::make_unique<Ui::TfrmKHSaleChance>())
{
    setUpRecord(*m_ui);
    dbgDetail = m_ui->dbgDetail;
    dtsDetail = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsDetail->setObjectName(QStringLiteral("dtsDetail"));
    dbgDetail->setDataSet(dtsDetail);
    dbgDetail->setColumns(lineColumns());
    dbgDetail->setFooterVisible(true);
    dbgDetail->setFooter(QStringLiteral("DiffAmount"), qui::FooterKind::Sum);
    dbgDetail->setAutoSortMarking(false);
    markEditControl(dbgDetail);

    popDetail = new QMenu(this);
    popDetail->setObjectName(QStringLiteral("popDetail"));
    NAddLine = popDetail->addAction(QStringLiteral("新增"));
    NAddLine->setObjectName(QStringLiteral("NAddLine"));
    NDeleteLine = popDetail->addAction(QStringLiteral("删除行"));
    NDeleteLine->setObjectName(QStringLiteral("NDeleteLine"));
    connect(NAddLine, &QAction::triggered, this, [this] {
        // Without a current cell the column is -1, which must not reach dbgDetail->column(). As
        // with the double click below, goods are added only from the GoodsName column.
        const int col = dbgDetail->currentIndex().column();
        if (col >= 0 && dbgDetail->column(col).fieldName == QLatin1String("GoodsName"))
            AddGoodsLine();
    });
    connect(NDeleteLine, &QAction::triggered, this, &TfrmKHSaleChance::DeleteLine);
    dbgDetail->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as this grid the position arrives in viewport coordinates, so the
    // viewport does the mapping to the screen.
    connect(dbgDetail, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { popDetail->popup(dbgDetail->viewport()->mapToGlobal(pos)); });
    connect(dbgDetail, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && dbgDetail->column(index.column()).fieldName == QLatin1String("GoodsName"))
            AddGoodsLine();
    });
}

TfrmKHSaleChance::~TfrmKHSaleChance() = default;

// Mode 1 is the one IniForm opens without stored lines, for a new chance; mode 2 changes a stored
// one. In other modes the lines can only be looked at.
bool TfrmKHSaleChance::linesEditable() const { return intEdit == 1 || intEdit == 2; }

// The base class goes first and opens the chance; then the lines are opened afresh for the present
// mode and key.
void TfrmKHSaleChance::IniForm()
{
    TfrmRootClientSet::IniForm();
    qdb::DataSet &lines = *dtsDetail;
    lines.close();
    lines.setConnection(&DMFM.PADOConnetion1);
    // The condition 1=2 matches no row but still delivers the columns, so a new chance starts with
    // an empty set whose fields can be masked, hooked and filled.
    if (intEdit == 1)
        lines.open(kLinesSQL + QStringLiteral("  Where 1=2"));
    else
        lines.open(kLinesSQL + QStringLiteral("  Where SaleChanceNo=?"), {strKeyValue});
    // Masking and hooking look fields up by name, so both have to follow the open.
    MaskCostPriceFields(lines, QStringLiteral("CPrice"), QStringLiteral("CAmount"));
    for (const char *name : kInputs)
        lines.fieldByName(QLatin1String(name)).onChange = [this](qdb::Field &f) { lineChanged(f); };
    // In view mode the grid is read-only yet enabled, so the lines can still be scrolled and
    // selected.
    dbgDetail->setReadOnly(!linesEditable());
    dbgDetail->setEnabled(true);
}

// Works out the line after one input changed. With quantity 3, our price 10 and the client's price
// 8 the amounts become 30 and 24 and the difference 6. Typing 45 as our amount then sets our price
// to 15 and the difference to 21, leaving the client's side alone.
void TfrmKHSaleChance::lineChanged(qdb::Field &f)
{
    qdb::DataSet &l = *dtsDetail;
    qdb::Field &qty = l.fieldByName(QStringLiteral("Quantity")), &cPrice = l.fieldByName(QStringLiteral("CPrice")),
               &cAmount = l.fieldByName(QStringLiteral("CAmount")), &wePrice = l.fieldByName(QStringLiteral("WePrice")),
               &weAmount = l.fieldByName(QStringLiteral("WeAmount")),
               &clPrice = l.fieldByName(QStringLiteral("ClientPrice")),
               &clAmount = l.fieldByName(QStringLiteral("ClientAmount")),
               &diff = l.fieldByName(QStringLiteral("DiffAmount"));
    // the handlers of the five inputs are off while the line is worked out
    const qdb::FieldEventsOff off{&qty, &wePrice, &weAmount, &clPrice, &clAmount};
    // The product is rounded to the scale of the amount column, with a null quantity or price
    // counting as 0.
    auto amount = [&](qdb::Field &price, qdb::Field &target) {
        target.setValue(QVariant::fromValue(qdb::Decimal::mul(num(qty), num(price), scaleOf(target))));
    };
    auto price = [&](qdb::Field &amountField, qdb::Field &target) {
        // With a zero or null quantity no price can be derived, so the old price stays and the
        // typed amount stands.
        if (!num(qty).isZero())
            target.setValue(QVariant::fromValue(qdb::Decimal::div(num(amountField), num(qty), scaleOf(target))));
    };
    const QString name = f.name();
    // A new quantity keeps the three prices and recalculates the three amounts; the cost amount is
    // recalculated in this branch only.
    if (name.compare(QLatin1String("Quantity"), Qt::CaseInsensitive) == 0) {
        amount(cPrice, cAmount);
        amount(wePrice, weAmount);
        amount(clPrice, clAmount);
    } else if (name.compare(QLatin1String("WePrice"), Qt::CaseInsensitive) == 0) {
        amount(wePrice, weAmount);
    } else if (name.compare(QLatin1String("ClientPrice"), Qt::CaseInsensitive) == 0) {
        amount(clPrice, clAmount);
    } else if (name.compare(QLatin1String("WeAmount"), Qt::CaseInsensitive) == 0) {
        price(weAmount, wePrice);
    } else if (name.compare(QLatin1String("ClientAmount"), Qt::CaseInsensitive) == 0) {
        price(clAmount, clPrice);
    }
    // Taken from the rounded amounts, so the difference agrees with the figures shown in the line.
    diff.setValue(QVariant::fromValue(num(weAmount) - num(clAmount)));
    // the chance's difference follows
    SumLines();
}

void TfrmKHSaleChance::AddGoodsLine()
{
    if (!linesEditable() || !dtsDetail->active())
        return;
    qdb::DataSet found;
    if (!LookupGoods(QStringLiteral("GoodsName"), QString(), QString(), found) || found.isEmpty())
        return;
    qdb::DataSet &l = *dtsDetail;
    // Settles a line still being edited, so that the search for duplicates below reads posted
    // rows.
    l.checkBrowseMode();
    const QVariant goods = found.value(QStringLiteral("GoodsNo"));
    const int goodsCol = l.fieldIndex(QStringLiteral("GoodsNo"));
    for (int r = 0; r < l.recordCount(); ++r)
        if (l.valueAt(r, goodsCol).toString() == goods.toString()) {
            ShowInfo(QStringLiteral("已存在该商品！"));
            return;
        }
    // the empty line at the end takes the goods, else a new one
    l.last();
    if (l.isEmpty() || !l.fieldByName(QStringLiteral("GoodsNo")).isNull())
        l.append();
    else
        l.edit();
    // Quantity is set after CPrice, so that its change handler finds the new cost when it works
    // out CAmount.
    l.setValue(QStringLiteral("GoodsNo"), goods);
    l.setValue(QStringLiteral("GoodsCode"), found.value(QStringLiteral("GoodsCode")));
    l.setValue(QStringLiteral("GoodsName"), found.value(QStringLiteral("GoodsName")));
    l.setValue(QStringLiteral("CPrice"), found.value(QStringLiteral("CostPrice")));
    l.setValue(QStringLiteral("Quantity"), 0);
    l.post();
    // Leaves a blank line at the end, which the next call fills: after goods A and then B the grid
    // holds A, B and a blank line.
    l.append();
    l.post();
}

void TfrmKHSaleChance::DeleteLine()
{
    if (!linesEditable() || !dtsDetail->active() || dtsDetail->isEmpty())
        return;
    if (dtsDetail->state() != qdb::DataSet::Browse)
        dtsDetail->cancel();
    if (!dtsDetail->isEmpty())
        dtsDetail->deleteRecord();
    // Removing a line changes no input field, so no handler does the summing here.
    SumLines();
}

void TfrmKHSaleChance::SumLines()
{
    // the chance's difference is the sum over the lines with goods
    qdb::DataSet &l = *dtsDetail;
    qdb::DecimalSum sum;
    const int goodsCol = l.fieldIndex(QStringLiteral("GoodsNo")), diffCol = l.fieldIndex(QStringLiteral("DiffAmount"));
    const bool editing = l.state() == qdb::DataSet::Edit || l.state() == qdb::DataSet::Insert;
    for (int r = 0; r < l.recordCount(); ++r) {
        // the line being typed counts with what it holds now
        const bool current = editing && r == l.recNo();
        const QVariant goods = current ? l.field(goodsCol).value() : l.valueAt(r, goodsCol);
        const QVariant diff = current ? l.field(diffCol).value() : l.valueAt(r, diffCol);
        if (!goods.isNull())
            if (const std::optional<qdb::Decimal> d = qdb::Decimal::fromVariant(diff))
                sum.add(*d);
    }
    // Without a line that counts, the total is 0 rather than null.
    const qdb::Decimal total = sum.isEmpty() ? qdb::Decimal() : sum.result();
    const std::optional<qdb::Decimal> shown = qdb::Decimal::fromVariant(dtsBaseInfo->value(QStringLiteral("DiffAmount")));
    // An unchanged total leaves the chance's record out of edit mode. A null difference does not
    // count as equal, so it is replaced even by 0.
    if (shown && *shown == total && !dtsBaseInfo->fieldByName(QStringLiteral("DiffAmount")).isNull())
        return;
    editRow();
    dtsBaseInfo->setValue(QStringLiteral("DiffAmount"), QVariant::fromValue(total));
}

// Posting the current line comes before the sum, so the chance is written with a total that
// includes what was typed last.
void TfrmKHSaleChance::BeforeSave()
{
    TfrmRootClientSet::BeforeSave();
    dtsDetail->checkBrowseMode();
    SumLines();
}

void TfrmKHSaleChance::AfterBaseSave()
{
    // the stored lines are replaced by the lines on screen that have goods
    qdb::Connection &conn = DMFM.PADOConnetion1;
    qdb::DataSet &l = *dtsDetail;
    // Read from the chance's record rather than from strKeyValue, so the lines carry the number
    // the record itself holds.
    const QVariant key = dtsBaseInfo->value(QStringLiteral("SaleChanceNo"));
    conn.execute(QStringLiteral("Delete From KHSaleChanceDetail Where SaleChanceNo=?"), {key});
    // Leaves out the blank lines for both the loop and the insert, so the filter has to stay on
    // until the insert is done.
    SetDataSetFilter(l, QStringLiteral("GoodsNo<>Null"));
    try {
        // Lines added on screen do not carry the chance's number yet; lines that already have it
        // are not touched.
        for (l.first(); !l.eof(); l.next())
            if (l.value(QStringLiteral("SaleChanceNo")) != key) {
                l.edit();
                l.setValue(QStringLiteral("SaleChanceNo"), key);
                l.post();
            }
        ExecDataSetSQL(conn, BuildInsertSQL(conn, QStringLiteral("KHSaleChanceDetail"), l), l);
    } catch (...) {
        // The filter comes off on failure too, so the grid shows its lines again, and the rethrow
        // lets the caller's transaction fail.
        SetDataSetFilter(l, QString());
        throw;
    }
    SetDataSetFilter(l, QString());
}
