/*
 * Shows and edits the hosted table WEB. The list and the editor each open their own m_web in
 * IniForm and point their dataset at it, so neither reads through the other's connection. The list
 * creates the editor through its factory; after a save the editor sends its owner WM_REFRESHDATA,
 * writes a log entry and closes. Work on the hosted database runs inside wx::RunOnHost, and a
 * DbError while opening ends IniForm early with a message.
 */
#include "frontdesk/wx/WebInfo.h"
#include "ui_TfrmQryWebEdit.h"

#include "frontdesk/wx/Publish.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/menu/FormRegistry.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QUrl>

namespace {

// Builds one read-only grid column. The caption goes through fromUtf8 because it is Chinese text;
// field names are plain ASCII, for which Latin-1 is enough.
qui::GridColumn column(const char *field, const char *caption, int width)
{
    qui::GridColumn c;
    c.fieldName = QLatin1String(field);
    c.caption = QString::fromUtf8(caption);
    c.width = width;
    c.readOnly = true;
    return c;
}

} // namespace

// ================================================================ the list

TfrmQryWebFinfo::TfrmQryWebFinfo(QWidget *parent) : TfrmRootBaseInfo(QStringLiteral("frmQryWebFinfo"), parent)
{
    // The table and key named here are used again in IniForm, where they tell the dataset which
    // table and row its updates belong to.
    setWindowTitle(QStringLiteral("网络营销"));
    strMTableName = QStringLiteral("WEB");
    strBTableKey = QStringLiteral("WebNo");
    setEditorFactory([this] { return new TfrmQryWebEdit(this); });
    suitbHead->setVisible(false);
    auto *hint = new QLabel(QStringLiteral("双击即可打开对应网站"), pnlTop);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setStyleSheet(QStringLiteral("color: red;"));
    pnlTop->layout()->addWidget(hint);
    pnlTop->setVisible(true);
    // a double click opens the site, a delete does nothing
    disconnect(dbgBaseInfo, &QAbstractItemView::doubleClicked, this, nullptr);
    connect(dbgBaseInfo, &QAbstractItemView::doubleClicked, this, &TfrmQryWebFinfo::OpenSite);
    disconnect(bDeleteOrder, &QAction::triggered, this, &TfrmRootBaseInfo::bDeleteOrderExecute);
    dtsBaseData->setConnection(&m_web);
}

TfrmQryWebFinfo::~TfrmQryWebFinfo() = default;

void TfrmQryWebFinfo::IniForm()
{
    // Calls the MDI base directly and so passes over the IniForm of TfrmRootBaseInfo: the query,
    // the columns and the connection are set up here instead.
    TfrmRootMDI::IniForm();
    strBSQL = QStringLiteral("Select * From WEB");
    dbgBaseInfo->setColumns({column("WebTittle", "网站名", 160), column("WebType", "行业", 100),
                             column("WebDes", "营销推广方式描述", 320), column("WebUrl", "网址", 200),
                             column("Memo", "推荐度", 80)});
    try {
        // The hosted connection is opened before the dataset is closed and attached to it again,
        // so a refused connection throws before the dataset is touched.
        wx::RunOnHost([this] {
            wx::OpenHosted(m_web, ProAndFunc::Use2);
            dtsBaseData->close();
            dtsBaseData->setConnection(&m_web);
            dtsBaseData->setUpdateTable(strMTableName, {strBTableKey});
            dtsBaseData->open(strBSQL + QStringLiteral(" Order By WebNo"));
        });
    } catch (const qdb::DbError &e) {
        ShowMessageBox({QString(), QStringLiteral("打开数据失败！原因：") + e.message(), MsgIcon::Error});
        return;
    }
    IniPrintMenu();
}

void TfrmQryWebFinfo::OpenSite()
{
    // A double click can arrive with no row to open, after a failed load or on an empty table.
    if (!dtsBaseData->active() || dtsBaseData->isEmpty())
        return;
    const QString url = dtsBaseData->value(QStringLiteral("WebUrl")).toString().trimmed();
    if (url.isEmpty())
        return;
    // an address typed without its scheme is a web address
    QUrl target = QUrl::fromUserInput(url);
    if (target.isValid())
        QDesktopServices::openUrl(target);
}

bool TfrmQryWebFinfo::FormKeyDown(QKeyEvent *e)
{
    // The base class sees the key first, so its own shortcuts keep working. The modifiers are
    // compared for equality: Ctrl+Alt+X without Shift does not show the tool bar.
    const bool handled = TfrmRootBaseInfo::FormKeyDown(e);
    if (e->key() == Qt::Key_X && e->modifiers() == (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) {
        suitbHead->setVisible(true);
        return true;
    }
    return handled;
}

// ================================================================ the editor

TfrmQryWebEdit::TfrmQryWebEdit(QWidget *owner)
    : TfrmRootSet(QStringLiteral("frmQryWebEdit"), owner), m_ui(std::make_unique<Ui::TfrmQryWebEdit>())
{
    SetUpBody(*m_ui);
    suichkContinue->setVisible(false);
    dtsBaseInfo->setConnection(&m_web);
}

TfrmQryWebEdit::~TfrmQryWebEdit() = default;

void TfrmQryWebEdit::IniForm()
{
    TfrmRootDialog::IniForm();
    // Saving stays disabled until the row has been read: a failed open returns below and leaves a
    // dialog that can only be closed. After a good open the button is enabled except in mode 3,
    // which also makes the fields read-only.
    suibtSave->setEnabled(false);
    try {
        wx::RunOnHost([this] {
            wx::OpenHosted(m_web, ProAndFunc::Use2);
            dtsBaseInfo->close();
            dtsBaseInfo->setConnection(&m_web);
            dtsBaseInfo->setUpdateTable(QStringLiteral("WEB"), {QStringLiteral("WebNo")});
            // the key is bound, never spliced into the text
            if (intEdit == 1)
                dtsBaseInfo->open(QStringLiteral("Select * From WEB where 1=2"));
            else
                dtsBaseInfo->open(QStringLiteral("Select * From WEB where WebNo=?"), {strKeyValue.toLongLong()});
        });
    } catch (const qdb::DbError &e) {
        ShowMessageBox({QString(), QStringLiteral("打开数据失败！原因：") + e.message(), MsgIcon::Error});
        return;
    }
    for (int i = 0; i < dtsBaseInfo->fieldCount(); ++i)
        dtsBaseInfo->field(i).readOnly = intEdit == 3;
    qui::bindFromLayout(pnlBody, dtsBaseInfo);
    suibtSave->setEnabled(intEdit != 3);
    SetEditState();
}

// Moves the controls' content into the record, then posts and applies it. An exception from the
// hosted database leaves the method before the notice, the refresh, the log entry and the closing,
// so none of them follows a failed write.
void TfrmQryWebEdit::IniSaveBase()
{
    qdb::DataSet &ds = *dtsBaseInfo;
    if (!ds.active())
        return;
    if (!qui::FieldDataLink::updateRecord(&ds))
        return;
    // The state is taken before the post. Pending updates count too: if an earlier attempt posted
    // the row but could not apply it, there is nothing left to post, yet the change still has to
    // be sent.
    const bool editing = ds.state() == qdb::DataSet::Edit || ds.state() == qdb::DataSet::Insert;
    if (!editing && !ds.hasPendingUpdates())
        return;
    wx::RunOnHost([&] {
        if (editing)
            ds.post();
        ds.applyUpdates(&m_web);
    });
    ShowInfo(QStringLiteral("新增完毕！"));
    qui::SendMessage(Owner(), qui::WM_REFRESHDATA, 0, 0);
    WriteLog(ProAndFunc::UserName,
             (intEdit == 1 ? QStringLiteral("新增完毕") : QStringLiteral("修改完毕")) + strModuleCName);
    CloseLater();
}

QUENDO_REGISTER_FORM(TfrmQryWebFinfo);
