/*
 * Defines the issue and the return of material as two definitions served by one form class. Their
 * postings mirror each other: where one takes goods out of stock and raises the order lines'
 * issued quantity, the other does the reverse. The two small subclasses only supply the
 * definition, the title, the employee label and the SQL expression for the proposed quantity. The
 * lines picked in btBBClick carry the order number and serial number that tie them to the order
 * line whose progress the postings move.
 */
#include "documents/production/SCMaterialBill.h"
#include "ui_TfrmSCMaterialBill.h"

#include "documents/stock/StockRules.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/menu/FormRegistry.h"

#include <QLabel>
#include <QToolButton>

using namespace doc;
using namespace doc::step;
using posting::InOut;

namespace {

// Both definitions share these rules, so a store and a department are required on an issue and a
// return alike, on top of what stock::Rules brings.
std::vector<Rule> materialRules()
{
    return stock::Rules(
        {stock::Required(QStringLiteral("StoreNo"), QStringLiteral("仓库不能为空！ "), QStringLiteral("suidbStoreName")),
         stock::Required(QStringLiteral("DepartmentNo"), QStringLiteral("部门车间不能为空！ "),
                         QStringLiteral("suidbDepartment"))});
}

} // namespace

// An issue: out of the store, the order lines' issued quantity up.
const DocDef kSCTakeMaterial{
    .name = QStringLiteral("frmSCTakeMaterial"),
    .caption = QStringLiteral("领料单"),
    .master = {QStringLiteral("SCTakeMaterial"), QStringLiteral("SQLSCTakeMaterial")},
    .lines = {QStringLiteral("SCTakeMaterialDetail"), QStringLiteral("SQLSCTakeMaterialDetail")},
    .footer = stock::CostFooter(),
    .totals = {{QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}},
    .rules = materialRules(),
    .redCopy = stock::GoodsRedCopy({QStringLiteral("CKAmount")}),
    .postings = {{Action::Audit, {}, ManuProgress{1}},
                 {Action::Audit, {}, CurrentCost{}},
                 {Action::Audit, {}, LinesStock{InOut::Out, false}},
                 {Action::UnAudit, {}, ManuProgress{0}},
                 {Action::UnAudit, {}, LinesStock{InOut::In, false}},
                 {Action::Red, {}, ManuProgress{1}},
                 {Action::Red, {}, LinesStock{InOut::Out, false}}},
    .finder = QStringLiteral("frmSelectSCTakeMaterial"),
    .finderWhere = QStringLiteral(" 1=1 "),
};

// A return: the mirror of the issue.
const DocDef kReturnMaterial{
    .name = QStringLiteral("frmReturnMaterial"),
    .caption = QStringLiteral("退料单"),
    .master = {QStringLiteral("SCReturnMaterial"), QStringLiteral("SQLSCReturnMaterial")},
    .lines = {QStringLiteral("SCReturnMaterialDetail"), QStringLiteral("SQLSCReturnMaterialDetail")},
    .footer = stock::CostFooter(),
    .totals = {{QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}},
    .rules = materialRules(),
    .redCopy = stock::GoodsRedCopy({QStringLiteral("CKAmount")}),
    .postings = {{Action::Audit, {}, ManuProgress{0}},
                 {Action::Audit, {}, CurrentCost{}},
                 {Action::Audit, {}, LinesStock{InOut::In, false}},
                 {Action::UnAudit, {}, ManuProgress{1}},
                 {Action::UnAudit, {}, LinesStock{InOut::Out, false}},
                 {Action::Red, {}, ManuProgress{0}},
                 {Action::Red, {}, LinesStock{InOut::In, false}}},
    .finder = QStringLiteral("frmSelectReturnMaterial"),
    .finderWhere = QStringLiteral(" 1=1 "),
};

// The words are copied into m_words because the subclasses pass a temporary, while btBBClick needs
// the proposed expression long after the constructor has returned.
TfrmSCMaterialBill::TfrmSCMaterialBill(const DocDef &def, const Words &words, QWidget *parent)
    : TfrmProductionBill(def, words.title, {.orderLink = QStringLiteral("RelatedOrderNo"), .orderOnLines = true},
                         parent),
      m_words(words)
{
    auto *ui = setUpHeader<Ui::TfrmSCMaterialBill>();
    ui->lblCounterMan->setText(words.employee);
    btBB->setText(QStringLiteral("选生产单"));
    btBB->setVisible(true);
    connect(btBB, &QToolButton::clicked, this, &TfrmSCMaterialBill::btBBClick);
}

void TfrmSCMaterialBill::btBBClick()
{
    // Only audited orders that are not completed are offered; once an order is completed, material
    // is no longer drawn from it here.
    const QString no = PickManuOrder(QStringLiteral(" IsNull(InAllFlag,0)=0  And CheckFlag=1"));
    if (no.isEmpty())
        return;
    qdb::DataSet rows(&DMFM.PADOConnetion1);
    // The proposed expression is spliced in twice, as the quantity and as the filter, so a line
    // with nothing left to move does not appear. For an order line of 100 with 30 issued, an issue
    // proposes 70 and a return 30. The text comes from the constructors below; the order number is
    // bound as a parameter.
    rows.open(QStringLiteral("Select a.OrderNo, a.SerialNo, a.GoodsNo, ") + m_words.proposed +
                  QStringLiteral(" As Quantity, b.BarCode, b.GoodsCode, b.GoodsName, b.Model, b.BaseUnit "
                                 "From SCManuOrderDetail a Left Join JBGoods b On a.GoodsNo=b.GoodsNo "
                                 "Where a.OrderNo=? And ") +
                  m_words.proposed + QStringLiteral(" > 0 Order By a.SerialNo"),
              {no});
    // Passing false keeps the lines already on the bill, so several orders can be gathered on one
    // bill. The pairs name the target column first and the source column second.
    FillLinesFrom(rows, QStringLiteral("GoodsNo"), false,
                  {{QStringLiteral("RelatedOrderNo"), QStringLiteral("OrderNo")},
                   {QStringLiteral("OrderSerialNo"), QStringLiteral("SerialNo")}});
}

TfrmSCTakeMaterial::TfrmSCTakeMaterial(QWidget *parent)
    : TfrmSCMaterialBill(kSCTakeMaterial,
                         {QStringLiteral("领  料  单"), QStringLiteral("领料人"),
                          QStringLiteral("(IsNull(a.Quantity,0)-IsNull(a.TakeQuantity,0))")},
                         parent)
{
}

// A return proposes all that is issued on the order line, where the issue above proposes what is
// still to be issued.
TfrmReturnMaterial::TfrmReturnMaterial(QWidget *parent)
    : TfrmSCMaterialBill(kReturnMaterial,
                         {QStringLiteral("退  料 单"), QStringLiteral("退料人"), QStringLiteral("IsNull(a.TakeQuantity,0)")},
                         parent)
{
}

QUENDO_REGISTER_FORM(TfrmSCTakeMaterial);
QUENDO_REGISTER_FORM(TfrmReturnMaterial);
