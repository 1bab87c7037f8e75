/*
 * Lets the operator edit goods prices in a report grid and save them together. The constructor
 * turns the base report's tbC button into the save button and ties the dataset to JBGoods. IniForm
 * then unlocks only the price columns, and FormShow lifts the read-only state of the grid as a
 * whole, so the two work together to make a cell editable. SavePrices writes the pending changes.
 */
#include "basedata/goods/SetGoodsPrice.h"

#include "platform/db/Connection.h"
#include "platform/ui/DBGrid.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/Rights.h"

#include <QGroupBox>
#include <QToolButton>

namespace {

const rpt::ReportDef kSetGoodsPrice{
    .name = QStringLiteral("frmSetGoodsPrice"),
    .caption = QStringLiteral("设置商品价格"),
    .sql = QStringLiteral("SqlSetGoodsPrice"),
    .criteria = {rpt::Criterion::text(QStringLiteral("edtGoodsCode"), QStringLiteral("GoodsCode"),
                                      QStringLiteral("商品编号")),
                 rpt::Criterion::text(QStringLiteral("edtGoodsName"), QStringLiteral("GoodsName"),
                                      QStringLiteral("商品名称"))},
};

// Positions 0 and 1 are passed to MaskBuyPriceFields. Both names are also in PriceFields, and
// IniForm narrows them by the operator's right.
const QStringList kBuyPrices = {QStringLiteral("BRefPrice"), QStringLiteral("MaxBPrice")};

} // namespace

const rpt::ReportDef &TfrmSetGoodsPrice::Definition() { return kSetGoodsPrice; }

const QStringList &TfrmSetGoodsPrice::PriceFields()
{
    static const QStringList fields = {
        QStringLiteral("BRefPrice"),    QStringLiteral("SRefPrice"),    QStringLiteral("MaxBPrice"),
        QStringLiteral("MinSPrice"),    QStringLiteral("MemberPrice"),  QStringLiteral("SPriceLevel1"),
        QStringLiteral("SPriceLevel2"), QStringLiteral("SPriceLevel3"), QStringLiteral("SPriceLevel4")};
    return fields;
}

TfrmSetGoodsPrice::TfrmSetGoodsPrice(QWidget *owner, const FormArgs &args)
    : TfrmRootReport(kSetGoodsPrice, owner, args)
{
    // Drops every connection of the button's click, so it must come before the connect below, or
    // the save handler would be removed as well.
    disconnect(tbC, &QToolButton::clicked, nullptr, nullptr);
    tbC->setText(QStringLiteral("保 存"));
    connect(tbC, &QToolButton::clicked, this, [this] { SavePrices(); });
    dtsReport->setUpdateTable(QStringLiteral("JBGoods"), {QStringLiteral("GoodsNo")});
    dtsReport->afterOpen = [](qdb::DataSet &ds) {
        if (ds.findField(kBuyPrices[0]) && ds.findField(kBuyPrices[1]))
            MaskBuyPriceFields(ds, kBuyPrices[0], kBuyPrices[1]);
    };
}

void TfrmSetGoodsPrice::IniForm()
{
    TfrmRootReport::IniForm();
    // prices only; a purchase price the operator may not see is not changed either
    const bool buyVisible = HasModuleAccess(QStringLiteral("BPriceView"));
    for (int i = 0; i < dbgReport->columnCount(); ++i) {
        qui::GridColumn &c = dbgReport->column(i);
        // For example, GoodsName is locked because it is no price, SRefPrice is open, and
        // MaxBPrice is open only with BPriceView access.
        c.readOnly = !PriceFields().contains(c.fieldName, Qt::CaseInsensitive) ||
                     (!buyVisible && kBuyPrices.contains(c.fieldName, Qt::CaseInsensitive));
    }
    dbgReport->refreshColumns();
    tbC->setVisible(true);
}

void TfrmSetGoodsPrice::FormShow()
{
    TfrmRootReport::FormShow();
    for (QToolButton *b : {bbtCC, bbtBB, bbtAA, suitbPrint, suitbExcel})
        b->hide();
    pnlQueryExplain->hide();
    tbC->show();
    dbgReport->setReadOnly(false);
}

// Empty, so the base class's drill-down does nothing on this grid.
void TfrmSetGoodsPrice::DrillDown(int) {}

bool TfrmSetGoodsPrice::SavePrices()
{
    if (!dtsReport->active())
        return false;
    dtsReport->setFilter(QStringLiteral("GoodsNo<>Null And GoodsCode<>Null "));
    dtsReport->setFiltered(true);
    try {
        // Inside the try, so an error raised while ending an open cell edit gives the same failure
        // message and result as one from the write.
        dtsReport->checkBrowseMode();
        // one transaction: applyUpdates writes every row or, after a failure,
        // none, and puts the change log back so the edits stay pending
        dtsReport->applyUpdates(&DMFM.PADOConnetion1);
    } catch (const std::exception &) {
        ShowInfo(QStringLiteral("保存失败！"));
        return false;
    }
    ShowInfo(QStringLiteral("保存成功！"));
    return true;
}

QUENDO_REGISTER_REPORT_CLASS(TfrmSetGoodsPrice, kSetGoodsPrice);
