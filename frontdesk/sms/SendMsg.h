#pragma once
// "短信群发": the SMS bill. One message text and its recipients, kept as a
// document (SMOrder, SMOrderMember): saved, deleted and numbered as every
// bill, and sent by its audit. Sending cuts the text into pieces of at most
// 65 characters (the last one signed), checks the provider account's
// balance, and writes one provider row per piece and recipient, each at its
// own line's time, under the bill's lock: two workstations cannot send one
// bill twice. The provider's rows are committed before the bill is marked
// sent; should the mark then fail, the operator is told that the messages
// are out ("短信已提交，但单据未能标记为已发送："). Un-auditing writes nothing to
// the provider. A sent bill that is opened copies the provider's delivery
// states into its lines; a provider that cannot be reached leaves the stored
// states and is told once per window.
//
// Recipients come from the picker "通讯记录" (the ellipsis of the code column,
// WM_SELECTRECIPIENT), from a code typed into the code column (the one person
// of that code, else the picker narrowed to it; an unknown code is refused),
// from a number typed on a line (a recipient without name or code), or from a
// sheet ("导入": columns "编号", "收信人", "发送日期", "手机号码", "生日"; rows
// without a telephone are skipped; the lines count from 1 again).
#include "documents/framework/RootOrderBill.h"
#include "frontdesk/sms/SmsRules.h"
#include "platform/db/Connection.h"

namespace Ui {
class TfrmSendMsg1;
}

extern const doc::DocDef kSendMsg;

class TfrmSendMsg1 : public TfrmRootOrderBill {
    Q_OBJECT
public:
    explicit TfrmSendMsg1(QWidget *parent = nullptr);
    ~TfrmSendMsg1() override;

    Ui::TfrmSendMsg1 *ui() const { return m_ui; }

    QString strUSer;         // the provider account (SMSet.CmpName)
    QString strSign;         // the signature (SMSet.Sign)
    qdb::Connection contemp; // the provider's database

    // ---- the document's own
    void initDbGrid(qui::TDBGrid *grid, const QString &DataNo) override;
    void ValidateOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText) override;
    void AuditOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText) override;
    bool ImportLines(const QString &file) override;
    qui::LRESULT WndMessage(int msg, qui::WPARAM wParam, qui::LPARAM lParam) override;

    // The recipient of a V_Msg record onto the current line, then the next
    // line; nothing when the record is not found.
    void FillRecipientLine(const QString &cardNo, int typeCode);
    // The lines without a time get theirs (the save).
    void FillLineTimes();
    // The ellipsis of the code column: the picker, narrowed to what the
    // line's code holds.
    void OpenRecipientPicker();
    // A code typed into the line's code column (see above).
    void RecipientCodeTyped(qdb::Field &code);
    // The provider's states into the lines of the bill shown; false when the
    // provider could not be asked.
    bool CopyDeliveryStates();
    void LoadSmsSettings();
    sms::SendMode sendMode() const;

protected:
    void FormShow() override;
    void dtsMainAfterOpen() override;
    void dtsDetailAfterOpen() override;
    void PostAction(doc::ActionContext &ctx) override;
    void ShowActionError(doc::ActionContext &ctx, const qdb::DbError &e) override;

private:
    void suidbTypeNoChange();
    void gridEditButton(int column);
    bool providerReached(QString *why);
    Ui::TfrmSendMsg1 *m_ui = nullptr; // the header's layout (kept by the base)
    bool m_statesTold = false;      // "发送状态未更新" was said in this window
    bool m_providerCommitted = false; // this sending's rows are at the provider
    QVariant m_codeBefore;            // the line's code before the latest write to it
    int m_recipientsPicked = 0;       // recipients handed over so far
};
