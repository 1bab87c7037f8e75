#pragma once
// The data upgrade of an account set and the package builder.
//
// A package is "Upgrade.dat" in the program folder: a SQLite file with the
// system's metadata tables, XTUpgrade (one row per version with its scripts,
// TableSQL and ProceViewSQL: PostgreSQL scripts whose batches end at lines
// reading "GO"), and the schema and rows of the set it was made from
// (shell/admin/UpgradePackage.h). The build makes it from the template and
// db/upgrade/versions. After login the start-up calls UpdateOldAccount:
// versions newer than the set's are applied
// - in place within the same major version, in one transaction: the set's
//   schema made the package's whatever build made it, every row kept
//   (RebuildSetSchema), every newer version's scripts run in ascending order
//   once the rows are in, then the system's metadata rows replaced by the
//   package's (the operators' own rows kept, docs/accounts.md) and the
//   system's print templates replaced (the operators' kept);
// - across a major version by a new set made from the shipped template, into
//   which the old set's data and the firm's settings are copied; the old set
//   stays as it was.
// The package is opened read-only: a missing file means nothing to upgrade, a
// damaged one is a failed upgrade that changes nothing.
//
// TfrmCreateUpgrade ("制作升级文件") records versions and their scripts in the
// set's XTUpgrade, exports the package (metadata, schema and rows of the set)
// into "Upgrade.dat", backs the set up as the new template "Data/Tova.dat" and
// gathers the package in "Pack". It never stops the database server (every
// workstation shares it) and makes no data files for attaching: the server
// has no such thing.
#include "shell/accounts/AdminCommon.h"
#include "shell/admin/UpgradePackage.h"
#include "shell/forms/RootSui.h"

#include <memory>
#include <vector>

class TfrmMsg;

namespace Ui {
class TfrmCreateUpgrade;
class TfrmVesionInput;
} // namespace Ui

namespace qlocal {
class LocalDb;
}

namespace admin {

// One version of a package.
struct UpgradeVersion {
    double version = 0;
    QString tableSql, procViewSql;
};

// The operators' own rows among the system's tables: the table and the
// condition that selects them. An upgrade keeps them.
struct OwnRows {
    QString table, where;
};
const std::vector<OwnRows> &OperatorRows();

// The versions of the package newer than current (two decimals), ascending.
// A damaged file throws qlocal::LocalError.
std::vector<UpgradeVersion> NewerVersions(qlocal::LocalDb &package, double current);

// The in-place upgrade in one transaction on conn; errors throw (qdb::DbError,
// qlocal::LocalError) and leave the set as it was. busy, when given, shows the
// stage texts. The upgrade of a set runs on one workstation at a time
// (LockSetForUpgrade): another waits, then applies only the versions still
// newer than the set's; false when none was (another workstation upgraded the
// set meanwhile) and nothing was done. keep decides on the firm's objects the
// new schema cannot take (RebuildSetSchema); without it they are kept aside.
bool UpgradeInPlace(qdb::Connection &conn, qlocal::LocalDb &package, const std::vector<UpgradeVersion> &versions,
                    TfrmMsg *busy = nullptr, const KeptQuestion &keep = {});

// The firm's settings: the tables XTTables keeps out of clearing and copying
// (SysDefault 1) that no upgrade takes from its package, as conn lists them.
QStringList SettingsTables(qdb::Connection &conn);

// What a rebuild carries from the old set into the new one, in one
// transaction on newSet: the data (CopyBaseData), the operators' own rows,
// the firm's settings (SettingsTables, each table's rows replacing the new
// set's), the numbering counters and the package's versions.
void CarryIntoNewSet(qdb::Connection &oldSet, qdb::Connection &newSet, qlocal::LocalDb &package);

// What the administrator is asked about the firm's objects an upgrade keeps
// aside: the question, naming each and the schema that holds them.
QString KeptObjectsQuestion(const KeptObjects &kept);

// The refusal an operator who may not upgrade is shown (the set opens as it
// is, on its old schema).
QString UpgradeRefusal(const QString &setVersion, double newest);

// TfrmMain.UpdateOldAccount: 1 nothing done, 2 upgraded (by this workstation
// or, while it waited, by another), 0 failed. The set's data version is the
// one the login page read (KnownDBVersion).
int UpdateOldAccount(QWidget *owner);

} // namespace admin

class TfrmVesionInput : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmVesionInput(QWidget *owner = nullptr);
    ~TfrmVesionInput() override;
    Ui::TfrmVesionInput *ui() const { return m_ui.get(); }

    double fltLastVersion = 0; // shown as the last version
    double fltVersion = 0;
    QDateTime dtDate;
    bool blnSave = false;

    void btOKClick();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TfrmVesionInput> m_ui;
};

class TfrmCreateUpgrade : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmCreateUpgrade(QWidget *owner = nullptr);
    ~TfrmCreateUpgrade() override;
    Ui::TfrmCreateUpgrade *ui() const { return m_ui.get(); }
    qdb::DataSet *dtsUpgrade; // the versions; changes stay here until 保存

    void btNewClick();    // 新升级
    void btEditClick();   // 修改
    void btDeleteClick(); // 删除
    bool btSaveClick();   // 保存
    void btCreateClick(); // 开始制作升级程序

    void IniForm() override;

private:
    void setEditable(bool on);
    std::unique_ptr<Ui::TfrmCreateUpgrade> m_ui;
};
