/*
 * Brings an account set to the version of the package Upgrade.dat, and also builds that package.
 * UpdateOldAccount compares the set with the package's XTUpgrade rows; a version with the same
 * whole number goes through UpgradeInPlace in one transaction, a higher whole number gets a new
 * set that CarryIntoNewSet fills from the old one. TfrmCreateUpgrade works on the other end: it
 * keeps the XTUpgrade rows, takes new numbers from TfrmVesionInput, exports the system tables,
 * backs up the set and gathers the results under Pack. Whether a version is newer is decided in
 * whole hundredths.
 */
#include "shell/accounts/Upgrade.h"
#include "ui_TfrmCreateUpgrade.h"
#include "ui_TfrmVesionInput.h"

#include "platform/sqlite/LocalDb.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/accounts/CreateAccount.h"
#include "shell/admin/DbAdmin.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"
#include "shell/core/ServerConfig.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/DataSetUtils.h"
#include "shell/framework/Rights.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/menu/FormRegistry.h"
#include "shell/startup/Waiting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>

using namespace ProAndFunc;

namespace admin {

namespace {

// Makes versions comparable without binary rounding errors: 1.15 * 100 gives 114.99999999999999 as
// a double, which rounds to 115, where a plain cast would cut it to 114.
qint64 hundredths(double v) { return std::llround(v * 100.0); }

void say(TfrmMsg *busy, const QString &text)
{
    // busy may be null; the text is then dropped, while KeepResponsive still runs.
    if (busy)
        busy->setMessage(text);
    KeepResponsive();
}

// Empties a table of the set and fills it with the package's rows; the
// package must have the table (else the set would lose its rows).
void refill(qdb::Connection &conn, qlocal::LocalDb &package, const QString &table, bool empty = true)
{
    if (!package.tableExists(table))
        throw qlocal::LocalError(QStringLiteral("升级文件中没有表 %1").arg(table));
    // Callers pass false when they have already emptied the table themselves, as UpgradeInPlace
    // does for tables that must be emptied in another order than they are filled.
    if (empty)
        DeleteTableRows(conn, table);
    qlocal::ImportTable(package, conn, table);
    KeepResponsive();
}

// Creates the folder if needed and replaces the file whole. A failure is thrown as qdb::DbError,
// like a failed script, and so ends the upgrade's transaction. The file is closed, and its buffer
// written out, when the function returns, which has to happen before RunSQLScript reads it.
void writeText(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        throw qdb::DbError(QStringLiteral("不能写入文件 %1").arg(path));
}

// A file that cannot be opened gives an empty text and no error, so a new version row can be
// started without prepared scripts.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Puts the kept rows of the operators back in place of any same rows the
// package brought.
void restoreOwnRows(qdb::Connection &conn)
{
    // Needs the qkeep_ tables that UpgradeInPlace makes from the same list, and must run in that
    // transaction, because they vanish at its commit.
    for (const OwnRows &own : OperatorRows()) {
        conn.execute(QStringLiteral("delete from ") + own.table + QStringLiteral(" where ") + own.where);
        CopyTableRows(conn, conn, QStringLiteral("qkeep_") + own.table, QString(), own.table);
    }
}

// Every newer version's scripts, in ascending order.
void runVersionScripts(qdb::Connection &conn, const std::vector<UpgradeVersion> &versions)
{
    const QString tableFile = programFile(QStringLiteral("Temp/Table.txt"));
    const QString procFile = programFile(QStringLiteral("Temp/ProcedureView.txt"));
    // Each version's table script runs before its procedures and views, since those may name the
    // new tables and columns. The scripts build on one another, so the versions must come sorted,
    // as NewerVersions returns them. The two files are overwritten for each version, and the first
    // failing script stops the whole run.
    for (const UpgradeVersion &v : versions) {
        writeText(tableFile, v.tableSql);
        writeText(procFile, v.procViewSql);
        if (!RunSQLScript(conn, tableFile))
            throw qdb::DbError(QStringLiteral("升级表结构时发生错误！"));
        KeepResponsive();
        if (!RunSQLScript(conn, procFile))
            throw qdb::DbError(QStringLiteral("升级存储过程和视图时发生错误！"));
        KeepResponsive();
    }
}

// A bill kind the package numbers and the set does not yet (a document new to
// the set) gets the package's numbering row; the set's rows, with their
// counters, stay as they are.
void addBillKinds(qdb::Connection &conn, qlocal::LocalDb &package)
{
    if (!package.tableExists(QStringLiteral("JBBill")))
        throw qlocal::LocalError(QStringLiteral("升级文件中没有表 JBBill"));
    // NULL names are left out on purpose: in SQL "x not in (..., NULL)" is not true for any x, so
    // a single one would keep all new bill kinds from being added.
    const qdb::Result have = conn.query(QStringLiteral("select lower(BillName) from JBBill where BillName is not null"));
    QStringList marks;
    QVariantList names;
    for (int i = 0; i < have.rowCount(); ++i) {
        marks << QStringLiteral("?");
        names << have.value(i, 0);
    }
    // Three known kinds give the condition "lower(BillName) not in (?,?,?)" with three bound
    // names. A set without any named kind gets no condition, and all of the package's rows come
    // in.
    qlocal::ImportTable(package, conn, QStringLiteral("JBBill"),
                        marks.isEmpty() ? QString()
                                        : QStringLiteral("lower(BillName) not in (%1)").arg(marks.join(QLatin1Char(','))),
                        names);
}

// The system's own tables kept out of clearing and copying: the package's
// (but XTSetField, the firm's though a package carries it: the upgrade takes
// the metadata from the package, the numbering's counters go with the bills)
// and the scratch table of the carry-forward. Every other such table holds
// settings of the firm.
bool isSystemTable(const QString &table)
{
    return table.compare(QLatin1String("AA"), Qt::CaseInsensitive) == 0 ||
           (UpgradeTables().contains(table, Qt::CaseInsensitive) &&
            table.compare(QLatin1String("XTSetField"), Qt::CaseInsensitive) != 0);
}

// The old set's rows of a table in place of the new set's. Where the table
// has a key of its own (not numbered by the server), by that key: rows of
// other tables may name it (the settlement accounts their account kinds), so
// the rows of the same key are updated, the others added and the new set's
// own ones deleted; else all of them anew.
void replaceRows(qdb::Connection &oldSet, qdb::Connection &newSet, const QString &table)
{
    const qdb::Connection::TableInfo &info = newSet.tableInfo(table);
    const QStringList key(info.primaryKey.begin(), info.primaryKey.end());
    // One key column filled by the server is enough to count the key as numbered. Such numbers say
    // nothing across two sets, so rows cannot be matched by them.
    const bool numbered = std::any_of(key.begin(), key.end(), [&](const QString &k) {
        return std::find(info.serialColumns.begin(), info.serialColumns.end(), k) != info.serialColumns.end();
    });
    if (key.isEmpty() || numbered) {
        DeleteTableRows(newSet, table);
        CopyTableRows(oldSet, newSet, table, QString(), table);
        return;
    }
    const QString held = QStringLiteral("qcarry_") + table;
    // "where false" copies the columns without rows. The table is dropped at commit, so this
    // function needs an open transaction on newSet, which CarryIntoNewSet provides; the old rows
    // have to be brought over first because one statement cannot join tables of two databases.
    newSet.execute(QStringLiteral("create temp table %1 on commit drop as select * from %2 where false").arg(held, table));
    CopyTableRows(oldSet, newSet, table, QString(), held);
    QStringList match, cols, sets;
    // For a key Code and a further column Name this gives the match "t.Code = h.Code" and the
    // assignment "Name = h.Name". Key columns stay out of the assignments, as they are equal
    // already.
    for (const QString &k : key)
        match << QStringLiteral("t.%1 = h.%1").arg(k);
    for (const QString &c : fw::insertableColumns(newSet, table)) {
        cols << c;
        if (!key.contains(c, Qt::CaseInsensitive))
            sets << QStringLiteral("%1 = h.%1").arg(c);
    }
    const QString same = match.join(QStringLiteral(" and "));
    // Rows without a partner go first, which frees unique values they hold before the update and
    // the insert may need them.
    newSet.execute(QStringLiteral("delete from %1 t where not exists (select from %2 h where %3)").arg(table, held, same));
    // A table made of key columns alone has nothing to assign, and an update with an empty set
    // list would be invalid SQL.
    if (!sets.isEmpty())
        newSet.execute(QStringLiteral("update %1 t set %2 from %3 h where %4")
                           .arg(table, sets.join(QStringLiteral(", ")), held, same));
    newSet.execute(QStringLiteral("insert into %1 (%2) select %2 from %3 h where not exists (select from %1 t where %4)")
                       .arg(table, cols.join(QStringLiteral(", ")), held, same));
}

} // namespace

// Table names with the conditions that pick the operators' own rows, used by both ways of
// upgrading. The order matters: XTSqlData stands first because the conditions of XTSqlField and
// XTFCondition look up report numbers in it, and after a restore or copy they must see the
// operators' reports there.
const std::vector<OwnRows> &OperatorRows()
{
    static const QString reports = QStringLiteral("(select DataNo from XTSqlData where DataType='自定义报表')");
    static const std::vector<OwnRows> rows = {
        {QStringLiteral("XTSqlData"), QStringLiteral("DataType='自定义报表'")},
        {QStringLiteral("XTSqlField"), QStringLiteral("DataNo in ") + reports},
        {QStringLiteral("XTModule"), QStringLiteral("GroupNo=2019")},
        {QStringLiteral("XTFCondition"), QStringLiteral("ModuleNo in ") + reports},
    };
    return rows;
}

// Picks and sorts the versions above the given one. With current 3.2 and rows 3.25, 3.1 and 3.2,
// just 3.25 is returned. An unreadable number rejects the whole package, even in a row that would
// be too old to matter, because its place in the order is unknown.
std::vector<UpgradeVersion> NewerVersions(qlocal::LocalDb &package, double current)
{
    if (!package.tableExists(QStringLiteral("XTUpgrade")))
        throw qlocal::LocalError(QStringLiteral("升级文件中没有表 XTUpgrade"));
    const qlocal::Rows rows = package.query(QStringLiteral("select * from XTUpgrade"));
    std::vector<UpgradeVersion> out;
    for (size_t i = 0; i < rows.rows.size(); ++i) {
        bool ok = false;
        const double v = rows.value(i, QStringLiteral("CurrVersion")).toString().toDouble(&ok);
        if (!ok)
            throw qlocal::LocalError(QStringLiteral("升级文件中的版本号无效"));
        if (hundredths(v) > hundredths(current))
            out.push_back({v, rows.value(i, QStringLiteral("TableSQL")).toString(),
                           rows.value(i, QStringLiteral("ProceViewSQL")).toString()});
    }
    // Ascending order is part of the contract: the scripts run in it, and UpdateOldAccount takes
    // the last element as the newest version.
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.version < b.version; });
    return out;
}

// Returns true when this call did the upgrade and false when the set turned out to be up to date
// once the lock was held. An exception undoes the schema and data changes together, since all of
// them are made inside one transaction.
bool UpgradeInPlace(qdb::Connection &conn, qlocal::LocalDb &package, const std::vector<UpgradeVersion> &versions,
                    TfrmMsg *busy, const KeptQuestion &keep)
{
    std::vector<unsigned> made;
    bool upgraded = false;
    // the new tables the connection got to know are gone when it rolls back
    auto forget = qScopeGuard([&] {
        for (const unsigned oid : made)
            conn.forgetTableInfo(oid);
    });
    qdb::inTransaction(conn, [&] {
        // one workstation upgrades a set at a time; the next one, once it
        // may, finds the versions it saw done
        LockSetForUpgrade(conn, [&] { say(busy, QStringLiteral("另一台工作站正在升级该帐套，请稍候......")); },
                          [] { KeepResponsive(); });
        // The version is read again under the lock, because the list was made before it. If
        // another workstation has meanwhile brought the set to 3.25, a package ending at 3.25
        // leaves nothing newer and the lambda ends without a change.
        const qint64 now = hundredths(GetDBVersion(conn).toDouble());
        std::vector<UpgradeVersion> newer;
        std::copy_if(versions.begin(), versions.end(), std::back_inserter(newer),
                     [&](const UpgradeVersion &v) { return hundredths(v.version) > now; });
        if (newer.empty())
            return;
        // the schema first: the metadata tables take the package's rows only
        // in the package's columns
        say(busy, QStringLiteral("正在升级数据库的表结构、存储过程和视图......."));
        made = RebuildSetSchema(conn, package, [&] { runVersionScripts(conn, newer); }, [] { KeepResponsive(); },
                                keep);

        say(busy, QStringLiteral("正在升级数据库的系统数据......"));
        // The operators' rows are set aside before the tables are emptied. This comes after the
        // schema step, so the copies have the new columns and fit the tables they return to.
        for (const OwnRows &own : OperatorRows())
            conn.execute(QStringLiteral("create temp table qkeep_%1 on commit drop as select * from %1 where %2")
                             .arg(own.table, own.where));
        refill(conn, package, QStringLiteral("XTFCondition"));
        // The two lists mirror each other: tables are emptied from XTSQLField to XTModuleGroup and
        // filled in reverse, so rows that others refer to are deleted last and inserted first. A
        // table added to one list belongs at the mirrored place in the other.
        for (const char *t : {"XTSQLField", "XTSqlData", "XTModule", "XTGroupRight", "XTSysRight", "XTModuleGroup"})
            DeleteTableRows(conn, QLatin1String(t));
        for (const char *t : {"XTModuleGroup", "XTSysRight", "XTGroupRight", "XTModule", "XTSqlData", "XTSQLField"})
            refill(conn, package, QLatin1String(t), false);
        refill(conn, package, QStringLiteral("XTTables"));
        // Taking over the package's version rows is what makes the next start find nothing newer
        // in the same package.
        refill(conn, package, QStringLiteral("XTUpgrade"));
        refill(conn, package, QStringLiteral("XTSystemObjects"));
        restoreOwnRows(conn);
        addBillKinds(conn, package);
        // the system's templates give way to the package's; the operators'
        // own ones stay and win over a package template of the same name
        if (!package.tableExists(QStringLiteral("XTReport")))
            throw qlocal::LocalError(QStringLiteral("升级文件中没有表 XTReport"));
        // A NULL in IsDefault counts as 0, so such a template is treated as an operator's own and
        // stays.
        conn.execute(QStringLiteral("delete from XTReport where coalesce(IsDefault,0)=1"));
        MergeReportTemplates(conn, [&] { qlocal::ImportTable(package, conn, QStringLiteral("XTReport")); });
        upgraded = true;
    });
    // After the commit the new tables exist for good, so what the connection knows about them may
    // stay.
    forget.dismiss();
    return upgraded;
}

// Lists the tables whose rows CarryIntoNewSet replaces. A NULL in SysDefault counts as 0 and
// leaves the table out, as do a blank name and a table of the system's own.
QStringList SettingsTables(qdb::Connection &conn)
{
    QStringList out;
    const qdb::Result r =
        conn.query(QStringLiteral("select TableName from XTTables where coalesce(SysDefault,0)=1 order by TableName"));
    for (int i = 0; i < r.rowCount(); ++i) {
        const QString t = r.value(i, 0).toString().trimmed();
        if (!t.isEmpty() && !isSystemTable(t))
            out << t;
    }
    return out;
}

// The transaction covers newSet alone. If a step throws, the new set falls back to its template
// state, and UpdateOldAccount then removes it.
void CarryIntoNewSet(qdb::Connection &oldSet, qdb::Connection &newSet, qlocal::LocalDb &package)
{
    qdb::inTransaction(newSet, [&] {
        CopyBaseData(oldSet, newSet);
        KeepResponsive();
        for (const OwnRows &own : OperatorRows()) {
            newSet.execute(QStringLiteral("delete from ") + own.table + QStringLiteral(" where ") + own.where);
            CopyTableRows(oldSet, newSet, own.table, own.where, own.table);
        }
        // what the firm set: the old set's rows in place of the template's
        for (const QString &table : SettingsTables(newSet)) {
            // A settings table that the old set does not know keeps the rows the template brought.
            if (!TableExists(oldSet, table))
                continue;
            replaceRows(oldSet, newSet, table);
            KeepResponsive();
        }
        // the bills that came along keep their numbers: the counters go on
        const qdb::Result counters =
            oldSet.query(QStringLiteral("select BillName, OrderNo, BillLine, BillDate, BillCount from JBBill"));
        // Rows are matched by BillName. A kind that exists just in the new set keeps the
        // template's counters, and one that exists just in the old set updates no row.
        for (int i = 0; i < counters.rowCount(); ++i)
            newSet.execute(QStringLiteral("update JBBill set OrderNo=?, BillLine=?, BillDate=?, BillCount=? "
                                          "where BillName=?"),
                           {counters.value(i, 1), counters.value(i, 2), counters.value(i, 3), counters.value(i, 4),
                            counters.value(i, 0)});
        // the new set is at the package's version, so it is not rebuilt again
        refill(newSet, package, QStringLiteral("XTUpgrade"));
    });
}

QString KeptObjectsQuestion(const KeptObjects &kept)
{
    QStringList lines{QStringLiteral("本帐套中自行添加的以下对象不能带入新版本的数据库结构，升级后保留在模式 %1 中"
                                     "（原有的数据一并保留），需由管理员自行处理：")
                          .arg(kept.schema)};
    for (const KeptObject &k : kept.objects)
        lines << QStringLiteral("  %1（%2）").arg(k.name, k.reason);
    lines << QStringLiteral("是否继续升级？（否：不升级，帐套不作任何改变）");
    return lines.join(QLatin1Char('\n'));
}

// The set's version is shown as stored, or as a word for none when it is empty; the newest one
// gets two decimals, so 3.2 reads "3.20". Both texts go into one arg() call, so a percent sign in
// the first is not taken for a placeholder.
QString UpgradeRefusal(const QString &setVersion, double newest)
{
    return QStringLiteral("对不起，只有系统管理员才可以升级！\r\n"
                          "该帐套（数据版本 %1）须由系统管理员登录，升级到数据版本 %2 后，才能进行日常业务。")
        .arg(setVersion.isEmpty() ? QStringLiteral("无") : setVersion, QString::number(newest, 'f', 2));
}

// Returns 0 after a failure, 1 when there is no package, nothing newer, a declined question or an
// operator who is no administrator, and 2 when the upgrade has run through. Opening the package
// and reading the versions come before any question, so a damaged package is reported before
// anything in the set changes.
int UpdateOldAccount(QWidget *owner)
{
    const QString file = programFile(QStringLiteral("Upgrade.dat"));
    if (!QFileInfo(file).isFile())
        return 1; // nothing to upgrade; the file is never created here
    qdb::Connection &conn = DMFM.PADOConnetion1;
    qlocal::LocalDb package;
    std::vector<UpgradeVersion> versions;
    QString version;
    double current = 0;
    try {
        package.open(file, qlocal::LocalDb::ReadOnly);
        // The text is kept for the refusal message, the number for comparing. A text that is no
        // number becomes 0, so all package versions above 0 then count as newer.
        version = KnownDBVersion(conn);
        current = version.toDouble();
        versions = NewerVersions(package, current);
    } catch (const std::exception &e) {
        ShowInfo(QStringLiteral("升级失败！失败原因：") + ErrorText(e));
        return 0;
    }
    if (versions.empty())
        return 1;
    if (!AskYesNo(QStringLiteral("系统检测到新版本，将升级到新版本。\r\n 强烈建议您升级前先备份该帐套数据！\r\n是否需要升级？")))
        return 1;
    const double newest = versions.back().version;
    if (!IsSystemAdmin(UserCode)) {
        ShowInfo(UpgradeRefusal(version, newest));
        return 1;
    }
    TfrmMsg busy(owner);
    // The whole numbers decide the way: from 3.25 to 3.40 the difference is 0 and the set is
    // upgraded in place; from 3.25 to 4.00 it is 1 and a new set is made.
    if (std::floor(newest) - std::floor(current) < 1) {
        busy.Show();
        try {
            UpgradeInPlace(conn, package, versions, &busy, [&](const KeptObjects &kept) {
                // The wait window is hidden so that it does not stand in front of the question.
                // The question is asked from inside the upgrade's transaction, which stays open
                // until it is answered.
                busy.hide();
                const bool go = AskYesNo(KeptObjectsQuestion(kept), QStringLiteral("提示"), MsgIcon::Question,
                                         MsgResult::No);
                busy.Show();
                return go;
            });
        } catch (const std::exception &e) {
            busy.hide();
            ShowInfo(QStringLiteral("升级失败！失败原因：") + ErrorText(e));
            return 0;
        }
        return 2;
    }

    // a new major version: a new set from the shipped template
    ShowInfo(QStringLiteral("系统为了数据的安全性，要求重建一帐套，并把现帐套数据复制到新帐套中.\r\n 升级后请使用新帐套！"));
    // The names are copied out of the dialog, which ends with the inner block. An empty database
    // name afterwards means that no set was created.
    QString newName, newDB;
    {
        TfrmCreateAccount create(owner);
        create.setActivePage(TfrmCreateAccount::PageCreate);
        FormServices::RunModal(create);
        newName = create.AccountName;
        newDB = create.DBName;
    }
    if (newDB.isEmpty()) {
        ShowError(QStringLiteral("未创建升级帐套！"));
        return 0;
    }
    const ServerConfig cfg = ServerConfig::read(configIniPath());
    qdb::Connection newSet;
    busy.Show();
    try {
        busy.setMessage(QStringLiteral("正在升级数据库......"));
        if (!ConnectServer(newSet, cfg.server, cfg.login, newDB, cfg.password))
            throw qdb::DbError(QStringLiteral("与新建数据库连接失败，请检查系统连接设置！"));
        busy.setMessage(QStringLiteral("正在将数据从旧帐套中导入新帐套，这可能要花几分钟时间......"));
        CarryIntoNewSet(conn, newSet, package);
        newSet.close();
        return 2;
    } catch (const std::exception &e) {
        // The text is taken before the clean-up, so the cause of the failure is still reported
        // last, even when removing the new set fails too.
        const QString reason = ErrorText(e);
        // PostgreSQL refuses to drop a database with open connections, and a connection cannot
        // drop its own database. So newSet is closed first and the old set's connection does the
        // dropping.
        newSet.close();
        busy.hide();
        // the new set goes, the database first and its registry row last
        try {
            // Both steps share one try block: if the drop fails, the registry row stays, and the
            // database that still exists remains listed.
            DropDatabase(conn, newDB);
            RegistryConnection().execute(QStringLiteral("Delete From AccountInfo Where DBName=?"), {newDB});
        } catch (const qdb::DbError &) {
            ShowInfo(QStringLiteral("删除新建升级帐套时失败！可能有人正在使用该帐套！"));
        }
        ShowInfo(QStringLiteral("升级失败！失败原因：") + reason);
        return 0;
    }
}

} // namespace admin

// ---------------------------------------------------------------- the version dialog

TfrmVesionInput::TfrmVesionInput(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmVesionInput"), owner), m_ui(std::make_unique<Ui::TfrmVesionInput>())
{
    m_ui->setupUi(this);
    connect(m_ui->btOK, &QPushButton::clicked, this, &TfrmVesionInput::btOKClick);
    connect(m_ui->btCancel, &QPushButton::clicked, this, [this] { Close(); });
}

TfrmVesionInput::~TfrmVesionInput() = default;

// The caller sets fltLastVersion beforehand and reads the result fields when blnSave is true. Just
// btOKClick sets that flag, so leaving the dialog any other way counts as cancelled.
void TfrmVesionInput::FormShow()
{
    TfrmRootDialog::FormShow();
    blnSave = false;
    m_ui->edtLastVersion->setText(QString::number(fltLastVersion, 'f', 2));
    m_ui->DateTimePicker1->setDate(QDate::currentDate());
    m_ui->edtNewVersion->setFocus();
}

void TfrmVesionInput::btOKClick()
{
    const QString text = m_ui->edtNewVersion->text().trimmed();
    if (text.isEmpty()) {
        ShowInfo(QStringLiteral("版本号不能为空！"));
        return;
    }
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0) {
        ShowInfo(QStringLiteral("版本号请输入数字！"));
        return;
    }
    // The tolerance separates real third decimals from rounding noise: 1.234 gives 123.4, which is
    // 0.4 away from 123 and refused, while 1.15 is off by about 1e-14 and passes.
    if (std::abs(v * 100 - std::llround(v * 100)) > 1e-6) {
        ShowInfo(QStringLiteral("版本号最多只能用2位小数表示！"));
        return;
    }
    // After 3.20 an entry of 3.2 is refused, as both are 320 hundredths; 3.21 is the smallest
    // number accepted.
    if (admin::hundredths(v) <= admin::hundredths(fltLastVersion)) {
        ShowInfo(QStringLiteral("本次版本号必须大于上一次版本号！"));
        return;
    }
    if (m_ui->DateTimePicker1->isEmpty()) {
        ShowInfo(QStringLiteral("日期不能为空！"));
        m_ui->DateTimePicker1->setFocus();
        return;
    }
    // The number is rebuilt from its hundredths, so the stored value carries none of the noise the
    // tolerance let through.
    fltVersion = double(admin::hundredths(v)) / 100.0;
    dtDate = QDateTime(m_ui->DateTimePicker1->date(), QTime(0, 0));
    blnSave = true;
    Close();
}

// ---------------------------------------------------------------- the builder

TfrmCreateUpgrade::TfrmCreateUpgrade(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmCreateUpgrade"), owner), m_ui(std::make_unique<Ui::TfrmCreateUpgrade>())
{
    m_ui->setupUi(this);
    dtsUpgrade = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsUpgrade->setObjectName(QStringLiteral("dtsUpgrade"));
    qui::TDBGrid *g = m_ui->suiDBGrid1;
    g->setColumns({{QStringLiteral("UpgradeDate"), QStringLiteral("升级日期"), 150},
                   {QStringLiteral("CurrVersion"), QStringLiteral("版本号"), 70}});
    g->setRowNumbersVisible(false);
    g->setDataSet(dtsUpgrade);
    admin::BindLayoutControls(this, dtsUpgrade);
    m_ui->splMain->setSizes({250, 490});
    connect(m_ui->btNew, &QPushButton::clicked, this, &TfrmCreateUpgrade::btNewClick);
    connect(m_ui->btEdit, &QPushButton::clicked, this, &TfrmCreateUpgrade::btEditClick);
    connect(m_ui->btDelete, &QPushButton::clicked, this, &TfrmCreateUpgrade::btDeleteClick);
    connect(m_ui->btSave, &QPushButton::clicked, this, [this] { btSaveClick(); });
    connect(m_ui->btCreate, &QPushButton::clicked, this, &TfrmCreateUpgrade::btCreateClick);
    connect(m_ui->btQuit, &QPushButton::clicked, this, [this] { Close(); });
}

TfrmCreateUpgrade::~TfrmCreateUpgrade() = default;

void TfrmCreateUpgrade::IniForm()
{
    TfrmRootDialog::IniForm();
    dtsUpgrade->close();
    dtsUpgrade->open(QStringLiteral("Select * From XTUpgrade Where 1=1 Order By CurrVersion"));
    dtsUpgrade->setUpdateTable(QStringLiteral("XTUpgrade"), {QStringLiteral("UpgradeID")});
    m_ui->lblMsg->clear();
    setEditable(false);
}

void TfrmCreateUpgrade::setEditable(bool on)
{
    m_ui->suiDBGrid1->setReadOnly(!on);
    // The casts give the braced list a single element type; with differing memo classes the loop
    // could not deduce one.
    for (QPlainTextEdit *memo : {static_cast<QPlainTextEdit *>(m_ui->dbrchTable),
                                 static_cast<QPlainTextEdit *>(m_ui->dbrchProcView),
                                 static_cast<QPlainTextEdit *>(m_ui->dbDescition)})
        memo->setReadOnly(!on);
}

void TfrmCreateUpgrade::btNewClick()
{
    qdb::DataSet &d = *dtsUpgrade;
    TfrmVesionInput input(this);
    double last = 0;
    // Looks through the rows in the dataset, so versions added but not saved yet count as well.
    // With no rows the last version is 0, and the first new one must be at least 0.01.
    for (int i = 0; i < d.recordCount(); ++i)
        last = std::max(last, d.valueAt(i, d.fieldIndex(QStringLiteral("CurrVersion"))).toDouble());
    input.fltLastVersion = last;
    FormServices::RunModal(input);
    if (!input.blnSave)
        return;
    // Takes the higher of the database's and the dataset's number: with 7 saved and an unsaved row
    // numbered 8, the new row gets 9. The database alone would give 8 a second time.
    const int id = std::max(GetMaxFieldValue(QStringLiteral("XTUpgrade"), QStringLiteral("UpgradeID")),
                            MaxFieldInDataSet(d, QStringLiteral("UpgradeID"))) + 1;
    d.append();
    d.setValue(QStringLiteral("UpgradeID"), id);
    d.setValue(QStringLiteral("CurrVersion"), input.fltVersion);
    d.setValue(QStringLiteral("UpgradeDate"), input.dtDate);
    // The texts come from the same Temp files that runVersionScripts writes. Once in the row they
    // can be changed in the memo controls after btEditClick unlocks them.
    d.setValue(QStringLiteral("TableSQL"), admin::readText(programFile(QStringLiteral("Temp/Table.txt"))));
    d.setValue(QStringLiteral("ProceViewSQL"), admin::readText(programFile(QStringLiteral("Temp/ProcedureView.txt"))));
    d.setValue(QStringLiteral("Description"), admin::readText(programFile(QStringLiteral("Temp/Description.txt"))));
    d.post();
}

void TfrmCreateUpgrade::btEditClick() { setEditable(true); }

void TfrmCreateUpgrade::btDeleteClick()
{
    if (dtsUpgrade->isEmpty())
        return;
    if (AskYesNo(QStringLiteral("确认要删除该次升级版本吗？"), QStringLiteral("提示"), MsgIcon::Question, MsgResult::No))
        dtsUpgrade->deleteRecord();
}

bool TfrmCreateUpgrade::btSaveClick()
{
    if (!qui::FieldDataLink::updateRecord(dtsUpgrade))
        return false;
    try {
        // A row still being edited has to be ended before applyUpdates writes the pending changes.
        // If either step fails the method returns before setEditable(false), so editing can go on.
        dtsUpgrade->checkBrowseMode();
        dtsUpgrade->applyUpdates();
    } catch (const qdb::DbError &) {
        ShowInfo(QStringLiteral("保存失败！"));
        return false;
    }
    ShowInfo(QStringLiteral("保存成功！"));
    setEditable(false);
    return true;
}

void TfrmCreateUpgrade::btCreateClick()
{
    if (!qui::FieldDataLink::updateRecord(dtsUpgrade))
        return;
    try {
        dtsUpgrade->checkBrowseMode();
        dtsUpgrade->applyUpdates();
    } catch (const qdb::DbError &) {
        ShowInfo(QStringLiteral("保存时失败！"));
    }
    if (!AskYesNo(QStringLiteral("制作前必须先将本帐套数据全部重建，\r\n是否已经全部清空？")))
        return;
    QLabel *msg = m_ui->lblMsg;
    QProgressBar *bar = m_ui->pgbCreate;
    const QString package = programFile(QStringLiteral("Upgrade.dat"));
    msg->setText(QStringLiteral("正在导出系统数据到Upgrade文件中..............."));
    bar->setValue(10);
    bar->setVisible(true);
    // Painted at once, because the export that follows may keep the window from being redrawn.
    PaintNow(this);
    try {
        // the set's objects as it stands are the system's from now on
        admin::RecordSystemObjects(DMFM.PADOConnetion1);
        admin::ExportUpgradeTables(DMFM.PADOConnetion1, package);
    } catch (const std::exception &e) {
        const QString reason = admin::ErrorText(e);
        ShowMessageBox({QString(), QStringLiteral("导出系统数据失败，制作失败！原因：") + reason, MsgIcon::Error});
        msg->setText(QStringLiteral("导出系统数据失败！"));
        bar->setVisible(false);
        return;
    }
    bar->setValue(40);
    msg->setText(QStringLiteral("导出系统数据完毕！系统开始备份帐套数据到Data目录。。。。"));
    const QString archive = programFile(QStringLiteral("Data/Tova.dat"));
    // The value passed to the callback is not used: each call moves the bar by 1 from 40 and stops
    // at 90, which takes 50 calls and leaves the rest for the copying.
    if (!BackupDatabase(DMFM.PADOConnetion1, DBName, archive,
                        [bar](int) { bar->setValue(std::min(90, bar->value() + 1)); })) {
        msg->setText(QStringLiteral("备份帐套数据时失败，制作失败！"));
        ShowInfo(QStringLiteral("备份帐套数据时失败，制作失败!\r\n请确认是否在服务器备份！!"));
        bar->setVisible(false);
        return;
    }
    msg->setText(QStringLiteral("备份数据完毕！正在拷贝升级程序到Pack目录下。。。。。!"));
    // the package: the upgrade file, the program and the new template
    const QString pack = programFile(QStringLiteral("Pack"));
    const QString program = QCoreApplication::applicationFilePath();
    QStringList failed;
    const auto copy = [&](const QString &from, const QString &to) {
        QDir().mkpath(QFileInfo(to).absolutePath());
        // QFile::copy does not overwrite an existing file, so the one from an earlier run is
        // removed first. A failure is collected instead of ending the step, so the other files are
        // still tried and the message can name all that failed, as in "Upgrade.dat,Tova.dat".
        QFile::remove(to);
        if (!QFile::copy(from, to))
            failed << QFileInfo(to).fileName();
    };
    copy(package, pack + QStringLiteral("/Upgrade.dat"));
    copy(program, pack + QLatin1Char('/') + QFileInfo(program).fileName());
    copy(archive, pack + QStringLiteral("/Data/Tova.dat"));
    bar->setValue(100);
    if (!failed.isEmpty()) {
        msg->setText(QStringLiteral("拷贝升级文件时失败，制作失败！"));
        ShowMessageBox({QString(), QStringLiteral("拷贝升级文件时失败，制作失败！原因：") + failed.join(QLatin1Char(',')),
                        MsgIcon::Error});
        bar->setVisible(false);
        return;
    }
    msg->setText(QStringLiteral("制作升级程序完成！"));
    ShowInfo(QStringLiteral("制作升级程序完成！"));
    Close();
    admin::EndProgram();
}

QUENDO_REGISTER_FORM(TfrmCreateUpgrade);
