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
    // its extra barcodes, its own components and its stock rows holding
    // nothing go with the goods, in the delete's statement; a component of
    // other goods, a stock row holding something and a bill keep it
    // (db/account/990_delete_guards.sql)
}

QUENDO_REGISTER_FORM(TfrmGoodsInfo);
