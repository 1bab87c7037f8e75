/*
 * Builds the purchase and sales descriptions and the small direction and memo helpers used with
 * them. Each description is filled once, on the first call of its function, and the same constant
 * object is returned from then on, so callers can hold a reference, as the payment window does. A
 * field not assigned here keeps its default from the struct. The posting directions have no
 * default, so both sides must set each of them.
 */
#include "documents/trade/TradeSide.h"

namespace trade {

using posting::InOut;
using posting::JX;
using posting::Sign;

// For purchase, d = 1 subtracts from the account and d = -1 adds to it; for sales it is the
// reverse. Zero is treated like a negative d.
posting::Sign TradeSide::money(int d) const { return d > 0 ? moneyOut : flip(moneyOut); }

const TradeSide &purchaseSide()
{
    // The lambda lets the object be filled field by field and still be const; the language runs
    // this initialisation once, even with concurrent first calls.
    static const TradeSide s = [] {
        TradeSide t;
        t.side = doc::Side::Purchase;
        t.order = QStringLiteral("JHOrder");
        t.returnOrder = QStringLiteral("JHReOrder");
        t.expense = QStringLiteral("JHExpense");
        t.balance = QStringLiteral("NeedPay");
        t.progress = QStringLiteral("InStoreQty");
        t.payKey = QStringLiteral("SQLSelectPayDetail");
        t.partyEdit = QStringLiteral("suidbSupplier");
        t.goodsIn = InOut::In;
        t.cost = true;
        t.lastBuyPrice = true;
        t.orderJX = JX::Purchase;
        t.returnJX = JX::PurchaseReturn;
        // Equal to orderJX here but to returnJX on the sales side, so it has to be set on its own
        // and cannot be derived from either.
        t.takeBackJX = JX::Purchase;
        t.moneyOut = Sign::Subtract;
        t.returnKind = 1;
        t.orderWord = QStringLiteral("进货订单");
        t.returnWord = QStringLiteral("进货退回单");
        t.billWord = QStringLiteral("进货入库单");
        t.inWord = QStringLiteral("进货收货");
        t.backWord = QStringLiteral("进货退回");
        t.expenseWord = QStringLiteral("进货费用单");
        t.firmAdvanceWord = QStringLiteral("我方垫付的");
        t.partnerAdvanceWord = QStringLiteral("对方垫付的");
        t.redMemoNamesReversed = true;
        t.prepayWord = QStringLiteral("预付");
        t.payWord = QStringLiteral("付款");
        t.receivedLines = QStringLiteral("该单已入库，不能反审核！");
        t.generatedByBill = QStringLiteral("该单为采购入库单自动生成，不允许反审核，请反审核对应单据！");
        t.sourceFinished = QStringLiteral("该单引用的进货订单已完成!，不能再入库！");
        t.sourceStopped = QStringLiteral("该单引用的进货订单已终止!，不能再入库！");
        t.notReceived = QStringLiteral("该进货订单商品未入库！");
        t.quantityGuard = QStringLiteral("订货数量不能小于入库数量!");
        t.typeMissing = QStringLiteral("请选择入库类型");
        t.notYetMoved = QStringLiteral("未入库");
        t.keptMoved = QStringLiteral("已入库未退货");
        // An advance of 100 by the firm moves NeedPay by -100, and one of 100 by the supplier by
        // +100.
        t.expenseParty = -1;
        // The position is the meaning: the third and fourth items are PayType 3 and 4, which
        // PayRules exempts from the account check. Reordering the texts would attach them to other
        // postings and checks.
        t.payTypes = {QStringLiteral("应付款"), QStringLiteral("预付款"), QStringLiteral("预付冲应付"),
                      QStringLiteral("应付转预付"), QStringLiteral("直接付款")};
        t.chooser = QStringLiteral("frmSelectPayDetail");
        return t;
    }();
    return s;
}

// Cost folding, the last purchase price, the quantity guard and the reversed number in red memos
// are not set here, so their defaults keep them off. expenseParty stays 1: an advance of 100 by
// the firm raises what the client owes by 100.
const TradeSide &salesSide()
{
    static const TradeSide s = [] {
        TradeSide t;
        t.side = doc::Side::Sale;
        t.order = QStringLiteral("XSOrder");
        t.returnOrder = QStringLiteral("XSReOrder");
        t.expense = QStringLiteral("XSExpense");
        t.balance = QStringLiteral("NeedRecive");
        t.progress = QStringLiteral("OutStoreQty");
        t.payKey = QStringLiteral("SQLSelectReciveDetail");
        t.partyEdit = QStringLiteral("suidbClient");
        t.goodsIn = InOut::Out;
        t.orderJX = JX::Sale;
        t.returnJX = JX::SaleReturn;
        t.takeBackJX = JX::SaleReturn;
        t.moneyOut = Sign::Add;
        t.returnKind = 2;
        t.orderWord = QStringLiteral("销售订单");
        t.returnWord = QStringLiteral("销售退回单");
        t.billWord = QStringLiteral("销售出库单");
        t.inWord = QStringLiteral("销售出货");
        t.backWord = QStringLiteral("销售退回");
        t.expenseWord = QStringLiteral("销售费用单");
        t.firmAdvanceWord = QStringLiteral("我方付垫付");
        t.partnerAdvanceWord = QStringLiteral("对方垫付的");
        t.prepayWord = QStringLiteral("预收");
        t.payWord = QStringLiteral("收款");
        t.receivedLines = QStringLiteral("该单已出库，不能反审核！");
        t.generatedByBill = QStringLiteral("该单为销售出库单自动生成，不允许反审核，请反审核对应单据！");
        t.sourceFinished = QStringLiteral("该单引用的销售订单已完成!，不能再出库！");
        t.sourceStopped = QStringLiteral("该单引用的销售订单已终止!，不能再出库！");
        t.notReceived = QStringLiteral("该销售订单商品未出库！");
        t.typeMissing = QStringLiteral("请选择出库类型");
        t.notYetMoved = QStringLiteral("未出库");
        t.keptMoved = QStringLiteral("已出库未退货");
        // Must stay parallel to the purchase list, because the type numbers and the rules testing
        // them are shared by both sides.
        t.payTypes = {QStringLiteral("应收款"), QStringLiteral("预收款"), QStringLiteral("预收冲应收"),
                      QStringLiteral("应收转预收"), QStringLiteral("直接收款")};
        t.chooser = QStringLiteral("frmSelectReciveDetail");
        t.belowCostCheck = true;
        t.plainPrepayRedMemo = true;
        // Replaces the default of 30 that the purchase side keeps.
        t.fillRows = 20;
        t.fillUnitMix = true;
        return t;
    }();
    return s;
}

InOut flip(InOut d) { return d == InOut::In ? InOut::Out : InOut::In; }

Sign flip(Sign s) { return s == Sign::Add ? Sign::Subtract : Sign::Add; }

// Gives a plain sign without regard to the side, unlike money(), which starts from moneyOut. For d
// = 1 on the purchase side, this yields Add and money() yields Subtract.
Sign signOf(int d) { return d > 0 ? Sign::Add : Sign::Subtract; }

// Plain joining without checks: word 进货入库单, number 7 and mode 付款 give 由进货入库单《7》的<付款>方式生成, and an
// empty number leaves empty brackets.
QString GeneratedMemo(const QString &word, const QString &no, const QString &mode)
{
    return QStringLiteral("由") + word + QStringLiteral("《") + no + QStringLiteral("》的<") + mode +
           QStringLiteral(">方式生成");
}

} // namespace trade
