/*
 * Opens a single record in a dataset by its bound key, shows it through the controls of the layout
 * and writes it back in one transaction. IniForm has to run before a save, because it sets the
 * update table and the read-only marks as well as the rows. IniSaveBase lets database errors out;
 * suibtSaveClick catches them and ReportSaveFailure returns the row to edit state, from where
 * ReloadRecord can drop the edits and read the record again. dtsBaseInfo holds the edited row
 * throughout, while dts merely carries values across when AddData starts a further record.
 */
#include "shell/forms/RootSet.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/DataChanges.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/ModuleMeta.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/DataSetUtils.h"
#include "shell/framework/DrawnValues.h"
#include "shell/framework/NamedRecords.h"
#include "shell/framework/SqlHelpers.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Dynamic property set by markEditControl and read by SetEditState; a widget without it gives an
// invalid QVariant, which toBool() turns into false.
const char *kEditControl = "editControl";

bool isEditing(const qdb::DataSet &ds)
{
    return ds.state() == qdb::DataSet::Edit || ds.state() == qdb::DataSet::Insert;
}

} // namespace

TfrmRootSet::TfrmRootSet(const QString &name, QWidget *owner) : TfrmRootDialog(name, owner)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);
    pnlBody = new QWidget(this);
    pnlBody->setObjectName(QStringLiteral("pnlBody"));
    lay->addWidget(pnlBody, 1);
    pnlBottom = new QFrame(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFrameShape(QFrame::StyledPanel);
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(8, 4, 8, 4);
    suichkContinue = new QCheckBox(QStringLiteral("保留当前数据继续录入"), pnlBottom);
    suichkContinue->setObjectName(QStringLiteral("suichkContinue"));
    suibtSave = new QPushButton(QStringLiteral("保存[F5]"), pnlBottom);
    suibtSave->setObjectName(QStringLiteral("suibtSave"));
    suibtCancel = new QPushButton(QStringLiteral("取消[Esc]"), pnlBottom);
    suibtCancel->setObjectName(QStringLiteral("suibtCancel"));
    bottom->addWidget(suichkContinue);
    bottom->addStretch(1);
    bottom->addWidget(suibtSave);
    bottom->addWidget(suibtCancel);
    lay->addWidget(pnlBottom);
    dtsBaseInfo = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsBaseInfo->setObjectName(QStringLiteral("dtsBaseInfo"));
    dts = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dts->setObjectName(QStringLiteral("dts"));
    connect(suibtSave, &QPushButton::clicked, this, [this] { suibtSaveClick(); });
    connect(suibtCancel, &QPushButton::clicked, this, [this] { suibtCancelClick(); });
}

void TfrmRootSet::markEditControl(QWidget *w) { w->setProperty(kEditControl, true); }

// Meant for one call per editor: Qt keeps the first layout of a widget, so a second call would
// leave its body outside pnlBody's layout.
QWidget *TfrmRootSet::NewBody()
{
    auto *body = new QWidget(pnlBody);
    auto *lay = new QVBoxLayout(pnlBody);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(body);
    return body;
}

// Acts in Browse state alone, so a row already being edited or inserted keeps what was typed.
void TfrmRootSet::EditRecord()
{
    qdb::DataSet &ds = *dtsBaseInfo;
    if (ds.state() == qdb::DataSet::Browse) {
        if (ds.isEmpty())
            ds.append();
        else
            ds.edit();
    }
}

// Builds the query from strBaseSQL by appending a condition, so that text must end inside its
// WHERE clause. Modes 2 and 3 append the key, the other mode a condition that is never true, which
// opens the columns without a row.
void TfrmRootSet::IniForm()
{
    TfrmRootDialog::IniForm();
    // IniForm can run again on the same editor, as ReloadRecord does; without the flag each run
    // would wrap the handler once more and apply the presets repeatedly.
    if (!m_presetsHooked) {
        // after the descendant's own defaults of a new record
        m_presetsHooked = true;
        // The capture copies the present handler before the assignment replaces it, so own is the
        // descendant's and not this lambda itself. Where both set the same column, the preset wins
        // because it is written last.
        dtsBaseInfo->onNewRecord = [this, own = dtsBaseInfo->onNewRecord](qdb::DataSet &ds) {
            if (own)
                own(ds);
            for (auto it = presetValues.cbegin(); it != presetValues.cend(); ++it)
                if (ds.findField(it.key()))
                    ds.setValue(it.key(), it.value());
        };
    }
    // opened without its list: a new record of its home list
    if (strBaseSQL.trimmed().isEmpty() && !m_homeDataNo.isEmpty()) {
        // Once strBaseSQL is filled here, a later run skips this branch until the text is emptied
        // again.
        strTableName = m_homeTable;
        strTableKey = m_homeKey;
        strKeyValue.clear();
        intEdit = 1;
        strBaseSQL = FormServices::FormatSQL(GetModuleSQL(m_homeDataNo), QStringLiteral("1=2"));
    }
    // the key is bound, never spliced into the text
    QString sql = strBaseSQL;
    QVariantList params;
    // With strTableKey "KeyNo" and strKeyValue "010007" the text gains " And KeyNo=?" and "010007"
    // travels as the parameter. The column name cannot be bound, hence the identifier check before
    // it is joined in.
    if (intEdit == 2 || intEdit == 3) {
        CheckSqlIdentifier(strTableKey);
        sql += QStringLiteral(" And ") + strTableKey + QStringLiteral("=?");
        params << strKeyValue;
    } else {
        sql += QStringLiteral(" and 1=2");
    }
    dtsBaseInfo->close();
    dtsBaseInfo->setConnection(&DMFM.PADOConnetion1);
    dtsBaseInfo->setCommandText(sql, params);
    if (!strTableName.isEmpty())
        dtsBaseInfo->setUpdateTable(strTableName, strTableKey.isEmpty() ? QStringList() : QStringList{strTableKey});
    dtsBaseInfo->open();
    // Written for both outcomes, since one editor object may be shown to view a record and later
    // to edit one; marks left from viewing would otherwise block the edit.
    for (int i = 0; i < dtsBaseInfo->fieldCount(); ++i)
        dtsBaseInfo->field(i).readOnly = intEdit == 3;
    // the layout names the column of each data-aware control
    qui::bindFromLayout(pnlBody, dtsBaseInfo);
    // This state also governs F5, as FormKeyDown asks the button whether it is enabled.
    suibtSave->setEnabled(intEdit != 3);
    SetEditState();
}

void TfrmRootSet::setHome(const QString &dataNo, const QString &table, const QString &key)
{
    m_homeDataNo = dataNo;
    m_homeTable = table;
    m_homeKey = key;
}

// Searches the whole dialog, not just pnlBody, so suichkContinue is switched off in view mode too.
// Push buttons match none of the tests unless marked, which leaves suibtCancel usable.
void TfrmRootSet::SetEditState()
{
    const bool on = intEdit != 3;
    const QList<QWidget *> children = findChildren<QWidget *>();
    // every input box: bound ones, and the plain boxes an editor fills itself
    // (the names of a record's type or salesman) so none looks editable
    for (QWidget *w : children)
        if (dynamic_cast<qui::DBControl *>(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QLineEdit *>(w) ||
            qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w) || w->property(kEditControl).toBool())
            w->setEnabled(on);
}

void TfrmRootSet::IniSaveBase()
{
    qdb::DataSet &ds = *dtsBaseInfo;
    // a value the field refused is on the screen: nothing is written until
    // the operator corrects or clears it (the editors' saves stop before)
    if (!qui::FieldDataLink::updateRecord(&ds))
        return;
    // Two things count as a change: a row still open with modified fields, and updates left
    // pending by an earlier save that failed. Testing the first alone would lose the second.
    const bool changed = (isEditing(ds) && ds.modified()) || ds.hasPendingUpdates();
    if (!changed) {
        if (isEditing(ds))
            ds.cancel(); // an empty new row or an edit that changed nothing
        return;
    }
    CheckSqlIdentifier(strTableName);
    CheckSqlIdentifier(strTableKey);
    // what the record names is there, and stays while the save runs (sent
    // with the write, in its round trip)
    qdb::Connection &conn = DMFM.PADOConnetion1;
    // The named records are collected before the transaction starts and locked inside it, the lock
    // being queued ahead of the row's write. A row that names none sends no lock statement.
    const std::vector<fw::Named> named = fw::NamedBy(conn, NamingWritten());
    qdb::inTransaction(conn, [&] {
        if (!named.empty())
            conn.executeLater(fw::LockNamed(named), [](const qdb::Result &) {});
        fw::ApplyWithDrawnValues(conn, ds, DrawnValues());
    });
    // Reached only when the transaction has ended without an exception, so a refused save neither
    // makes the owner requery nor appears in the log.
    qui::SendMessage(Owner(), qui::WM_REFRESHDATA, 0, 0);
    DataChanges::tableChanged(strTableName, this);
    WriteLog(ProAndFunc::UserName,
             (intEdit == 1 ? QStringLiteral("新增完毕") : QStringLiteral("修改完毕")) + strModuleCName);
}

// Returns functions rather than numbers, so that each value is read when the save asks for it and
// not when the list is built. DownLogNo is drawn on edits too, the key only when adding: with a
// highest DownLogNo of 41, the saved row gets 42.
QList<fw::DrawnValue> TfrmRootSet::DrawnValues()
{
    QList<fw::DrawnValue> drawn;
    if (dtsBaseInfo->findField(QStringLiteral("DownLogNo")))
        drawn.push_back({strTableName, QStringLiteral("DownLogNo"),
                         [this] { return QVariant(GetMaxFieldValue(strTableName, QStringLiteral("DownLogNo")) + 1); }});
    if (intEdit == 1)
        drawn.push_back({strTableName, strTableKey, [this] { return NextKey(); }});
    return drawn;
}

QVariant TfrmRootSet::NextKey() { return NextSerialNo(strTableName, strTableKey, 6); }

// Expects the row just saved to be current in dtsBaseInfo. Its values go through the scratch row
// because append() moves dtsBaseInfo to a new row, after which the old values could no longer be
// read from it.
void TfrmRootSet::AddData()
{
    if (ProAndFunc::OrgDptNo.isEmpty()) {
        ShowInfo(QStringLiteral("请先设置机构标志号！"));
        return;
    }
    strKeyValue.clear();
    CheckSqlIdentifier(strTableName);
    dts->close();
    dts->setConnection(&DMFM.PADOConnetion1);
    // The impossible condition fetches the table's columns without rows, enough to hold one
    // scratch record that is cancelled below and never written.
    dts->open(QStringLiteral("Select * from ") + strTableName + QStringLiteral(" Where 1=2"));
    dts->append();
    CopyFieldValues(*dtsBaseInfo, *dts);
    if (!dtsBaseInfo->active())
        dtsBaseInfo->open();
    if (dtsBaseInfo->state() != qdb::DataSet::Insert) {
        dtsBaseInfo->append();
        intEdit = 1;
    }
    CopyFieldValues(*dts, *dtsBaseInfo);
    // the further record starts with these values: nothing typed yet
    dts->cancel();
    TakeShownData();
}

void TfrmRootSet::suibtSaveClick()
{
    try {
        IniSaveBase();
    } catch (const qdb::DbError &e) {
        ReportSaveFailure(e);
    }
}

SaveErrorReport TfrmRootSet::SaveErrorTexts()
{
    SaveErrorReport how;
    how.reload = [this] { return ReloadRecord(); };
    return how;
}

// Handles two kinds of refusal: a named record that has vanished gets its own text here, and the
// rest goes to ReportSaveError with the texts of SaveErrorTexts, whose reload may call
// ReloadRecord.
SaveFailure TfrmRootSet::ReportSaveFailure(const qdb::DbError &e)
{
    qdb::DataSet &ds = *dtsBaseInfo;
    // the row stays open for correction
    if (ds.active() && ds.state() == qdb::DataSet::Browse && !ds.isEmpty())
        ds.edit();
    if (e.sqlState() == kNamedGone) {
        // which of the records it names are gone (the operator chooses again)
        int line = -1;
        const QString text = fw::GoneTextAfterRefusal(
            DMFM.PADOConnetion1, NamingWritten(), QStringLiteral("以下资料已在其他工作站删除，不能保存，请重新选择："), line);
        // a form's own lead for a refused save ("冲值失败!") comes first
        const QString own = SaveErrorTexts().refusedPrefix;
        // A default SaveErrorReport supplies the standard lead for comparison; only a lead that
        // differs from it is put in front. If no missing record can be named, the message of the
        // exception is shown instead.
        ShowError((own == SaveErrorReport{}.refusedPrefix ? QString() : own) + (text.isEmpty() ? e.message() : text));
        return SaveFailure::Refused;
    }
    return ReportSaveError(e, SaveErrorTexts());
}

std::vector<fw::Written> TfrmRootSet::NamingWritten() const
{
    return {{dtsBaseInfo, strTableName, false, {}, true}};
}

QStringList TfrmRootSet::TablesWritten() const { return {strTableName}; }

// Runs as a callback while a failed save is still being reported. Add mode has no stored row to
// fetch, so it ends after dropping the edits.
bool TfrmRootSet::ReloadRecord()
{
    qdb::DataSet &ds = *dtsBaseInfo;
    if (ds.active()) {
        ds.cancel();
        ds.cancelUpdates();
    }
    if (intEdit == 1)
        return true;
    IniForm();
    TakeShownData();
    // Sent whether or not the record was found, since the owner's list is out of date in both
    // cases.
    qui::SendMessage(Owner(), qui::WM_REFRESHDATA, 0, 0);
    if (!dtsBaseInfo->isEmpty())
        return true;
    CloseLater();
    return false;
}

void TfrmRootSet::suibtCancelClick() { Close(); }

bool TfrmRootSet::FormKeyDown(QKeyEvent *e)
{
    if (e->key() != Qt::Key_F5)
        return TfrmRootDialog::FormKeyDown(e);
    if (suibtSave->isEnabled()) {
        // a cell being typed is written first, as a click on the button would
        for (qui::TDBGrid *grid : findChildren<qui::TDBGrid *>())
            grid->commitEditor();
        // Going through the button reaches a descendant's suibtSaveClick as well. F5 is reported
        // as handled even when saving is disabled.
        suibtSave->click();
    }
    return true;
}

bool TfrmRootSet::FormCloseQuery()
{
    return AskToGiveUpWork(QStringLiteral("基本资料未保存,是否要退出吗？"), QStringLiteral("询问"));
}
