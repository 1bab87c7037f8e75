#include "shell/startup/UseAccount.h"
#include "ui_TfrmUseAccount.h"

#include "platform/db/Reader.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/FirstPainting.h"
#include "shell/admin/DbAdmin.h"
#include "shell/calc/Calc.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"
#include "shell/core/ServerConfig.h"
#include "shell/core/StartupMarks.h"
#include "shell/framework/Rights.h"
#include "shell/framework/UserLog.h"
#include "shell/menu/Support.h"
#include "shell/startup/ConnectAhead.h"
#include "shell/startup/OpertorLogin.h"
#include "shell/startup/Startup.h"

#include <QImageReader>
#include <future>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>
#include <QMouseEvent>

using namespace ProAndFunc;

namespace {

// Clicks on a picture label.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject *parent, std::function<void()> fn) : QObject(parent), m_fn(std::move(fn)) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
            m_fn();
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_fn;
};

const QString kIniSelect = QStringLiteral("Select");

void deleteFailed() { ShowError(QStringLiteral("删除帐套失败！可能有人正在使用该帐套")); }

// The support picture, 24 pixels high.
QImage readChatPicture()
{
    // read as the PNG it is: left to guess, the reader would load every image
    // plugin of the toolkit first, while the operator waits for this page
    QImageReader reader(programFile(QStringLiteral("Image/QQ.png")), "png");
    reader.setAutoDetectImageFormat(false);
    const QImage picture = reader.read();
    return picture.isNull() ? picture : picture.scaledToHeight(24, Qt::SmoothTransformation);
}

std::future<QImage> &chatPictureAhead()
{
    static std::future<QImage> f;
    return f;
}

} // namespace

TfrmUseAccount::TfrmUseAccount(QWidget *owner)
    : TfrmRootSui(QStringLiteral("frmUseAccount"), owner), m_ui(std::make_unique<Ui::TfrmUseAccount>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    dtsAccount = new qdb::DataSet(&DMFM.MSDB, this);
    dtsAccount->setObjectName(QStringLiteral("dtsAccount"));

    qui::TDBGrid *g = m_ui->dbgAccount;
    g->setReadOnly(true);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setRowNumbersVisible(false);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setColumns({{QStringLiteral("AccountNo"), QStringLiteral("序号"), 50},
                   {QStringLiteral("AccountName"), QStringLiteral("帐套名称"), 130},
                   {QStringLiteral("DBName"), QStringLiteral("数据库名称"), 120},
                   {QStringLiteral("POSFlag"), QStringLiteral("Pos帐套"), 60}});
    g->setColumnVisible(3, false);
    g->setDataSet(dtsAccount);
    connect(g, &QAbstractItemView::doubleClicked, this, [this] { suibtNextClick(); });

    const QImage chat = chatPictureAhead().valid() ? chatPictureAhead().get() : readChatPicture();
    if (!chat.isNull())
        m_ui->Image7->setPixmap(QPixmap::fromImage(chat));
    m_ui->Image7->installEventFilter(new ClickFilter(this, OpenSupportChat));
    connect(m_ui->Label9, &QLabel::linkActivated, this, [this] { Label9Click(); });

    connect(m_ui->suibtCheckSave, &QPushButton::clicked, this, &TfrmUseAccount::suibtCheckSaveClick);
    connect(m_ui->suiButton5, &QPushButton::clicked, this, &TfrmUseAccount::suiButton5Click);
    connect(m_ui->suiButton6, &QPushButton::clicked, this, &TfrmUseAccount::suiButton6Click);
    connect(m_ui->suibtNext, &QPushButton::clicked, this, &TfrmUseAccount::suibtNextClick);
    connect(m_ui->suibtLast, &QPushButton::clicked, this, [this] {
        // back on the connection page with the settings in force: "测试连接"
        // and "下一步" work as they stand
        showServerSettings();
        setActivePage(PageConnect);
    });
    connect(m_ui->suibtCancel, &QPushButton::clicked, this, [this] { Close(); });
    connect(m_ui->suibtCreateAccount, &QPushButton::clicked, this, &TfrmUseAccount::suibtCreateAccountClick);
    connect(m_ui->suibtDeleteAccount, &QPushButton::clicked, this, &TfrmUseAccount::suibtDeleteAccountClick);
    connect(m_ui->suibtNew, &QPushButton::clicked, this, [this] {
        if (AccountDataProcess)
            AccountDataProcess(this);
        else
            ShowInfo(QStringLiteral("本版本没有安装帐套数据处理功能。"));
    });
    connect(m_ui->suibtLogin, &QPushButton::clicked, this, &TfrmUseAccount::suibtLoginClick);
    connect(m_ui->suiLgLast, &QPushButton::clicked, this, [this] {
        setActivePage(PageSelectAccount);
        IniForm();
    });
    connect(m_ui->suiLgCancel, &QPushButton::clicked, this, [this] { Close(); });
    StartupMark("account_dialog");
}

TfrmUseAccount::~TfrmUseAccount() = default;

void ReadAccountPageAhead()
{
    if (!chatPictureAhead().valid())
        chatPictureAhead() = std::async(std::launch::async, readChatPicture);
}

void TfrmUseAccount::layOutAhead()
{
    ensurePolished();
    if (QLayout *l = layout())
        l->activate();
}

int TfrmUseAccount::activePage() const { return m_ui->pageControl->currentIndex(); }
void TfrmUseAccount::setActivePage(int page) { m_ui->pageControl->setCurrentIndex(page); }

void TfrmUseAccount::FormShow()
{
    Loginflag = false;
    SelectAccountFlag = false;
    showServerSettings();
    TfrmRootSui::FormShow();
    // centred on the desktop, one size for every page
    resize(size().expandedTo(minimumSizeHint()));
    if (const QScreen *s = screen()) {
        QRect r(QPoint(), size());
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

void TfrmUseAccount::IniForm()
{
    TfrmRootSui::IniForm();
    try {
        if (activePage() == PageSelectAccount)
            loadAccounts();
        else if (activePage() == PageLogin)
            IniOperator();
    } catch (const qdb::DbError &e) {
        ShowError(e.message());
    }
}

void TfrmUseAccount::loadAccounts()
{
    EnsureRegistryTable();
    dtsAccount->close();
    dtsAccount->setConnection(&DMFM.MSDB);
    const bool hosted = !HostedDBName.isEmpty();
    m_ui->suibtCreateAccount->setVisible(!hosted);
    m_ui->suibtDeleteAccount->setVisible(!hosted);
    // read with the registry's first reads when its session was opened ahead
    const qdb::Connection::Statement list = AccountListStatement(HostedDBName);
    if (std::optional<qdb::Result> ahead = hosted ? std::nullopt : TakeAccountListAhead()) {
        dtsAccount->setCommandText(list.sql, list.params);
        dtsAccount->openResult(*ahead);
    } else {
        dtsAccount->open(list.sql, list.params);
    }
    if (!dtsAccount->isEmpty()) {
        m_ui->dbgAccount->setCurrentIndex(m_ui->dbgAccount->model()->index(dtsAccount->recNo(), 1));
        m_ui->dbgAccount->setFocus();
    }
}

qdb::Connection::Statement AccountListStatement(const QString &hostedDb)
{
    qdb::Connection::Statement list{QStringLiteral("Select * From AccountInfo Where ") + kListedAccountsWhere, {kVersionFlag}};
    if (!hostedDb.isEmpty()) {
        list.sql += QStringLiteral(" And DBName=?");
        list.params << hostedDb;
    }
    list.sql += QStringLiteral(" order by AccountNo");
    return list;
}

// ---------------------------------------------------------------- connection page

void TfrmUseAccount::showServerSettings()
{
    const ServerConfig cfg = ServerConfig::read(configIniPath());
    m_ui->suiSerName->setText(cfg.server.isEmpty() ? QStringLiteral(".") : cfg.server);
    m_ui->suiSaName->setText(cfg.login.isEmpty() ? QStringLiteral("sa") : cfg.login);
    m_ui->suiSAPasssword->setText(cfg.password);
}

void TfrmUseAccount::suibtCheckSaveClick()
{
    if (TestServerConnection(m_ui->suiSerName->text().trimmed(), m_ui->suiSaName->text().trimmed(),
                             m_ui->suiSAPasssword->text().trimmed(), QString()))
        ShowInfo(QStringLiteral("连接成功，你可以进行下一步操作"));
    else
        ShowError(QStringLiteral("连接失败！请确认输入是否正确"));
}

void TfrmUseAccount::suiButton5Click()
{
    // blanks around the password are never part of it: the test, the stored
    // setting and the connection all use it trimmed, so that what was tested
    // is what the next start-up connects with
    const QString server = m_ui->suiSerName->text(), login = m_ui->suiSaName->text(),
                  password = m_ui->suiSAPasssword->text().trimmed();
    if (!TestServerConnection(server, login, password, QString())) {
        ShowError(QStringLiteral("连接失败！请确认输入是否正确"));
        return;
    }
    ServerConfig{server, login, password}.write(configIniPath());
    if (BeforeConnect && !BeforeConnect())
        return;
    if (!OpenRegistry(server, login, password)) {
        ShowError(QStringLiteral("与服务器建立连接失败,请重试"));
        return;
    }
    // the shared connection leaves the old server; it makes its session when
    // a set is chosen (or when something needs it before)
    DMFM.PADOConnetion1.openOnFirstUse(DMFM.MSDB.params());
    if (ClearInterruptedJobs)
        ClearInterruptedJobs();
    CreateDemoAccount(parentWidget());
    setActivePage(PageSelectAccount);
    IniForm();
}

void TfrmUseAccount::suiButton6Click() { TerminateSelf(); }

void TfrmUseAccount::Label9Click() { StartRemoteSupport(); }

// ---------------------------------------------------------------- account page

void TfrmUseAccount::GetAccountSet()
{
    ReadAccountOptions(*dtsAccount);
    SqlPath = programDir() + QStringLiteral("/Data");
    USeOA = dtsAccount->value(QStringLiteral("UseOA")).toInt() != 0;
    const QString ini = configIniPath();
    DefaultStoreNo = ReadIniString(ini, kIniSelect, QStringLiteral("StoreNo"));
    DefaultClientNo = ReadIniString(ini, kIniSelect, QStringLiteral("ClientNo"));
    DefaultSupplierNo = ReadIniString(ini, kIniSelect, QStringLiteral("SupplierNo"));
    DefaultRePayTypeNo = ReadIniString(ini, kIniSelect, QStringLiteral("RePayTypeNo"));
}

void ReadAccountOptions(const qdb::DataSet &d)
{
    AccountNo = d.value(QStringLiteral("AccountNo")).toInt();
    AccountName = d.value(QStringLiteral("AccountName")).toString();
    DBName = d.value(QStringLiteral("DBName")).toString();
    StorageCountType = d.value(QStringLiteral("StorageCountType")).toInt();
    GetBillType = d.value(QStringLiteral("GetBillType")).toInt();
    OrderNoLength = d.value(QStringLiteral("OrderNoLength")).toInt();
    MinusStorage = d.value(QStringLiteral("MinusStorage")).toInt() != 0;
    UnderCostSale = d.value(QStringLiteral("UnderCostSale")).toInt() != 0;
    DayAlarm = d.value(QStringLiteral("DayAlarm")).toInt() != 0;
    BirthAlarm = d.value(QStringLiteral("BirthAlarm")).toInt() != 0;
    AlarmBeforeDay = d.value(QStringLiteral("AlarmBeforeDay")).toInt();
    SGetPriceType = d.value(QStringLiteral("SGetPriceType")).toInt();
    BuyPriceType = d.value(QStringLiteral("BuyPriceType")).toInt();
    // (a registry of an earlier build may lack them: 1)
    const auto factor = [&d](const char *name) {
        const qdb::Field *f = d.findField(QLatin1String(name));
        return f ? f->value() : QVariant();
    };
    CPriceX = factor("CPriceX");
    CPriceY = factor("CPriceY");
    OrgDptNo = d.value(QStringLiteral("OrgDptNo")).toString();
    PrintPrivew = d.value(QStringLiteral("PrintPrivew")).toInt() != 0;
}

void TfrmUseAccount::suibtNextClick()
{
    if (!dtsAccount->active() || dtsAccount->isEmpty())
        return;
    const ServerConfig cfg = ServerConfig::read(configIniPath());
    const QString chosen = dtsAccount->value(QStringLiteral("DBName")).toString();
    if (BeforeConnect && !BeforeConnect())
        return;
    const QString accountName = dtsAccount->value(QStringLiteral("AccountName")).toString();
    // the session made ahead for this set, when there is one (ConnectAhead.h)
    qdb::ConnectParams p;
    const bool connected = ServerConnectParams(cfg.server, cfg.login, chosen, cfg.password, p)
                               ? TakeConnectionAhead(p, DMFM.PADOConnetion1) || DMFM.PADOConnetion1.tryOpen(p)
                               : (DMFM.PADOConnetion1.close(), false);
    StartupMark("set_taken");
    // the set's data version, organisation and operators in one round trip
    // (a set without the version table: each read on its own, as the refusal
    // expects)
    std::optional<std::vector<qdb::Result>> first;
    if (connected) {
        try {
            first = DMFM.PADOConnetion1.queryAll({DBVersionStatement(), OrganRowsStatement(), OperatorNamesStatement()});
        } catch (const qdb::DbError &) {
        }
    }
    const auto version = [](const qdb::Result &r) {
        return r.rowCount() == 0 || r.value(0, 0).isNull() ? QString() : r.value(0, 0).toString();
    };
    if (first)
        NoteDBVersion(DMFM.PADOConnetion1, version((*first)[0]));
    const QString refusal = !connected ? QString()
                            : first    ? SetVersionRefusal(version((*first)[0]), accountName)
                                       : SetVersionRefusal(DMFM.PADOConnetion1, accountName);
    if (!connected || !refusal.isEmpty()) {
        // the set that was open stays open
        if (!DBName.isEmpty())
            ConnectServer(DMFM.PADOConnetion1, cfg.server, cfg.login, DBName, cfg.password);
        ShowError(connected ? refusal : QStringLiteral("与帐套“%1”的数据库建立连接失败,请重试").arg(accountName));
        return;
    }
    GetAccountSet();
    RememberAccountDatabase(chosen);
    // nobody is logged in on the set just opened
    UserNo.clear();
    UserCode.clear();
    UserName.clear();
    ClientRightFilter.clear();
    SelectAccountFlag = true;
    setActivePage(PageLogin);
    try {
        if (first)
            LoadOrganInfo((*first)[1]);
        else
            LoadOrganInfo();
    } catch (const qdb::DbError &e) {
        ShowError(e.message());
    }
    if (first)
        m_operatorsAhead = OperatorNames((*first)[2]);
    IniForm();
    LoadImagePluginsAhead(); // while the operator types
}

void TfrmUseAccount::suibtCreateAccountClick()
{
    if (CreateAccount)
        CreateAccount(this);
    else
        ShowInfo(QStringLiteral("本版本没有安装创建帐套功能。"));
    if (dtsAccount->active())
        dtsAccount->requery();
}

void TfrmUseAccount::DeleteMSDBRecord(int accountNo)
{
    DMFM.MSDB.execute(QStringLiteral("Delete From AccountInfo Where AccountNo=?"), {accountNo});
}

void TfrmUseAccount::suibtDeleteAccountClick()
{
    if (!dtsAccount->active() || dtsAccount->isEmpty())
        return;
    const int accountNo = dtsAccount->value(QStringLiteral("AccountNo")).toInt();
    const QString dbName = dtsAccount->value(QStringLiteral("DBName")).toString();
    // the set is named, so that the operator knows which one goes
    const QString named = QStringLiteral("〖%1〗（数据库 %2）")
                              .arg(dtsAccount->value(QStringLiteral("AccountName")).toString(), dbName);
    if (ShowMessageBox({QStringLiteral("提示"),
                        QStringLiteral("警告：删除后帐套%1的数据将全部丢失\n\r      确实要删除该帐套吗？").arg(named),
                        MsgIcon::Information, MsgButtons::YesNo, MsgResult::No}) != MsgResult::Yes)
        return;
    const ServerConfig cfg = ServerConfig::read(configIniPath());
    // a session made ahead to a set would count as somebody working in it
    DropConnectionAhead();
    try {
        if (DatabaseExists(DMFM.MSDB, NormalizeDBName(dbName))) {
            // an administrator of that set confirms; the shared connection
            // stays where it is
            qdb::Connection setConn;
            if (!ConnectServer(setConn, cfg.server, cfg.login, dbName, cfg.password)) {
                deleteFailed();
                return;
            }
            TfrmOpertorLogin confirm(this, &setConn);
            confirm.ShowModal();
            if (!confirm.Loginflag)
                return;
            const QVariant ownSession = setConn.scalar(QStringLiteral("select pg_backend_pid()"));
            setConn.close();
            // a set somebody works in is not dropped under him (the reports'
            // sessions kept unused are the program's own)
            qdb::Reader::closeIdleSessions();
            const int others = DMFM.MSDB
                                   .scalar(QStringLiteral("select count(*) from pg_stat_activity where datname=? "
                                                          "and backend_type='client backend' and pid<>?"),
                                           {NormalizeDBName(dbName), ownSession})
                                   .toInt();
            if (others > 0) {
                deleteFailed();
                return;
            }
            // the database first, the registry row last: a half-done delete
            // can be repeated
            DropDatabase(DMFM.PADOConnetion1, dbName);
        }
        DeleteMSDBRecord(accountNo);
        dtsAccount->requery();
    } catch (const qdb::DbError &) {
        deleteFailed();
    }
}

void TfrmUseAccount::hideCurrentAccount()
{
    if (!AskYesNo(QStringLiteral("您真的要设置〖") + dtsAccount->value(QStringLiteral("AccountName")).toString() +
                  QStringLiteral("〗为隐藏状态吗？")))
        return;
    DMFM.MSDB.execute(QStringLiteral("Update AccountInfo set HideFlag=1 Where AccountNo=?"),
                      {dtsAccount->value(QStringLiteral("AccountNo"))});
    dtsAccount->requery();
    dtsAccount->applyFilter(QStringLiteral("HideFlag=1"));
}

void TfrmUseAccount::showAllAccounts()
{
    if (!AskYesNo(QStringLiteral("您真的要设置所有帐套为可见状态吗？")))
        return;
    DMFM.MSDB.execute(QStringLiteral("Update AccountInfo set HideFlag=0"));
    dtsAccount->applyFilter(QString());
    dtsAccount->requery();
}

bool TfrmUseAccount::FormKeyDown(QKeyEvent *e)
{
    const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
    if ((e->modifiers() & ~Qt::KeypadModifier) == all && activePage() == PageSelectAccount && dtsAccount->active() &&
        dtsAccount->findField(QStringLiteral("AccountName"))) {
        try {
            switch (e->key()) {
            case Qt::Key_Y:
                if (!dtsAccount->isEmpty())
                    hideCurrentAccount();
                return true;
            case Qt::Key_X: showAllAccounts(); return true;
            case Qt::Key_Z: m_ui->suibtNew->click(); return true;
            default: break;
            }
        } catch (const qdb::DbError &err) {
            ShowError(err.message());
            return true;
        }
    }
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && e->modifiers() == Qt::NoModifier) {
        QWidget *focus = focusWidget();
        if (focus && (focus == m_ui->dbgAccount || m_ui->dbgAccount->isAncestorOf(focus))) {
            m_ui->suibtNext->setFocus();
            m_ui->suibtNext->click();
            return true;
        }
        if (focus == m_ui->suidbPassWord) {
            m_ui->suibtLogin->setFocus();
            m_ui->suibtLogin->click();
            return true;
        }
    }
    return TfrmRootSui::FormKeyDown(e);
}

// ---------------------------------------------------------------- login page

qdb::Connection::Statement OperatorNamesStatement()
{
    return {QStringLiteral("Select UserName From JBUser order by UserNo"), {}};
}

QStringList OperatorNames(qdb::Connection &conn) { return OperatorNames(conn.query(OperatorNamesStatement().sql)); }

QStringList OperatorNames(const qdb::Result &r)
{
    QStringList names;
    for (int i = 0; i < r.rowCount(); ++i)
        names << r.value(i, 0).toString();
    return names;
}

void TfrmUseAccount::IniOperator()
{
    m_ui->suicmbName->clear();
    m_ui->suicmbName->addItems(m_operatorsAhead ? *m_operatorsAhead : OperatorNames(DMFM.PADOConnetion1));
    m_operatorsAhead.reset();
    if (m_ui->suicmbName->count() > 0)
        m_ui->suicmbName->setCurrentIndex(0);
    m_ui->lblAccount->setText(QStringLiteral("帐套：") + AccountName);
    m_ui->suidbPassWord->clear();
    m_ui->suidbPassWord->setFocus();
}

bool TfrmUseAccount::CheckOPerator(const QString &name, const QString &password)
{
    const OperatorPassword op =
        CheckOperatorPassword(DMFM.PADOConnetion1, OperatorKey::UserName, name, password);
    if (!op.found || op.StopFlag != 0) {
        ShowError(QStringLiteral("用户名错误！"));
        return false;
    }
    if (!op.matches) {
        ShowError(QStringLiteral("密码错误！"));
        return false;
    }
    strUseNo = op.UserNo;
    strUseCode = op.UserCode;
    strUseName = op.UserName;
    m_checked = op;
    return true;
}

void LogInOperator(const OperatorPassword &op, const QString &clientFilter)
{
    ClientRightFilter = clientFilter;
    UserNo = op.UserNo;
    UserCode = op.UserCode;
    UserName = op.UserName;
    NoteOperatorLogin(op);
    // with the next statement: the set's opening steps read after the login
    if (!OrgDptNo.isEmpty())
        WriteLogWithNext(UserName, QStringLiteral("登陆系统"));
}

void TfrmUseAccount::suibtLoginClick()
{
    StartupMark("login_click");
    strUseNo.clear();
    strUseCode.clear();
    strUseName.clear();
    bool ok = false;
    QString clientFilter;
    try {
        // the main window's captions drawn ahead while the server checks, the
        // rest once the password is right
        qdb::Connection &conn = DMFM.PADOConnetion1;
        qui::FirstPaintingTextsAhead texts;
        conn.whileAnswering([&] { texts.draw([&] { return conn.answerArriving(); }); },
                            [&] { ok = CheckOPerator(m_ui->suicmbName->currentText().trimmed(),
                                                     m_ui->suidbPassWord->text().trimmed()); });
        if (ok) {
            texts.draw();
            clientFilter = ClientShareFilterOf(strUseNo, m_checked.SystemAdmin, false);
        }
    } catch (const qdb::DbError &e) {
        ShowError(e.message());
        ok = false;
    }
    StartupMark("operator_checked");
    if (!ok)
        return;
    if (strUseNo != UserNo && BeforeLogin && !BeforeLogin())
        return;
    LogInOperator(m_checked, clientFilter);
    Loginflag = true;
    StartupMark("login_logged");
    Close();
}
