/*
 * Keeps the account set's WeChat settings in three places: the local WXSysSet row, its copy on the
 * hosted service and the fields of ProAndFunc. GetSystemWXInfo fills ProAndFunc when an account
 * set is opened. The dialog edits the row through dtsWXSet, which FormShow opens and binds, while
 * newly chosen pictures wait in m_wxPicture and m_webPicture. suibtSaveClick brings all of it
 * together and touches ProAndFunc only after both databases have taken the change.
 */
#include "frontdesk/wx/WeixinSys.h"
#include "ui_TfrmWeixinSys.h"

#include "frontdesk/wx/Publish.h"
#include "frontdesk/wx/WxPictures.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Pictures.h"
#include "shell/core/Messages.h"
#include "shell/core/Password.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ServerConfig.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/menu/FormRegistry.h"
#include "shell/startup/Startup.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
// One function gives the statement both to the account-opening step, which registers it for
// reading ahead, and to GetSystemWXInfo, so the two use the same text.
qdb::Connection::Statement settingsRead() { return {QStringLiteral("Select * From WXSysSet"), {}}; }
} // namespace

void TfrmWeixinSys::GetSystemWXInfo()
{
    using namespace ProAndFunc;
    const qdb::Result r = fw::read(settingsRead());
    const bool row = r.rowCount() > 0;
    // Gives an empty text without a row and for a NULL column; a column the result lacks throws
    // DbError from Result::value.
    const auto text = [&](const char *column) {
        return row ? r.value(0, QString::fromLatin1(column)).toString() : QString();
    };
    WXNo = text("WXNo");
    ClientServer = text("ClientServer");
    ClientSAPSW = text("ClientSAPSW");
    Use2 = row && r.value(0, QStringLiteral("Use2")).toInt() == 1;
}

// the settings are loaded whenever an account set is opened, read ahead with
// the other steps' reads
static const bool wxSettingsStep =
    (AddAccountOpenStep(TfrmWeixinSys::GetSystemWXInfo, AccountOpenStepTime::BeforeMainWindow, {settingsRead()}),
     true);

TfrmWeixinSys::TfrmWeixinSys(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmWeixinSys"), owner), m_ui(std::make_unique<Ui::TfrmWeixinSys>())
{
    m_ui->setupUi(this);
    dtsWXSet = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsWXSet->setObjectName(QStringLiteral("dtsWXSet"));
    // the installation's login and the member query are kept, not shown
    for (QWidget *w : {static_cast<QWidget *>(m_ui->lblClientServer), static_cast<QWidget *>(m_ui->suidbClientServer),
                       static_cast<QWidget *>(m_ui->lblClientSAPSW), static_cast<QWidget *>(m_ui->suidbClientSAPSW),
                       static_cast<QWidget *>(m_ui->suidbQryVIP)})
        w->setVisible(false);
    connect(m_ui->suibtSave, &QPushButton::clicked, this, [this] { suibtSaveClick(); });
    connect(m_ui->suibtCancel, &QPushButton::clicked, this, [this] { Close(); });
    connect(m_ui->suiButton1, &QPushButton::clicked, this, &TfrmWeixinSys::suiButton1Click);
    connect(m_ui->suiButton2, &QPushButton::clicked, this, &TfrmWeixinSys::suiButton2Click);
    const std::pair<QLabel *, const char *> links[] = {{m_ui->lblHelpWXBarCode, "WXBarCode"},
                                                       {m_ui->lblHelpWebBarCode, "WebBarCode"},
                                                       {m_ui->lblHelpWXNo, "WXNo"},
                                                       {m_ui->lblHelpMarketing, "Marketing"}};
    // The name is copied into a QString for the lambda, which outlives the table. The address is
    // looked up at the click, not when the dialog is built.
    for (const auto &[label, name] : links) {
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        const QString key = QLatin1String(name);
        connect(label, &QLabel::linkActivated, this, [key] {
            const QString address = HelpAddress(key);
            if (!address.isEmpty())
                QDesktopServices::openUrl(QUrl(address));
        });
    }
}

TfrmWeixinSys::~TfrmWeixinSys() = default;

QString TfrmWeixinSys::HelpAddress(const QString &name)
{
    return IniFile(configIniPath()).readString(QStringLiteral("HostedService"), QStringLiteral("Help") + name).trimmed();
}

void TfrmWeixinSys::FormShow()
{
    TfrmRootDialog::FormShow();
    // Pictures chosen in an earlier showing but not saved are dropped, so a later save cannot
    // store them by surprise.
    m_wxPicture.clear();
    m_webPicture.clear();
    m_ui->imgWXBarCode->clear();
    m_ui->imgWebBarCode->clear();
    dtsWXSet->close();
    dtsWXSet->setUpdateTable(QStringLiteral("WXSysSet"), {QStringLiteral("WXSysSetID")});
    dtsWXSet->open(QStringLiteral("Select* From WXSysSet Order By WXSysSetID"));
    qui::bindFromLayout(this, dtsWXSet);
    // A row that already has its WXNo is complete and only shown. A missing row, or one without a
    // WXNo, goes on to be filled with this installation's values.
    if (!dtsWXSet->isEmpty() && !dtsWXSet->value(QStringLiteral("WXNo")).toString().isEmpty()) {
        LoadQRPictures();
        return;
    }
    // a first opening: this installation's server and administrator password
    if (dtsWXSet->isEmpty())
        dtsWXSet->append();
    else
        dtsWXSet->edit();
    dtsWXSet->setValue(QStringLiteral("ClientServer"), ProAndFunc::ServerName);
    dtsWXSet->setValue(QStringLiteral("ClientSAPSW"),
                       DecodePassword(ReadIniString(configIniPath(), kServerSection, QStringLiteral("管理员密码"))));
}

void TfrmWeixinSys::LoadQRPictures()
{
    qui::ShowPicture(m_ui->imgWXBarCode, dtsWXSet->value(QStringLiteral("WXBarCode")).toByteArray());
    qui::ShowPicture(m_ui->imgWebBarCode, dtsWXSet->value(QStringLiteral("WebBarCode")).toByteArray());
}

// Keeps the picture in the given buffer and shows it; the dataset is not changed before the save.
// When it returns false, the buffer and the box still hold the earlier picture.
bool TfrmWeixinSys::choosePicture(QByteArray &into, QLabel *box)
{
    const QByteArray jpeg = wx::ChoosePicture(this);
    if (jpeg.isEmpty())
        return false;
    into = jpeg;
    qui::ShowPicture(box, jpeg);
    return true;
}

void TfrmWeixinSys::suiButton1Click() { choosePicture(m_wxPicture, m_ui->imgWXBarCode); }

void TfrmWeixinSys::suiButton2Click() { choosePicture(m_webPicture, m_ui->imgWebBarCode); }

// Saves in a fixed order: input checks, the hosted connection, then one local transaction that
// writes the row and copies it to the hosted service. An exception inside makes inTransaction roll
// the local write back before the handler here runs.
bool TfrmWeixinSys::suibtSaveClick()
{
    // Brings the text still being typed into the record first; when that is refused, nothing else
    // is done.
    if (!qui::FieldDataLink::updateRecord(dtsWXSet))
        return false;
    if (m_ui->suidbWXNo->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("微信公众ID不能为空！"));
        m_ui->suidbWXNo->setFocus();
        return false;
    }
    qdb::Connection &local = DMFM.PADOConnetion1;
    qdb::DataSet &ds = *dtsWXSet;
    // Turns a column into a strict 0 or 1: 1 gives 1, while NULL, 0 and 2 all give 0. It reads the
    // record when called, so the calls after the post see the saved values.
    const auto flag = [&](const char *field) { return ds.value(QString::fromLatin1(field)).toInt() == 1 ? 1 : 0; };
    try {
        // the hosted database first: when it cannot be reached nothing is written
        qdb::Connection hosted;
        // The box itself is asked, because ProAndFunc::Use2 still holds the former choice until
        // the save has succeeded. The connection is made before the transaction begins, so no
        // local transaction stays open while it is awaited.
        wx::OpenHosted(hosted, m_ui->suidbUse2->isChecked());
        qdb::inTransaction(local, [&] {
            if (ds.isEmpty())
                ds.append();
            else if (ds.state() == qdb::DataSet::Browse)
                ds.edit();
            // An empty buffer means that no new picture was chosen, not that the stored one should
            // go: the column then keeps its value.
            if (!m_wxPicture.isEmpty())
                ds.setValue(QStringLiteral("WXBarCode"), m_wxPicture);
            if (!m_webPicture.isEmpty())
                ds.setValue(QStringLiteral("WebBarCode"), m_webPicture);
            ds.post();
            ds.applyUpdates(&local);
            // committed there before the local row: a failure leaves both as they were
            wx::CopyWXSysSetToHost(hosted, {ds.value(QStringLiteral("WXNo")).toString(),
                                            ds.value(QStringLiteral("ClientServer")).toString(), ProAndFunc::DBName,
                                            ds.value(QStringLiteral("ClientSAPSW")).toString(), flag("QryK"),
                                            flag("QryS"), flag("QryVIP")});
        });
    } catch (const std::exception &e) {
        // The post may already have taken the record out of editing; it is put back so that the
        // operator can correct the input and save again.
        if (!ds.isEmpty() && ds.state() == qdb::DataSet::Browse)
            ds.edit();
        // the reason too: a setting missing from ConfigServer.ini is named
        const auto *db = dynamic_cast<const qdb::DbError *>(&e);
        // A DbError carries its text as a QString, and its what() is UTF-8; other exceptions are
        // read in the local encoding.
        ShowError(QStringLiteral("保存失败：") + (db ? db->message() : QString::fromLocal8Bit(e.what())));
        return false;
    }
    // The same four values that GetSystemWXInfo loads, taken from the saved row, so the new
    // settings apply without opening the account set again.
    ProAndFunc::WXNo = ds.value(QStringLiteral("WXNo")).toString();
    ProAndFunc::ClientServer = ds.value(QStringLiteral("ClientServer")).toString();
    ProAndFunc::ClientSAPSW = ds.value(QStringLiteral("ClientSAPSW")).toString();
    ProAndFunc::Use2 = flag("Use2") == 1;
    Close();
    return true;
}

QUENDO_REGISTER_FORM(TfrmWeixinSys);
