/*
 * Creates a new account set from a packed database and edits the options of a registered one, on
 * two pages of one dialog. Creation claims the name, checks it, restores and registers, then
 * offers to go on to the options page for the new row. That page moves values between the
 * AccountInfo row in dtsAccountInfo and the controls, and a save refreshes the running program's
 * options only for the open set. In mode AutoRunFlag 2 the dialog just hands the checked names to
 * its opener.
 */
#include "shell/accounts/CreateAccount.h"
#include "ui_TfrmCreateAccount.h"

#include "platform/ui/DataControls.h"
#include "shell/accounts/AdminCommon.h"
#include "shell/admin/DbAdmin.h"
#include "shell/admin/NewSetClaim.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"
#include "shell/framework/Rights.h"
#include "shell/menu/FormRegistry.h"
#include "shell/startup/Startup.h"
#include "shell/startup/UseAccount.h"
#include "shell/startup/Waiting.h"

#include <QFileInfo>
#include <algorithm>
#include <QRadioButton>

using namespace ProAndFunc;

namespace admin {

// The tests on the text come first and need no server; the registry is asked only about a
// well-formed name. An empty result means the names are accepted, but it holds only for the moment
// of the check, which is why suibtNextClick takes its claim beforehand.
std::optional<NameRefusal> CheckAccountNames(const QString &accountName, const QString &dbName)
{
    if (accountName.isEmpty())
        return NameRefusal{QStringLiteral("帐套名能为空"), false, false};
    if (dbName.isEmpty())
        return NameRefusal{QStringLiteral("数据名能为空"), true, false};
    if (dbName.left(4) == QLatin1String("Demo"))
        return NameRefusal{QStringLiteral("数据库名前四位不能为Demo"), true, false};
    // A leading digit would fail the next test as well; it is caught here to get its own message
    // and box. Reading the first character is allowed because an empty name has already been
    // refused.
    if (dbName.at(0) >= QLatin1Char('0') && dbName.at(0) <= QLatin1Char('9'))
        return NameRefusal{QStringLiteral("数据库名的第一个字符不能为数字!  "), true, true};
    // the whole name: letters, digits and underscores, a letter first
    const auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    if (!dbName.at(0).isLetter() || !std::all_of(dbName.cbegin(), dbName.cend(), wordChar))
        return NameRefusal{QStringLiteral("数据库名只能由字母、数字和下划线组成，且第一个字符必须是字母"), true, true};
    qdb::Connection &reg = RegistryConnection();
    if (reg.query(QStringLiteral("Select AccountNo From AccountInfo Where AccountName=?"), {accountName}).rowCount())
        return NameRefusal{QStringLiteral("已存在相同的帐套名"), false, false};
    // the server folds the name to lower case: a name that differs from a
    // registered or existing one only in letter case is the same database
    const QString folded = NormalizeDBName(dbName);
    // PostgreSQL limits a name to 63 bytes, not characters, and letters outside ASCII pass the
    // test above: 21 Chinese characters of three bytes make 63 and pass, 22 make 66 and are
    // refused.
    if (folded.toUtf8().size() > 63)
        return NameRefusal{QStringLiteral("数据库名太长（最多63个字节）"), true, false};
    // Two places can hold the name: a registry row, or a database on the server that no row
    // mentions.
    if (reg.query(QStringLiteral("Select AccountNo From AccountInfo Where lower(trim(DBName))=?"), {folded}).rowCount() ||
        DatabaseExists(reg, folded))
        return NameRefusal{QStringLiteral("已存在相同的数据名"), true, false};
    return std::nullopt;
}

} // namespace admin

TfrmCreateAccount::TfrmCreateAccount(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmCreateAccount"), owner), m_ui(std::make_unique<Ui::TfrmCreateAccount>())
{
    m_ui->setupUi(this);
    dtsAccountInfo = new qdb::DataSet(&DMFM.MSDB, this);
    dtsAccountInfo->setObjectName(QStringLiteral("dtsAccountInfo"));
    admin::BindLayoutControls(m_ui->TabSheet2, dtsAccountInfo);
    // The options page is the default; an opener that wants a new set must call
    // setActivePage(PageCreate), and doing so before IniForm spares the loading of the open set's
    // row.
    m_ui->PageControl1->setCurrentIndex(PageOptions);
    connect(m_ui->suibtNext, &QPushButton::clicked, this, &TfrmCreateAccount::suibtNextClick);
    connect(m_ui->suibtCCancel, &QPushButton::clicked, this, [this] { Close(); });
    connect(m_ui->suibtSave, &QPushButton::clicked, this, &TfrmCreateAccount::suibtSaveClick);
    connect(m_ui->suibtCancel, &QPushButton::clicked, this, [this] { Close(); });
    connect(m_ui->suicmbGetBillType, &QComboBox::activated, this, [this] { showOrderNoLength(); });
}

TfrmCreateAccount::~TfrmCreateAccount() = default;

int TfrmCreateAccount::activePage() const { return m_ui->PageControl1->currentIndex(); }
void TfrmCreateAccount::setActivePage(int page) { m_ui->PageControl1->setCurrentIndex(page); }

void TfrmCreateAccount::FormShow()
{
    TfrmRootDialog::FormShow();
    // These are the dialog's own members, which hide the globals of the same names; the open set
    // is therefore written ProAndFunc::DBName below. Clearing them keeps an opener from reading
    // the names of an earlier run.
    AccountName.clear();
    DBName.clear();
    m_ui->suidbchkPosFlag->setVisible(false);
    // with a set open only its administrator may create sets or change options
    if (!ProAndFunc::DBName.isEmpty() && !IsSystemAdmin(UserCode)) {
        ShowInfo(QStringLiteral("对不起，只有系统管理员才有该权限！"));
        // The form is still being shown at this point, so the closing is put off until that is
        // done.
        CloseLater();
    }
}

void TfrmCreateAccount::IniForm()
{
    TfrmRootDialog::IniForm();
    // A row already loaded by openOptions for another set is kept; 0 stands for the open set.
    if (activePage() == PageOptions && !dtsAccountInfo->active())
        openOptions(0);
}

bool TfrmCreateAccount::CheckAccount(const QString &accountName, const QString &dbName)
{
    const std::optional<admin::NameRefusal> refusal = admin::CheckAccountNames(accountName, dbName);
    if (!refusal)
        return true;
    // The refusal says which of the two names is at fault, and that edit gets the focus.
    QLineEdit *edit = refusal->onDBName ? m_ui->suiedtDBName : m_ui->suiedtAccountName;
    if (refusal->digitBox) {
        ShowMessageBox({QStringLiteral("提示"), refusal->message, MsgIcon::Information});
        edit->selectAll();
    } else {
        ShowInfo(refusal->message);
    }
    edit->setFocus();
    return false;
}

bool TfrmCreateAccount::insetToAccount(const QString &accountName, const QString &dbName, const QString &folder)
{
    return UpdateAccountInp(accountName, dbName, folder);
}

void TfrmCreateAccount::suibtNextClick()
{
    const QString accountName = m_ui->suiedtAccountName->text().trimmed();
    const QString dbName = m_ui->suiedtDBName->text().trimmed();
    // the name's claim from before its check until the set is registered (a
    // carry-forward or data processing takes its own)
    std::optional<admin::NewSetClaim> claim;
    try {
        // The order of the conditions matters: mode 2 and an empty name take no claim, and the
        // empty name is left for CheckAccount to refuse. emplace builds the claim in the outer
        // optional, so it outlives this block and is still there for the restore.
        if (AutoRunFlag != 2 && !dbName.isEmpty() && !claim.emplace(dbName).held()) {
            ShowInfo(admin::NameBeingMadeElsewhere(dbName));
            return;
        }
        if (!CheckAccount(accountName, dbName))
            return;
    } catch (const qdb::DbError &e) {
        ShowMessageBox({QString(), QStringLiteral("创建帐套失败！原因：") + e.message(), MsgIcon::Error});
        return;
    }
    if (AutoRunFlag == 2) {
        // the carry-forward or data processing makes the set under these
        // names and registers it once it is complete
        AccountName = accountName;
        DBName = dbName;
        Close();
        return;
    }
    const QString source = m_ui->suichkEmpty->isChecked() ? programFile(QStringLiteral("Data/Tova.dat"))
                                                           : programFile(QStringLiteral("Data/yszt.dat"));
    // Tested before the progress window opens and before anything is made on the server.
    if (!QFileInfo(source).isFile()) {
        ShowError(QStringLiteral("TOVA.dat文件不存在"));
        return;
    }
    // Declared outside the block, whose end takes down the progress window and frees the controls
    // before the next question is asked.
    bool created = false;
    {
        const admin::ControlsHeld held{m_ui->grpNames, m_ui->grpSource, m_ui->suibtNext, m_ui->suibtCCancel};
        admin::ProgressWindow window(this);
        const admin::JobProgress progress = window.progress();
        progress.advance(20);
        const QString folder = GetSqlDataFolder();
        try {
            if (m_ui->suichkVista->isChecked())
                created = AttachDatabase(QString(), QString(), dbName); // refused: no counterpart here
            else
                created = RestoreAndRegister(source, accountName, dbName, folder, progress.tool(),
                                             claim ? &*claim : nullptr);
            progress.advance(70);
        } catch (const qdb::DbError &e) {
            // The window still exists inside the catch, so it is hidden by hand to keep it from
            // standing over the message.
            window.form()->hide();
            ShowMessageBox({QString(), QStringLiteral("创建帐套失败！原因：") + e.message(), MsgIcon::Error});
            return;
        }
    }
    if (!created)
        return; // the restore has said why
    // Filled in only after success: an opener that finds them empty knows no set was made. They
    // stay filled whether or not the options are edited next.
    AccountName = accountName;
    DBName = dbName;
    if (!AskYesNo(QStringLiteral("创建帐套成功！\n\r是否设置该帐套参数选项目？"), QStringLiteral("提示"),
                  MsgIcon::Information)) {
        Close();
        return;
    }
    setActivePage(PageOptions);
    try {
        dtsAccountInfo->close();
        dtsAccountInfo->open(QStringLiteral("Select * From AccountInfo Where DBName=?"), {dbName});
        dtsAccountInfo->setUpdateTable(QStringLiteral("AccountInfo"), {QStringLiteral("AccountNo")});
        rowToControls();
    } catch (const qdb::DbError &e) {
        // The set exists already, so a failure to read its row is only shown; the options page
        // stays, and without an open row its save button just closes the dialog.
        ShowError(e.message());
    }
}

void TfrmCreateAccount::openOptions(int accountNo)
{
    dtsAccountInfo->close();
    // The dataset is closed before its connection is changed, and the rows then come from the
    // registry.
    dtsAccountInfo->setConnection(&RegistryConnection());
    dtsAccountInfo->open(QStringLiteral("Select * From AccountInfo Where AccountNo=?"),
                         {accountNo ? accountNo : ProAndFunc::AccountNo});
    dtsAccountInfo->setUpdateTable(QStringLiteral("AccountInfo"), {QStringLiteral("AccountNo")});
    rowToControls();
}

// Without a row each choice falls back to 0. Radio buttons are found by number, so SGetPriceType 3
// ticks rbSale3; a number that has no button leaves the group as it was.
void TfrmCreateAccount::rowToControls()
{
    const qdb::DataSet &d = *dtsAccountInfo;
    const bool row = d.active() && !d.isEmpty();
    m_ui->suicmbStoreType->setCurrentIndex(row ? d.value(QStringLiteral("StorageCountType")).toInt() : 0);
    m_ui->suicmbGetBillType->setCurrentIndex(row ? d.value(QStringLiteral("GetBillType")).toInt() : 0);
    const int sale = row ? d.value(QStringLiteral("SGetPriceType")).toInt() : 0;
    const int buy = row ? d.value(QStringLiteral("BuyPriceType")).toInt() : 0;
    if (auto *rb = m_ui->suiSaleGetType->findChild<QRadioButton *>(QStringLiteral("rbSale%1").arg(sale)))
        rb->setChecked(true);
    if (auto *rb = m_ui->suiBuyGetType->findChild<QRadioButton *>(QStringLiteral("rbBuy%1").arg(buy)))
        rb->setChecked(true);
    showOrderNoLength();
}

void TfrmCreateAccount::showOrderNoLength()
{
    // Decided by the entry's text and not its index, so a change to that caption in the layout has
    // to be made here too.
    const bool serial = m_ui->suicmbGetBillType->currentText() == QStringLiteral("流水线型");
    m_ui->Label7->setVisible(serial);
    m_ui->suiOrderNo->setVisible(serial);
}

// Reverse of the lookup in rowToControls: a count of 5 tries rbSale0 to rbSale4, and 0 is returned
// when none is ticked.
static int checkedIndex(QWidget *group, const QString &prefix, int count)
{
    for (int i = 0; i < count; ++i)
        if (auto *rb = group->findChild<QRadioButton *>(prefix + QString::number(i)); rb && rb->isChecked())
            return i;
    return 0;
}

void TfrmCreateAccount::suibtSaveClick()
{
    qdb::DataSet &d = *dtsAccountInfo;
    if (!d.active() || d.isEmpty()) {
        Close();
        return;
    }
    // Edits still pending in the bound controls go into the row first; if one is refused, the
    // dialog stays open and nothing is saved.
    if (!qui::FieldDataLink::updateRecord(&d))
        return;
    try {
        if (d.state() == qdb::DataSet::Browse)
            d.edit();
        d.setValue(QStringLiteral("StorageCountType"), m_ui->suicmbStoreType->currentIndex());
        d.setValue(QStringLiteral("GetBillType"), m_ui->suicmbGetBillType->currentIndex());
        d.setValue(QStringLiteral("SGetPriceType"), checkedIndex(m_ui->suiSaleGetType, QStringLiteral("rbSale"), 5));
        d.setValue(QStringLiteral("BuyPriceType"), checkedIndex(m_ui->suiBuyGetType, QStringLiteral("rbBuy"), 4));
        d.post();
        d.applyUpdates();
    } catch (const qdb::DbError &e) {
        ShowError(QStringLiteral("保存失败！原因：") + e.message());
        return;
    }
    // Reached only after the registry has taken the row, so the running program never works with
    // options that failed to save.
    LoadAccountOptions();
    Close();
}

void TfrmCreateAccount::LoadAccountOptions()
{
    const qdb::DataSet &d = *dtsAccountInfo;
    // a set just created is not the open one: the running program keeps the
    // options of the set it works in
    if (!d.active() || d.isEmpty() || ProAndFunc::DBName.isEmpty() ||
        d.value(QStringLiteral("AccountNo")).toInt() != ProAndFunc::AccountNo)
        return;
    // SqlPath is refreshed with the options, since the restore dialog passes it to
    // RestoreDatabase.
    ReadAccountOptions(d);
    SqlPath = d.value(QStringLiteral("SqlPath")).toString();
}

QUENDO_REGISTER_FORM(TfrmCreateAccount);
