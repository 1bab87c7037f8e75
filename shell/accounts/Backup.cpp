/*
 * Lets the operator back up, restore or schedule backups of the open account set, over the shared
 * connection DMFM.PADOConnetion1 and the set named by DBName. Backup and restore share one layout
 * and one path edit: the path passes CheckBackupPath, the controls are held, and a callback from
 * the database call moves the bar. The restore keeps a strict order: confirmation, path, archive
 * test, ending the other sessions, replacement, end of the program. The schedule dialog loads one
 * XTBackUp row into its controls and on OK writes it to the set first, then to the registry.
 */
#include "shell/accounts/Backup.h"
#include "ui_TfrmAutoBackUp.h"
#include "ui_TfrmBackUp.h"

#include "platform/ui/DataControls.h"
#include "shell/accounts/AdminCommon.h"
#include "shell/admin/DbAdmin.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/menu/FormRegistry.h"
#include "shell/startup/Waiting.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRadioButton>
#include <QTimeZone>

using namespace ProAndFunc;

namespace admin {

// Only the folder part is tested, so a target file need not exist yet: on Windows "D:\bak\set.dat"
// becomes "D:/bak/set.dat" and "D:/bak" must be a folder. With a trailing separator, "D:\bak\"
// tests "D:/bak" itself, not its parent. The edit's text is left as typed, so callers trim and
// convert it again for their own use.
bool CheckBackupPath(QLineEdit *edit, const QString &emptyMessage)
{
    const QString path = edit->text().trimmed();
    if (path.isEmpty()) {
        ShowInfo(emptyMessage);
        edit->setFocus();
        return false;
    }
    if (path.contains(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))) {
        if (!QFileInfo(QFileInfo(QDir::fromNativeSeparators(path)).absolutePath()).isDir()) {
            ShowError(QStringLiteral("您输入的文件路径不存在！"));
            edit->setFocus();
            return false;
        }
        return true;
    }
    // A name without any separator has no folder to test; the operator's answer alone decides, and
    // a no leaves the focus where it is.
    return AskYesNo(QStringLiteral("你没有选择路径，系统将保存到默认的数据库备份目录，是否继续？"),
                    QStringLiteral("提示"), MsgIcon::Information);
}

} // namespace admin

// ---------------------------------------------------------------- backup

TfrmBackUp::TfrmBackUp(QWidget *owner) : TfrmBackUp(QStringLiteral("frmBackUp"), owner)
{
    // Start and folder buttons are connected here and not in the shared constructor: the click
    // methods are not virtual, so a connection made there would run the backup from the restore
    // dialog too.
    connect(m_ui->btStart, &QPushButton::clicked, this, &TfrmBackUp::btStartClick);
    connect(m_ui->btDir, &QPushButton::clicked, this, &TfrmBackUp::btDirClick);
}

// Shared part of both dialogs: layout, path edit and Cancel. A derived dialog must connect btStart
// and btDir itself.
TfrmBackUp::TfrmBackUp(const QString &name, QWidget *owner)
    : TfrmRootDialog(name, owner), m_ui(std::make_unique<Ui::TfrmBackUp>())
{
    m_ui->setupUi(this);
    dbeBackUpDir = m_ui->dbePath;
    connect(m_ui->btCancel, &QPushButton::clicked, this, [this] { Close(); });
}

// Defaulted here, where the Ui class is complete; the header only declares it, and unique_ptr
// needs the full type to delete it.
TfrmBackUp::~TfrmBackUp() = default;

void TfrmBackUp::FormShow()
{
    TfrmRootDialog::FormShow();
    m_ui->lblAccount->setText(AccountName);
    m_ui->pgbBackup->setVisible(false);
}

void TfrmBackUp::btDirClick()
{
    QString file = FormServices::AskSaveFileName(this, QStringLiteral("保存备份文件"),
                                                 QStringLiteral("数据备份文件 (*.dat)"));
    if (file.isEmpty())
        return;
    // The suffix is tested without letter case: "set1" becomes "set1.dat", while "SET1.DAT" stays
    // as it is.
    if (!file.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive))
        file += QStringLiteral(".dat");
    dbeBackUpDir->setText(QDir::toNativeSeparators(file));
}

void TfrmBackUp::btStartClick()
{
    if (!admin::CheckBackupPath(dbeBackUpDir, QStringLiteral("请输入备份路径名！")))
        return;
    // Holds the path edit and the buttons until the method returns, the closing message included.
    const admin::ControlsHeld held{dbeBackUpDir, m_ui->btDir, m_ui->btStart, m_ui->btCancel};
    QProgressBar *bar = m_ui->pgbBackup;
    bar->setValue(20);
    bar->setVisible(true);
    QString reason;
    // The callback ignores the number it gets and moves the bar one step per call, from 20 up to
    // 95 at most; 100 is set only after the call has returned. A failure comes back as false, with
    // the cause in reason when there is one.
    const bool ok = BackupDatabase(DMFM.PADOConnetion1, DBName,
                                   QDir::fromNativeSeparators(dbeBackUpDir->text().trimmed()),
                                   [bar](int) { bar->setValue(std::min(95, bar->value() + 1)); }, &reason);
    bar->setValue(100);
    if (ok)
        ShowInfo(QStringLiteral("备份数据完成！"));
    else
        ShowError(QStringLiteral("备份数据失败！") +
                  (reason.isEmpty() ? QString() : QStringLiteral("\n原因：") + reason));
    bar->setVisible(false);
}

// ---------------------------------------------------------------- restore

TfrmDataBaseRestore::TfrmDataBaseRestore(QWidget *owner) : TfrmBackUp(QStringLiteral("frmDataBaseRestore"), owner)
{
    setWindowTitle(QStringLiteral("数据还原"));
    m_ui->lblPath->setText(QStringLiteral("恢复路径："));
    m_ui->btStart->setText(QStringLiteral("开始恢复"));
    // The same edit under a second name, so the inherited layout and this dialog's methods work on
    // one text.
    dbeRestoreDir = dbeBackUpDir;
    connect(m_ui->btStart, &QPushButton::clicked, this, &TfrmDataBaseRestore::btStartClick);
    connect(m_ui->btDir, &QPushButton::clicked, this, &TfrmDataBaseRestore::btDirClick);
}

void TfrmDataBaseRestore::btDirClick()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("打开备份文件"), QString(),
                                                      QStringLiteral("备份文件 (*.dat)"));
    if (!file.isEmpty())
        dbeRestoreDir->setText(QDir::toNativeSeparators(file));
}

void TfrmDataBaseRestore::btStartClick()
{
    if (!AskYesNo(QStringLiteral("警告：恢复以前的数据将覆盖现有帐套的数据。\r确认要恢复数据吗？"), QStringLiteral("提示"),
                  MsgIcon::Question, MsgResult::No))
        return;
    if (!admin::CheckBackupPath(dbeRestoreDir, QStringLiteral("请输入要恢复数据的路径名！")))
        return;
    const QString archive = QDir::fromNativeSeparators(dbeRestoreDir->text().trimmed());
    // the file first: what is wrong with it is told, and nothing changes
    if (const QString refusal = BackupArchiveRefusal(archive); !refusal.isEmpty()) {
        ShowError(refusal);
        dbeRestoreDir->setFocus();
        return;
    }
    const admin::ControlsHeld held{dbeRestoreDir, m_ui->btDir, m_ui->btStart, m_ui->btCancel};
    QProgressBar *bar = m_ui->pgbBackup;
    bar->setValue(20);
    bar->setVisible(true);
    // Drawn at once, because KillDatabaseUsers below reports no progress that would move the bar.
    PaintNow(bar);
    // the other users are blamed only where they are there: the restore tells
    // its own failures
    const auto failed = [&](bool othersInTheSet) {
        // Shared exit of the failure paths once the bar is shown. The connection may have been
        // closed on the way, so it is opened on the set again; otherwise the program would go on
        // without its database.
        bar->setValue(100);
        if (othersInTheSet)
            ShowError(QStringLiteral("恢复数据失败！，可能有人正在使用该帐套"));
        bar->setVisible(false);
        if (!DMFM.PADOConnetion1.isOpen())
            UseDatabase(DMFM.PADOConnetion1, DBName);
    };
    try {
        // False means that others are still in the set, which gets its own message; a database
        // error is caught apart and shown with its cause. In both cases the restore has not begun
        // and the set is untouched.
        if (!KillDatabaseUsers(DMFM.PADOConnetion1, DBName)) {
            failed(true);
            return;
        }
    } catch (const qdb::DbError &e) {
        failed(false);
        ShowError(QStringLiteral("恢复数据失败！原因：") + e.message());
        return;
    }
    bar->setValue(60);
    bool ok;
    {
        // The pause lasts for this block only, so it is over before the result is handled and any
        // message or reconnection follows. The bar goes on from 60 and again stops at 95 until the
        // call returns.
        admin::OAPollPause pause;
        ok = RestoreDatabase(archive, DBName, SqlPath, [bar](int) { bar->setValue(std::min(95, bar->value() + 1)); });
    }
    bar->setValue(100);
    if (!ok) {
        failed(false);
        return;
    }
    bar->setVisible(false);
    if (!DMFM.PADOConnetion1.isOpen())
        UseDatabase(DMFM.PADOConnetion1, DBName);
    ShowInfo(QStringLiteral("恢复数据完成,系统将自动退出，请重新登陆！"));
    Close();
    admin::EndProgram();
}

// ---------------------------------------------------------------- the schedule

TfrmAutoBackUp::TfrmAutoBackUp(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmAutoBackUp"), owner), m_ui(std::make_unique<Ui::TfrmAutoBackUp>())
{
    m_ui->setupUi(this);
    ADODataSet1 = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    ADODataSet1->setObjectName(QStringLiteral("ADODataSet1"));
    // The box says stop while the column says used, so its values are reversed: ticked stands for
    // 0, unticked for 1, the same rule btOKClick applies when it saves.
    m_ui->chkStop->valueChecked = QStringLiteral("0");
    m_ui->chkStop->valueUnchecked = QStringLiteral("1");
    admin::BindLayoutControls(this, ADODataSet1);
    connect(m_ui->rbDaily, &QRadioButton::clicked, this, [this] { typeChanged(false); });
    connect(m_ui->rbWeekly, &QRadioButton::clicked, this, [this] { typeChanged(true); });
    connect(m_ui->btOK, &QPushButton::clicked, this, &TfrmAutoBackUp::btOKClick);
    connect(m_ui->btCancel, &QPushButton::clicked, this, [this] { Close(); });
    connect(m_ui->btDir, &QPushButton::clicked, this, [this] {
        const QString file = FormServices::AskSaveFileName(this, QStringLiteral("保存备份文件"),
                                                           QStringLiteral("数据备份文件 (*.dat)"));
        if (!file.isEmpty()) {
            // The dialog asks for a file name, but only its folder is kept. The slash at the end
            // matters: with it CheckBackupPath tests this folder, without it the parent.
            m_ui->dbeBackUpDir->setText(QFileInfo(file).absolutePath() + QLatin1Char('/'));
            // Text set by code is not an edit by the user, so the data link is told to carry it
            // into the row.
            m_ui->dbeBackUpDir->link().updateData();
        }
    });
}

TfrmAutoBackUp::~TfrmAutoBackUp() = default;

void TfrmAutoBackUp::IniForm()
{
    TfrmRootDialog::IniForm();
    qdb::Connection &conn = DMFM.PADOConnetion1;
    // the first schedule row, made with the table's defaults when there is none
    conn.execute(QStringLiteral("insert into XTBackUp (used) select 1 where not exists (select 1 from XTBackUp)"));
    // Closed first, so that each IniForm reads the row afresh. Id is the key by which applyUpdates
    // later finds the row to change.
    ADODataSet1->close();
    ADODataSet1->open(QStringLiteral("Select * From XTBackUp order by Id limit 1"));
    ADODataSet1->setUpdateTable(QStringLiteral("XTBackUp"), {QStringLiteral("Id")});
    rowToControls();
}

void TfrmAutoBackUp::rowToControls()
{
    const qdb::DataSet &d = *ADODataSet1;
    const bool weekly = d.value(QStringLiteral("BackType")).toInt() == 8;
    (weekly ? m_ui->rbWeekly : m_ui->rbDaily)->setChecked(true);
    // A null or 0 becomes 1. The number is part of the button's name, so 16 ticks rbDay16; a
    // number without a button, such as 3, falls back to rbDay1.
    const int day = std::max(1, d.value(QStringLiteral("BackNum")).toInt());
    if (auto *rb = findChild<QRadioButton *>(QStringLiteral("rbDay%1").arg(day)))
        rb->setChecked(true);
    else
        m_ui->rbDay1->setChecked(true);
    m_ui->suiDBRadioGroup1->setEnabled(weekly);
    const QDateTime at = d.value(QStringLiteral("BackTime")).toDateTime();
    // Only the time of day counts; a missing value shows as 00:00.
    m_ui->dtpBackTime->setTime(at.isValid() ? at.time() : QTime(0, 0));
}

void TfrmAutoBackUp::typeChanged(bool weekly)
{
    m_ui->suiDBRadioGroup1->setEnabled(weekly);
    // Each change of type starts again from the first day, so a day picked earlier does not linger
    // behind the disabled group.
    m_ui->rbDay1->setChecked(true);
}

void TfrmAutoBackUp::btOKClick()
{
    qdb::DataSet &d = *ADODataSet1;
    if (!qui::FieldDataLink::updateRecord(&d))
        return;
    if (!admin::CheckBackupPath(m_ui->dbeBackUpDir, QStringLiteral("请输入备份路径名！")))
        return;
    const QString folder = m_ui->dbeBackUpDir->text().trimmed();
    // The codes rowToControls reads back: 8 for weekly, 4 for daily.
    const int type = m_ui->rbWeekly->isChecked() ? 8 : 4;
    int day = 0;
    // Tries 1, 2, 4 and so on to 64, the seven day buttons; the number in the ticked button's name
    // is itself the value stored.
    for (int bit = 1; bit <= 64; bit *= 2)
        if (auto *rb = findChild<QRadioButton *>(QStringLiteral("rbDay%1").arg(bit)); rb && rb->isChecked())
            day = bit;
    if (day == 0)
        day = 1;
    const QTime time = m_ui->dtpBackTime->time();
    const int used = m_ui->chkStop->isChecked() ? 0 : 1;
    try {
        qdb::Connection &reg = RegistryConnection();
        // what may not reach the server's shell is refused before anything is kept
        reg.query(QStringLiteral("select P_BackUpCheck(?, ?)"), {DBName, folder});
        // Controls that have written to the row may have put it in edit state already, so edit is
        // called only from Browse.
        if (d.state() == qdb::DataSet::Browse)
            d.edit();
        d.setValue(QStringLiteral("PathFile"), folder);
        d.setValue(QStringLiteral("BackType"), type);
        d.setValue(QStringLiteral("BackNum"), type == 8 ? day : 1);
        d.setValue(QStringLiteral("used"), used);
        // The date is a mere carrier for the time; rowToControls drops it again.
        d.setValue(QStringLiteral("BackTime"), QDateTime(QDate(1900, 1, 1), time));
        d.post();
        // the set first, the registry's schedule last: saving again repeats it
        d.applyUpdates();
        // Both statements must share one transaction: the third argument of set_config makes the
        // time zone local to it, so P_BackUp sees the zone and later work on this connection does
        // not.
        qdb::inTransaction(reg, [&] {
            // the schedule's local time is the workstation's
            const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
            // Selecting from pg_timezone_names means a zone the server does not know yields no row
            // and leaves the setting alone, where setting it directly would raise an error.
            reg.query(QStringLiteral("select set_config('TimeZone', name, true) from pg_timezone_names where name=?"),
                      {zone});
            // The time goes as six digits, 08:05:00 as "080500". A daily schedule sends day 1
            // whatever button is ticked, just as the row stores it.
            reg.query(QStringLiteral("select P_BackUp(?, ?, ?, ?, ?, ?)"),
                      {DBName, folder, time.toString(QStringLiteral("hhmmss")), type, type == 8 ? day : 1, used});
        });
    } catch (const qdb::DbError &e) {
        // what the operator chose stays on screen for another try
        ShowError(QStringLiteral("设置自动备份失败！原因：") + e.message());
        return;
    }
    Close();
}

QUENDO_REGISTER_FORM(TfrmBackUp);
QUENDO_REGISTER_FORM(TfrmDataBaseRestore);
QUENDO_REGISTER_FORM(TfrmAutoBackUp);
