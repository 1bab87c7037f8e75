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
#include "shell/startup/Startup.h"
#include "shell/startup/UseAccount.h"
#include "shell/core/ProgramDir.h"

#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QUuid>

using namespace ProAndFunc;

namespace admin {

namespace {

// A connection to another set of the server, with the workstation's login.
bool openSet(qdb::Connection &conn, const QString &dbName)
{
    const ServerConfig cfg = ServerConfig::read(configIniPath());
    return ConnectServer(conn, cfg.server, cfg.login, dbName, cfg.password);
}

// Held by a run of either job while it lasts, so that another program on
// this workstation starting meanwhile leaves its work alone (a lock whose
// program has ended is taken over).
class RunLock {
public:
    RunLock() : m_lock(programFile(QStringLiteral("New.lock")))
    {
        m_lock.setStaleLockTime(0);
        m_held = m_lock.tryLock(0);
    }
    bool held() const { return m_held; }

private:
    QLockFile m_lock;
    bool m_held = false;
};

// What the note holds: the database of the new set, and the mark its
// restore gives it (a note of an earlier build has none).
struct Journal {
    QString dbName, mark;
};
Journal journal()
{
    QFile f(CarryJournal());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    return {lines.value(0).trimmed(), lines.value(1).trimmed()};
}

void writeJournal(const Journal &note)
{
    QSaveFile f(CarryJournal());
    if (!f.open(QIODevice::WriteOnly) || f.write((note.dbName + QLatin1Char('\n') + note.mark).toUtf8()) < 0 ||
        !f.commit())
        throw qdb::DbError(QStringLiteral("不能写入文件 %1").arg(CarryJournal()));
}

bool isRegistered(const QString &dbName)
{
    return RegistryConnection()
               .query(QStringLiteral("Select AccountNo From AccountInfo Where lower(trim(DBName))=?"),
                      {NormalizeDBName(dbName)})
               .rowCount() > 0;
}

// What a run left, its lock held. The database the note names (and its
// work databases) only while its claim is held: the run's own (claim), or
// taken here; a claim another workstation holds means that workstation is
// making a set of the name now, and what is there is its. Of a database of
// the name only the one the run made goes, the one its restore marked: a
// database another program made under the name (the run stopped before its
// restore, or its restore was refused) is not the run's.
bool clearLeftovers(const NewSetClaim *claim = nullptr)
{
    const Journal note = journal();
    if (!note.dbName.isEmpty()) {
        try {
            std::optional<NewSetClaim> own;
            if (!claim || NormalizeDBName(claim->dbName()) != NormalizeDBName(note.dbName))
                own.emplace(note.dbName);
            if ((!own || own->held()) && !isRegistered(note.dbName)) {
                qdb::Connection &reg = RegistryConnection();
                for (const QString &work : RestoreWorkDatabases(note.dbName))
                    DropDatabase(reg, work);
                if (note.mark.isEmpty() || DatabaseMark(reg, note.dbName) == note.mark)
                    DropDatabase(reg, note.dbName);
            }
        } catch (const qdb::DbError &) {
            return false;
        }
    }
    QFile::remove(CarryArchive() + QStringLiteral(".part"));
    QFile::remove(CarryArchive());
    QFile::remove(CarryJournal());
    return true;
}

// A job runs alone on this workstation, after what a stopped one left is
// cleared; the operator is told why it does not.
bool readyToRun(const RunLock &lock)
{
    if (!lock.held()) {
        ShowInfo(QStringLiteral("本机正在进行帐套结转或数据处理，请稍后再试！"));
        return false;
    }
    if (!clearLeftovers()) {
        ShowInfo(QStringLiteral("删除新建帐套时失败！可能有人正在使用该帐套！"));
        return false;
    }
    return true;
}

// The names are taken with AutoRunFlag 2, given back whatever happens.
NewSet askNames(QWidget *owner, const NewSetMaker &makeNewSet)
{
    struct Flag {
        Flag() { AutoRunFlag = 2; }
        ~Flag() { AutoRunFlag = 0; }
    } flag;
    NewSet made = makeNewSet(owner);
    made.accountName = made.accountName.trimmed();
    made.dbName = made.dbName.trimmed();
    return made;
}

// "New.dat" made into the new set: restored, prepared, registered; a failure
// leaves nothing of it (messages shown).
bool makeFromArchive(const NewSet &made, const QString &sourceDB, bool processed, const JobProgress &progress,
                     const std::function<void(qdb::Connection &)> &prepare, const QString &failure)
{
    // the name claimed, then checked as the creation dialog checks it:
    // nothing is made over what exists or what another workstation makes
    std::optional<NewSetClaim> claim;
    // the mark of the database the restore makes: the run's own, whatever
    // else comes to bear its name
    const Journal note{made.dbName,
                       QStringLiteral("quendo new set ") + QUuid::createUuid().toString(QUuid::WithoutBraces)};
    try {
        claim.emplace(made.dbName);
        if (!claim->held()) {
            clearLeftovers();
            ShowInfo(NameBeingMadeElsewhere(made.dbName));
            return false;
        }
        if (const std::optional<NameRefusal> refusal = CheckAccountNames(made.accountName, made.dbName)) {
            clearLeftovers(&*claim);
            ShowInfo(refusal->message);
            return false;
        }
        writeJournal(note);
    } catch (const qdb::DbError &e) {
        clearLeftovers(claim ? &*claim : nullptr);
        ShowMessageBox({QString(), failure + e.message(), MsgIcon::Error});
        return false;
    }
    if (!RestoreNewDatabase(CarryArchive(), made.dbName, progress.tool(), note.mark)) {
        clearLeftovers(&*claim);
        ShowError(QStringLiteral("恢复数据失败！，可能有人正在使用该帐套"));
        return false;
    }
    progress.advance(20);
    qdb::Connection newSet;
    try {
        if (!openSet(newSet, made.dbName))
            throw qdb::DbError(QStringLiteral("与新建数据库连接失败，请检查系统连接设置！"));
        prepare(newSet);
        newSet.close();
        RegisterNewSet(made, sourceDB, processed);
    } catch (const std::exception &e) {
        newSet.close();
        const QString reason = ErrorText(e);
        if (!clearLeftovers(&*claim))
            ShowInfo(QStringLiteral("删除新建帐套时失败！可能有人正在使用该帐套！"));
        ShowMessageBox({QString(), failure + reason, MsgIcon::Error});
        return false;
    }
    clearLeftovers(&*claim); // registered: only the files go
    return true;
}

} // namespace

NewSet CreateSetInDialog(QWidget *owner)
{
    TfrmCreateAccount dlg(owner);
    dlg.setActivePage(TfrmCreateAccount::PageCreate);
    FormServices::RunModal(dlg);
    return {dlg.AccountName, dlg.DBName};
}

bool ClearInterruptedRun()
{
    if (!QFile::exists(CarryJournal()) && !QFile::exists(CarryArchive()) &&
        !QFile::exists(CarryArchive() + QStringLiteral(".part")))
        return true;
    const RunLock lock;
    return lock.held() && clearLeftovers();
}

void RegisterNewSet(const NewSet &made, const QString &sourceDB, bool processed)
{
    qdb::Connection &reg = RegistryConnection();
    const QString folder = GetSqlDataFolder();
    qdb::inTransaction(reg, [&] {
        if (!DatabaseExists(reg, NormalizeDBName(made.dbName)))
            throw qdb::DbError(QStringLiteral("新帐套的数据库 %1 不存在").arg(made.dbName));
        if (!UpdateAccountInp(made.accountName, made.dbName, folder))
            throw qdb::DbError(QStringLiteral("帐套名和数据库名不能为空"));
        reg.execute(QStringLiteral(
                        "Update AccountInfo n Set StorageCountType=o.StorageCountType, GetBillType=o.GetBillType,"
                        " OrderNoLength=o.OrderNoLength, MinusStorage=o.MinusStorage, UnderCostSale=o.UnderCostSale,"
                        " PrintPrivew=o.PrintPrivew, DayAlarm=o.DayAlarm, BirthAlarm=o.BirthAlarm,"
                        " AlarmBeforeDay=o.AlarmBeforeDay, SGetPriceType=o.SGetPriceType, CPriceY=o.CPriceY,"
                        " BuyPriceType=o.BuyPriceType, CPriceX=o.CPriceX"
                        " From AccountInfo o Where lower(trim(o.DBName))=? And n.DBName=?"),
                    {NormalizeDBName(sourceDB), made.dbName});
        if (processed) {
            // the new set is the one listed from now on
            reg.execute(QStringLiteral("Update AccountInfo set Statues=1 Where DBName=?"), {made.dbName});
            reg.execute(QStringLiteral("Update AccountInfo set HideFlag=1 Where coalesce(Statues,0)<>1"));
        }
    });
}

// ---------------------------------------------------------------- the opening stock; carry-forward steps

void TakeOpeningStock(qdb::Connection &conn, const QDate &before)
{
    conn.execute(QStringLiteral("Drop Table If Exists pg_temp.OpeningLines"));
    conn.execute(QStringLiteral("Create Temp Table OpeningLines On Commit Drop As "
                                "Select * From P_OpeningStockLines(null) With No Data"));
    conn.execute(QStringLiteral("Insert Into OpeningLines Select * From P_OpeningStockLines(?::date)"),
                 {before.isValid() ? QVariant(before) : QVariant()});
}

int WriteOpeningBills(qdb::Connection &conn, const QString &operatorName, const QDate &date)
{
    int bills = 0;
    qdb::inTransaction(conn, [&] {
        const qdb::Result stores =
            conn.query(QStringLiteral("Select Distinct StoreNo From OpeningLines Order By StoreNo"));
        for (int i = 0; i < stores.rowCount(); ++i) {
            const QVariant store = stores.value(i, 0);
            const QString orderNo = GetBillNo(conn, QStringLiteral("CKInitStore"), true);
            if (orderNo.isEmpty())
                throw qdb::DbError(QStringLiteral("未找到该表相关单类型名"));
            conn.execute(QStringLiteral("Insert Into CKInitStore(OrderNo,OrderDate,StoreNo,Operator,CheckFlag,PostedFlag,"
                                        "CKAmount) Select ?,?,?,?,1,1,sum(Amount) From OpeningLines Where StoreNo=?"),
                         {orderNo, QDateTime(date, QTime(0, 0)), store, operatorName, store});
            conn.execute(QStringLiteral("Insert Into CKInitStoreDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice,CKAmount,"
                                        "UnitRate) Select ?, row_number() over (order by GoodsNo), GoodsNo, Quantity, "
                                        "CostPrice, Amount, 1 From OpeningLines Where StoreNo=?"),
                         {orderNo, store});
            ++bills;
            KeepResponsive();
        }
        conn.execute(QStringLiteral("Drop Table OpeningLines"));
    });
    return bills;
}

void PrepareCarriedSet(qdb::Connection &newSet, const QString &operatorName, const QDate &date,
                       const JobProgress &progress)
{
    const auto run = [&](const QString &sql) { ExecResponsive(newSet, sql, {}, progress.tick); };
    qdb::inTransaction(newSet, [&] {
        // the counters start again before the opening bills draw their
        // numbers, so that the next bill follows them
        run(QStringLiteral("Update JBBill Set BillDate=Null,BillLine=Null,BillCount=Null,OrderNo=Null"));
        // the set's own opening stock is in its stock rows already
        run(QStringLiteral("Delete From CKInitStoreDetail"));
        run(QStringLiteral("Delete From CKInitStore"));
        TakeOpeningStock(newSet, QDate());
        WriteOpeningBills(newSet, operatorName, date);
        ClearTables(newSet, [](const QString &table, int type) { return type == 1 || IsOperatorTable(table); },
                    progress, 6);
        // statistics start again; what is owed and held is carried, the
        // prepayment itself staying to be set against later bills
        run(QStringLiteral("Update JBClient Set SaleAmount=0,SplusAmount=0,SaleCount=0"));
        run(QStringLiteral("Update JBSupplier Set BuyAmount=0,SplusAmount=0,BuyCount=0"));
        run(QStringLiteral("Select P_OpeningBalances()"));
        run(QStringLiteral("Delete From AA"));
        RepostOpeningStock(newSet, progress);
    });
}

QString BillsLeftBehindQuestion(qdb::Connection &conn, bool offerDayClose, bool *openReceipts)
{
    const qdb::Result r = conn.query(QStringLiteral("Select Kind, OrderType, Bills From P_BillsLeftBehind()"));
    bool receipts = false;
    QStringList lines{QStringLiteral("以下单据留在本帐套，不会结转到新帐套：")};
    for (int i = 0; i < r.rowCount(); ++i) {
        const int kind = r.value(i, 0).toInt();
        receipts = receipts || kind == 2;
        lines << QStringLiteral("%1%2 %3 张")
                     .arg(kind == 0   ? QStringLiteral("未审核的")
                          : kind == 1 ? QStringLiteral("未完成的")
                                      : QStringLiteral("未日结的"),
                          r.value(i, 1).toString(), r.value(i, 2).toString());
    }
    if (openReceipts)
        *openReceipts = receipts && offerDayClose;
    if (r.rowCount() == 0)
        return QString();
    if (receipts && offerDayClose)
        lines << QStringLiteral("零售单日结后，其销售才结转到新帐套。是否先进行零售日结？") +
                     QStringLiteral("\n（是：先日结；否：不日结，继续结转；取消：不结转）");
    else
        lines << QStringLiteral("是否继续结转？");
    return lines.join(QLatin1Char('\n'));
}

bool CarryForward(QWidget *owner, const NewSetMaker &makeNewSet, const JobProgress &progress)
{
    qdb::Connection &conn = DMFM.PADOConnetion1;
    const QString oldDB = DBName;
    const RunLock lock;
    if (!readyToRun(lock))
        return false;
    // what stays behind, once the job may run here; the retail day close
    // may be run first (once), then the question is asked again
    try {
        for (bool offer = bool(RetailDayClose);;) {
            bool receipts = false;
            const QString question = BillsLeftBehindQuestion(conn, offer, &receipts);
            if (question.isEmpty())
                break;
            if (!receipts) {
                if (!AskYesNo(question, QStringLiteral("提示"), MsgIcon::Question, MsgResult::No))
                    return false;
                break;
            }
            const MsgResult answer = ShowMessageBox({QStringLiteral("提示"), question, MsgIcon::Question,
                                                     MsgButtons::YesNoCancel, MsgResult::Cancel});
            if (answer == MsgResult::Cancel)
                return false;
            if (answer == MsgResult::No)
                break;
            offer = false;
            RetailDayClose(conn);
        }
    } catch (const qdb::DbError &e) {
        ShowError(e.message());
        return false;
    }
    OAPollPause pause;
    // the old set as it stands: nothing is written into it
    QString backupError;
    if (!BackupDatabase(conn, oldDB, CarryArchive(), progress.tool(), &backupError)) {
        ShowError(QStringLiteral("备份数据库失败!"));
        return false;
    }
    progress.advance(30);
    const NewSet made = askNames(owner, makeNewSet);
    if (made.dbName.isEmpty() || made.accountName.isEmpty()) {
        clearLeftovers();
        ShowInfo(QStringLiteral("没有创建新帐套，结转没有进行！"));
        return false;
    }
    progress.advance(10);
    const QString operatorName = UserName;
    if (!makeFromArchive(made, oldDB, false, progress,
                         [&](qdb::Connection &newSet) {
                             PrepareCarriedSet(newSet, operatorName, QDate::currentDate(), progress);
                         },
                         QStringLiteral("系统重建失败！原因：")))
        return false;
    progress.advance(100);
    ShowInfo(QStringLiteral("结转完毕!"));
    return true;
}

// ---------------------------------------------------------------- data processing

void ProcessPeriod(qdb::Connection &newSet, const QDate &begin, const QDate &end, const qdb::Decimal &discount,
                   const QString &operatorName)
{
    qdb::inTransaction(newSet, [&] {
        // what the stores held at the period's start, read before anything goes
        TakeOpeningStock(newSet, begin);
        ExecResponsive(newSet, QStringLiteral("select CreateNewAccount(?, ?, ?)"),
                       {QDateTime(begin, QTime(0, 0)), QDateTime(end, QTime(0, 0)), QVariant::fromValue(discount)});
        WriteOpeningBills(newSet, operatorName, begin.addDays(-1));
        ExecResponsive(newSet, QStringLiteral("select P_StockFromMovements(?)"), {QDateTime(end, QTime(0, 0))});
    });
}

bool ProcessAccountData(QWidget *owner, const QString &dbName, bool posSet, const NewSetMaker &makeNewSet)
{
    const RunLock lock;
    if (!readyToRun(lock))
        return false;
    qdb::Connection &reg = RegistryConnection();
    if (!BackupDatabase(reg, dbName, CarryArchive())) {
        ShowInfo(QStringLiteral("备份数据库失败!"));
        return false;
    }
    TfrmSelectDateNDisc period(owner);
    FormServices::RunModal(period);
    if (!period.blnOK) {
        clearLeftovers();
        return false;
    }
    const NewSet made = askNames(owner, makeNewSet);
    if (made.dbName.isEmpty() || made.accountName.isEmpty()) {
        clearLeftovers();
        return false;
    }
    OAPollPause pause;
    const QString operatorName = UserName.isEmpty() ? QStringLiteral("系统") : UserName;
    const auto prepare = [&](qdb::Connection &newSet) {
        ProcessPeriod(newSet, period.dtBeginDAte.date(), period.dtEndDate.date(), period.fltDisc, operatorName);
        if (posSet && RetailDayClose) {
            const bool minus = MinusStorage;
            struct Restore {
                bool minus;
                ~Restore()
                {
                    AutoRunFlag = 0;
                    MinusStorage = minus;
                }
            } restore{minus};
            AutoRunFlag = 1;
            MinusStorage = true;
            RetailDayClose(newSet);
        }
    };
    if (!makeFromArchive(made, dbName, true, {}, prepare, QStringLiteral("数据处理失败！原因：")))
        return false;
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
