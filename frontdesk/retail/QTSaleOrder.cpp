/*
 * Shows a shop receipt in the common order form, cut down to browsing and deleting. The
 * constructor hides the editing commands, and SetsuiToolar disables them again whenever the base
 * has set the tool bar. A delete passes two tests of TotalFlag: an early one without a lock, which
 * spares the user the question, and the binding one in DeleteOrderData under the row lock.
 */
#include "frontdesk/retail/QTSaleOrder.h"
#include "ui_TfrmQTSaleOrder.h"

#include "documents/framework/DocHelpers.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/menu/FormRegistry.h"

#include <QToolButton>

using namespace doc;

namespace {
const QString kClosed = QStringLiteral("该单已日结，不允许删除！");
}

const DocDef kQTSaleOrder{
    .name = QStringLiteral("frmQTSaleOrder"),
    .caption = QStringLiteral("前台零售单"),
    .master = {QStringLiteral("QTSaleORder"), QStringLiteral("SQLQTSaleOrder")},
    .lines = {QStringLiteral("QTSaleORderDetail"), QStringLiteral("SQLQTSaleOrderDetail")},
    // no receipt is ever numbered here: adding is not offered
    .billName = QStringLiteral("XSOrder"),
    .footer = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("Amount")},
    .red = false,
    .finder = QStringLiteral("frmSelectQTSaleORder"),
};

TfrmQTSaleOrder::TfrmQTSaleOrder(QWidget *parent) : TfrmRootOrder(kQTSaleOrder, parent)
{
    Label11->setText(QStringLiteral("前  台  零  售  单"));
    setUpHeader<Ui::TfrmQTSaleOrder>();
    // only delete, find, print, export, navigation and quit
    for (QToolButton *b : {suitbAdd, suitbEdit, suitbDeleteLine, suitbCancel, suitbSave, suitbCheck, suitbUnCheck,
                           suitbCopyOrder, suitbRed})
        b->setVisible(false);
    // The actions are hidden as well as their buttons, since an action can be reached by other
    // ways than its button.
    for (qui::TAction *a : {bAdd, bEdit, bDeleteLine, bCancel, bSave, bCheck, bUnCheck, bRed, bCopy})
        a->setVisible(false);
    pnlBarcodeInput->setVisible(false);
    // Drops what was connected to this form for the delete action, so that a click runs only the
    // handler with the test for closed receipts.
    disconnect(bDeleteOrder, &QAction::triggered, this, nullptr);
    connect(bDeleteOrder, &QAction::triggered, this, &TfrmQTSaleOrder::bDeleteOrderExecute);
}

void TfrmQTSaleOrder::SetsuiToolar(int intType)
{
    TfrmRootOrder::SetsuiToolar(intType);
    // Must follow the base call, which may enable these actions for the given state.
    for (qui::TAction *a : {bAdd, bEdit, bDeleteLine, bCancel, bSave, bCheck, bUnCheck, bRed, bCopy})
        a->setEnabled(false);
    dbgDetail->setReadOnly(true);
    dbgDetail->setAllowAppend(false);
}

void TfrmQTSaleOrder::bDeleteOrderExecute()
{
    const QString no = dtsMain->active() && !dtsMain->isEmpty() ? dtsMain->fieldByName(strMTableID).asString()
                                                                 : QString();
    // A null flag reads as 0 and counts as open. The answer can be outdated by the time the user
    // confirms, so DeleteOrderData asks again. With no receipt loaded the test is skipped and the
    // base handler takes over.
    if (!no.isEmpty() && conn()
                                 .scalar(QStringLiteral("Select TotalFlag From QTSaleOrder Where OrderNo=?"), {no})
                                 .toInt() == 1) {
        ShowError(kClosed);
        return;
    }
    TfrmRootOrder::bDeleteOrderExecute();
}

void TfrmQTSaleOrder::DeleteOrderData(const QString &OrderNo, int)
{
    // under the receipt's lock: a close that took it meanwhile has flagged it
    const qdb::Result r = conn().query(QStringLiteral("Select TotalFlag From QTSaleORder Where OrderNo=? for update"),
                                       {OrderNo});
    // Thrown before any row is deleted, so header and lines of a closed receipt both stay.
    if (r.rowCount() > 0 && r.value(0, 0).toInt() == 1)
        throw Refusal(kClosed);
    DeleteOrderRows(QStringLiteral("QTSaleORder"), QStringLiteral("QTSaleORderDetail"), QStringLiteral("OrderNo"),
                    OrderNo);
}

QUENDO_REGISTER_FORM(TfrmQTSaleOrder);
