/*
 * Enters counted quantities for one open whole bill and moves no stock itself, as its definition
 * lists no postings. The choice offers the bills in dtsCheckOrderNo; picking one runs
 * WholeOrderChanged, which copies that bill's store into the header. Whether the whole bill is
 * still unaudited is tested twice, in ValidateOrder for the save and in CheckAction for the audit.
 * RelatedBills names the whole bill beside those of the base class, so that it is locked with
 * them.
 */
#include "documents/stock/CKInputCheck.h"
#include "ui_TfrmCKInputCheck.h"

#include "documents/stock/StockRules.h"
#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/menu/FormRegistry.h"

using namespace doc;

namespace {
const QString kWholeAudited = QStringLiteral("该盘点单已审核，不能再录入盘点数据！");
} // namespace

const DocDef kCKInputCheck{
    .name = QStringLiteral("frmCKInputCheck"),
    .caption = QStringLiteral("盘点数录入单(方法2)"),
    .master = {QStringLiteral("CKSaveCheck"), QStringLiteral("SQLCKSaveCheck")},
    .lines = {QStringLiteral("CKSaveCheckDetail"), QStringLiteral("SQLCKSaveCheckDetail")},
    .footer = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity")},
    .rules = stock::Rules({stock::Required(QStringLiteral("WholeOrderNo"), QStringLiteral("盘点单号不能为空！"),
                                           QStringLiteral("suidbCheckOrderNo"))}),
    .red = false,
    .finder = QStringLiteral("frmSelectInputCheck"),
    .finderWhere = QStringLiteral(" 1=1 "),
};

TfrmCKInputCheck::TfrmCKInputCheck(QWidget *parent)
    : TfrmStockBill(kCKInputCheck, QStringLiteral("盘点数录入单(方法2)"), parent)
{
    auto *ui = setUpHeader<Ui::TfrmCKInputCheck>();
    suidbCheckOrderNo = ui->suidbCheckOrderNo;
    dtsCheckOrderNo = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsCheckOrderNo->setObjectName(QStringLiteral("dtsCheckOrderNo"));
    suidbCheckOrderNo->setListSource(dtsCheckOrderNo, QStringLiteral("OrderNo"), QStringLiteral("OrderNo"));
}

// A CheckFlag of null counts as 0, so a bill never audited is offered too. The left join keeps a
// bill whose store has no row in JBStore; its StoreName is then null.
void TfrmCKInputCheck::openWholeBills()
{
    dtsCheckOrderNo->close();
    dtsCheckOrderNo->open(QStringLiteral(" Select OrderNo,a.StoreNo,b.StoreName From CKWholeCheck a   LEft Join JBStore  b "
                                         "On a.StoreNo=b.StoreNo Where IsNull(CheckFlag,0)=0 Order By OrderNo"));
}

void TfrmCKInputCheck::SetsuiToolar(int intType)
{
    TfrmStockBill::SetsuiToolar(intType);
    const bool entering = intType == 1 || intType == 2;
    // the whole bills open now (one audited since the window opened is gone)
    if (entering)
        openWholeBills();
    // The choice is open only in states 1 and 2, which count as entering. The store box is closed
    // in every state, because the store follows from the whole bill.
    suidbCheckOrderNo->setEnabled(entering);
    if (auto *store = findChild<QWidget *>(QStringLiteral("suidbeditStore")))
        store->setEnabled(false);
}

void TfrmCKInputCheck::dtsMainAfterOpen()
{
    TfrmStockBill::dtsMainAfterOpen();
    if (!dtsCheckOrderNo->active())
        openWholeBills();
    if (qdb::Field *f = dtsMain->findField(QStringLiteral("WholeOrderNo")))
        f->onChange = [this](qdb::Field &) { WholeOrderChanged(); };
    suidbCheckOrderNo->setEnabled(bSave->isEnabled());
}

void TfrmCKInputCheck::WholeOrderChanged()
{
    // Outside entry a change of the number must not put the header into edit state.
    if (!bSave->isEnabled())
        return;
    qdb::Field *name = dtsMain->findField(QStringLiteral("StoreName"));
    // Silences StoreName's change events until the method ends, so that writing the name below
    // does not set off its own handler.
    const qdb::FieldEventsOff quiet{name};
    const QString whole = dtsMain->fieldByName(QStringLiteral("WholeOrderNo")).asString();
    QVariant store, storeName;
    // A number not in the list leaves both variants null, which clears the store and its name
    // instead of keeping those of the bill chosen before.
    if (dtsCheckOrderNo->locate(QStringLiteral("OrderNo"), whole)) {
        store = dtsCheckOrderNo->fieldByName(QStringLiteral("StoreNo")).value();
        storeName = dtsCheckOrderNo->fieldByName(QStringLiteral("StoreName")).value();
    }
    dtsMain->edit();
    dtsMain->fieldByName(QStringLiteral("StoreNo")).setValue(store);
    if (name)
        name->setValue(storeName);
}

void TfrmCKInputCheck::ValidateOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText)
{
    TfrmStockBill::ValidateOrder(Header, Lines, ErrText);
    if (!ErrText.isEmpty())
        return;
    // a sheet for a whole bill audited since counts for nothing
    if (fw::sharedConn()
            .scalar(QStringLiteral("Select IsNull(CheckFlag,0) From CKWholeCheck Where OrderNo=?"),
                    {Header.fieldByName(QStringLiteral("WholeOrderNo")).asString()})
            .toInt() == 1) {
        ShowError(kWholeAudited);
        ErrText = kWholeAudited;
    }
}

std::vector<posting::BillRef> TfrmCKInputCheck::RelatedBills(Action action, qdb::DataSet &header, qdb::DataSet &lines)
{
    std::vector<posting::BillRef> out = TfrmStockBill::RelatedBills(action, header, lines);
    if (const qdb::Field *f = header.findField(QStringLiteral("WholeOrderNo")); f && !f->asString().isEmpty())
        out.push_back({QStringLiteral("CKWholeCheck"), f->asString()});
    return out;
}

void TfrmCKInputCheck::CheckAction(ActionContext &ctx)
{
    TfrmStockBill::CheckAction(ctx);
    // The whole bill may have been audited after this sheet was saved, hence the second test, made
    // on the action's own connection. Other actions pass, which keeps the un-audit open.
    if (ctx.action == Action::Audit &&
        ctx.conn
                .scalar(QStringLiteral("Select IsNull(CheckFlag,0) From CKWholeCheck Where OrderNo=?"),
                        {ctx.original().fieldByName(QStringLiteral("WholeOrderNo")).asString()})
                .toInt() == 1)
        ActionContext::refuse(kWholeAudited);
}

QUENDO_REGISTER_FORM(TfrmCKInputCheck);
