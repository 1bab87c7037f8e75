/*
 * Describes the receipt of finished production into stock and fills such a bill from a
 * manufacturing order. The definition lists the checks and what each action posts: auditing brings
 * the goods in, taking the audit back brings them out, and a red bill also corrects the order it
 * came from. In the form, picking an order fills the header first and then the lines with what is
 * still open. Validation runs the common checks and then derives the unit cost from amount and
 * quantity.
 */
#include "documents/production/SCInStoreOrder.h"
#include "ui_TfrmSCInStoreOrder.h"

#include "documents/stock/StockRules.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/menu/FormRegistry.h"

#include <QToolButton>

using namespace doc;
using namespace doc::step;
using posting::InOut;
using posting::JX;
using posting::Marks;
using qdb::Decimal;

namespace {

// A red receipt (negative quantities) takes back from its order what the
// receipt it reverses had received and used; the completion stays.
void orderReceivedBack(ActionContext &ctx)
{
    // A receipt without an order has nothing to give back.
    const QString order = ctx.header().fieldByName(QStringLiteral("ManuOrderNo")).asString().trimmed();
    if (order.isEmpty())
        return;
    // The red quantity is negative, so adding it lowers the total: 100 received and a red quantity
    // of -30 leave 70.
    ctx.conn.execute(QStringLiteral("update SCManuOrder set InStoreQty = coalesce(InStoreQty, 0) + ? where OrderNo = ?"),
                     {QVariant::fromValue(ctx.header().fieldByName(QStringLiteral("Quantity")).asDecimal()), order});
    // The lines are summed per order line before the join, because an UPDATE with FROM applies
    // only one joined row to each target row. Two red lines of -2 and -3 for the same order line
    // thus lower its UsedQty by 5. Lines without an order number or serial number are left out.
    ctx.conn.execute(QStringLiteral(
                         "update SCManuOrderDetail d set UsedQty = coalesce(d.UsedQty, 0) + x.q "
                         "from (select RelateOrderNo o, OrderSerialNo s, sum(coalesce(Quantity, 0)) q "
                         "from SCInStoreOrderDetail where OrderNo = ? and GoodsNo is not null "
                         "and coalesce(RelateOrderNo, '') <> '' and OrderSerialNo is not null group by 1, 2) x "
                         "where d.OrderNo = x.o and d.SerialNo = x.s"),
                     {ctx.redNo});
}

} // namespace

// The red action has two postings: one moves the header's goods, the other, orderReceivedBack,
// corrects the order. Audit and its reversal differ in direction and marks.
const DocDef kSCInStoreOrder{
    .name = QStringLiteral("frmSCInStoreOrder"),
    .caption = QStringLiteral("生产验收入库单"),
    .master = {QStringLiteral("SCInStoreOrder"), QStringLiteral("SQLSCInStoreOrder")},
    .lines = {QStringLiteral("SCInStoreOrderDetail"), QStringLiteral("SQLSCInStoreOrderDetail")},
    .footer = stock::CostFooter(),
    .totals = {{QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}},
    .rules = [] {
        std::vector<Rule> rules = NumberAndDateRules();
        // An empty quantity has a rule of its own and so its own message, apart from 0 or less.
        // ValidateOrder relies on the quantity being above 0 when it divides.
        for (Rule r : {stock::Required(QStringLiteral("StoreNo"), QStringLiteral("仓库不能为空！ "),
                                       QStringLiteral("suidbStoreName")),
                       stock::Required(QStringLiteral("GoodsNo"), QStringLiteral("商品不能为空！ "),
                                       QStringLiteral("suidbGoodsName")),
                       Rule{QStringLiteral("Quantity=Null"), QStringLiteral("入库数量不能为空！ "),
                            QStringLiteral("suidbQuantity")},
                       Rule{QStringLiteral("Quantity<=0"), QStringLiteral("入库数量必须大于0！"),
                            QStringLiteral("suidbQuantity")}})
            rules.push_back(r);
        return rules;
    }(),
    .redCopy = stock::GoodsRedCopy({QStringLiteral("Quantity"), QStringLiteral("CKAmount")}),
    .postings = {{Action::Audit, {}, BillStock{InOut::In, true, JX::Stock, Marks::Audit}},
                 {Action::UnAudit, {}, BillStock{InOut::Out, true, JX::Stock, Marks::UnAudit}},
                 {Action::Red, {}, HeaderGoods{InOut::In, true, HeaderGoodsShortText()}},
                 {Action::Red, {}, Own{orderReceivedBack}}},
    .finder = QStringLiteral("frmSelectSCInstore"),
    .finderWhere = QStringLiteral(" 1=1 "),
};

TfrmSCInStoreOrder::TfrmSCInStoreOrder(QWidget *parent)
    : TfrmProductionBill(kSCInStoreOrder, QStringLiteral("生产验收入库单"),
                         {.scaled = true, .orderLink = QStringLiteral("ManuOrderNo")}, parent)
{
    setUpHeader<Ui::TfrmSCInStoreOrder>();
    btBB->setText(QStringLiteral("选生产单"));
    btBB->setVisible(true);
    connect(btBB, &QToolButton::clicked, this, &TfrmSCInStoreOrder::btBBClick);
}

// The header comes before the lines, and giving up the choice or failing to take the header ends
// the method before any line is filled.
void TfrmSCInStoreOrder::btBBClick()
{
    // Only audited orders reported as complete are offered; the second text tells the user this
    // when there are none.
    const QString no = PickManuOrder(QStringLiteral(" IsNull(InAllFlag,0)=1 And CheckFlag=1 "),
                                     QStringLiteral("没有可入库的生产单。这里列出本部门车间已审核、已完工的加工单："
                                                    "加工单审核后，在加工单中按“完工”，即可在此选到。"));
    if (no.isEmpty())
        return;
    // The proposed quantity is what the order still lacks: 100 ordered and 40 received give 60.
    // The full ordered quantity goes to ManuQuantity beside it.
    if (!TakeHeaderFrom(
            QStringLiteral("Select a.OrderNo, a.GoodsNo, a.Quantity As ManuQty, "
                           "IsNull(a.Quantity,0)-IsNull(a.InStoreQty,0) As Quantity, b.GoodsCode, b.GoodsName, b.Model, "
                           "b.BaseUnit From SCManuOrder a Left Join JBGoods b On a.GoodsNo=b.GoodsNo Where a.OrderNo=?"),
            no, {{QStringLiteral("ManuOrderNo"), QStringLiteral("OrderNo")},
                 {QStringLiteral("ManuQuantity"), QStringLiteral("ManuQty")}}))
        return;
    qdb::DataSet rows(&DMFM.PADOConnetion1);
    // The same for materials: 50 taken and 20 used propose 30, and a material with nothing left
    // gets no line.
    rows.open(QStringLiteral("Select a.OrderNo, a.SerialNo, a.GoodsNo, a.TakeQuantity, a.UsedQty, "
                             "IsNull(a.TakeQuantity,0)-IsNull(a.UsedQty,0) As Quantity, b.BarCode, b.GoodsCode, "
                             "b.GoodsName, b.Model, b.BaseUnit From SCManuOrderDetail a "
                             "Left Join JBGoods b On a.GoodsNo=b.GoodsNo "
                             "Where a.OrderNo=? And IsNull(a.TakeQuantity,0)-IsNull(a.UsedQty,0) > 0 Order By a.SerialNo"),
              {no});
    // Each pair names the bill's field and then the query's. RelateOrderNo and OrderSerialNo tie
    // the line to its order line; without them orderReceivedBack could not find what to correct.
    FillLinesFrom(rows, QStringLiteral("GoodsNo"), true,
                  {{QStringLiteral("TakeQuantity"), QStringLiteral("TakeQuantity")},
                   {QStringLiteral("UsedQty"), QStringLiteral("UsedQty")},
                   {QStringLiteral("RelateOrderNo"), QStringLiteral("OrderNo")},
                   {QStringLiteral("OrderSerialNo"), QStringLiteral("SerialNo")}});
    // Remembers the header quantity that the lines just filled go with.
    dblMasterOldQty = dtsMain->fieldByName(QStringLiteral("Quantity")).asDecimal();
}

void TfrmSCInStoreOrder::ValidateOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText)
{
    // The base checks come first, and an error ends the method, so the division below is not
    // reached with a quantity they refused.
    TfrmProductionBill::ValidateOrder(Header, Lines, ErrText);
    if (!ErrText.isEmpty())
        return;
    // the unit cost, once the quantity is known to be above 0
    qdb::Field &price = Header.fieldByName(QStringLiteral("CKPrice"));
    Header.edit();
    // The amount is kept and the price follows from it: 100 for 3 pieces at a scale of 2 gives
    // 33.33. A field that reports a negative scale gets 8 decimals.
    price.setValue(QVariant::fromValue(Decimal::div(Header.fieldByName(QStringLiteral("CKAmount")).asDecimal(),
                                                    Header.fieldByName(QStringLiteral("Quantity")).asDecimal(),
                                                    price.scale() >= 0 ? price.scale() : 8)));
}

QUENDO_REGISTER_FORM(TfrmSCInStoreOrder);
