/*
 * Keeps the codes a user can send, each tied to a stored reply message, and carries changes to the
 * hosted service. The list supplies the table names, the editor and the step run for a delete. The
 * editor checks code and message, saves them with the account's WXNo in one local transaction, and
 * goes to the network only after that. m_formerCode links the two halves of an edit: IniForm reads
 * it, and the save hands it to the hosted copy.
 */
#include "frontdesk/wx/WXAutoReplay.h"
#include "ui_TfrmWXAutoReplayEdit.h"

#include "frontdesk/wx/Publish.h"
#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/menu/FormRegistry.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

void tellUploadFailure(const qdb::DbError &e)
{
    ShowMessageBox({QStringLiteral("错误"), QStringLiteral("上传出错！原因：") + e.message(), MsgIcon::Error});
}

} // namespace

// ================================================================ the list

TfrmWXAutoReplay::TfrmWXAutoReplay(QWidget *parent) : TfrmRootBaseInfo(QStringLiteral("frmWXAutoReplay"), parent)
{
    setWindowTitle(QStringLiteral("自动回复代码设置"));
    strMDataSQL = QStringLiteral("SQLWXAutoReplay");
    strWhere = QStringLiteral("1=1");
    strMTableName = QStringLiteral("WXAutoReplay");
    strBTableKey = QStringLiteral("WXAutoNo");
    setEditorFactory([this] { return new TfrmWXAutoReplayEdit(this); });
    setDeleteStep([this](const QVariant &) {
        // the hosted reply goes first: a code never answers on the host
        // without its row here
        QString wxNo = dtsBaseData->value(QStringLiteral("WXNo")).toString();
        // A row that carries no WXNo is taken to belong to the account in use. With neither
        // number, or with no code, there is no hosted key to delete by and the step does nothing.
        if (wxNo.isEmpty())
            wxNo = ProAndFunc::WXNo;
        const QString code = dtsBaseData->value(QStringLiteral("ReciveCode")).toString();
        if (!wxNo.isEmpty() && !code.isEmpty())
            wx::DeleteAutoReplyOnHost(wxNo, code, ProAndFunc::Use2);
    });
}

// ================================================================ the editor

TfrmWXAutoReplayEdit::TfrmWXAutoReplayEdit(QWidget *owner)
    : TfrmRootSet(QStringLiteral("frmWXAutoReplayEdit"), owner), m_ui(std::make_unique<Ui::TfrmWXAutoReplayEdit>())
{
    SetUpBody(*m_ui);
    suichkContinue->setVisible(false);
    dtsMsg = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsMsg->setObjectName(QStringLiteral("dtsMsg"));
}

TfrmWXAutoReplayEdit::~TfrmWXAutoReplayEdit() = default;

void TfrmWXAutoReplayEdit::IniForm()
{
    dtsMsg->close();
    dtsMsg->open(QStringLiteral("Select MsgID,WXNo,MsgName,MsgType From WXMsgData Order By MsgName"));
    m_ui->suidbMsgID->setListSource(dtsMsg, QStringLiteral("MsgID"), QStringLiteral("MsgName"));
    TfrmRootSet::IniForm();
    // Read after the base IniForm, when the record is there. It stays empty for a new code
    // (intEdit 1), which has no earlier hosted row to replace.
    m_formerCode = intEdit == 1 || dtsBaseInfo->isEmpty()
                       ? QString()
                       : dtsBaseInfo->value(QStringLiteral("ReciveCode")).toString();
}

void TfrmWXAutoReplayEdit::suibtSaveClick()
{
    qdb::DataSet &ds = *dtsBaseInfo;
    if (intEdit == 3 || !ds.active())
        return;
    if (!qui::FieldDataLink::updateRecord(&ds))
        return;
    // Copied before the save, because the publication below works from these and not from the
    // dataset.
    const QString code = ds.isEmpty() ? QString() : ds.value(QStringLiteral("ReciveCode")).toString();
    const QString msgID = ds.isEmpty() ? QString() : ds.value(QStringLiteral("MsgID")).toString();
    if (code.trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("接受代码不能为空"));
        m_ui->suidbReciveCode->setFocus();
        return;
    }
    if (msgID.isEmpty()) {
        ShowInfo(QStringLiteral("回复内容不能为空"));
        m_ui->suidbMsgID->setFocus();
        return;
    }
    try {
        qdb::inTransaction(DMFM.PADOConnetion1, [&] {
            if (ds.state() == qdb::DataSet::Browse)
                ds.edit();
            ds.setValue(QStringLiteral("WXNo"), ProAndFunc::WXNo);
            IniSaveBase();
        });
    } catch (const qdb::DbError &e) {
        ReportSaveFailure(e);
        return;
    }
    // saved: now the question and the network
    if (AskYesNo(QStringLiteral("保存成功，是否需要上传到服务器以便正常回复？"), QStringLiteral("询问"))) {
        if (ProAndFunc::WXNo.isEmpty()) {
            ShowInfo(QStringLiteral("请在微信公众接口中设置微信公众ID！"));
        } else {
            try {
                // When code 1 was edited to 2, code is 2 and m_formerCode is 1, so the hosted rows
                // of both give way to the one for 2. A failure here leaves the local save
                // standing, and the form still closes.
                wx::CopyAutoReplyToHost(ProAndFunc::WXNo, msgID, code, m_formerCode, ProAndFunc::Use2);
                m_formerCode = code;
            } catch (const qdb::DbError &e) {
                tellUploadFailure(e);
            }
        }
    }
    Close();
}

QUENDO_REGISTER_FORM(TfrmWXAutoReplay);
