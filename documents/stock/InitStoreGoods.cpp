/*
 * Describes the opening stock bill as data and adds the one behaviour the data cannot express, the
 * cost amount that follows a typed unit cost. The definition goes to the base form in the
 * constructor, and the price handler is attached each time the lines have been opened.
 */
#include "documents/stock/InitStoreGoods.h"
#include "ui_TfrmInitStoreGoods.h"

#include "documents/stock/StockRules.h"
#include "shell/menu/FormRegistry.h"

using namespace doc;
using namespace doc::step;
using posting::InOut;
using posting::JX;
using posting::Marks;

// The red posting is an In like the audit, because the red copy has already negated its lines: 5
// pieces at 50.00 become -5 and -50.00, which takes them out of the store.
const DocDef kInitStoreGoods{
    .name = QStringLiteral("frmInitStoreGoods"),
    .caption = QStringLiteral("初始化库存商品录入"),
    .master = {QStringLiteral("CKInitStore"), QStringLiteral("SQLCKInitStore")},
    .lines = {QStringLiteral("CKInitStoreDetail"), QStringLiteral("SQLCKInitStoreDetail")},
    .footer = stock::CostFooter(),
    .totals = {{QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}},
    .rules = stock::Rules({stock::Required(QStringLiteral("StoreNo"), QStringLiteral("仓库不能为空！ "),
                                           QStringLiteral("suidbStoreName"))}),
    .redCopy = stock::GoodsRedCopy({QStringLiteral("CKAmount")}),
    // the cost folded in from the lines' CKPrice (the red copy's too: the
    // postings know this form's lines by its Name)
    .postings = {{Action::Audit, {}, BillStock{InOut::In, true, JX::Stock, Marks::Audit}},
                 {Action::UnAudit, {}, BillStock{InOut::Out, true, JX::Stock, Marks::UnAudit}},
                 {Action::Red, {}, LinesStock{InOut::In, true}}},
    .finder = QStringLiteral("frmSelectCKInitStore"),
    .finderWhere = QStringLiteral(" 1=1 "),
};

TfrmInitStoreGoods::TfrmInitStoreGoods(QWidget *parent)
    : TfrmStockBill(kInitStoreGoods, QStringLiteral("初始化库存商品"), parent)
{
    setUpHeader<Ui::TfrmInitStoreGoods>();
}

void TfrmInitStoreGoods::dtsDetailAfterOpen()
{
    TfrmStockBill::dtsDetailAfterOpen();
    // The handler captures this form and hangs on the field of the opened lines, so it is set
    // again after every opening, once the base has done its own work.
    if (qdb::Field *f = dtsDetail->findField(QStringLiteral("CKPrice")))
        f->onChange = [this](qdb::Field &field) { CKPriceChanged(field); };
}

void TfrmInitStoreGoods::CKPriceChanged(qdb::Field &field)
{
    qdb::Field *amount = dtsDetail->findField(QStringLiteral("CKAmount"));
    if (!amount)
        return;
    const qdb::FieldEventsOff quiet{amount};
    // A negative scale falls back to 2 decimals. Quantity 2.5 at a cost of 4.10 gives 10.25.
    const int scale = amount->scale() >= 0 ? amount->scale() : 2;
    amount->setValue(QVariant::fromValue(
        qdb::Decimal::mul(dtsDetail->fieldByName(QStringLiteral("Quantity")).asDecimal(), field.asDecimal(), scale)));
}

QUENDO_REGISTER_FORM(TfrmInitStoreGoods);
