/*
 * Runs a stock count in which the bill holds the store's book quantities and separate count sheets
 * supply the counted ones. A new bill is filled from the store by suibtCreateGoodsClick and saved;
 * CheckCountSheets later merges the audited sheets into its lines. AuditOrder repeats that merge,
 * has differences confirmed and saves before the base form posts the stored lines. CheckAction
 * then compares those lines with the sheets once more, so a sheet changed in between stops the
 * audit. ReadCountTotals serves both the merge and this last check, which keeps their figures
 * comparable.
 */
#include "documents/stock/CKAllCheck.h"
#include "ui_TfrmCKAllCheck.h"

#include "documents/stock/CheckDialogs.h"
#include "documents/framework/DocHelpers.h"
#include "documents/stock/StockRules.h"
#include "platform/ui/DBGrid.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/DataSetUtils.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/menu/FormRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>

using namespace doc;
using namespace doc::step;
using posting::InOut;
using posting::JX;
using posting::Marks;
using qdb::Decimal;

namespace {

const QString kChanged = QStringLiteral("盘点数据已变化，请重新审核！");
const QString kNoSheets = QStringLiteral("没有找到该单的盘点数据录入单(方法2),请先录入盘点数据！");
const QString kUnaudited = QStringLiteral("该单的盘点数据录入单(方法2)有单据未审核,请先审核！");

// EndTime: the audit's time, or none (the un-audit).
Step endTime(bool set)
{
    // The time is the action's own, written on the action's connection; the un-audit binds a null
    // and so clears the column.
    return Own{[set](ActionContext &ctx) {
        ctx.conn.execute(QStringLiteral("UpDate CKWholeCheck Set EndTime=? Where OrderNo=?"),
                         {set ? QVariant(ctx.when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))) : QVariant(),
                          ctx.orderNo});
    }};
}

// A list entry: five blanks, the line's number in six places, the goods' name.
QString entry(int number, const QString &name)
{
    // Number 7 gives "7" and five blanks before the name. Padding never cuts, so a number of six
    // or more digits stays whole but runs straight into the name.
    return QStringLiteral("     ") + QString::number(number).leftJustified(6) + name + QStringLiteral("\r\n");
}

// The goods columns of a snapshot or appended line, from a row of the goods.
const char *const kGoodsColumns[] = {"GoodsNo", "GoodsCode", "GoodsName", "BarCode", "Model", "BaseUnit",
                                     "SmallUnit", "SmallUnitQty", "BigUnit", "BigUnitQty", "ProduceArea", "ProduceName"};

} // namespace

CountTotals ReadCountTotals(qdb::Connection &c, const QString &wholeOrderNo)
{
    // Both queries go out in one call. The first adds up audited sheets per goods, so sheets with
    // 3 and 5 of a goods give 8. The second only asks whether an unaudited sheet with at least one
    // goods line exists; a sheet without goods lines does not hold up the bill.
    CountTotals t;
    const std::vector<qdb::Result> r = c.queryAll(
        {{QStringLiteral("Select a.GoodsNo, Sum(a.Quantity) From CKSaveCheckDetail a Join CKSaveCheck b On a.OrderNo=b.OrderNo "
                         "Where IsNull(b.CheckFlag,0)=1 And b.WholeOrderNo=? And a.GoodsNo Is Not Null Group By a.GoodsNo"),
          {wholeOrderNo}},
         {QStringLiteral("Select 1 From CKSaveCheck b Where IsNull(b.CheckFlag,0)=0 And b.WholeOrderNo=? "
                         "And Exists (Select 1 From CKSaveCheckDetail a Where a.OrderNo=b.OrderNo And a.GoodsNo Is Not Null) "
                         "Limit 1"),
          {wholeOrderNo}}});
    for (int i = 0; i < r[0].rowCount(); ++i)
        t.counted.insert(r[0].value(i, 0).toString(), Decimal::fromVariant(r[0].value(i, 1)).value_or(Decimal()));
    t.unaudited = r[1].rowCount() > 0;
    return t;
}

// A line with book quantity 10 and count 8 carries -2: the audit books it as In, which lowers the
// store by 2, and the un-audit books the same -2 as Out, which restores it. Hence zero and
// negative quantities are normal here.
const DocDef kCKAllCheck{
    .name = QStringLiteral("frmCKAllCheck"),
    .caption = QStringLiteral("仓库盘点单（方法2）"),
    .master = {QStringLiteral("CKWholeCheck"), QStringLiteral("SQLCKWholeCheck")},
    .lines = {QStringLiteral("CKWholeCheckDetail"), QStringLiteral("SQLCKWholeCheckDetail")},
    .footer = stock::CountFooter(),
    .totals = {{QStringLiteral("Amount"), QStringLiteral("CKAmount")}},
    .rules = stock::Rules({}),
    .zeroQuantity = true,
    .stockTaking = true,
    .red = false,
    // the stored lines' differences (counted - book) into the store, at once
    .postings = {{Action::Audit, {}, BillStock{InOut::In, false, JX::Stock, Marks::Audit}},
                 {Action::Audit, {}, endTime(true)},
                 {Action::UnAudit, {}, BillStock{InOut::Out, false, JX::Stock, Marks::UnAudit}},
                 {Action::UnAudit, {}, endTime(false)}},
    .finder = QStringLiteral("frmSelectCKAllCheck"),
    .finderWhere = QStringLiteral(" 1=1 "),
};

TfrmCKAllCheck::TfrmCKAllCheck(QWidget *parent) : TfrmStockBill(kCKAllCheck, QStringLiteral("盘 点单( 方法2)"), parent)
{
    auto *ui = setUpHeader<Ui::TfrmCKAllCheck>();
    suibtCreateGoods = ui->suibtCreateGoods;
    suibtDistrCheck = ui->suibtDistrCheck;
    connect(suibtCreateGoods, &QPushButton::clicked, this, &TfrmCKAllCheck::suibtCreateGoodsClick);
    connect(suibtDistrCheck, &QPushButton::clicked, this, &TfrmCKAllCheck::suibtDistrCheckClick);
}

void TfrmCKAllCheck::SetsuiToolar(int intType)
{
    // The base sets its buttons and the grid first; the settings below have to come after it to
    // override them.
    TfrmStockBill::SetsuiToolar(intType);
    // counts come from the sheets, never typed
    dbgDetail->setReadOnly(true);
    dbgDetail->setAllowAppend(false);
    suibtCreateGoods->setEnabled(intType == 1);
    fixButtons();
}

// The snapshot is taken while a new bill is entered; the summary of a saved
// bill not yet audited; the store stays as it is once the bill has lines.
void TfrmCKAllCheck::fixButtons()
{
    // A header without a CheckFlag column counts as not audited. An enabled save button means the
    // bill is still being edited, and the summary waits until it is saved.
    const qdb::Field *f = dtsMain->active() ? dtsMain->findField(QStringLiteral("CheckFlag")) : nullptr;
    suibtDistrCheck->setEnabled(!bSave->isEnabled() && dtsMain->active() && !dtsMain->isEmpty() &&
                                (!f || f->asInteger() != 1));
    fixStore();
}

void TfrmCKAllCheck::fixStore()
{
    if (!dtsDetail->active())
        return;
    const int goods = dtsDetail->fieldIndex(QStringLiteral("GoodsNo"));
    bool lines = false;
    // Only rows with a goods number count as lines, because the blank rows added to pad the grid
    // would otherwise fix the store at once. The loop stops at the first real line.
    for (int r = 0; goods >= 0 && r < dtsDetail->recordCount() && !lines; ++r)
        lines = !dtsDetail->valueAt(r, goods).toString().isEmpty();
    // The book quantities on the lines belong to the chosen store, so changing the store under
    // them would compare the counts with another store's stock.
    const bool fixed = lines || !bSave->isEnabled();
    if (auto *box = findChild<QLineEdit *>(QStringLiteral("suidbStoreName")))
        box->setReadOnly(fixed);
    if (auto *button = findChild<QPushButton *>(QStringLiteral("btStoreName")))
        button->setEnabled(!fixed);
}

void TfrmCKAllCheck::dtsMainAfterOpen()
{
    TfrmStockBill::dtsMainAfterOpen();
    fixButtons();
}

void TfrmCKAllCheck::suibtCreateGoodsClick()
{
    if (!bSave->isEnabled() || intEdit != 1)
        return;
    const QString store = dtsMain->fieldByName(QStringLiteral("StoreNo")).asString();
    if (store.isEmpty()) {
        ShowInfo(QStringLiteral("盘点仓库不能为空！"));
        return;
    }
    if (stock::HasOpenRetailSales()) {
        ShowInfo(stock::kDayClose);
        return;
    }
    // This only warns: no result is looked at and the snapshot goes ahead.
    stock::WarnUnauditedStoreDocs(this, store, dtsMain->fieldByName(QStringLiteral("OrderNo")).asString(), m_pending);
    qdb::DataSet snapshot(&fw::sharedConn());
    // The left join keeps stock rows whose goods record is missing; such a line has its number and
    // quantity but empty goods columns.
    snapshot.open(QStringLiteral("Select a.GoodsNo, a.Quantity As AccountQuantity, b.CostPrice As CKPrice, b.GoodsCode, "
                                 "b.GoodsName, b.BarCode, b.Model, b.BaseUnit, b.SmallUnit, b.SmallUnitQty, b.BigUnit, "
                                 "b.BigUnitQty, b.ProduceArea, b.ProduceName From CKCurrStore a "
                                 "Left Join JBGoods b On a.GoodsNo=b.GoodsNo Where a.StoreNo=? Order By b.GoodsCode, a.GoodsNo"),
                  {store});
    std::vector<qdb::Field *> handlers;
    for (int i = 0; i < dtsDetail->fieldCount(); ++i)
        if (dtsDetail->field(i).onChange)
            handlers.push_back(&dtsDetail->field(i));
    // The change handlers are taken off the fields for the bulk fill, so that no line is
    // recalculated value by value, and are put back afterwards. New code in between must not
    // return early, or the fields would stay without their handlers.
    std::vector<std::pair<qdb::Field *, std::function<void(qdb::Field &)>>> saved;
    for (qdb::Field *f : handlers)
        saved.emplace_back(f, std::exchange(f->onChange, nullptr));
    dtsDetail->disableControls();
    ClearLines();
    const Decimal zero;
    std::vector<std::pair<int, int>> columns; // line column <- snapshot column
    // Column positions are looked up once, not for every row. A goods column missing on either
    // side is skipped, whereas AccountQuantity and CKPrice are added without that test and so must
    // exist in both sets.
    for (const char *n : kGoodsColumns)
        if (const int l = dtsDetail->fieldIndex(QLatin1String(n)), s = snapshot.fieldIndex(QLatin1String(n)); l >= 0 && s >= 0)
            columns.emplace_back(l, s);
    for (const char *n : {"AccountQuantity", "CKPrice"})
        columns.emplace_back(dtsDetail->fieldIndex(QLatin1String(n)), snapshot.fieldIndex(QLatin1String(n)));
    qdb::Field &quantity = dtsDetail->fieldByName(QStringLiteral("Quantity"));
    qdb::Field *amount = dtsDetail->findField(QStringLiteral("CKAmount"));
    for (int r = 0; r < snapshot.recordCount(); ++r) {
        dtsDetail->append();
        for (const auto &[l, s] : columns)
            dtsDetail->field(l).setValue(snapshot.valueAt(r, s));
        // With the handlers off, nothing computes the difference, so it and its cost are set to
        // zero by hand. RealQuantity is not written here; it gets its value when the sheets are
        // merged.
        quantity.setValue(QVariant::fromValue(zero));
        if (amount)
            amount->setValue(QVariant::fromValue(zero));
        dtsDetail->post();
    }
    // The blank rows are added while the handlers are still off. They are the reason
    // CheckCountSheets deletes empty rows before it merges.
    PadDataSetRows(*dtsDetail, 30);
    for (auto &[f, fn] : saved)
        f->onChange = std::move(fn);
    dtsDetail->enableControls();
    fixStore();
}

void TfrmCKAllCheck::suibtDistrCheckClick()
{
    const QString no = dtsMain->active() && !dtsMain->isEmpty() ? dtsMain->fieldByName(QStringLiteral("OrderNo")).asString()
                                                                 : QString();
    if (no.isEmpty()) {
        ShowInfo(QStringLiteral("空单不能进行盘点数据的汇总！"));
        return;
    }
    // Mode 1 is the preview: the answer is ignored, and the merged counts stay in the window
    // without being saved here.
    CheckCountSheets(no, 1);
}

bool TfrmCKAllCheck::CheckCountSheets(const QString &OrderNo, int Mode)
{
    const CountTotals totals = ReadCountTotals(fw::sharedConn(), OrderNo);
    // Since counted holds audited sheets only, a bill whose sheets are all unaudited gets the "no
    // sheets" message; the second message needs at least one audited sheet beside an unaudited
    // one.
    if (totals.counted.isEmpty()) {
        ShowInfo(kNoSheets);
        return false;
    }
    if (totals.unaudited) {
        ShowInfo(kUnaudited);
        return false;
    }
    // the bill as stored: read again unless the window shows it as it was read
    // or saved, with nothing changed since (a save elsewhere meanwhile is
    // refused by the save that follows the merge)
    const bool shown = !bSave->isEnabled() && dtsMain->active() && !dtsMain->isEmpty() &&
                       dtsMain->state() == qdb::DataSet::Browse && !dtsMain->hasPendingUpdates() &&
                       dtsDetail->active() && dtsDetail->state() == qdb::DataSet::Browse &&
                       !dtsDetail->hasPendingUpdates() &&
                       dtsMain->fieldByName(QStringLiteral("OrderNo")).asString().compare(OrderNo, Qt::CaseInsensitive) == 0;
    if (!shown)
        ShowOrder(OrderNo);
    // With the blank rows gone, each remaining row's position plus one is the line number shown in
    // the lists below.
    DeleteEmptyRows(*dtsDetail, QStringLiteral("GoodsCode"));
    const QString store = dtsMain->fieldByName(QStringLiteral("StoreNo")).asString();
    QString missed, extra;
    QSet<QString> held;
    dtsDetail->disableControls();
    dtsDetail->checkBrowseMode();
    // every line's count at once (the difference and its cost follow it)
    const int goodsNo = dtsDetail->fieldIndex(QStringLiteral("GoodsNo")),
              goodsName = dtsDetail->fieldIndex(QStringLiteral("GoodsName"));
    std::vector<std::pair<int, Decimal>> counts;
    counts.reserve(size_t(dtsDetail->recordCount()));
    for (int r = 0; r < dtsDetail->recordCount(); ++r) {
        const QString goods = dtsDetail->valueAt(r, goodsNo).toString();
        held.insert(goods);
        const auto it = totals.counted.constFind(goods);
        // A goods on no sheet counts as zero, not as unchanged: with book quantity 10 its
        // difference becomes -10. It is therefore also listed as missed, so that the user can see
        // it before agreeing.
        counts.emplace_back(r, it == totals.counted.constEnd() ? Decimal() : *it);
        if (it == totals.counted.constEnd())
            missed += entry(r + 1, dtsDetail->valueAt(r, goodsName).toString());
    }
    SetCounts(counts);
    // the goods counted that the snapshot does not hold
    QStringList more;
    for (auto it = totals.counted.constBegin(); it != totals.counted.constEnd(); ++it)
        if (!held.contains(it.key()))
            more << it.key();
    if (!more.isEmpty()) {
        // Goods found on the sheets but not in the snapshot get lines of their own, with today's
        // book quantity and cost price. They are read in one query, the numbers joined by line
        // feeds and split again in the SQL.
        const QHash<QString, Decimal> book = stock::BookQuantities(store, more);
        qdb::DataSet goods(&fw::sharedConn());
        goods.open(QStringLiteral("Select GoodsNo, GoodsCode, GoodsName, BarCode, Model, BaseUnit, SmallUnit, SmallUnitQty, "
                                  "BigUnit, BigUnitQty, ProduceArea, ProduceName, CostPrice From JBGoods "
                                  "Where GoodsNo = any(string_to_array(?, chr(10))::text[]) Order By GoodsCode, GoodsNo"),
                   {more.join(QLatin1Char('\n'))});
        for (goods.first(); !goods.eof(); goods.next()) {
            const QString g = goods.fieldByName(QStringLiteral("GoodsNo")).asString();
            dtsDetail->append();
            for (const char *n : kGoodsColumns)
                if (const qdb::Field *f = goods.findField(QLatin1String(n)))
                    setIf(*dtsDetail, n, f->value());
            // A goods without an entry in the book quantities gets a default Decimal, zero, so a
            // count of 4 becomes a surplus of 4.
            setIf(*dtsDetail, "AccountQuantity", QVariant::fromValue(book.value(g)));
            setIf(*dtsDetail, "CKPrice", goods.fieldByName(QStringLiteral("CostPrice")).value());
            // The count is written last, when the book quantity and price that the difference and
            // its cost depend on are already on the line.
            dtsDetail->fieldByName(QStringLiteral("RealQuantity")).setValue(QVariant::fromValue(totals.counted.value(g)));
            dtsDetail->post();
            extra += entry(dtsDetail->recNo() + 1, goods.fieldByName(QStringLiteral("GoodsName")).asString());
        }
    }
    dtsDetail->first();
    dtsDetail->enableControls();
    // Without missed or extra goods there is nothing to confirm, even if counted and book
    // quantities differ.
    if (missed.isEmpty() && extra.isEmpty())
        return true;
    TfrmAllCheckMsg dialog(this);
    dialog.lblStoreName->setText(dtsMain->fieldByName(QStringLiteral("StoreName")).asString());
    dialog.suiMemo1->setPlainText(missed);
    dialog.suiMemo2->setPlainText(extra);
    dialog.Label3->setVisible(Mode == 2);
    dialog.Label4->setVisible(Mode == 2);
    FormServices::RunModal(dialog);
    // The answer decides only whether the caller goes on; the lines are merged by now, and
    // declining does not take the counts out again.
    return dialog.blnOK;
}

void TfrmCKAllCheck::SaveOrder(int Flag, QString &ErrText)
{
    // Edits still open in the window are posted first, and a failure leaves its reason in ErrText
    // with nothing saved. The begin time is stamped before the base call so that it is stored with
    // the header.
    if (!postPendingEdits(ErrText))
        return;
    stock::StampBeginTime(*dtsMain);
    TfrmStockBill::SaveOrder(Flag, ErrText);
    fixStore();
}

void TfrmCKAllCheck::AuditOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText)
{
    const QString no = dtsMain->active() && !dtsMain->isEmpty() ? dtsMain->fieldByName(QStringLiteral("OrderNo")).asString()
                                                                 : QString();
    // The audit state is read from the database, because the window may still show the bill as it
    // was before another workstation audited it. An empty or already audited bill skips the merge
    // and goes straight to the base.
    const bool open = !no.isEmpty() && fw::sharedConn()
                                           .scalar(QStringLiteral("Select IsNull(CheckFlag,0) From CKWholeCheck Where OrderNo=?"),
                                                   {no})
                                           .toInt() != 1;
    if (open) {
        // the bill as shown is stored first
        if (bSave->isEnabled()) {
            bSave->trigger();
            // A save button still enabled after the trigger means the save did not go through, so
            // the audit stops.
            if (bSave->isEnabled()) {
                ErrText = QStringLiteral("检查有错,停止审核.");
                return;
            }
        }
        // the sheets merged and confirmed, then stored: the audit posts what is stored
        if (!CheckCountSheets(no, 2)) {
            ErrText = QStringLiteral("检查有错,停止审核.");
            return;
        }
        // The bill goes back into edit state so that the merged lines can be saved like an
        // ordinary change. If that save fails, the method returns before the base call and no
        // stock is posted.
        intEdit = 2;
        SetsuiToolar(2);
        dtsMain->edit();
        QString saveError;
        SaveOrder(1, saveError);
        if (!saveError.isEmpty()) {
            ErrText = saveError;
            return;
        }
    }
    TfrmStockBill::AuditOrder(Header, Lines, ErrText);
}

void TfrmCKAllCheck::CheckAction(ActionContext &ctx)
{
    TfrmStockBill::CheckAction(ctx);
    // The comparison with the sheets concerns the audit alone; an un-audit needs only the base
    // checks.
    if (ctx.action != Action::Audit)
        return;
    // the sheets as they are now, under this bill's lock (a sheet's audit and
    // un-audit take it too): what the stored lines count
    const CountTotals totals = ReadCountTotals(ctx.conn, ctx.orderNo);
    if (totals.counted.isEmpty())
        ActionContext::refuse(kNoSheets);
    if (totals.unaudited)
        ActionContext::refuse(kUnaudited);
    // The stored lines are compared, not the ones in the window, since the posting works from what
    // is stored.
    qdb::DataSet &lines = ctx.originalLines();
    const int goods = lines.fieldIndex(QStringLiteral("GoodsNo")), real = lines.fieldIndex(QStringLiteral("RealQuantity"));
    int matched = 0;
    for (int r = 0; r < lines.recordCount(); ++r) {
        const QString g = lines.valueAt(r, goods).toString();
        const Decimal stored = Decimal::fromVariant(lines.valueAt(r, real)).value_or(Decimal());
        const auto it = totals.counted.constFind(g);
        if (it != totals.counted.constEnd())
            ++matched;
        // A line whose goods is on no sheet must hold zero. If a line was saved with 8 and a sheet
        // audited since brings the total to 9, the audit is refused.
        if (stored != (it == totals.counted.constEnd() ? Decimal() : *it))
            ActionContext::refuse(kChanged);
    }
    // This catches goods counted on the sheets but without a line. If the sheets count A, B and C
    // while the lines hold A, B and an uncounted D with zero, every line passes the loop, yet
    // matched is 2 against 3 and the audit is refused.
    if (matched != totals.counted.size())
        ActionContext::refuse(kChanged);
}

QUENDO_REGISTER_FORM(TfrmCKAllCheck);
