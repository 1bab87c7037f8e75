/*
 * Edits a bill that ties one header goods to the lines of its components. Choosing the goods loads
 * the components for one unit, a changed header quantity scales them, and a change of the lines
 * flows back into the header's cost through dbSumListSumListChanged. dblMasterOldQty links these
 * steps: it holds the quantity the present lines belong to and has to change together with them.
 * As the header's fields call back when they change, code that writes them mutes those events
 * first where a callback would start the cycle again.
 */
#include "documents/stock/CombineBill.h"
#include "ui_TfrmCombineBill.h"

#include "documents/framework/DocHelpers.h"
#include "documents/stock/StockRules.h"
#include "platform/ui/DataControls.h"
#include "shell/calc/Calc.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/Lookups.h"
#include "shell/framework/DataSetUtils.h"
#include "shell/framework/SqlHelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using doc::setIf;
using qdb::Decimal;

namespace {

const QString kZeroQuantity = QStringLiteral("成品数量不能为0！");

// A missing field or a negative scale gives the fallback.
int scaleOf(const qdb::Field *f, int fallback) { return f && f->scale() >= 0 ? f->scale() : fallback; }

} // namespace

// A quantity of 0 passes both quantity rules here; ValidateOrder catches it earlier.
std::vector<doc::Rule> CombineRules(const QString &store, const QString &goods, const QString &quantity,
                                    const QString &negative)
{
    return stock::Rules({stock::Required(QStringLiteral("StoreNo"), store, QStringLiteral("suidbStoreName")),
                         stock::Required(QStringLiteral("GoodsNo"), goods, QStringLiteral("suidbGoodsName")),
                         {QStringLiteral("Quantity=Null"), quantity, QStringLiteral("suidbQuantity")},
                         {QStringLiteral("Quantity<0"), negative, QStringLiteral("suidbQuantity")}});
}

TfrmCombineBill::TfrmCombineBill(const doc::DocDef &def, const Words &words, QWidget *parent)
    : TfrmStockBill(def, words.title, parent), m_words(words)
{
    auto *ui = setUpHeader<Ui::TfrmCombineBill>();
    ui->lblStoreName->setText(words.store);
    ui->lblQuantity->setText(words.quantity);
    suitbGoodsName = ui->suitbGoodsName;
    connect(suitbGoodsName, &QToolButton::clicked, this, [this, ui] {
        if (!ui->suidbGoodsName->isReadOnly())
            SelectAssembledGoods(ui->suidbGoodsName->text());
    });
    // the header's cost follows the lines as the footer's sums do
    connect(dtsDetail, &qdb::DataSet::rowChanged, this, [this] { dbSumListSumListChanged(); });
    connect(dtsDetail, &qdb::DataSet::rowRemoved, this, [this] { dbSumListSumListChanged(); });
}

void TfrmCombineBill::SetsuiToolar(int intType)
{
    TfrmStockBill::SetsuiToolar(intType);
    // what the goods and the lines decide
    for (const char *n : {"suidbModel", "suidbUnit", "suidbPrice", "suidbAmount"})
        if (auto *e = findChild<QLineEdit *>(QLatin1String(n))) {
            // Repeated after the base at each state change, so that these boxes stay closed during
            // entry too.
            e->setReadOnly(true);
            e->setEnabled(false);
        }
    suitbGoodsName->setEnabled(intType == 1 || intType == 2);
}

// The handlers belong to the field objects, so they are set after each opening of the header. They
// serve typed names and quantities alike.
void TfrmCombineBill::bindHeader()
{
    if (qdb::Field *f = dtsMain->findField(QStringLiteral("GoodsName")))
        f->onChange = [this](qdb::Field &name) { SelectAssembledGoods(name.asString()); };
    if (qdb::Field *f = dtsMain->findField(QStringLiteral("Quantity")))
        f->onChange = [this](qdb::Field &) { AssembledQuantityChanged(); };
}

void TfrmCombineBill::dtsMainAfterOpen()
{
    TfrmStockBill::dtsMainAfterOpen();
    bindHeader();
    const qdb::Field *q = dtsMain->findField(QStringLiteral("Quantity"));
    // The stored quantity is the base for the first scaling: a bill stored with 5 and changed to
    // 10 doubles its lines. An empty header gives 0.
    dblMasterOldQty = q && !dtsMain->isEmpty() ? q->asDecimal() : Decimal();
}

void TfrmCombineBill::dtsDetailAfterOpen()
{
    TfrmStockBill::dtsDetailAfterOpen();
}

void TfrmCombineBill::SelectAssembledGoods(const QString &name)
{
    if (!dtsMain->active() || !bSave->isEnabled())
        return;
    qdb::Field &goodsName = dtsMain->fieldByName(QStringLiteral("GoodsName"));
    qdb::Field &quantity = dtsMain->fieldByName(QStringLiteral("Quantity"));
    // Both handlers are muted, as the writes below would otherwise select the goods again or scale
    // lines that are about to be replaced.
    const qdb::FieldEventsOff quiet{&goodsName, &quantity};
    if (dtsMain->fieldByName(QStringLiteral("StoreNo")).asString().isEmpty()) {
        ShowInfo(m_words.storeMissing);
        // no goods without a store: the box shows the goods the bill has
        dtsMain->edit();
        // The typed name is already in the field, so the name is read back through GoodsNo, which
        // still holds the goods chosen before.
        goodsName.setValue(fw::sharedConn()
                               .scalar(QStringLiteral("Select GoodsName From JBGoods Where GoodsNo=?"),
                                       {dtsMain->fieldByName(QStringLiteral("GoodsNo")).asString()})
                               .toString());
        return;
    }
    const QString goods = FillHeaderGoods(QStringLiteral("GoodsName"), name, QStringLiteral("IsNull(CombineFlag,0)=1"));
    // The quantity's handler is muted, so the base is set by hand. It is 1 to match the per-unit
    // lines: a component of 2 becomes 6 when 3 is typed next.
    dblMasterOldQty = Decimal::fromInteger(1);
    if (!goods.isEmpty()) {
        // The left join keeps a component that has no row in JBGoods, and CGoodsNo as second sort
        // key keeps the order fixed where codes are equal.
        qdb::DataSet components(&DMFM.PADOConnetion1);
        components.open(QStringLiteral("Select a.CGoodsNo, a.Quantity, b.GoodsCode, b.GoodsName, b.BaseUnit, b.Model, "
                                       "b.BarCode From JBGoodsCombine a Left Join JBGoods b On a.CGoodsNo=b.GoodsNo "
                                       "Where a.GoodsNo=? Order By b.GoodsCode, a.CGoodsNo"),
                        {goods});
        FillComponents(components);
    } else if (!dtsMain->fieldByName(QStringLiteral("CKAmount")).asDecimal().isZero()) {
        // No goods were found, so no components were loaded; a cost still in the header is worked
        // out again from the lines that are there.
        dbSumListSumListChanged();
    }
}

void TfrmCombineBill::FillComponents(qdb::DataSet &components)
{
    // the quantities of one unit, as the header's 1
    FillLinesFrom(components, QStringLiteral("CGoodsNo"), true);
    dbSumListSumListChanged();
}

void TfrmCombineBill::AssembledQuantityChanged()
{
    if (!dtsMain->active() || !dtsDetail->active())
        return;
    const Decimal q = dtsMain->fieldByName(QStringLiteral("Quantity")).asDecimal();
    if (q.isZero()) {
        ShowInfo(kZeroQuantity);
        if (auto *e = findChild<QWidget *>(QStringLiteral("suidbQuantity")))
            e->setFocus();
    }
    // each component in proportion, its cost and mixed-unit text with it
    ScaleLines(q, dblMasterOldQty);
    // Moved on only after the lines were scaled from the old value: from 1 to 3 a line of 2
    // becomes 6, and from 3 to 6 that 6 becomes 12. Set earlier, the ratio would be 1 and the
    // lines would not change.
    dblMasterOldQty = q;
    dbSumListSumListChanged();
}

void TfrmCombineBill::dbSumListSumListChanged()
{
    if (!dtsMain->active() || dtsMain->isEmpty() || !dtsDetail->active())
        return;
    // Without a quantity there is nothing to divide by, so the header keeps the cost it had.
    qdb::Field *q = dtsMain->findField(QStringLiteral("Quantity"));
    if (!q || q->asDecimal().isZero())
        return;
    const qdb::FieldEventsOff quiet{q};
    const int column = dtsDetail->fieldIndex(QStringLiteral("CKAmount"));
    const Decimal sum = column >= 0 ? dtsDetail->columnSum(column) : Decimal();
    // Row signals can also arrive while a stored bill is only being viewed. With the header in
    // Browse and bSave disabled, it must not be put into edit.
    const bool editing = dtsMain->state() != qdb::DataSet::Browse;
    if (!editing && !bSave->isEnabled())
        return;
    dtsMain->edit();
    qdb::Field &amount = dtsMain->fieldByName(QStringLiteral("CKAmount"));
    qdb::Field &price = dtsMain->fieldByName(QStringLiteral("CKPrice"));
    amount.setValue(QVariant::fromValue(sum));
    // A sum of 20 over 8 units gives 2.5. The quotient is limited to the field's scale, so 20 over
    // 3 times 3 need not give 20 again; CKAmount therefore takes the sum itself.
    price.setValue(QVariant::fromValue(Decimal::div(sum, q->asDecimal(), scaleOf(&price, 8))));
}

// A null quantity is let through to the base, where CombineRules has its own message for it. For 0
// the base is not called, so the user sees one error and not those of the lines as well.
void TfrmCombineBill::ValidateOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText)
{
    // a quantity of 0 is the header's fault before it is its lines'
    if (const qdb::Field *q = Header.findField(QStringLiteral("Quantity")); q && !q->isNull() && q->asDecimal().isZero()) {
        ShowError(kZeroQuantity);
        ErrText = kZeroQuantity;
        if (auto *e = findChild<QWidget *>(QStringLiteral("suidbQuantity")))
            e->setFocus();
        return;
    }
    TfrmStockBill::ValidateOrder(Header, Lines, ErrText);
}

void TfrmCombineBill::SaveOrder(int Flag, QString &ErrText)
{
    if (!postPendingEdits(ErrText))
        return;
    // The cost is worked out after the pending edits are posted, so that the cell typed last
    // counts, and before the base saves the header.
    dbSumListSumListChanged();
    TfrmStockBill::SaveOrder(Flag, ErrText);
}
