/*
 * Describes a stock bill whose direction is decided by the header's InOutFlag, and runs the form
 * that edits it. The definition pairs one posting with each action and direction. The form keeps
 * the direction box by hand: dtsMainAfterOpen sets it from the field, and SaveOrder writes it back
 * just before the base saves. A direction picked during entry reopens dtsListType with a narrower
 * condition, which m_types remembers. Code that moves the direction box itself does so before the
 * signal is connected or with signals blocked, so that it isn't taken for a choice by the user.
 */
#include "documents/stock/CKOtherInOut.h"
#include "ui_TfrmCKOtherInOut.h"

#include "documents/stock/StockRules.h"
#include "platform/ui/DataControls.h"
#include "shell/core/ProAndFunc.h"
#include "shell/menu/FormRegistry.h"
#include "shell/menu/MenuTable.h"

#include <QComboBox>
#include <QSignalBlocker>

using namespace doc;
using namespace doc::step;
using posting::InOut;
using posting::JX;
using posting::Marks;

namespace {
// The two conditions must stay complementary: if both held for a bill its stock would move twice,
// and if neither did it would not move at all.
const QString kIssue = QStringLiteral("InOutFlag=1");
const QString kReceipt = QStringLiteral("InOutFlag<>1");
} // namespace

// Un-audit swaps the audit's direction: an issue (InOutFlag 1) goes Out at audit and In at
// un-audit. The red postings keep the audit's direction, so the reversal comes from the sign of
// the red copy's lines, not from InOut.
const DocDef kCKOtherInOut{
    .name = QStringLiteral("frmCKOtherInOut"),
    .caption = QStringLiteral("其他收发货单"),
    .master = {QStringLiteral("CKOtherInOut"), QStringLiteral("SQLCKOtherInOut")},
    .lines = {QStringLiteral("CKOtherInOutDetail"), QStringLiteral("SQLCKOtherInOutDetail")},
    .footer = stock::CostFooter(),
    .totals = {{QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}},
    .rules = stock::Rules({{QStringLiteral("InOutFlag=Null"), QStringLiteral("出入库类型不能为空！ "),
                            QStringLiteral("suiCmbStoreType")},
                           stock::Required(QStringLiteral("InOutTypeNo"), QStringLiteral("收发货类型不能为空！ "),
                                           QStringLiteral("suidblkbInOutType")),
                           stock::Required(QStringLiteral("StoreNo"), QStringLiteral("仓库不能为空！ "),
                                           QStringLiteral("suidbStoreName"))}),
    .redCopy = stock::GoodsRedCopy({QStringLiteral("CKAmount")}),
    // a stored null direction counts as a receipt
    .postings = {{Action::Audit, kReceipt, BillStock{InOut::In, false, JX::Stock, Marks::Audit}},
                 {Action::Audit, kIssue, BillStock{InOut::Out, false, JX::Stock, Marks::Audit}},
                 {Action::UnAudit, kReceipt, BillStock{InOut::Out, false, JX::Stock, Marks::UnAudit}},
                 {Action::UnAudit, kIssue, BillStock{InOut::In, false, JX::Stock, Marks::UnAudit}},
                 {Action::Red, kReceipt, LinesStock{InOut::In, false}},
                 {Action::Red, kIssue, LinesStock{InOut::Out, false}}},
    .finder = QStringLiteral("frmSelecCKOtherInOut"),
    .finderWhere = QStringLiteral(" 1=1 "),
};

TfrmCKOtherInOut::TfrmCKOtherInOut(QWidget *parent)
    : TfrmStockBill(kCKOtherInOut, QStringLiteral("其 他 收 发 货 单"), parent)
{
    auto *ui = setUpHeader<Ui::TfrmCKOtherInOut>();
    suiCmbStoreType = ui->suiCmbStoreType;
    suidblkbInOutType = ui->suidblkbInOutType;
    dtsListType = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsListType->setObjectName(QStringLiteral("dtsListType"));
    // Opened with no filter, so that the type of a stored bill of either direction can be found in
    // the list.
    openTypes(QStringLiteral("1=1"));
    suidblkbInOutType->setListSource(dtsListType, QStringLiteral("STInOutTypeNo"), QStringLiteral("Name"));
    suiCmbStoreType->setCurrentIndex(-1);
    suiCmbStoreType->setEnabled(false);
    suidblkbInOutType->setEnabled(false);
    // Connected after the index was set to -1 above, so that building the form does not run the
    // slot.
    connect(suiCmbStoreType, &QComboBox::currentIndexChanged, this, &TfrmCKOtherInOut::suiCmbStoreTypeChange);
    // after the base's Cancel (connected before): both boxes off, no direction
    connect(bCancel, &QAction::triggered, this, [this] {
        suiCmbStoreType->setEnabled(false);
        suidblkbInOutType->setEnabled(false);
        // Without the blocker, going back to -1 could run suiCmbStoreTypeChange, which enables the
        // type box again if bSave is still enabled.
        const QSignalBlocker quiet(suiCmbStoreType);
        suiCmbStoreType->setCurrentIndex(-1);
    });
}

// The condition goes into the SQL text as it stands, so pass constants from this code, not typed
// text. "InOutFlag=0" gives "Select* From JBSTInOutType Where InOutFlag=0 Order By STInOutTypeNo".
void TfrmCKOtherInOut::openTypes(const QString &condition)
{
    dtsListType->close();
    dtsListType->open(strListSQL.arg(condition) + QStringLiteral(" Order By STInOutTypeNo"));
    // Kept so that dtsMainAfterOpen can tell a narrowed list from the full one and skip a needless
    // query.
    m_types = condition;
    // no type to choose: the box says where types are made
    suidblkbInOutType->setPlaceholderText(
        dtsListType->isEmpty()
            ? QStringLiteral("无可选类型：在“%1”中添加").arg(MenuPath(QStringLiteral("frmInOutTypeInFo")))
            : QString());
}

void TfrmCKOtherInOut::dtsMainAfterOpen()
{
    TfrmStockBill::dtsMainAfterOpen();
    // the bill's direction: null counts as a receipt, any other value shows none
    const qdb::Field *f = dtsMain->findField(QStringLiteral("InOutFlag"));
    // Null or 0 gives index 0, 1 gives index 1, and a 2 or an empty header stays at -1. This
    // relies on the order of the box's items, whereas suiCmbStoreTypeChange and SaveOrder go by
    // their text, so keep the two in step.
    int index = -1;
    if (!dtsMain->isEmpty() && f)
        index = f->isNull() || f->asInteger() == 0 ? 0 : f->asInteger() == 1 ? 1 : -1;
    // Showing a stored direction is not choosing one: unblocked, it could narrow the list and open
    // the type box.
    const QSignalBlocker quiet(suiCmbStoreType);
    suiCmbStoreType->setCurrentIndex(index);
    // the bill's type shows, whatever direction the list was narrowed to last
    if (m_types != QStringLiteral("1=1"))
        openTypes(QStringLiteral("1=1"));
}

void TfrmCKOtherInOut::suiCmbStoreTypeChange()
{
    // An enabled bSave stands for a bill being entered; otherwise a change of the box has no
    // effect on the list.
    if (!bSave->isEnabled())
        return;
    const QString text = suiCmbStoreType->currentText();
    openTypes(text == QStringLiteral("入库类")   ? QStringLiteral("InOutFlag=0")
              : text == QStringLiteral("出库类") ? QStringLiteral("InOutFlag=1")
                                                 : QStringLiteral("1=1"));
    // This is the one place that opens the type box, so a type can be picked only after the
    // direction has changed during entry.
    suidblkbInOutType->setEnabled(true);
}

void TfrmCKOtherInOut::SetsuiToolar(int intType)
{
    // The base goes first, so that the two settings below have the last word on these boxes.
    TfrmStockBill::SetsuiToolar(intType);
    // the type box waits for the direction; while browsing neither is open
    suiCmbStoreType->setEnabled(intType == 1 || intType == 2);
    suidblkbInOutType->setEnabled(false);
}

void TfrmCKOtherInOut::bAddExecute()
{
    TfrmStockBill::bAddExecute();
    if (dtsMain->active()) {
        dtsMain->edit();
        // The direction starts as null, not 0, so that a bill saved without a choice meets the
        // InOutFlag=Null rule instead of passing as a receipt.
        dtsMain->fieldByName(QStringLiteral("InOutFlag")).setValue(QVariant());
    }
    const QSignalBlocker quiet(suiCmbStoreType);
    suiCmbStoreType->setCurrentIndex(-1);
    // The list may still be narrowed from the bill entered before.
    openTypes(QStringLiteral("1=1"));
}

void TfrmCKOtherInOut::bEditExecute()
{
    TfrmStockBill::bEditExecute();
    suidblkbInOutType->setEnabled(false);
}

void TfrmCKOtherInOut::SaveOrder(int Flag, QString &ErrText)
{
    // Edits still pending are posted before the header is touched; if that fails, nothing is saved
    // and ErrText carries the reason.
    if (!postPendingEdits(ErrText))
        return;
    if (dtsMain->active() && !dtsMain->isEmpty()) {
        const QString text = suiCmbStoreType->currentText().trimmed();
        // With any other text InOutFlag keeps its value, so a new bill without a direction stays
        // null and is left to the rules.
        if (text == QStringLiteral("入库类") || text == QStringLiteral("出库类")) {
            dtsMain->edit();
            dtsMain->fieldByName(QStringLiteral("InOutFlag")).setValue(text == QStringLiteral("入库类") ? 0 : 1);
        }
        // the type is the one the box shows: a stored type of the other
        // direction, which the narrowed list does not show, is none
        if (suidblkbInOutType->currentIndex() < 0) {
            dtsMain->edit();
            // The null makes the Required rule on InOutTypeNo apply when the base checks the bill.
            dtsMain->fieldByName(QStringLiteral("InOutTypeNo")).setValue(QVariant());
        }
    }
    TfrmStockBill::SaveOrder(Flag, ErrText);
}

QUENDO_REGISTER_FORM(TfrmCKOtherInOut);
