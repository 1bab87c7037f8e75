/*
 * Declares two test documents, a receipt and a sales order, builds their windows, and writes the
 * database rows that those documents name. A definition refers to its header and its lines by text
 * keys such as SQLTestOrder, and InstallTestOrderTexts stores the SQL under the same keys in
 * XTSqlData and the grid columns in XTSqlField. The keys are repeated as plain strings in the
 * definitions, the SQL and the column table, so a renamed key or selected column has to be changed
 * in each of them.
 */
#include "tests/documents/framework/FixtureOrder.h"
#include "ui_TfrmTestOrder.h"
#include "ui_TfrmTestSale.h"

#include "shell/core/ProAndFunc.h"

using namespace doc;
using namespace doc::step;
using posting::InOut;
using posting::JX;

// Audit and UnAudit are declared as mirror pairs: stock goes InOut::In on one and InOut::Out on
// the other, and the single 1 in BillPay stands in the fourth place on one and the third on the
// other. A posting added to one side needs its opposite on the other. Red has entries of its own,
// built from the lines and the partner's balance. In totals, CKAmount is paired with BuyAmount and
// not with a field of its own name. The initializers are designated, so they must keep the order
// in which DocDef declares its members.
const DocDef kTestOrder{
    .name = QStringLiteral("frmTestOrder"),
    .caption = QStringLiteral("测试入库单"),
    .master = {QStringLiteral("CKJHCheck"), QStringLiteral("SQLTestOrder")},
    .lines = {QStringLiteral("CKJHCheckDetail"), QStringLiteral("SQLTestOrderDetail")},
    .newBill = {{QStringLiteral("InOutTypeNo"), 1}, {QStringLiteral("CollateType"), 0}},
    .footer = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("BuyAmount"),
               QStringLiteral("TaxAmount"), QStringLiteral("Amount")},
    .totals = {{QStringLiteral("Amount"), QStringLiteral("Amount")}, {QStringLiteral("CKAmount"), QStringLiteral("BuyAmount")}},
    .rules = {{QStringLiteral("SupplierNo=Null"), QStringLiteral("请选择供应商！"), QStringLiteral("suidbSupplierName")},
              {QStringLiteral("StoreNo=Null"), QStringLiteral("请选择仓库！"), QStringLiteral("suidbStoreName")}},
    .redCopy = {.negate = {QStringLiteral("Amount"), QStringLiteral("CKAmount")},
                .lineNegate = {QStringLiteral("Quantity"), QStringLiteral("UnitQuantity"), QStringLiteral("BuyAmount"),
                               QStringLiteral("TaxAmount"), QStringLiteral("Amount"), QStringLiteral("CKAmount")}},
    .postings = {{Action::Audit, {}, BillStock{InOut::In, true, JX::Purchase}},
                 {Action::Audit, {}, BillPay{{0, 0, 0, 1, 0}, true}},
                 {Action::UnAudit, {}, BillStock{InOut::Out, true, JX::Purchase}},
                 {Action::UnAudit, {}, BillPay{{0, 0, 1, 0, 0}, true}},
                 {Action::Red, {}, LinesStock{InOut::In, true}},
                 {Action::Red, {}, PartnerBalance{posting::Balance::Payable, QStringLiteral("Amount"), posting::Sign::Add}}},
    .finder = QStringLiteral("frmSelectCKJHOrder"),
    .side = Side::Purchase,
};

// The definition is a parameter, so a test can open this window on a changed copy of kTestOrder.
TfrmTestOrder::TfrmTestOrder(QWidget *parent, const DocDef &def) : TfrmRootOrderBill(def, parent)
{
    // The header layout is fixed by the template argument, so it stays the same whichever
    // definition was passed. The call stands in the body because the base must be constructed
    // first.
    setUpHeader<Ui::TfrmTestOrder>();
}

// Members not named here, among them newBill, rules, redCopy, postings and finder, keep the
// defaults of DocDef, so this document declares no postings of its own.
const DocDef kTestSale{
    .name = QStringLiteral("frmTestSale"),
    .caption = QStringLiteral("测试销售订单"),
    .master = {QStringLiteral("XSOrder"), QStringLiteral("SQLTestSale")},
    .lines = {QStringLiteral("XSOrderDetail"), QStringLiteral("SQLTestSaleDetail")},
    .footer = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("SaleAmount"),
               QStringLiteral("Amount")},
    .totals = {{QStringLiteral("Amount"), QStringLiteral("Amount")}, {QStringLiteral("SaleAmount"), QStringLiteral("SaleAmount")}},
    .side = Side::Sale,
    .levelDiscount = true,
};

// Unlike TfrmTestOrder, this window takes no definition and is tied to kTestSale.
TfrmTestSale::TfrmTestSale(QWidget *parent) : TfrmRootOrderBill(kTestSale, parent) { setUpHeader<Ui::TfrmTestSale>(); }

// Can be run again at will: it first deletes the rows whose key starts with SQLTest and then
// inserts them afresh. The prefix match also removes rows of that prefix which were put there by
// other code, so such keys should be left to this function.
void InstallTestOrderTexts()
{
    // The connection is the application's shared one and not an argument, so the rows go to
    // whatever database it is open on.
    qdb::Connection &c = DMFM.PADOConnetion1;
    c.execute(QStringLiteral("delete from XTSqlField where DataNo like 'SQLTest%'"));
    c.execute(QStringLiteral("delete from XTSqlData where DataNo like 'SQLTest%'"));
    // The joins are left joins, so a bill or line without a matching partner, store, account or
    // goods still comes back, with the joined names null.
    c.execute(QStringLiteral(
        "insert into XTSqlData (DataNo, Name, DataType, DataSql) values "
        "('SQLTestOrder', '测试入库单', '单据', 'Select a.*, s.SupplierName, t.StoreCode, t.StoreName, r.AccSubjectName As RePayName "
        "From CKJHCheck a Left Join JBSupplier s On s.SupplierNo=a.SupplierNo Left Join JBStore t On t.StoreNo=a.StoreNo "
        "Left Join JBAccountDetail r On r.AccSubjectNo=a.RePayType'), "
        // the lines leave out the source columns, which a save must keep
        "('SQLTestOrderDetail', '测试入库单明细', '单据', 'Select a.OrderNo, a.SerialNo, a.GoodsNo, a.Unit, a.UnitRate, "
        "a.UnitQuantity, a.UnitPrice, a.MixUnit, a.Quantity, a.OrigPrice, a.DisCount, a.Price, a.BuyAmount, a.TaxRate, "
        "a.TaxAmount, a.Amount, a.CKPrice, a.CKAmount, a.Memo, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit, g.SmallUnit, "
        "g.SmallUnitQty, g.BigUnit, g.BigUnitQty From CKJHCheckDetail a Left Join JBGoods g On g.GoodsNo=a.GoodsNo'), "
        "('SQLTestSale', '测试销售订单', '单据', 'Select a.*, c.ClientName, t.StoreCode, t.StoreName, "
        "r.AccSubjectName As RePayName From XSOrder a Left Join JBClient c On c.ClientNo=a.ClientNo Left Join JBStore t "
        "On t.StoreNo=a.StoreNo Left Join JBAccountDetail r On r.AccSubjectNo=a.RePayType'), "
        "('SQLTestSaleDetail', '测试销售订单明细', '单据', 'Select a.*, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit, "
        "g.SmallUnit, g.SmallUnitQty, g.BigUnit, g.BigUnitQty From XSOrderDetail a Left Join JBGoods g "
        "On g.GoodsNo=a.GoodsNo')"));
    // Rows of one key must stand together, because the numbering below restarts whenever the key
    // changes. Their order within a key becomes SerialNo.
    const struct {
        const char *key, *field, *caption;
        int width, readOnly, isKey;
    } cols[] = {{"SQLTestOrder", "OrderNo", "单据编号", 120, 1, 1},
                {"SQLTestOrderDetail", "GoodsCode", "商品编号", 90, 0, 0},
                {"SQLTestOrderDetail", "GoodsName", "商品名称", 150, 0, 0},
                {"SQLTestOrderDetail", "Model", "型号规格", 80, 1, 0},
                {"SQLTestOrderDetail", "Unit", "单位", 50, 0, 0},
                {"SQLTestOrderDetail", "UnitQuantity", "数量", 70, 0, 0},
                {"SQLTestOrderDetail", "UnitPrice", "单价", 70, 0, 0},
                {"SQLTestOrderDetail", "Quantity", "基本数量", 70, 0, 0},
                {"SQLTestOrderDetail", "Price", "基本单价", 70, 0, 0},
                {"SQLTestOrderDetail", "DisCount", "折扣%", 60, 0, 0},
                {"SQLTestOrderDetail", "BuyAmount", "金额", 80, 0, 0},
                {"SQLTestOrderDetail", "TaxRate", "税率%", 50, 0, 0},
                {"SQLTestOrderDetail", "TaxAmount", "税额", 70, 0, 0},
                {"SQLTestOrderDetail", "Amount", "价税合计", 80, 0, 0},
                {"SQLTestOrderDetail", "MixUnit", "混合单位", 90, 1, 0},
                {"SQLTestOrderDetail", "Memo", "备注", 120, 0, 0},
                {"SQLTestOrderDetail", "OrderNo", "单据编号", 0, 1, 1},
                {"SQLTestSale", "OrderNo", "单据编号", 120, 1, 1},
                {"SQLTestSaleDetail", "GoodsCode", "商品编号", 90, 0, 0},
                {"SQLTestSaleDetail", "GoodsName", "商品名称", 150, 0, 0},
                {"SQLTestSaleDetail", "Unit", "单位", 50, 0, 0},
                {"SQLTestSaleDetail", "Quantity", "数量", 70, 0, 0},
                {"SQLTestSaleDetail", "OrigPrice", "原价", 70, 1, 0},
                {"SQLTestSaleDetail", "DisCount", "折扣%", 60, 0, 0},
                {"SQLTestSaleDetail", "Price", "单价", 70, 0, 0},
                {"SQLTestSaleDetail", "SaleAmount", "金额", 80, 0, 0},
                {"SQLTestSaleDetail", "Amount", "价税合计", 80, 0, 0},
                {"SQLTestSaleDetail", "OrderNo", "单据编号", 0, 1, 1}};
    // Counts the columns within one key; the first insert uses 1.
    int serial = 0;
    QString last;
    for (const auto &col : cols) {
        // SQLTestOrder has one column, numbered 1; SQLTestOrderDetail then starts again with
        // GoodsCode at 1 and ends with OrderNo at 16.
        if (last != QLatin1String(col.key))
            serial = 0;
        last = QLatin1String(col.key);
        // Caption, width and visibility are each bound once and used twice ($4, $5, $7), so the
        // Client columns get the same values as the plain ones. Visibility comes from the width:
        // OrderNo of the line texts has width 0 and is stored with VisibleFlag 0, while its
        // KeyFlag is still 1.
        c.execute(QStringLiteral("insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, "
                                 "VisibleFlag, FixFlag, KeyFlag, CClientName, ClientWidth, ClientVisibleFlag, SumFlag) "
                                 "values ($1,$2,$3,$4,$5,$6,$7,0,$8,$4,$5,$7,0)"),
                  {QLatin1String(col.key), ++serial, QLatin1String(col.field), QString::fromUtf8(col.caption), col.width,
                   col.readOnly, col.width > 0 ? 1 : 0, col.isKey});
    }
}
