/*
 * Three settings dialogs each edit one table row through a bound dataset. On showing, a dialog
 * opens its table and binds its controls; on saving, it takes over what the controls hold, checks
 * the required fields in order, and posts and applies the row in a local transaction. The two
 * campaign dialogs go one step further and write the same row to a hosted database over a second
 * connection, so their save ends in two separate commits, the local one first. Both rows carry the
 * account ID from ProAndFunc::WXNo as their key, so a campaign save stops early when that ID is
 * blank.
 */
#include "frontdesk/retail/RetailSettings.h"
#include "ui_TfrmQTVoucherSet.h"
#include "ui_TfrmQTWXVipSet.h"
#include "ui_TfrmSHOPSysSet.h"

#include "platform/ui/DataControls.h"
#include "shell/admin/Hosted.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/SaveErrors.h"
#include "shell/menu/FormRegistry.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace {

const QString kFixedDiscount = QStringLiteral("固定折扣");

// Returns false in every case, so that a check can show its message and end the save in one return
// statement. A null focus is allowed, for a refusal that no control of the dialog can cure.
bool refuse(const QString &text, QWidget *focus)
{
    ShowInfo(text);
    if (focus)
        focus->setFocus();
    return false;
}

// The dataset's row in edit state (a new one on an empty set).
void editFirstRow(qdb::DataSet &ds)
{
    // A row already being edited or appended is left as it is, with its pending values. That
    // covers the row FormShow appends to an empty QTSysSet.
    if (ds.state() != qdb::DataSet::Browse)
        return;
    if (ds.isEmpty())
        ds.append();
    else
        ds.edit();
}

// Tells whether a required value is missing. An empty set in Browse state has no row to read, so
// it counts as empty before the field is looked at; a row being appended is examined. A missing
// field, a null and mere blanks count as empty too. "0" does not: a Discount of 0 passes here and
// is caught by the check for a positive rate.
bool fieldEmpty(const qdb::DataSet &ds, const QString &field)
{
    const qdb::Field *f = ds.findField(field);
    return ds.isEmpty() && ds.state() == qdb::DataSet::Browse ? true
                                                               : !f || f->isNull() || f->asString().trimmed().isEmpty();
}

// Writes the local row (the account's WeChat ID set) in one transaction, then
// the hosted copy; "保存失败" when either fails.
bool saveCampaign(TfrmRootDialog &dialog, qdb::DataSet &ds, bool (*copy)(const qdb::DataSet &))
{
    try {
        qdb::inTransaction(DMFM.PADOConnetion1, [&] {
            editFirstRow(ds);
            // The key is stamped at each save from the current account ID, whatever the row held
            // when it was read. The hosted copy takes WXNo from this same row, so both databases
            // end up with the same key.
            ds.setValue(QStringLiteral("WXNo"), ProAndFunc::WXNo);
            ds.post();
            // Applied on the connection whose transaction is open, so that an error here leaves
            // the local table unchanged.
            ds.applyUpdates(&DMFM.PADOConnetion1);
        });
    } catch (const qdb::DbError &e) {
        SaveErrorReport how;
        how.refusedPrefix = QStringLiteral("保存失败\n");
        ReportSaveError(e, how);
        return false;
    }
    // Runs after the local transaction has ended and reads the posted row, WXNo included. On
    // failure the dialog stays open, and the next save puts the row into edit again through
    // editFirstRow and comes back here.
    if (!copy(ds)) {
        ShowError(QStringLiteral("保存失败"));
        return false;
    }
    dialog.Close();
    return true;
}

// Builds the statements from one column list, which sets the names, the marks and the bound values
// in the same order, so the nth mark receives the nth value. WXNo and Amount alone would give
// "Insert into T(WXNo,Amount) values(?,?)". The table and column names go into the SQL text
// unquoted and must therefore be constants of the program, never input.
bool copyToHosted(const QString &table, const QStringList &columns, const qdb::DataSet &row)
{
    // Lives for this call only, so the hosted transaction is independent of the local one and
    // cannot undo it.
    qdb::Connection hosted;
    if (!ConnectWebDatabase(hosted, ProAndFunc::Use2))
        return false;
    QVariantList values;
    QStringList marks;
    for (const QString &c : columns) {
        values << row.value(c);
        marks << QStringLiteral("?");
    }
    try {
        qdb::inTransaction(hosted, [&] {
            // Deleting first makes the first copy and the later ones alike: with no hosted row
            // yet, the delete simply matches nothing. Both statements share a transaction, so a
            // refused insert brings the deleted row back.
            hosted.execute(QStringLiteral("Delete From %1 where WXNo=?").arg(table), {row.value(QStringLiteral("WXNo"))});
            hosted.execute(
                QStringLiteral("Insert into %1(%2) values(%3)").arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                values);
        });
    } catch (const qdb::DbError &) {
        return false;
    }
    return true;
}

} // namespace

// ================================================================ shop settings

TfrmSHOPSysSet::TfrmSHOPSysSet(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmSHOPSysSet"), owner), m_ui(std::make_unique<Ui::TfrmSHOPSysSet>())
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("零售店设置"));
    m_ui->suiDBDiscountAdd->setVisible(false);
    // The dialog is the dataset's parent, and Qt deletes the dataset with it.
    dtsSysSet = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsSysSet->setObjectName(QStringLiteral("dtsSysSet"));
    connect(m_ui->suibtSave, &QPushButton::clicked, this, &TfrmSHOPSysSet::suibtSaveClick);
    connect(m_ui->suibtCancel, &QPushButton::clicked, this, [this] { Close(); });
}

// Defined here rather than in the header because unique_ptr needs the complete Ui type to delete
// it, and the header only declares that type. The same goes for the other two dialogs.
TfrmSHOPSysSet::~TfrmSHOPSysSet() = default;

void TfrmSHOPSysSet::FormShow()
{
    TfrmRootDialog::FormShow();
    // Closed first, so that a dialog shown a second time reads the stored row afresh instead of
    // keeping abandoned input.
    dtsSysSet->close();
    dtsSysSet->setCommandText(QStringLiteral("Select * From QTSysSet"));
    dtsSysSet->setUpdateTable(QStringLiteral("QTSysSet"), {QStringLiteral("SetNo")});
    dtsSysSet->open();
    qui::bindFromLayout(this, dtsSysSet);
    // On an empty table the set is left in Insert state with key 1. Cancelling stores nothing, as
    // only the save posts and applies the row.
    if (dtsSysSet->isEmpty()) {
        // the first receipt content preselected; nothing is stored before "保存"
        dtsSysSet->append();
        dtsSysSet->setValue(QStringLiteral("SetNo"), 1);
        dtsSysSet->setValue(QStringLiteral("PrintContent"), m_ui->suidbPrintContent->itemText(0));
    }
}

bool TfrmSHOPSysSet::suibtSaveClick()
{
    // Comes before the checks, so that they and the post work on what the controls hold now. False
    // ends the save with the dialog still open.
    if (!qui::FieldDataLink::updateRecord(dtsSysSet))
        return false;
    if (fieldEmpty(*dtsSysSet, QStringLiteral("PrintContent")))
        return refuse(QStringLiteral("请选择打印内容！"), m_ui->suidbPrintContent);
    try {
        qdb::inTransaction(DMFM.PADOConnetion1, [this] {
            // Needed when nothing was changed: the set is then still in Browse state and has to
            // enter edit before the post. A row appended by FormShow stays the one that is posted.
            editFirstRow(*dtsSysSet);
            dtsSysSet->post();
            dtsSysSet->applyUpdates(&DMFM.PADOConnetion1);
        });
    } catch (const qdb::DbError &e) {
        ReportSaveError(e);
        return false;
    }
    Close();
    return true;
}

// ================================================================ campaigns

QString SingleNewsRepliesSQL()
{
    // The inner query counts the WXNews rows of each MsgID and keeps the groups of one. A message
    // with one article is listed; one with three is not, and one without articles has no group and
    // drops out as well.
    return QStringLiteral("Select MsgID,WXNo,MsgName,MsgType From WXMsgData where MsgType=3 and MsgID in "
                          "(Select MsgID From WXNews Group by MsgID HAVING Count(MsgID)=1) Order By MsgID");
}

// WXNo has to stay in the column list: the delete in copyToHosted finds the account's row by it,
// so a row inserted without it would not be found by the next copy.
bool CopyVoucherSetToHosted(const qdb::DataSet &row)
{
    return copyToHosted(QStringLiteral("QTVoucherSet"),
                        {QStringLiteral("WXNo"), QStringLiteral("BeginCode"), QStringLiteral("Amount"),
                         QStringLiteral("EndDate"), QStringLiteral("MsgID")},
                        row);
}

// Discount is copied whatever the SalesType, so a rate emptied by a change of kind is emptied in
// the hosted row too.
bool CopyVipSetToHosted(const qdb::DataSet &row)
{
    return copyToHosted(QStringLiteral("QTWXVipSet"),
                        {QStringLiteral("WXNo"), QStringLiteral("CardType"), QStringLiteral("SalesType"),
                         QStringLiteral("BeginDate"), QStringLiteral("Discount"), QStringLiteral("MsgID")},
                        row);
}

TfrmQTVoucherSet::TfrmQTVoucherSet(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmQTVoucherSet"), owner), m_ui(std::make_unique<Ui::TfrmQTVoucherSet>())
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("微信优惠劵设置"));
    dtsSet = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsSet->setObjectName(QStringLiteral("dtsSet"));
    dtsMsg = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsMsg->setObjectName(QStringLiteral("dtsMsg"));
    // The box shows the MsgName of a reply while the campaign row keeps its MsgID.
    m_ui->suidbMsgID->setListSource(dtsMsg, QStringLiteral("MsgID"), QStringLiteral("MsgName"));
    connect(m_ui->suibtSave, &QPushButton::clicked, this, &TfrmQTVoucherSet::suibtSaveClick);
    connect(m_ui->suibtCancel, &QPushButton::clicked, this, [this] { Close(); });
}

TfrmQTVoucherSet::~TfrmQTVoucherSet() = default;

void TfrmQTVoucherSet::FormShow()
{
    TfrmRootDialog::FormShow();
    dtsMsg->close();
    // The list of replies is opened before the campaign row is bound, so that the box can find the
    // name belonging to a stored MsgID.
    dtsMsg->open(SingleNewsRepliesSQL());
    dtsSet->close();
    dtsSet->setCommandText(QStringLiteral("Select* From QTVoucherSet"));
    dtsSet->setUpdateTable(QStringLiteral("QTVoucherSet"), {QStringLiteral("WXNo")});
    dtsSet->open();
    qui::bindFromLayout(this, dtsSet);
}

// F5 saves like the button. The key counts as handled even when the save is refused, so it is not
// passed on to the base dialog.
bool TfrmQTVoucherSet::FormKeyDown(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F5) {
        suibtSaveClick();
        return true;
    }
    return TfrmRootDialog::FormKeyDown(e);
}

bool TfrmQTVoucherSet::suibtSaveClick()
{
    qdb::DataSet &ds = *dtsSet;
    if (!qui::FieldDataLink::updateRecord(&ds))
        return false;
    if (fieldEmpty(ds, QStringLiteral("BeginCode")))
        return refuse(QStringLiteral("编号不能为空"), m_ui->suidbWXNo);
    if (fieldEmpty(ds, QStringLiteral("Amount")))
        return refuse(QStringLiteral("面值不能为空"), m_ui->suidbAmount);
    // A value that is not blank but is no valid date is refused with the same message as a missing
    // one.
    if (fieldEmpty(ds, QStringLiteral("EndDate")) || !ds.fieldByName(QStringLiteral("EndDate")).asDate().isValid())
        return refuse(QStringLiteral("有效日期不能为空"), m_ui->suidbEndDate);
    // Checked before anything is written, since saveCampaign uses the ID as the key. The ID is set
    // elsewhere, so there is no control to focus.
    if (ProAndFunc::WXNo.trimmed().isEmpty())
        return refuse(QStringLiteral("请在微信公众接口中设置微信公众ID！"), nullptr);
    if (fieldEmpty(ds, QStringLiteral("MsgID")))
        return refuse(QStringLiteral("活动详情不能为空！"), m_ui->suidbMsgID);
    return saveCampaign(*this, ds, &CopyVoucherSetToHosted);
}

TfrmQTWXVipSet::TfrmQTWXVipSet(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmQTWXVipSet"), owner), m_ui(std::make_unique<Ui::TfrmQTWXVipSet>())
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("微信会员卡设置"));
    dtsSet = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsSet->setObjectName(QStringLiteral("dtsSet"));
    dtsMsg = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsMsg->setObjectName(QStringLiteral("dtsMsg"));
    m_ui->suidbMsgID->setListSource(dtsMsg, QStringLiteral("MsgID"), QStringLiteral("MsgName"));
    connect(m_ui->suibtSave, &QPushButton::clicked, this, &TfrmQTWXVipSet::suibtSaveClick);
    connect(m_ui->suibtCancel, &QPushButton::clicked, this, [this] { Close(); });
    // whoever sets the kind (the box, a test, a row read) decides the rate's box
    dtsSet->afterOpen = [this](qdb::DataSet &ds) {
        // The handler is attached after each open, when the fields of the result exist. Without a
        // SalesType column nothing is attached.
        if (qdb::Field *f = ds.findField(QStringLiteral("SalesType")))
            f->onChange = [this](qdb::Field &) { salesTypeChanged(); };
    };
}

TfrmQTWXVipSet::~TfrmQTWXVipSet() = default;

void TfrmQTWXVipSet::FormShow()
{
    TfrmRootDialog::FormShow();
    dtsMsg->close();
    dtsMsg->open(SingleNewsRepliesSQL());
    dtsSet->close();
    dtsSet->setCommandText(QStringLiteral("Select* From QTWXVipSet"));
    dtsSet->setUpdateTable(QStringLiteral("QTWXVipSet"), {QStringLiteral("WXNo")});
    dtsSet->open();
    qui::bindFromLayout(this, dtsSet);
    // The change handler serves later changes; this call sets the rate's box for the row as
    // loaded, and hides it when the table is empty.
    salesTypeChanged();
}

// Brings the rate's box and value in line with the kind. An empty set in Browse state has no kind
// to read and counts as not fixed, while a row being appended is read like a stored one.
void TfrmQTWXVipSet::salesTypeChanged()
{
    qdb::DataSet &ds = *dtsSet;
    const bool fixed = !ds.isEmpty() || ds.state() != qdb::DataSet::Browse
                           ? ds.value(QStringLiteral("SalesType")).toString() == kFixedDiscount
                           : false;
    m_ui->lblsuidbDiscount->setVisible(fixed);
    m_ui->suidbDiscount->setVisible(fixed);
    // The rate is cleared only while the row is being edited or appended, so merely showing a
    // stored campaign changes nothing. Switching away from the fixed kind with a rate of 0.9
    // entered hides the box and empties the field, and the 0.9 does not return on switching back.
    if (!fixed && (ds.state() == qdb::DataSet::Edit || ds.state() == qdb::DataSet::Insert))
        ds.fieldByName(QStringLiteral("Discount")).clear();
}

bool TfrmQTWXVipSet::suibtSaveClick()
{
    qdb::DataSet &ds = *dtsSet;
    if (!qui::FieldDataLink::updateRecord(&ds))
        return false;
    if (fieldEmpty(ds, QStringLiteral("CardType")))
        return refuse(QStringLiteral("卡类型不能为空"), m_ui->suidbCardType);
    if (fieldEmpty(ds, QStringLiteral("SalesType")))
        return refuse(QStringLiteral("优惠方式不能为空"), m_ui->suidbSalesType);
    const bool fixed = ds.value(QStringLiteral("SalesType")).toString() == kFixedDiscount;
    // The rate is demanded for the fixed kind only; for another kind its box is hidden and the
    // user could not fill it in.
    if (fixed && fieldEmpty(ds, QStringLiteral("Discount")))
        return refuse(QStringLiteral("折扣率不能为空！"), m_ui->suidbDiscount);
    // Applies to a rate that is present, whatever the kind: 0 and -1 are refused, 0.01 passes. The
    // emptiness test comes first so that a missing rate of another kind is not taken for zero.
    if (!fieldEmpty(ds, QStringLiteral("Discount")) &&
        !(ds.fieldByName(QStringLiteral("Discount")).asDecimal() > qdb::Decimal()))
        return refuse(QStringLiteral("折扣率必须大于0！"), m_ui->suidbDiscount);
    if (fieldEmpty(ds, QStringLiteral("MsgID")))
        return refuse(QStringLiteral("活动详情不能为空！"), m_ui->suidbMsgID);
    // the hosted row is keyed by the account's WeChat ID: none, no campaign
    if (ProAndFunc::WXNo.trimmed().isEmpty())
        return refuse(QStringLiteral("请在微信公众接口中设置微信公众ID！"), nullptr);
    return saveCampaign(*this, ds, &CopyVipSetToHosted);
}

QUENDO_REGISTER_FORM(TfrmSHOPSysSet);
QUENDO_REGISTER_FORM(TfrmQTVoucherSet);
QUENDO_REGISTER_FORM(TfrmQTWXVipSet);
