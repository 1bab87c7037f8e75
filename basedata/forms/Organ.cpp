/*
 * Edits the one row that describes the firm, together with the sign its record keys carry and the
 * pinyin option. IniForm loads and binds the row and locks the sign box once business data exists.
 * suibtOKClick checks the input, saves the row in a transaction and only then changes the values
 * held in ProAndFunc, the open menus and the account registry. The order matters: a failed save
 * returns before any of these shared values is touched.
 */
#include "basedata/forms/Organ.h"
#include "ui_TfrmOrgan.h"

#include "basedata/forms/CreatePinyinCode.h"
#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/SaveErrors.h"
#include "shell/forms/FormServices.h"
#include "shell/menu/FormRegistry.h"
#include "shell/menu/MainMenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace {

// One row in the view is enough. IniForm asks this for the look of the box, suibtOKClick asks it
// again within the transaction that decides.
bool businessDataExists(qdb::Connection &conn)
{
    return conn.query(QStringLiteral("Select* From V_CheckUsedFlag")).rowCount() > 0;
}

} // namespace

TfrmOrgan::TfrmOrgan(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmOrgan"), owner), m_ui(std::make_unique<Ui::TfrmOrgan>())
{
    m_ui->setupUi(this);
    dtsOrgan = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsOrgan->setObjectName(QStringLiteral("dtsOrgan"));
    // the sign takes digits only
    m_ui->suidbOrganCode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), m_ui->suidbOrganCode));
    connect(m_ui->suibtOK, &QPushButton::clicked, this, [this] { suibtOKClick(); });
    connect(m_ui->suibtCancel, &QPushButton::clicked, this, [this] { Close(); });
}

TfrmOrgan::~TfrmOrgan() = default;

QRadioButton *TfrmOrgan::pinyinButton(int flag) const
{
    // Any flag other than 1 or 2 falls back to the button for 0, so an unknown stored value still
    // selects a button.
    return flag == 1 ? m_ui->rbPinyin1 : flag == 2 ? m_ui->rbPinyin2 : m_ui->rbPinyin0;
}

void TfrmOrgan::IniForm()
{
    TfrmRootDialog::IniForm();
    qdb::DataSet &ds = *dtsOrgan;
    ds.close();
    ds.setConnection(&DMFM.PADOConnetion1);
    // Updates find their row by OrganNO. That number has a box of its own here, which is why the
    // save also looks at the key's old value.
    ds.setUpdateTable(QStringLiteral("JBOrgan"), {QStringLiteral("OrganNO")});
    ds.open(QStringLiteral("Select* From JBOrgan Order By OrganNO"));
    qui::bindFromLayout(this, &ds);
    // The option buttons are set by hand, and suibtOKClick reads them back the same way. An
    // account set with no row yet shows option 0.
    pinyinButton(ds.isEmpty() ? 0 : ds.value(QStringLiteral("PinyinFlag")).toInt())->setChecked(true);
    m_ui->suidbOrganCode->setReadOnly(businessDataExists(DMFM.PADOConnetion1));
}

void TfrmOrgan::refuseSign(const QString &message)
{
    // An empty message means a silent refusal: the text is only selected for retyping.
    if (!message.isEmpty())
        ShowMessageBox({QString(), message, MsgIcon::Information}, this);
    m_ui->suidbOrganCode->selectAll();
    m_ui->suidbOrganCode->setFocus();
}

bool TfrmOrgan::suibtOKClick()
{
    qdb::DataSet &ds = *dtsOrgan;
    // Text still standing in a bound box must reach the record first, since the checks below read
    // the record and not the boxes.
    if (!qui::FieldDataLink::updateRecord(&ds))
        return false;
    // An empty set that is only being browsed has no current row, so it counts as blank and the
    // first required check stops the save.
    auto text = [&ds](const char *field) {
        return ds.isEmpty() && ds.state() == qdb::DataSet::Browse ? QString()
                                                                  : ds.value(QLatin1String(field)).toString().trimmed();
    };
    const std::pair<const char *, QWidget *> required[] = {{"OrganNO", m_ui->suidbOrganNO},
                                                           {"OrganCode", m_ui->suidbOrganCode},
                                                           {"OrganName", m_ui->suidbOrganName}};
    const QString names[] = {QStringLiteral("单位编号不能为空"), QStringLiteral("机构标志不能为空"),
                             QStringLiteral("单位名称不能为空")};
    // Stops at the first blank field, names it and puts the cursor there; the two arrays must keep
    // the same order.
    for (int i = 0; i < 3; ++i)
        if (text(required[i].first).isEmpty()) {
            ShowInfo(names[i]);
            required[i].second->setFocus();
            return false;
        }
    const QString sign = text("OrganCode");
    // Together the tests leave 1000 to 1999: 999 is too short, 0123 starts with 0, 2000 is too
    // large.
    if (sign.size() != 4) {
        refuseSign(QStringLiteral("机构标志应为4位数！"));
        return false;
    }
    if (sign.startsWith(QLatin1Char('0'))) {
        refuseSign(QStringLiteral("机构标志第一位数不能为0 ！"));
        return false;
    }
    bool number = false;
    const int value = sign.toInt(&number);
    // toInt also accepts a leading sign, so +123 has four characters and converts; the test of
    // each character turns it down.
    if (!number || std::any_of(sign.begin(), sign.end(), [](QChar c) { return c < u'0' || c > u'9'; })) {
        refuseSign(QString());
        return false;
    }
    if (value >= 2000) {
        refuseSign(QStringLiteral("机构标志不能大于1999！"));
        return false;
    }

    // Stays 0 when neither button 1 nor button 2 is checked.
    int pinyin = 0;
    for (int flag : {1, 2})
        if (pinyinButton(flag)->isChecked())
            pinyin = flag;
    qdb::Connection &conn = DMFM.PADOConnetion1;
    // Both are set inside the transaction and read in the handler below, to tell the refused sign
    // from other database errors.
    bool signInUse = false;
    QString storedSign;
    try {
        qdb::inTransaction(conn, [&] {
            // A set in Browse is not being edited, so an untouched form still needs a row to write
            // to: a new one if there is none, else the existing one.
            if (ds.state() == qdb::DataSet::Browse) {
                if (ds.isEmpty())
                    ds.append();
                else
                    ds.edit();
            }
            qdb::Field &flag = ds.fieldByName(QStringLiteral("PinyinFlag"));
            // Written only when it differs, so that an unchanged option does not mark the field as
            // changed.
            if (flag.isNull() || flag.asInteger() != pinyin)
                flag.setValue(pinyin);
            ds.post();
            // the stored row held, then asked again: a bill saved meanwhile keeps the sign
            const qdb::Field &key = ds.fieldByName(QStringLiteral("OrganNO"));
            // The old key finds the stored row even if the user has just changed OrganNO; a new
            // row has no old key and uses the typed one. With no stored row the sign compares as
            // empty and so counts as changed.
            const qdb::Result stored =
                conn.query(QStringLiteral("Select OrganCode From JBOrgan Where OrganNO=? For Update"),
                           {key.oldValue().isNull() ? key.value() : key.oldValue()});
            storedSign = stored.rowCount() > 0 ? stored.value(0, 0).toString() : QString();
            if (storedSign != sign && businessDataExists(conn)) {
                signInUse = true;
                // Throwing leaves the transaction before applyUpdates, so nothing of the row is
                // written.
                throw qdb::DbError(QStringLiteral("已有业务数据，机构标志不能修改！"));
            }
            ds.applyUpdates(&conn);
        });
    } catch (const qdb::DbError &e) {
        // The row goes back into edit, so the user can correct it and press the button again
        // without losing the input.
        if (ds.state() == qdb::DataSet::Browse && !ds.isEmpty())
            ds.edit();
        if (signInUse) {
            // The sign in the database replaces the refused one and the box is locked, so that a
            // second try can save the other fields.
            ds.setValue(QStringLiteral("OrganCode"), storedSign);
            m_ui->suidbOrganCode->setReadOnly(true);
            ShowError(e.message());
        } else {
            SaveErrorReport how;
            how.refusedPrefix = QStringLiteral("保存失败！原因：");
            ReportSaveError(e, how);
        }
        return false;
    }
    // keys drawn from now on carry the sign; the registry follows the set
    ProAndFunc::OrgDptNo = sign;
    // the pinyin option holds at once: pickers, editors and the menu follow,
    // and records entered before may get their codes now
    const int pinyinBefore = ProAndFunc::PinyinFlag;
    ProAndFunc::PinyinFlag = pinyin;
    for (QWidget *top : QApplication::topLevelWidgets())
        for (MainMenu *menu : top->findChildren<MainMenu *>())
            menu->applyAccountVisibility(ProAndFunc::USeOA, pinyin);
    // The account set is already committed and the registry has its own connection, so a failure
    // here is only a warning and the function still returns true.
    try {
        RegistryConnection().execute(QStringLiteral("Update AccountInfo Set OrgDptNo=? Where AccountNo=?"),
                                     {sign, ProAndFunc::AccountNo});
    } catch (const qdb::DbError &e) {
        ShowWarning(QStringLiteral("本单位信息已保存，帐套登记中的机构标志将在下次登录时更新。原因：") + e.message());
    }
    Close();
    // Asked only when the option has changed to one that is in use: 0 to 1 or 1 to 2 asks, 1 to 1
    // and 2 to 0 do not.
    if (pinyin != 0 && pinyin != pinyinBefore &&
        AskYesNo(QStringLiteral("拼音码已启用。是否现在为已有的供应商、客户和商品生成拼音码？"))) {
        // Owned by this dialog's parent, because this dialog has been closed by now.
        TfrmCreatePinyinCode fill(parentWidget());
        FormServices::RunModal(fill);
    }
    return true;
}

bool TfrmOrgan::FormKeyDown(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F2) {
        ToggleDesignMenu();
        return true;
    }
    // All other keys keep the base dialog's handling.
    return TfrmRootDialog::FormKeyDown(e);
}

QUENDO_REGISTER_FORM(TfrmOrgan);
