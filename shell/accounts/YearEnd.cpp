#include "shell/accounts/YearEnd.h"
#include "ui_TfrmNDjiezhuan.h"
#include "ui_TfrmSelectDateNDisc.h"

#include "shell/accounts/Clearing.h"
#include "shell/accounts/CreateAccount.h"
#include "shell/admin/DbAdmin.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ServerConfig.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/Rights.h"
#include "shell/menu/FormRegistry.h"
#include "shell/startup/UseAccount.h"

#include <QFile>

using namespace ProAndFunc;

namespace admin {

namespace {

// A connection to another set of the server, with the workstation's login.
bool openSet(qdb::Connection &conn, const QString &dbName)
{
    const ServerConfig cfg = ServerConfig::read(configIniPath());
    return ConnectServer(conn, cfg.server, cfg.login, dbName, cfg.password);
}

const QString kInAA = QStringLiteral("exists (select 1 from AA where AA.GoodsNo=%1.OrderNo)");

} // namespace

NewSet CreateSetInDialog(QWidget *owner)
{
    TfrmCreateAccount dlg(owner);
    dlg.setActivePage(TfrmCreateAccount::PageCreate);
    FormServices::RunModal(dlg);
    return {dlg.AccountName.trimmed(), dlg.DBName.trimmed()};
}

bool DropNewSet(const QString &dbName)
{
    try {
        DropDatabase(DMFM.PADOConnetion1, dbName);
        RegistryConnection().execute(QStringLiteral("Delete From AccountInfo Where DBName=?"), {dbName});
        return true;
    } catch (const qdb::DbError &) {
        return false;
    }
}

// ---------------------------------------------------------------- carry-forward steps

void RemoveGeneratedBills(qdb::Connection &conn)
{
    qdb::inTransaction(conn, [&] {
        conn.execute(QStringLiteral("Delete from CKInitStoreDetail d where ") + kInAA.arg(QStringLiteral("d")));
        conn.execute(QStringLiteral("Delete from CKInitStore h where ") + kInAA.arg(QStringLiteral("h")));
    });
}

int GenerateOpeningBills(qdb::Connection &conn, const QString &operatorName, const QDate &date)
{
    int bills = 0;
    qdb::inTransaction(conn, [&] {
        // what an interrupted run left goes first
        RemoveGeneratedBills(conn);
        conn.execute(QStringLiteral("Delete From AA"));
        const qdb::Result stores = conn.query(
            QStringLiteral("select distinct StoreNo from CKCurrStore where coalesce(Quantity,0)<>0 order by StoreNo"));
        for (int i = 0; i < stores.rowCount(); ++i) {
            const QVariant store = stores.value(i, 0);
            const QString orderNo = GetBillNo(conn, QStringLiteral("CKInitStore"), true);
            if (orderNo.isEmpty())
                throw qdb::DbError(QStringLiteral("未找到该表相关单类型名"));
            conn.execute(QStringLiteral("Insert Into CKInitStore(OrderNo,OrderDate,StoreNo,Operator,CheckFlag,PostedFlag)"
                                        " Values(?,?,?,?,1,1)"),
                         {orderNo, QDateTime(date, QTime(0, 0)), store, operatorName});
            conn.execute(QStringLiteral("Insert Into AA(GoodsNo) Values(?)"), {orderNo});
            conn.execute(QStringLiteral("Insert Into CKInitStoreDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice,CKAmount,"
                                        "UnitRate) select ?, row_number() over (order by GoodsNo), GoodsNo, Quantity, "
                                        "CostPrice, Quantity*CostPrice, 1 from CKCurrStore "
                                        "where StoreNo=? and coalesce(Quantity,0)<>0"),
                         {orderNo, store});
            ++bills;
            KeepResponsive();
        }
    });
    return bills;
}

void PrepareCarriedSet(qdb::Connection &newSet, const JobProgress &progress)
{
    const auto run = [&](const QString &sql) { ExecResponsive(newSet, sql, {}, progress.tick); };
    qdb::inTransaction(newSet, [&] {
        // only the opening stock the carry-forward generated stays
        run(QStringLiteral("Delete from CKInitStoreDetail d where not ") + kInAA.arg(QStringLiteral("d")));
        run(QStringLiteral("Delete from CKInitStore h where not ") + kInAA.arg(QStringLiteral("h")));
        ClearTables(newSet, [](const QString &, int type) { return type == 1; }, progress, 6);
        // statistics and counters start again; what is owed and held is carried
        run(QStringLiteral("Update JBClient Set SaleAmount=0,SplusAmount=0,SaleCount=0"));
        run(QStringLiteral("Update JBSupplier Set BuyAmount=0,SplusAmount=0,BuyCount=0"));
        run(QStringLiteral("Update JBBill Set BillDate=Null,BillLine=Null,BillCount=Null,OrderNo=Null"));
        // an opening balance is what is owed less the prepayment held, as the
        // ledgers and the reset read it; the prepayment itself stays to be set
        // against later bills
        run(QStringLiteral("Update JBSupplier Set PreAmount=Coalesce(NeedPay,0)-Coalesce(AdvanceAmount,0)"));
        run(QStringLiteral("Update JBClient Set PreAmount=Coalesce(NeedRecive,0)-Coalesce(AdvanceAmount,0)"));
        run(QStringLiteral("Update JBAccountDetail Set BeginAmount=Amount"));
        run(QStringLiteral("Update JBBank Set BeginAmount=NowAmount"));
        // the new set's opening bills are its own: a later carry-forward must not take them
        run(QStringLiteral("Delete From AA"));
        RepostOpeningStock(newSet, progress);
    });
}

bool CarryForward(QWidget *owner, const NewSetMaker &makeNewSet, const JobProgress &progress)
{
    qdb::Connection &conn = DMFM.PADOConnetion1;
    const QString oldDB = DBName;
    OAPollPause pause;
    try {
        GenerateOpeningBills(conn, UserName, QDate::currentDate());
    } catch (const std::exception &e) {
        ShowMessageBox({QStringLiteral("错误"), QStringLiteral("生成单据失败！原因：") + ErrorText(e), MsgIcon::Error});
        return false;
    }
    progress.advance(15);
    QString backupError;
    const bool backedUp = BackupDatabase(conn, oldDB, CarryArchive(), progress.tool(), &backupError);
    progress.advance(15);
    // the old set is left as it was whatever the backup did
    try {
        RemoveGeneratedBills(conn);
    } catch (const std::exception &e) {
        ShowMessageBox({QStringLiteral("错误"), QStringLiteral("删除期初单失败!原因:") + ErrorText(e), MsgIcon::Error});
        return false;
    }
    if (!backedUp) {
        ShowError(QStringLiteral("备份数据库失败!"));
        return false;
    }
    const NewSet made = makeNewSet(owner);
    if (made.dbName.isEmpty()) {
        ShowInfo(QStringLiteral("没有创建新帐套，结转没有进行！"));
        return false;
    }
    progress.advance(10);
    if (!RestoreDatabase(CarryArchive(), made.dbName, SqlPath, progress.tool())) {
        DropNewSet(made.dbName);
        ShowError(QStringLiteral("恢复数据失败！，可能有人正在使用该帐套"));
        return false;
    }
    progress.advance(20);
    qdb::Connection newSet;
    try {
        if (!openSet(newSet, made.dbName))
            throw qdb::DbError(QStringLiteral("与新建数据库连接失败，请检查系统连接设置！"));
        PrepareCarriedSet(newSet, progress);
        newSet.close();
    } catch (const std::exception &e) {
        newSet.close();
        const QString reason = ErrorText(e);
        if (!DropNewSet(made.dbName))
            ShowInfo(QStringLiteral("删除新建帐套时失败！可能有人正在使用该帐套！"));
        ShowMessageBox({QString(), QStringLiteral("系统重建失败！原因：") + reason, MsgIcon::Error});
        return false;
    }
    QFile::remove(CarryArchive());
    progress.advance(100);
    ShowInfo(QStringLiteral("结转完毕!"));
    return true;
}

// ---------------------------------------------------------------- data processing

bool ProcessAccountData(QWidget *owner, const QString &dbName, bool posSet, const NewSetMaker &makeNewSet)
{
    qdb::Connection &reg = RegistryConnection();
    if (!BackupDatabase(reg, dbName, CarryArchive())) {
        ShowInfo(QStringLiteral("备份数据库失败!"));
        return false;
    }
    TfrmSelectDateNDisc period(owner);
    FormServices::RunModal(period);
    if (!period.blnOK)
        return false;
    NewSet made;
    AutoRunFlag = 2; // the new set is made from "New.dat"
    try {
        made = makeNewSet(owner);
    } catch (...) {
        AutoRunFlag = 0;
        throw;
    }
    AutoRunFlag = 0;
    if (made.dbName.isEmpty())
        return false;
    OAPollPause pause;
    qdb::Connection newSet;
    try {
        if (!openSet(newSet, made.dbName))
            throw qdb::DbError(QStringLiteral("与新建数据库连接失败，请检查系统连接设置！"));
        qdb::inTransaction(newSet, [&] {
            ExecResponsive(newSet, QStringLiteral("select CreateNewAccount(?, ?, ?)"),
                           {period.dtBeginDAte, period.dtEndDate, QVariant::fromValue(period.fltDisc)});
        });
        if (posSet && RetailDayClose) {
            const bool minus = MinusStorage;
            AutoRunFlag = 1;
            MinusStorage = true;
            try {
                RetailDayClose(newSet);
            } catch (...) {
                AutoRunFlag = 0;
                MinusStorage = minus;
                throw;
            }
            AutoRunFlag = 0;
            MinusStorage = minus;
        }
        newSet.close();
        // the registry last: the new set is the one listed from now on
        qdb::inTransaction(reg, [&] {
            reg.execute(QStringLiteral("Update AccountInfo set Statues=1 Where DBName=?"), {made.dbName});
            reg.execute(QStringLiteral("Update AccountInfo set HideFlag=1 Where coalesce(Statues,0)<>1"));
        });
    } catch (const std::exception &e) {
        newSet.close();
        const QString reason = ErrorText(e);
        if (!DropNewSet(made.dbName))
            ShowInfo(QStringLiteral("删除新建帐套时失败！可能有人正在使用该帐套！"));
        ShowMessageBox({QString(), QStringLiteral("数据处理失败！原因：") + reason, MsgIcon::Error});
        return false;
    }
    QFile::remove(CarryArchive());
    ShowInfo(QStringLiteral("数据处理完成！"));
    return true;
}

void AccountDataProcess(QWidget *wizard)
{
    auto *w = qobject_cast<TfrmUseAccount *>(wizard);
    if (!w || !w->dtsAccount->active() || w->dtsAccount->isEmpty())
        return;
    const QString dbName = w->dtsAccount->value(QStringLiteral("DBName")).toString();
    const bool pos = w->dtsAccount->value(QStringLiteral("POSFlag")).toInt() == 1;
    try {
        ProcessAccountData(wizard, dbName, pos, CreateSetInDialog);
    } catch (const std::exception &e) {
        ShowError(ErrorText(e));
    }
    w->IniForm();
}

} // namespace admin

// ---------------------------------------------------------------- the dialogs

TfrmNDjiezhuan::TfrmNDjiezhuan(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmNDjiezhuan"), owner), m_ui(std::make_unique<Ui::TfrmNDjiezhuan>())
{
    m_ui->setupUi(this);
    connect(m_ui->btStart, &QPushButton::clicked, this, &TfrmNDjiezhuan::btStartClick);
    connect(m_ui->btQuit, &QPushButton::clicked, this, [this] { Close(); });
}

TfrmNDjiezhuan::~TfrmNDjiezhuan() = default;

void TfrmNDjiezhuan::btStartClick()
{
    try {
        if (!IsSystemAdmin(UserCode)) {
            ShowInfo(QStringLiteral("对不起，只有系统管理员才拥有此权限！"));
            return;
        }
    } catch (const qdb::DbError &e) {
        ShowError(e.message());
        return;
    }
    if (!AskYesNo(QStringLiteral("结转之前请务必先备份您的数据！是否确定要结转?")))
        return;
    bool done;
    {
        const admin::ControlsHeld held{m_ui->btStart, m_ui->btQuit};
        admin::ProgressWindow window(this);
        done = admin::CarryForward(this, admin::CreateSetInDialog, window.progress());
    }
    if (!done)
        return;
    Close();
    admin::EndProgram();
}

TfrmSelectDateNDisc::TfrmSelectDateNDisc(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmSelectDateNDisc"), owner), m_ui(std::make_unique<Ui::TfrmSelectDateNDisc>())
{
    m_ui->setupUi(this);
    connect(m_ui->Button1, &QPushButton::clicked, this, &TfrmSelectDateNDisc::Button1Click);
    connect(m_ui->Button2, &QPushButton::clicked, this, [this] { Close(); });
}

TfrmSelectDateNDisc::~TfrmSelectDateNDisc() = default;

void TfrmSelectDateNDisc::FormShow()
{
    TfrmRootDialog::FormShow();
    blnOK = false;
    // the server's year, from its first day to its today
    QDate today = QDate::currentDate();
    try {
        today = RegistryConnection().scalar(QStringLiteral("select current_date")).toDate();
    } catch (const qdb::DbError &) {
    }
    m_ui->DateTimePicker1->setDate(QDate(today.year(), 1, 1));
    m_ui->DateTimePicker2->setDate(today);
    m_ui->Edit1->setText(QStringLiteral("0.8"));
}

void TfrmSelectDateNDisc::Button1Click()
{
    const std::optional<qdb::Decimal> disc = qdb::Decimal::fromString(m_ui->Edit1->text());
    if (!disc) {
        ShowInfo(QStringLiteral("折扣请输入小数！"));
        m_ui->Edit1->setFocus();
        return;
    }
    if (m_ui->DateTimePicker1->isEmpty() || m_ui->DateTimePicker2->isEmpty()) {
        ShowInfo(QStringLiteral("请输入开始日期和结束日期！"));
        (m_ui->DateTimePicker1->isEmpty() ? m_ui->DateTimePicker1 : m_ui->DateTimePicker2)->setFocus();
        return;
    }
    if (m_ui->DateTimePicker1->date() > m_ui->DateTimePicker2->date()) {
        ShowInfo(QStringLiteral("开始日期不能晚于结束日期！"));
        return;
    }
    dtBeginDAte = QDateTime(m_ui->DateTimePicker1->date(), QTime(0, 0));
    dtEndDate = QDateTime(m_ui->DateTimePicker2->date(), QTime(0, 0));
    fltDisc = *disc;
    blnOK = true;
    Close();
}

QUENDO_REGISTER_FORM(TfrmNDjiezhuan);
