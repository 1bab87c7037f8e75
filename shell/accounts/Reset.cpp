/*
 * Clears the open account set and then rebuilds the state it needs to start again: zeroed or
 * opening balances when base data stays, default rows when it goes, and a first operator when
 * operators go. The dialog turns its check boxes into ResetOptions, asks for confirmation and
 * feeds its progress bar from the callbacks that ResetAccountSet passes on. Database work and
 * registry work use different connections, which fixes their order.
 */
#include "shell/accounts/Reset.h"
#include "ui_TfrmSysTemReset.h"

#include "platform/sqlite/LocalDb.h"
#include "shell/accounts/Clearing.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/Rights.h"
#include "shell/menu/FormRegistry.h"

using namespace ProAndFunc;

namespace admin {

void ResetAccountSet(const ResetOptions &o, const JobProgress &progress)
{
    qdb::Connection &conn = DMFM.PADOConnetion1;
    const bool keepFirst = o.keepBase && o.keepFirst;
    OAPollPause pause;
    qdb::inTransaction(conn, [&] {
        ClearTables(
            conn,
            [&](const QString &table, int type) {
                // Operator tables are decided by keepUser alone, before the type is looked at:
                // with keepBase set and keepUser not set they are emptied all the same.
                if (IsOperatorTable(table))
                    return o.keepUser;
                return o.keepBase && type == 1;
            },
            progress, 8);
        const auto run = [&](const char *sql) { ExecResponsive(conn, QString::fromUtf8(sql), {}, progress.tick); };
        if (o.keepBase) {
            // running balances and counters start again
            run("Update JBClient Set AdvanceAmount=0,NeedRecive=0,SaleAmount=0,SplusAmount=0,SaleCount=0");
            run("Update JBSupplier Set AdvanceAmount=0,NeedPay=0,BuyAmount=0,SplusAmount=0,BuyCount=0");
            run("Update JBBill Set BillDate=Null,BillLine=Null,BillCount=Null,OrderNo=Null");
            run("Update JBAccountDetail Set Amount=0");
            run("Update JBBank Set NowAmount=0");
            run("Update JBGoods Set CostPrice=0,LastBuyPrice=0,LastBuyDate=Null");
            if (keepFirst) {
                // Runs after the zeroing above. A client with NeedRecive 500 and PreAmount 120
                // goes to 0 first and then to 120.
                run("Update JBSupplier Set NeedPay=PreAmount");
                run("Update JBClient Set NeedRecive=PreAmount");
                run("Update JBAccountDetail Set Amount=BeginAmount");
                run("Update JBBank Set NowAmount=BeginAmount");
                RepostOpeningStock(conn, progress);
            } else {
                run("Update JBSupplier Set PreAmount=0");
                run("Update JBClient Set PreAmount=0");
                run("Update JBAccountDetail Set BeginAmount=0");
                run("Update JBBank Set BeginAmount=0");
                // Detail rows go before their head rows, so that a reference from detail to head
                // cannot stop the delete.
                run("Delete From CKInitStoreDetail");
                run("Delete From CKInitStore");
            }
        } else {
            // a new set's accounts, expense types and code tables, as shipped
            CopyDefaultRows(conn, QStringList{QStringLiteral("JBAccountDetail"), QStringLiteral("JBExpenseType")} +
                                      CodeTables());
        }
        // An emptied operator table would leave nobody to log in, so one administrator is put
        // back.
        if (!o.keepUser)
            run("Insert Into JBUser(UserNo,UserCode,UserName,SystemFlag) Values('001','system','系统管理员',1)");
        // The dialog's callback caps the sum at 100, so this fills the bar whatever the earlier
        // steps added.
        progress.advance(100);
    });
    if (!o.keepBase) {
        // the registry last: its sign goes and the set gets a new one (a
        // failure here is made good by the next opening of the set)
        RegistryConnection().execute(QStringLiteral("Update AccountInfo Set OrgDptNo='' Where AccountNo=?"),
                                     {AccountNo});
        // Emptied in memory as well, so that LoadOrganInfo does not start from the old sign.
        OrgDptNo.clear();
        LoadOrganInfo();
    }
}

} // namespace admin

TfrmSysTemReset::TfrmSysTemReset(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmSysTemReset"), owner), m_ui(std::make_unique<Ui::TfrmSysTemReset>())
{
    m_ui->setupUi(this);
    connect(m_ui->chkKeepBase, &QCheckBox::clicked, this, &TfrmSysTemReset::optionClicked);
    connect(m_ui->chkKeepUser, &QCheckBox::clicked, this, &TfrmSysTemReset::optionClicked);
    connect(m_ui->btStart, &QPushButton::clicked, this, &TfrmSysTemReset::btStartClick);
    connect(m_ui->btCancel, &QPushButton::clicked, this, [this] { Close(); });
}

TfrmSysTemReset::~TfrmSysTemReset() = default;

// Opening balances depend on base data: the box is enabled and ticked while base data is kept,
// disabled and unticked otherwise.
void TfrmSysTemReset::optionClicked()
{
    const bool base = m_ui->chkKeepBase->isChecked();
    m_ui->chkKeepFirst->setEnabled(base);
    m_ui->chkKeepFirst->setChecked(base);
}

void TfrmSysTemReset::btStartClick()
{
    try {
        if (!IsSystemAdmin(UserCode)) {
            ShowInfo(QStringLiteral("只有系统管理员才拥有此功能！"));
            return;
        }
    } catch (const qdb::DbError &e) {
        ShowError(e.message());
        return;
    }
    // The default answer is No, so that a hasty Enter does not start the clearing.
    if (!AskYesNo(QStringLiteral("系统重建将删除所有单据,往来帐,确实要系统重建吗?"), QStringLiteral("提示"), MsgIcon::Question,
                  MsgResult::No))
        return;
    // A named local, because a temporary would end with this statement instead of lasting through
    // the job.
    const admin::ControlsHeld held{m_ui->grpKeep, m_ui->btStart, m_ui->btCancel};
    QProgressBar *bar = m_ui->pgbBackup;
    bar->setValue(0);
    bar->setVisible(true);
    // Each step adds to the bar's present value: at 95 a step of 8 gives 100, not 103.
    const admin::JobProgress progress{[bar](int n) { bar->setValue(std::min(100, bar->value() + n)); }, {}};
    try {
        admin::ResetAccountSet({m_ui->chkKeepBase->isChecked(), m_ui->chkKeepFirst->isChecked(),
                                m_ui->chkKeepUser->isChecked()},
                               progress);
    } catch (const std::exception &e) {
        bar->setVisible(false);
        ShowMessageBox({QString(), QStringLiteral("系统重建失败！原因：") + admin::ErrorText(e), MsgIcon::Error});
        return;
    }
    ShowInfo(QStringLiteral("系统重建完毕!"));
    bar->setVisible(false);
}

QUENDO_REGISTER_FORM(TfrmSysTemReset);
