/*
 * Defines the cost adjustment bill and its form. Filling a goods line records the old cost and the
 * stock, and later typing keeps difference, new price and amount in step. Audit and un-audit run
 * through the base form, whose postings call back into ApplyCostPrices with the new or the old
 * price column. AuditOrder and UnAuditOrder place the progress function in m_step around that base
 * call, because the posting takes it from there.
 */
#include "documents/stock/CKAdjPrice.h"
#include "ui_TfrmCKAdjPrice.h"

#include "documents/stock/StockRules.h"
#include "shell/accounts/AdminCommon.h"
#include "shell/calc/Calc.h"
#include "shell/core/ProAndFunc.h"
#include "shell/menu/FormRegistry.h"

#include <QAction>

using namespace doc;
using namespace doc::step;
using qdb::Decimal;

const DocDef kCKAdjPrice{
    .name = QStringLiteral("frmCKAdjPrice"),
    .caption = QStringLiteral("成本调价单"),
    .master = {QStringLiteral("CKAdjustPc"), QStringLiteral("SQLCKAdjPrice")},
    .lines = {QStringLiteral("CKAdjustPcDetail"), QStringLiteral("SQLCKAdjPriceDetail")},
    .footer = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("Amount")},
    .totals = {{QStringLiteral("Amount"), QStringLiteral("Amount")}},
    .rules = stock::Rules({}),
    // a goods without stock is adjusted too
    .zeroQuantity = true,
    .red = false,
    .postings = {{Action::Audit, {}, Own{[](ActionContext &ctx) {
                      // The cast holds because TfrmCKAdjPrice is the form that hands this
                      // definition to its base; a different form class using the definition would
                      // break it.
                      static_cast<TfrmCKAdjPrice &>(ctx.form).ApplyCostPrices(ctx.lines(), true, ctx.post.stockBill());
                  }}},
                 {Action::UnAudit, {}, Own{[](ActionContext &ctx) {
                      static_cast<TfrmCKAdjPrice &>(ctx.form).ApplyCostPrices(ctx.lines(), false, ctx.post.stockBill());
                  }}}},
    .finder = QStringLiteral("frmSelectCKAdjPrice"),
    .finderWhere = QStringLiteral(" 1=1 "),
};

TfrmCKAdjPrice::TfrmCKAdjPrice(QWidget *parent) : TfrmStockBill(kCKAdjPrice, QStringLiteral("成 本 调 价 单"), parent)
{
    setUpHeader<Ui::TfrmCKAdjPrice>();
    // prices, not quantities: nothing to scan
    N18->setVisible(false);
}

void TfrmCKAdjPrice::dtsDetailAfterOpen()
{
    // CkNPrice gets its own handler here, so that typing a new price reaches LineAmountChanged
    // too; without the column nothing is hooked.
    TfrmStockBill::dtsDetailAfterOpen();
    if (qdb::Field *f = dtsDetail->findField(QStringLiteral("CkNPrice")))
        f->onChange = [this](qdb::Field &field) { LineAmountChanged(field); };
}

void TfrmCKAdjPrice::GoodsLineFilled()
{
    TfrmStockBill::GoodsLineFilled();
    const QString goods = dtsDetail->fieldByName(QStringLiteral("GoodsNo")).asString();
    dtsDetail->edit();
    // the cost price and the stock as the goods' read brought them, else asked
    const std::optional<QVariant> readCost = FillingGoodsColumn(QStringLiteral("CostPrice"));
    // An absent optional means the goods' read did not bring the column, and only then is the
    // value asked for separately. A column that was read but is null counts as zero.
    const std::optional<QVariant> readStock = FillingGoodsColumn(QStringLiteral("LineAllStock"));
    const Decimal cost = readCost ? Decimal::fromVariant(*readCost).value_or(Decimal())
                                  : ProAndFunc::GetGoodsPrice(goods, ProAndFunc::GoodsCostPrice);
    const Decimal stock = readStock ? Decimal::fromVariant(*readStock).value_or(Decimal())
                                    : ProAndFunc::GetStockQuantity(QString(), goods);
    // The old price and the quantity go in before CkNPrice, whose change handler computes from
    // both. With cost 12.50 and stock 40 the new price is 12.50 as well, so Price and Amount come
    // out as 0.
    dtsDetail->fieldByName(QStringLiteral("CKOPrice")).setValue(QVariant::fromValue(cost));
    dtsDetail->fieldByName(QStringLiteral("Quantity")).setValue(QVariant::fromValue(stock));
    // the new price starts at the old one: no difference
    dtsDetail->fieldByName(QStringLiteral("CkNPrice")).setValue(QVariant::fromValue(cost));
}

void TfrmCKAdjPrice::AddGoodsColumns(doc::GoodsRead &read)
{
    TfrmStockBill::AddGoodsColumns(read);
    read.add(QStringLiteral("LineAllStock"),
             QStringLiteral("Select coalesce(Sum(Quantity),0) From CKCurrStore Where GoodsNo=g.GoodsNo"));
}

void TfrmCKAdjPrice::LineAmountChanged(qdb::Field &field)
{
    const bool price = field.name().compare(QLatin1String("Price"), Qt::CaseInsensitive) == 0;
    const bool newPrice = field.name().compare(QLatin1String("CkNPrice"), Qt::CaseInsensitive) == 0;
    if (!price && !newPrice)
        return;
    qdb::Field &p = dtsDetail->fieldByName(QStringLiteral("Price"));
    qdb::Field &n = dtsDetail->fieldByName(QStringLiteral("CkNPrice"));
    qdb::Field &amount = dtsDetail->fieldByName(QStringLiteral("Amount"));
    // Each branch below writes the other price field, so the change events are held off; otherwise
    // the two fields would keep calling this method for each other.
    const qdb::FieldEventsOff quiet{&p, &n, &amount, dtsDetail->findField(QStringLiteral("Quantity"))};
    if (dtsDetail->state() == qdb::DataSet::Browse)
        dtsDetail->edit();
    const Decimal old = dtsDetail->fieldByName(QStringLiteral("CKOPrice")).asDecimal();
    // Both prices are rounded to the scale of the Price field, or to 8 places when it reports
    // none. With old price 10 and quantity 40, typing Price 2.5 gives CkNPrice 12.5 and Amount
    // 100; typing CkNPrice 9 gives Price -1 and Amount -40.
    const int priceScale = p.scale() >= 0 ? p.scale() : 8;
    if (price)
        n.setValue(QVariant::fromValue((old + p.asDecimal()).rounded(priceScale)));
    else
        p.setValue(QVariant::fromValue((n.asDecimal() - old).rounded(priceScale)));
    amount.setValue(QVariant::fromValue(Decimal::mul(dtsDetail->fieldByName(QStringLiteral("Quantity")).asDecimal(),
                                                     p.asDecimal(), amount.scale() >= 0 ? amount.scale() : 2)));
}

void TfrmCKAdjPrice::ApplyCostPrices(qdb::DataSet &lines, bool useNew, const posting::StockBill &bill)
{
    std::vector<stock::GoodsCost> prices;
    const int goods = lines.fieldIndex(QStringLiteral("GoodsNo"));
    const int price = lines.fieldIndex(useNew ? QStringLiteral("CkNPrice") : QStringLiteral("CKOPrice"));
    for (int r = 0; r < lines.recordCount(); ++r)
        prices.push_back({lines.valueAt(r, goods).toString(), Decimal::fromVariant(lines.valueAt(r, price)).value_or(Decimal())});
    // The lines' own connection is preferred, so the prices are written where the action works;
    // the shared one serves only a line set without a connection.
    stock::ApplyCostPrices(lines.connection() ? *lines.connection() : DMFM.PADOConnetion1, prices, m_step, bill);
}

void TfrmCKAdjPrice::AuditOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText)
{
    const admin::ProgressWindow progress(this);
    // The function comes from the window local to this method, so it is set before the base call
    // and dropped after it. ApplyCostPrices called outside an audit or un-audit then passes on an
    // empty one.
    m_step = progress.progress().step;
    TfrmStockBill::AuditOrder(Header, Lines, ErrText);
    m_step = nullptr;
}

void TfrmCKAdjPrice::UnAuditOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText)
{
    const admin::ProgressWindow progress(this);
    m_step = progress.progress().step;
    TfrmStockBill::UnAuditOrder(Header, Lines, ErrText);
    m_step = nullptr;
}

QUENDO_REGISTER_FORM(TfrmCKAdjPrice);
