#include "basedata/goods/GoodsInfo.h"
#include "ui_TfrmGoodsInfo.h"

#include "basedata/goods/GoodsEdit.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/Rights.h"
#include "shell/menu/FormRegistry.h"

namespace {

ListDef goodsList()
{
    ListDef def;
    def.name = QStringLiteral("frmGoodsInfo");
    def.caption = QStringLiteral("商品资料");
    def.dataSQL = QStringLiteral("SQLGoods");
    def.table = QStringLiteral("JBGoods");
    def.keyField = QStringLiteral("GoodsNo");
    def.tree = {QStringLiteral("JBGoodsType"), QStringLiteral("GoodsTypeNo"), QStringLiteral("GoodsTypeName"),
                QStringLiteral("ParentNo")};
    def.treeName = QStringLiteral("suitreeGoodsType");
    def.rootCaption = QStringLiteral("商品类别");
    def.treeByParent = false;
    for (const char *item : {"N175", "N176", "-", "N187", "N188", "N221", "-", "N255", "N256", "-", "NReportStopXS",
                             "NReportNewSale"})
        def.reports << QLatin1String(item);
    return def;
}

} // namespace

TfrmGoodsInfo::TfrmGoodsInfo(QWidget *parent) : TBaseList(goodsList(), parent)
{
    strBTypeCode = QStringLiteral("GoodsTypeCode");
    Ui::TfrmGoodsInfo layout;
    setUpQuickSearch(layout, QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"));
    frmSRootSet = new TfrmGoodsEdit(this);
    dtsBaseData->afterOpen = [](qdb::DataSet &ds) {
        if (ds.findField(QStringLiteral("CostPrice")))
            MaskCostPriceFields(ds, QStringLiteral("CostPrice"));
        if (ds.findField(QStringLiteral("BRefPrice")))
            MaskBuyPriceFields(ds, QStringLiteral("BRefPrice"));
    };
    setDeleteStep([](const QVariant &goodsNo) {
        qdb::Connection &conn = DMFM.PADOConnetion1;
        // a component of other goods is in use as a bill line would be
        if (conn.query(QStringLiteral("Select 1 From JBGoodsCombine Where CGoodsNo=? And GoodsNo<>? Limit 1"),
                       {goodsNo, goodsNo})
                .rowCount() > 0)
            throw qdb::DbError(QStringLiteral("该商品是其他商品的组成部分"), QStringLiteral("23503"));
        conn.execute(QStringLiteral("Delete From JBGoodsCombine Where GoodsNo=?"), {goodsNo});
        conn.execute(QStringLiteral("Delete From JBGoodsBarCode Where GoodsNo=?"), {goodsNo});
        conn.execute(QStringLiteral("Delete From CKCurrStore Where GoodsNo=? And IsNull(Quantity,0)=0"), {goodsNo});
    });
}

QUENDO_REGISTER_FORM(TfrmGoodsInfo);
