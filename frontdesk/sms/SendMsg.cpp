/*
 * Lets the operator write one text, gather its recipients as bill lines and send it by auditing
 * the bill. Recipients from the picker or a typed code go through FillRecipientLine, while
 * ImportLines fills the lines from a sheet. Saving runs ValidateOrder, which ends with
 * FillLineTimes. AuditOrder checks account and balance before the base takes over; PostAction then
 * writes the pieces to the provider over contemp, and m_providerCommitted tells ShowActionError
 * how far the sending got. Opening an audited bill runs CopyDeliveryStates, which brings the
 * provider's states into the lines.
 */
#include "frontdesk/sms/SendMsg.h"
#include "ui_TfrmSendMsg1.h"

#include "frontdesk/sms/SelectMsg.h"
#include "frontdesk/sms/SmsProvider.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/DataSetUtils.h"
#include "shell/menu/FormRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QToolButton>

using namespace doc;

namespace {

// Stored in TypeNo as well as shown: new bills start with it, and PostAction compares the stored
// value with it, so a changed wording would turn older immediate bills into scheduled ones.
const QString kNow = QStringLiteral("即时发送");
const QString kQuestion = QStringLiteral("短信内容和签名总长度大于65，系统将自动分拆多条短信发送，是否发送？。");

// Drops the milliseconds by rebuilding the time from its parts: 10:15:30.750 becomes 10:15:30.
QDateTime toSecond(const QDateTime &t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
}

// A date (with its time, when the cell has one) of a sheet's cell.
QDateTime sheetDate(const QString &text)
{
    const QString t = text.trimmed();
    // The formats are tried in order and each must match the whole text. "2024-3-5" fails the
    // two-digit formats and is taken by yyyy-M-d, as midnight of that day.
    for (const char *f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "yyyy-M-d H:m:s", "yyyy-M-d",
                          "yyyy/M/d H:m:s", "yyyy/M/d"}) {
        const QDateTime d = QDateTime::fromString(t, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    // Empty or unreadable text gives an invalid value, on which ImportLines leaves the field
    // unset.
    return QDateTime();
}

} // namespace

// Handed to the base's constructor as the description of this bill. A new bill starts as an
// immediate sending with HeadDay 0; the rules refuse a missing OrderDate, an empty Memo and a bill
// without lines.
const DocDef kSendMsg{
    .name = QStringLiteral("frmSendMsg1"),
    .caption = QStringLiteral("短信群发"),
    .master = {QStringLiteral("SMOrder"), QStringLiteral("SQLSMOrder")},
    .lines = {QStringLiteral("SMOrderMember"), QStringLiteral("SQLSMOrderDetail")},
    // a recipient picked (its code) or a number typed
    .used = {QStringLiteral("CardsCode"), QStringLiteral("Telephone")},
    .usedAny = true,
    .newBill = {{QStringLiteral("TypeNo"), kNow}, {QStringLiteral("HeadDay"), 0}},
    .rules = {{QStringLiteral("OrderDate=Null"), QStringLiteral("开单日期不能为空！"), QStringLiteral("dbOrderDate")},
              {QStringLiteral("Memo=Null Or Memo=''"), QStringLiteral("发送内容不能为空！"), QStringLiteral("suidbMemo")},
              {.message = QStringLiteral("单据明细不能为空！ "), .noLines = true}},
    .red = false,
    .moneyLines = true,
};

TfrmSendMsg1::TfrmSendMsg1(QWidget *parent) : TfrmRootOrderBill(kSendMsg, parent)
{
    Label11->setText(QStringLiteral("短  信  群  发"));
    m_ui = setUpHeader<Ui::TfrmSendMsg1>();
    qui::pairDateTime(m_ui->dtTimingDate, m_ui->tmTimingDate);
    // The signal comes only when the text changes, so FormShow and dtsMainAfterOpen call
    // suidbTypeNoChange themselves to cover a bill that shows the same type as the one before.
    connect(m_ui->suidbTypeNo, &QComboBox::currentTextChanged, this, [this] { suidbTypeNoChange(); });
    connect(dbgDetail, &qui::TDBGrid::editButtonClicked, this, &TfrmSendMsg1::gridEditButton);
    btAA->setText(QStringLiteral("导入"));
    // no finder: the lists of unsent and sent bills open them
    suitbQuery->hide();
}

TfrmSendMsg1::~TfrmSendMsg1() = default;

// ================================================================ showing

void TfrmSendMsg1::LoadSmsSettings()
{
    // The lowest SMSetID counts. Without a row both strings become empty, and then AuditOrder
    // refuses to send and CopyDeliveryStates does not ask the provider.
    const qdb::Result r =
        DMFM.PADOConnetion1.query(QStringLiteral("Select CmpName, Sign From SMSet Order By SMSetID Limit 1"));
    strUSer = r.rowCount() ? r.value(0, 0).toString() : QString();
    strSign = r.rowCount() ? r.value(0, 1).toString() : QString();
}

void TfrmSendMsg1::FormShow()
{
    // the account and signature as the settings hold them now (a bill opened
    // by the show copies its states with them)
    LoadSmsSettings();
    TfrmRootOrderBill::FormShow();
    btAA->setVisible(true);
    suidbTypeNoChange();
}

// Combines two sources: the type comes from the bill's field, the birthday choice from the radio
// button on screen. Without an open bill the type passed on is empty.
sms::SendMode TfrmSendMsg1::sendMode() const
{
    const QString type = dtsMain->active() && !dtsMain->isEmpty() ? dtsMain->value(QStringLiteral("TypeNo")).toString()
                                                                  : QString();
    return sms::SendModeOf(type, m_ui->rbBirthday->isChecked());
}

void TfrmSendMsg1::suidbTypeNoChange()
{
    // Looks at the text on screen and not at the bill's field, so the controls follow a choice
    // that has not been written to the bill yet.
    const bool scheduled = m_ui->suidbTypeNo->currentText() == QStringLiteral("定时发送");
    for (QWidget *w : std::initializer_list<QWidget *>{m_ui->rbDate, m_ui->rbBirthday, m_ui->dtTimingDate,
                                                       m_ui->tmTimingDate, m_ui->suidbHeadDay, m_ui->lblDate,
                                                       m_ui->lblTime, m_ui->lblHeadDay, m_ui->lblDay})
        w->setEnabled(scheduled);
}

void TfrmSendMsg1::initDbGrid(qui::TDBGrid *grid, const QString &DataNo)
{
    // The base goes first, because the column settings below are made on the columns as it leaves
    // them.
    TfrmRootOrderBill::initDbGrid(grid, DataNo);
    if (grid != dbgDetail)
        return;
    grid->setFrozenCols(0);
    // A missing column gives a negative index and is skipped; a read-only one gets no button, as
    // its code may not be changed.
    if (const int code = grid->columnByField(QStringLiteral("CardsCode")); code >= 0 && !grid->column(code).readOnly)
        grid->column(code).editButton = true;
    // Two columns are frozen only when a third is left to scroll.
    if (grid->columnCount() > 2)
        grid->setFrozenCols(2);
}

void TfrmSendMsg1::gridEditButton(int column)
{
    if (column >= 0 && column < dbgDetail->columnCount() &&
        dbgDetail->column(column).fieldName.compare(QLatin1String("CardsCode"), Qt::CaseInsensitive) == 0)
        OpenRecipientPicker();
}

// ================================================================ recipients

void TfrmSendMsg1::OpenRecipientPicker()
{
    if (dbgDetail->isReadOnly() || !dtsDetail->active())
        return;
    // A picked recipient gets its sending time at once from the header's date, so sending on a
    // date needs that date before the picker opens.
    if (sendMode() == sms::SendMode::OnDate && m_ui->dtTimingDate->isEmpty()) {
        ShowInfo(QStringLiteral("请输入有效的日期！"));
        m_ui->dtTimingDate->setFocus();
        return;
    }
    postPendingEdits();
    // An empty bill gets a first line here, so that there is a current line whose code can be read
    // below.
    if (dtsDetail->isEmpty())
        dtsDetail->append();
    const auto picker = std::make_unique<TfrmSelectMsg>(this);
    const QString code = dtsDetail->value(QStringLiteral("CardsCode")).toString();
    picker->strCodeFieldValue = code;
    picker->strNameFieldValue = code;
    // The combo's index itself is the TypeCode, so the order of its entries must match the codes:
    // index 2 gives " TypeCode=2". Index 0 or no choice leaves the picker without this condition.
    if (const int kind = m_ui->suicmbPersonType->currentIndex(); kind > 0)
        picker->strWhereSelect = QStringLiteral(" TypeCode=") + QString::number(kind);
    // The choice does not come back from this call: each recipient arrives as WM_SELECTRECIPIENT
    // in WndMessage, which also counts it.
    FormServices::RunModal(*picker);
}

void TfrmSendMsg1::dtsDetailAfterOpen()
{
    TfrmRootOrderBill::dtsDetailAfterOpen();
    if (qdb::Field *code = dtsDetail->findField(QStringLiteral("CardsCode"))) {
        // The two handlers work as a pair: the first keeps the code the line had before the write,
        // the second looks up the new one and may put the kept one back.
        code->onValidate = [this](qdb::Field &f, const QVariant &) { m_codeBefore = f.value(); };
        code->onChange = [this](qdb::Field &f) { RecipientCodeTyped(f); };
    }
}

void TfrmSendMsg1::RecipientCodeTyped(qdb::Field &code)
{
    const QString typed = code.asString().trimmed();
    // Copied at once, because m_codeBefore is one member for all lines and the picker may run
    // before the value is needed again.
    const QVariant before = m_codeBefore;
    if (typed.isEmpty() || dbgDetail->isReadOnly())
        return;
    QString where = QStringLiteral("CardsCode=?");
    QVariantList params{typed};
    if (const int kind = m_ui->suicmbPersonType->currentIndex(); kind > 0) {
        where += QStringLiteral(" And TypeCode=?");
        params << kind;
    }
    // Two rows are enough to decide: exactly one fills the line directly, while none or two, an
    // unknown or an ambiguous code, lead to the picker.
    const qdb::Result r =
        DMFM.PADOConnetion1.query(QStringLiteral("Select CardNo, TypeCode From V_Msg Where ") + where + QStringLiteral(" Limit 2"), params);
    if (r.rowCount() == 1) {
        FillRecipientLine(r.value(0, 0).toString(), r.value(0, 1).toInt());
        return;
    }
    // The count is compared after the picker closes: unchanged means that nothing was handed over.
    // The line number is kept as well, since the current line may be another one by then.
    const int picked = m_recipientsPicked;
    const int line = dtsDetail->recNo();
    OpenRecipientPicker();
    if (m_recipientsPicked != picked || !dtsDetail->active() || line >= dtsDetail->recordCount())
        return;
    // nothing picked: the code is refused, the line shows the code it had
    dtsDetail->setRecNo(line);
    // Events stay off while the old code is put back; otherwise the write would start
    // RecipientCodeTyped again, for the restored code.
    const qdb::FieldEventsOff quiet{&code};
    dtsDetail->edit();
    code.setValue(before);
    RefuseTyped(QStringLiteral("收信人"), typed);
}

qui::LRESULT TfrmSendMsg1::WndMessage(int msg, qui::WPARAM wParam, qui::LPARAM lParam)
{
    // wParam carries the card number and lParam the type code, the pair by which FillRecipientLine
    // finds the record. The counter rises before the lookup, so a record that is not found still
    // counts as picked and the typed code is not put back.
    if (msg == qui::WM_SELECTRECIPIENT) {
        ++m_recipientsPicked;
        FillRecipientLine(QString::number(qlonglong(wParam)), int(lParam));
        return 1;
    }
    return TfrmRootOrderBill::WndMessage(msg, wParam, lParam);
}

void TfrmSendMsg1::FillRecipientLine(const QString &cardNo, int typeCode)
{
    // The database's own time comes with the record, so the sending time does not depend on the
    // workstation's clock.
    const qdb::Result r = DMFM.PADOConnetion1.query(
        QStringLiteral("Select CardsCode, HolderNAme, BirhtDate, Telephone, GetDate() As Now From V_Msg "
                       "Where CardNo=? and TypeCode=?"),
        {cardNo, typeCode});
    if (r.rowCount() == 0)
        return;
    const QDateTime header = dtsMain->value(QStringLiteral("TimingDate")).toDateTime();
    const QDate birthday = r.value(0, QStringLiteral("BirhtDate")).toDate();
    // The current line is overwritten when there is one; only an empty list, or a position past
    // the end, gets a new line.
    if (dtsDetail->isEmpty() || dtsDetail->eof())
        dtsDetail->append();
    else
        dtsDetail->edit();
    // With its events on, writing CardsCode would call RecipientCodeTyped, which would come back
    // here for the same person.
    const qdb::FieldEventsOff quiet(*dtsDetail, {"CardsCode"});
    dtsDetail->setValue(QStringLiteral("CardsCode"), r.value(0, QStringLiteral("CardsCode")));
    dtsDetail->setValue(QStringLiteral("HolderName"), r.value(0, QStringLiteral("HolderNAme")));
    dtsDetail->setValue(QStringLiteral("BirhtDate"), r.value(0, QStringLiteral("BirhtDate")));
    dtsDetail->setValue(QStringLiteral("Telephone"), r.value(0, QStringLiteral("Telephone")));
    dtsDetail->setValue(QStringLiteral("TimingDate"),
                        sms::RecipientSendTime(sendMode(), header, dtsMain->value(QStringLiteral("HeadDay")).toInt(),
                                               birthday, r.value(0, QStringLiteral("Now")).toDateTime()));
    dtsDetail->post();
    // the next recipient goes onto the next line
    dtsDetail->next();
    if (dtsDetail->eof())
        dtsDetail->append();
}

bool TfrmSendMsg1::ImportLines(const QString &file)
{
    // Returns false only before ClearLines, so an unreadable sheet or a missing required column
    // leaves the bill's lines as they were.
    qxls::XlsSheet sheet;
    QStringList names;
    if (!ReadImportSheet(file, sheet, names))
        return false;
    for (const char *needed : {"编号", "手机号码"})
        if (sheet.rowCount() == 0 || !names.contains(QString::fromUtf8(needed))) {
            ShowError(QStringLiteral("导入失败！工作表的第一行没有“") + QString::fromUtf8(needed) +
                      QStringLiteral("”列。"));
            return false;
        }
    // A column the sheet does not have reads as empty text, which is what makes the name, sending
    // date and birthday columns optional.
    const auto cell = [&](int row, const char *column) {
        const int c = names.indexOf(QString::fromUtf8(column));
        return c < 0 ? QString() : sheet.text(row, c).trimmed();
    };
    dtsDetail->checkBrowseMode();
    dtsDetail->disableControls();
    // Codes from the sheet are written without a lookup; with events on, each one would query the
    // database and might open the picker in the middle of the import.
    const qdb::FieldEventsOff quiet(*dtsDetail, {"CardsCode"});
    ClearLines();
    const QStringList read{QStringLiteral("编号"), QStringLiteral("收信人"), QStringLiteral("手机号码"),
                           QStringLiteral("发送日期"), QStringLiteral("生日")};
    QStringList refused;
    // Row 0 holds the headings. A sheet of 11 rows gives at most 10 lines.
    for (int r = 1; r < sheet.rowCount(); ++r) {
        // a row without a telephone is no recipient
        if (cell(r, "手机号码").isEmpty())
            continue;
        if (const QString bad = SheetRowRefusal(sheet, names, r, read, {}); !bad.isEmpty()) {
            // A refused row does not stop the import: the others go in, the refusals are shown
            // together at the end, and the result is still true.
            refused << bad;
            continue;
        }
        dtsDetail->append();
        dtsDetail->setValue(QStringLiteral("CardsCode"), cell(r, "编号"));
        dtsDetail->setValue(QStringLiteral("HolderName"), cell(r, "收信人"));
        dtsDetail->setValue(QStringLiteral("Telephone"), cell(r, "手机号码"));
        if (const QDateTime d = sheetDate(cell(r, "发送日期")); d.isValid())
            dtsDetail->setValue(QStringLiteral("TimingDate"), d);
        if (const QDateTime d = sheetDate(cell(r, "生日")); d.isValid())
            dtsDetail->setValue(QStringLiteral("BirhtDate"), d.date());
        dtsDetail->post();
    }
    PadDataSetRows(*dtsDetail, 30);
    dtsDetail->first();
    dtsDetail->enableControls();
    if (!refused.isEmpty())
        ShowWarning(RefusedRowsText(refused));
    return true;
}

// ================================================================ saving

void TfrmSendMsg1::ValidateOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText)
{
    // A text in ErrText is the sign of refusal; the same test is made below on what the base left
    // there.
    const auto refuse = [&](const QString &text, QWidget *focus) {
        ShowError(text);
        ErrText = text;
        if (focus)
            focus->setFocus();
    };
    // a line with neither a name nor a number is no recipient
    sms::DeleteLinesWithoutRecipient(Lines);
    // Must follow the deletion above: a bill with nothing but blank lines then has none left and
    // falls under the rule on missing lines.
    TfrmRootOrderBill::ValidateOrder(Header, Lines, ErrText);
    if (!ErrText.isEmpty())
        return;
    // With the box ticked, lines with a bad number are removed and the save goes on; without it,
    // the check below stops the save and leaves the correction to the operator.
    if (m_ui->chkBadPhone->isChecked())
        sms::DeleteBadPhoneLines(Lines);
    if (const QString bad = sms::FindBadPhone(Lines); !bad.isEmpty())
        return refuse(bad, dbgDetail);
    // The birthday choice is passed as false because only immediate or not matters here. An
    // immediate bill skips the check, so its lines may lack a time until FillLineTimes.
    if (sms::SendModeOf(Header.value(QStringLiteral("TypeNo")).toString(), false) != sms::SendMode::Now) {
        // Read once, so that all lines are measured against the same moment of the server's clock.
        const QDateTime now = GetServerTime();
        const int phone = Lines.fieldIndex(QStringLiteral("Telephone"));
        const int when = Lines.fieldIndex(QStringLiteral("TimingDate"));
        for (int r = 0; r < Lines.recordCount(); ++r) {
            if (Lines.valueAt(r, phone).toString().isEmpty())
                continue;
            const QDateTime t = Lines.valueAt(r, when).toDateTime();
            // A time equal to the server's passes: at 10:00:00, a line for 10:00:00 is accepted
            // and one for 09:59:59 refused. One such line refuses the whole bill.
            if (!t.isValid() || t < now)
                return refuse(QStringLiteral("发送时间不得小于当前时间！"), dbgDetail);
        }
    }
    // checked: the lines without a time get theirs
    FillLineTimes();
}

// Gives a time to lines whose TimingDate is null and leaves times from the picker or the sheet
// alone. Mode, header date, HeadDay and the current time are read once, so the lines are worked
// out from the same values.
void TfrmSendMsg1::FillLineTimes()
{
    const QDateTime now = GetServerTime();
    const sms::SendMode mode = sendMode();
    const QDateTime header = dtsMain->value(QStringLiteral("TimingDate")).toDateTime();
    const int headDay = dtsMain->value(QStringLiteral("HeadDay")).toInt();
    const int when = dtsDetail->fieldIndex(QStringLiteral("TimingDate"));
    const int birthday = dtsDetail->fieldIndex(QStringLiteral("BirhtDate"));
    for (int r = 0; r < dtsDetail->recordCount(); ++r) {
        if (!dtsDetail->valueAt(r, when).isNull())
            continue;
        // Reading goes by row number, but writing goes to the current line, so the position moves
        // along and stays on the last line filled.
        dtsDetail->setRecNo(r);
        dtsDetail->edit();
        dtsDetail->setValue(QStringLiteral("TimingDate"),
                            sms::LineSendTime(mode, header, headDay, dtsDetail->valueAt(r, birthday).toDate(), now));
        dtsDetail->post();
    }
}

// ================================================================ sending

bool TfrmSendMsg1::providerReached(QString *why)
{
    // An open connection is used again as it is. For that reason the callers close contemp after a
    // DbError: the next call then connects afresh instead of reusing a broken connection.
    if (contemp.isOpen())
        return true;
    return ConnectSmsServer(contemp, why);
}

void TfrmSendMsg1::AuditOrder(qdb::DataSet &, qdb::DataSet &, QString &ErrText)
{
    // Setting ErrText is what marks the audit as refused; each refusal returns before the base has
    // started.
    const auto refuse = [&](const QString &text) {
        ShowRefusal(text);
        ErrText = text;
    };
    if (!dtsMain->active() || dtsMain->isEmpty())
        return refuse(QStringLiteral("空单不能审核！"));
    if (dtsMain->value(QStringLiteral("CheckFlag")).toInt() == 1)
        return refuse(QStringLiteral("该单已审核，不能再次审核。"));
    if (strUSer.trimmed().isEmpty() || strSign.trimmed().isEmpty())
        return refuse(QStringLiteral("请先设置用户名与帐户。"));
    const QString text = dtsMain->value(QStringLiteral("Memo")).toString();
    if (sms::NeedsSeveralPieces(text, strSign) &&
        !AskYesNo(kQuestion, QStringLiteral("询问"), MsgIcon::Question, MsgResult::No))
        return DeclineAction();
    // the balance, asked before the bill is locked: no transaction waits for
    // the provider's answer or the operator
    QString why;
    std::optional<sms::SmsAccount> account;
    qint64 lines = 0;
    try {
        if (!providerReached(&why))
            return refuse(QStringLiteral("无法连接短信服务器：") + why.trimmed());
        account = ReadSmsBalance(contemp, strUSer);
    } catch (const qdb::DbError &e) {
        contemp.close();
        return refuse(QStringLiteral("无法连接短信服务器：") + e.message());
    }
    // Counts the lines of all bills whose CheckFlag is 0 or null, not just those of this one. With
    // 40 such lines and a text cut into 2 pieces, the balance is checked against 80 messages.
    lines = DMFM.PADOConnetion1
                .scalar(QStringLiteral("Select Count(*) From SMOrderMember a Left Join SMOrder b On a.OrderNo=b.OrderNo "
                                       "Where IsNull(b.CheckFlag,0)=0"))
                .toLongLong();
    switch (sms::HasEnoughBalance(account, lines * sms::SplitSmsText(text, strSign).size())) {
    case sms::Balance::UnknownAccount: return refuse(QStringLiteral("登陆失败，请确认用户名和密码！"));
    case sms::Balance::NotEnough: return refuse(QStringLiteral("余额不足，请及时充值！。"));
    case sms::Balance::Enough: break;
    }
    // Cleared before each audit: a successful sending leaves it true, and a later audit that fails
    // early would otherwise be reported as already sent.
    m_providerCommitted = false;
    TfrmRootOrderBill::AuditOrder(*dtsMain, *dtsDetail, ErrText);
}

void TfrmSendMsg1::PostAction(ActionContext &ctx)
{
    TfrmRootOrderBill::PostAction(ctx);
    if (ctx.action != Action::Audit)
        return; // an un-audit writes nothing to the provider
    // the stored bill as read under the lock: its text, way and times
    qdb::DataSet &head = ctx.header();
    qdb::DataSet &lines = ctx.lines();
    // Cut again from the stored text and not taken from the screen, so that what goes out is what
    // the locked bill holds.
    const QStringList texts = sms::SplitSmsText(head.value(QStringLiteral("Memo")).toString(), strSign);
    const int dingShi = head.value(QStringLiteral("TypeNo")).toString().trimmed() == kNow ? 0 : 1;
    const QDateTime headTime = head.value(QStringLiteral("TimingDate")).toDateTime();
    std::vector<sms::SmsPiece> pieces;
    const int phone = lines.fieldIndex(QStringLiteral("Telephone"));
    const int when = lines.fieldIndex(QStringLiteral("TimingDate"));
    const int serial = lines.fieldIndex(QStringLiteral("SerialNo"));
    // Room for the largest case: 3 lines and 2 pieces give 6 entries, fewer when a line has no
    // number.
    pieces.reserve(size_t(lines.recordCount() * texts.size()));
    for (int r = 0; r < lines.recordCount(); ++r) {
        const QString number = lines.valueAt(r, phone).toString().trimmed();
        if (number.isEmpty())
            continue;
        QDateTime at = lines.valueAt(r, when).toDateTime();
        // A line without a time of its own takes the header's, and if that is missing too, the
        // time of the action.
        if (!at.isValid())
            at = headTime.isValid() ? headTime : ctx.when;
        // All pieces of a line share its number, time and SerialNo; the serial is what later leads
        // a delivery state back to its line.
        for (const QString &t : texts)
            pieces.push_back({number, t, dingShi, toSecond(at), ctx.orderNo, lines.valueAt(r, serial).toInt()});
    }
    try {
        // InsertSmsPieces may need several statements. One transaction around them means that a
        // failure leaves none of the pieces at the provider, so the bill can be audited again.
        qdb::inTransaction(contemp, [&] { InsertSmsPieces(contemp, strUSer, pieces); });
    } catch (const qdb::DbError &) {
        contemp.close();
        // Relies on refuse not returning; otherwise the flag below would be set although nothing
        // was sent.
        ActionContext::refuse(QStringLiteral("发送信息失败，可能网络连接异常！。"));
    }
    // the messages are out: from here on only the bill's mark can fail
    m_providerCommitted = true;
}

void TfrmSendMsg1::ShowActionError(ActionContext &ctx, const qdb::DbError &e)
{
    // The action is tested first, so only a failed audit uses up the flag. The separate message
    // matters because an ordinary failure would invite the operator to audit again and send
    // everything twice.
    if (ctx.action == Action::Audit && std::exchange(m_providerCommitted, false)) {
        ShowError(QStringLiteral("短信已提交，但单据未能标记为已发送：") + e.message());
        return;
    }
    TfrmRootOrderBill::ShowActionError(ctx, e);
}

// ================================================================ delivery states

void TfrmSendMsg1::dtsMainAfterOpen()
{
    // Runs before the base's handler, and its result is kept to decide whether the lines must be
    // read a second time.
    const bool copied = CopyDeliveryStates();
    TfrmRootOrderBill::dtsMainAfterOpen();
    // the lines as the copy left them (read with the header before it)
    if (copied && dtsDetail->active()) {
        dtsDetail->requery();
        // Called by hand after the new read, so that the CardsCode handlers are in place on the
        // lines now shown.
        dtsDetailAfterOpen();
    }
    suidbTypeNoChange();
}

bool TfrmSendMsg1::CopyDeliveryStates()
{
    // Only an audited bill can have rows at the provider, and they are looked up by account name,
    // so without one there is nothing to ask.
    if (!dtsMain->active() || dtsMain->isEmpty() || dtsMain->value(QStringLiteral("CheckFlag")).toInt() != 1 ||
        strUSer.trimmed().isEmpty())
        return false;
    const QString no = dtsMain->value(QStringLiteral("OrderNo")).toString();
    std::vector<sms::DeliveryState> states;
    try {
        QString why;
        // Thrown on purpose, so that a failed connection and a failed query end in the same
        // handler.
        if (!providerReached(&why))
            throw qdb::DbError(why);
        states = ReadDeliveryStates(contemp, strUSer, no);
    } catch (const qdb::DbError &) {
        contemp.close();
        // the bill opens with the states it has; said once in this window
        if (!std::exchange(m_statesTold, true))
            ShowInfo(QStringLiteral("无法连接短信服务器，发送状态未更新"));
        return false;
    }
    if (states.empty())
        return false;
    QJsonArray rows;
    // The keys s, st and m must match the column names in the statement below. Its comparison
    // treats null as a value, so a line that has no state yet is updated as well.
    for (const sms::DeliveryState &s : states)
        rows.append(QJsonObject{{QStringLiteral("s"), s.serialNo}, {QStringLiteral("st"), s.status},
                                {QStringLiteral("m"), s.memo}});
    // one statement: only the lines whose state changed are written
    const int changed = DMFM.PADOConnetion1.execute(
        QStringLiteral("Update SMOrderMember m Set SendType=v.m, ISSucess=v.st From json_to_recordset(?::json) "
                       "As v(s integer, st integer, m text) Where m.OrderNo=? And m.SerialNo=v.s And "
                       "(m.SendType Is Distinct From v.m::citext Or m.ISSucess Is Distinct From v.st)"),
        {QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)), no});
    // False also when the provider answered but no line differed, which spares dtsMainAfterOpen
    // the second read.
    return changed > 0;
}

QUENDO_REGISTER_FORM(TfrmSendMsg1);
