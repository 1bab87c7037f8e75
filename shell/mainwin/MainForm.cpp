#include "shell/mainwin/MainForm.h"

#include "platform/ui/FirstPainting.h"
#include "platform/ui/KeyboardRules.h"
#include "platform/ui/MdiHost.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ServerConfig.h"
#include "shell/core/StartupMarks.h"
#include "shell/forms/RootMDI.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/mainwin/OARec.h"
#include "shell/menu/FormRegistry.h"
#include "shell/menu/MainMenu.h"
#include "shell/menu/MenuTable.h"
#include "shell/startup/Startup.h"
#include "shell/startup/UseAccount.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStatusBar>
#include <QTextEdit>
#include <QTabBar>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <utility>

using namespace ProAndFunc;

QPointer<TfrmMain> frmMain;

namespace {

const char *const kStartWindows[] = {"frmGuidForm", "frmMainDock"};

// The component texts of the toolkit (standard dialogs, context menus) in
// Chinese, loaded once.
void localise()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    auto *tr = new QTranslator(qApp);
    if (tr->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(tr);
    else
        delete tr;
}

// The split button's and the status bar's captions (drawn ahead below as well).
const QString kSplitCaption = QStringLiteral("拆分窗体");
const QString kServerCaption = QStringLiteral("服务器名：");
const QString kSetCaption = QStringLiteral("帐套名：");
const QString kUserCaption = QStringLiteral("当前用户：");
const QString kVersionCaption = QStringLiteral("版本：");

// The window's own texts in its first painting (qui::addFirstPaintingTexts):
// the menu bar's titles, the tab and its button, the status bar's captions
// with the server and the set.
std::vector<qui::FirstPaintingText> firstPaintingTexts()
{
    QString titles;
    for (const MenuItemDef &d : mainMenuTable())
        if (d.level == 0 && !(d.flags & (HiddenItem | HiddenAtStart)))
            titles += QString::fromUtf8(d.caption);
    return {{QApplication::font("QMenuBar"), titles},
            {QApplication::font("QTabBar"), QStringLiteral("导航窗体")},
            {QApplication::font(), kSplitCaption + kServerCaption + QStringLiteral("本机 127.0.0.1:") + kSetCaption +
                                       kUserCaption + kVersionCaption + QStringLiteral("V0123456789") + AccountName}};
}
[[maybe_unused]] const bool textsAhead = (qui::addFirstPaintingTexts(&firstPaintingTexts), true);

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The toolkit's painter spreads every tall fill over the global thread pool,
// which starts a thread per core for the first ones (each some tenths of a
// millisecond to make, and as many to end with the process) while the
// start-up's windows are painted. Two do until the main window and its
// desktop are on screen; then the pool may grow as before.
int g_poolSize = 0;

void keepThreadPoolSmall()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    if (g_poolSize == 0) {
        g_poolSize = pool->maxThreadCount();
        pool->setMaxThreadCount(qMin(g_poolSize, 2));
    }
}

void releaseThreadPool()
{
    if (g_poolSize > 0)
        QThreadPool::globalInstance()->setMaxThreadCount(g_poolSize);
    g_poolSize = -1; // once a process
}

} // namespace

QString TfrmMain::ProductTitle() { return QStringLiteral("Quendo 商务管理系统"); }

TfrmMain::TfrmMain(QWidget *parent) : TfrmRoot(QStringLiteral("frmMain"), parent)
{
    setWindowFlag(Qt::Window);
    setWindowTitle(ProductTitle());
    // the frame has no controls of its own to walk, and Escape in it must not
    // end the program
    keyboard()->setEnabled(false);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    suiMDIForm1 = new QMainWindow(this);
    suiMDIForm1->setWindowFlags(Qt::Widget); // a part of this window, not a window of its own
    suiMDIForm1->setObjectName(QStringLiteral("suiMDIForm1"));
    lay->addWidget(suiMDIForm1);

    MDIArea = new qui::MdiHost(suiMDIForm1);
    MDIArea->setObjectName(QStringLiteral("dxTabbedMDIManager1"));
    QLinearGradient ground(0, 0, 0, 900);
    ground.setColorAt(0, QColor(0xf4, 0xf7, 0xfb));
    ground.setColorAt(1, QColor(0xd4, 0xe1, 0xf0));
    MDIArea->setBackground(ground);
    suiMDIForm1->setCentralWidget(MDIArea);
    TfrmRootMDI::setMainHost(MDIArea);

    suiStatusBar1 = suiMDIForm1->statusBar();
    suiStatusBar1->setObjectName(QStringLiteral("suiStatusBar1"));
    const int widths[4] = {180, 200, 150, 50};
    for (int i = 0; i < 4; ++i) {
        Panels[i] = new QLabel(suiStatusBar1);
        Panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        if (i < 3)
            Panels[i]->setFixedWidth(widths[i]);
        else
            Panels[i]->setMinimumWidth(widths[i]);
        suiStatusBar1->addWidget(Panels[i], i == 3 ? 1 : 0);
    }

    btnSplit = new QToolButton(MDIArea);
    btnSplit->setObjectName(QStringLiteral("btnSplit"));
    btnSplit->setText(kSplitCaption);
    btnSplit->setToolTip(kSplitCaption);
    btnSplit->setAutoRaise(true);
    connect(btnSplit, &QToolButton::clicked, this, &TfrmMain::SplitClick);
    MDIArea->installEventFilter(this);
    connect(MDIArea, &qui::MdiHost::tabbedChanged, this, [this](bool on) {
        btnSplit->setVisible(on);
        placeSplitButton();
    });
    connect(MDIArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        setWindowTitle(sub && sub->widget() ? ProductTitle() + QStringLiteral("-") + sub->widget()->windowTitle()
                                            : ProductTitle());
        btnSplit->raise();
    });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);

    // maximised; the whole desktop also where no window manager maximises it
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    else
        resize(1024, 700);
    setWindowState(Qt::WindowMaximized);
    frmMain = this;
    keepThreadPoolSmall();
}

TfrmMain::~TfrmMain()
{
    Timer1->stop();
    if (TfrmRootMDI::mainHost() == MDIArea)
        TfrmRootMDI::setMainHost(nullptr);
}

// The set's opening steps and the window's own reads (the user-report menu,
// the data version) go in one round trip, with the login's log line. What
// does not depend on their answers is made while the server answers: the
// menu, the navigation window (shown by openStartWindows) and the start of
// the reading of its pictures.
bool TfrmMain::IniMain()
{
    m_openingReads.reset();
    // (the menu before the navigation window: its tiles and trees show the
    // menu's items)
    const auto whileStepsRead = [this] {
        buildMenu();
        makeStartWindowAhead();
        readStartPicturesAhead();
    };
    return ::IniMain(this, windowReads(), &m_openingReads, whileStepsRead);
}

bool TfrmMain::isTabbed() const { return MDIArea->isTabbed(); }

QString TfrmMain::panelText(int index) const { return Panels[index]->text(); }

bool TfrmMain::eventFilter(QObject *o, QEvent *e)
{
    if (m_deskPending && o == suiStatusBar1 && e->type() == QEvent::Paint)
        openDeskLater();
    if (o == MDIArea && (e->type() == QEvent::Resize || e->type() == QEvent::Show))
        placeSplitButton();
    return TfrmRoot::eventFilter(o, e);
}

void TfrmMain::placeSplitButton()
{
    const QSize s = btnSplit->sizeHint();
    btnSplit->setGeometry(MDIArea->width() - s.width() - 2, MDIArea->height() - s.height() - 1, s.width(), s.height());
    btnSplit->raise();
    if (QTabBar *tabs = MDIArea->tabBar())
        tabs->setMaximumWidth(std::max(0, btnSplit->x() - 2));
}

// ---------------------------------------------------------------- showing

void TfrmMain::fillPanels()
{
    QString version;
    try {
        const qdb::Result r = fw::read(DBVersionStatement());
        if (r.rowCount() > 0 && !r.value(0, 0).isNull())
            version = r.value(0, 0).toString();
    } catch (const qdb::DbError &) {
    }
    // the local server has no name in the settings: the address in use
    QString server = ServerName.trimmed();
    if (server.isEmpty() || server == QLatin1String(".") || server.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
        server = QStringLiteral("本机 127.0.0.1:%1").arg(DMFM.PADOConnetion1.params().port);
    Panels[0]->setText(kServerCaption + server);
    Panels[1]->setText(kSetCaption + AccountName);
    Panels[2]->setText(kUserCaption + UserName);
    Panels[3]->setText(kVersionCaption + QStringLiteral(" V") + version);
}

// The menu (some 400 items) is made after the login (while the server
// answers the set's opening steps), not while the operator waits for the
// login page.
void TfrmMain::buildMenu()
{
    if (suiMainMenu1)
        return;
    suiMainMenu1 = new MainMenu(suiMDIForm1);
    suiMainMenu1->setCommand(QStringLiteral("NXTChangeUeser"), [this] { NXTChangeUeserClick(); });
    suiMainMenu1->setCommand(QStringLiteral("NXTChangeAccount"), [this] { NXTChangeAccountClick(); });
    suiMainMenu1->setCommand(QStringLiteral("N45"), [this] { N45Click(); });
    suiMainMenu1->setCommand(QStringLiteral("N88"), [this] { N88Click(); });
}

void TfrmMain::readStartPicturesAhead()
{
    if (m_picturesAhead)
        return;
    m_picturesAhead = true;
    for (const char *name : kStartWindows)
        FormRegistry::global().prepare(QString::fromLatin1(name));
}

void TfrmMain::IniForm()
{
    StartupMark("main_iniform");
    TfrmRoot::IniForm();
    buildMenu();
    suiMainMenu1->applyAccountVisibility(USeOA, PinyinFlag);
    StartupMark("menu");
    readStartPicturesAhead(); // (read on a worker meanwhile)
    if (FillUserReportMenu)
        FillUserReportMenu(*this);
    StartupMark("user_report_menu");
    ServerName = ReadIniString(ConfigIniFile, kServerSection, QStringLiteral("服务器名"));
    fillPanels();
    // the status bar takes the height of its texts now: the request its
    // labels posted would otherwise come after the window is shown and lay
    // the whole window out a second time, one row lower
    QCoreApplication::sendPostedEvents(suiStatusBar1, QEvent::LayoutRequest);
    m_openingReads.reset(); // read: later fillings read afresh
    StartupMark("panels");
    QString flag = ReadIniString(ConfigIniFile, QStringLiteral("MainForm"), QStringLiteral("MainShowFlag"));
    if (flag.isEmpty())
        flag = QStringLiteral("True");
    MDIArea->setTabbed(flag == QLatin1String("True"));
    btnSplit->setVisible(MDIArea->isTabbed());
}

std::vector<qdb::Connection::Statement> TfrmMain::ReadsAhead() const
{
    if (m_openingReads)
        return {}; // read with the set's opening steps
    return windowReads();
}

std::vector<qdb::Connection::Statement> TfrmMain::windowReads() const
{
    std::vector<qdb::Connection::Statement> reads;
    if (FillUserReportMenu && UserReportMenuRead)
        reads.push_back(UserReportMenuRead());
    reads.push_back(DBVersionStatement());
    return reads;
}

void TfrmMain::FormShow()
{
    TfrmRoot::FormShow();
    openStartWindows();
    if (USeOA)
        Timer1->start();
    localise();
}

// The navigation window opens with the main window; the set's opening steps
// that the window does not wait for and the simple desktop, which reads the
// day's lists, once the main window has been painted (its status
// bar, which nothing covers), so that the operator sees the window before its
// lists are read; on a display that never paints it, a quarter of a second
// after it is shown; straight away when it is on screen already (another
// operator or account set).
void TfrmMain::openStartWindows()
{
    openStartWindow(QString::fromLatin1(kStartWindows[0]));
    StartupMark("guide_shown");
    if (isVisible()) {
        openDeskLater();
        return;
    }
    m_deskPending = true;
    suiStatusBar1->installEventFilter(this);
    QTimer::singleShot(250, this, [this] {
        if (m_deskPending)
            openDeskLater();
    });
}

void TfrmMain::openDeskLater()
{
    m_deskPending = false;
    suiStatusBar1->removeEventFilter(this);
    QTimer::singleShot(0, this, [this] {
        // not inside another action's transaction (a box it shows runs the
        // event loop): the next turn
        if (DMFM.PADOConnetion1.inTransaction()) {
            QTimer::singleShot(100, this, [this] { openDeskLater(); });
            return;
        }
        // the set's opening steps that the window did not wait for
        RunDeferredAccountOpenSteps();
        openStartWindow(QString::fromLatin1(kStartWindows[1]));
        releaseThreadPool();
    });
}

void TfrmMain::makeStartWindowAhead()
{
    const QString name = QString::fromLatin1(kStartWindows[0]);
    FormRegistry &registry = FormRegistry::global();
    if (m_startWindowAhead || !registry.contains(name))
        return;
    m_startWindowAhead = registry.create(name, this);
    StartupMark("guide_ahead");
    if (m_startWindowAhead)
        m_startWindowAhead->hide(); // until it is shown in the module area
}

void TfrmMain::openStartWindow(const QString &name)
{
    FormRegistry &registry = FormRegistry::global();
    if (!registry.contains(name))
        return; // the module is not part of this build yet
    try {
        QWidget *form = name == QLatin1String(kStartWindows[0]) && m_startWindowAhead
                            ? std::exchange(m_startWindowAhead, nullptr).data()
                            : registry.create(name, this);
        if (auto *root = qobject_cast<TfrmRoot *>(form)) {
            root->setWindowState(Qt::WindowNoState);
            root->Show();
        } else {
            ShowModuleWindow(form, this);
        }
        if (name == QLatin1String("frmGuidForm"))
            frmGuidForm = qobject_cast<TfrmRoot *>(form);
        else
            frmMainDock = form;
    } catch (const qdb::DbError &e) {
        ShowError(e.message());
    }
}

void TfrmMain::closeStartWindows()
{
    for (const char *n : kStartWindows)
        if (QWidget *form = FindOpenForm(QString::fromLatin1(n))) {
            if (auto *root = qobject_cast<TfrmRoot *>(form))
                root->Close();
            else
                form->close();
        }
}

// ---------------------------------------------------------------- window modes

void TfrmMain::SplitClick()
{
    MDIArea->setTabbed(false);
    closeStartWindows();
}

void TfrmMain::N88Click()
{
    MDIArea->setTabbed(true);
    closeStartWindows();
}

// ---------------------------------------------------------------- the OA poll

void TfrmMain::Timer1Timer()
{
    // an action of the operator holds a transaction on the connection (a box
    // it shows keeps the events flowing): the poll waits for the next tick
    // rather than mark messages read in that transaction or spoil it
    if (DMFM.PADOConnetion1.inTransaction())
        return;
    try {
        qdb::DataSet ds(&DMFM.PADOConnetion1);
        // the operator number is bound: it is a text key
        ds.open(QStringLiteral(" Select a.*,b.UserName AS SenDName From FZOAInfo  a     Left Join  JBUser b On "
                               "a.SendOperaterID=b.UserNo  Where IsNull(Flag,0)=0 And  ReceiveOperaterID=? "
                               "order by a.SendTime"),
                {UserNo});
        ds.setUpdateTable(QStringLiteral("FZOAInfo"));
        const QScreen *screen = QGuiApplication::primaryScreen();
        const QRect desktop = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
        for (ds.first(); !ds.eof(); ds.next()) {
            auto *popup = new TfrmOARec(this);
            popup->move(desktop.width() - 310, desktop.height());
            popup->SendOperator->setText(ds.value(QStringLiteral("SenDName")).toString());
            popup->lblSendTime->setText(
                ds.value(QStringLiteral("SendTime")).toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
            popup->ReceiveMsg->setPlainText(ds.value(QStringLiteral("SendMsg")).toString());
            popup->lblSubject->setText(ds.value(QStringLiteral("SendSubject")).toString());
            popup->show();
            ds.edit();
            ds.setValue(QStringLiteral("Flag"), 1);
            ds.setValue(QStringLiteral("ReceiveTime"), QDateTime::currentDateTime());
            ds.post();
            ds.applyUpdates();
        }
    } catch (const std::exception &) {
        // the poll ends for the rest of the run
        Timer1->stop();
    }
}

// ---------------------------------------------------------------- operator and account set

void TfrmMain::NXTChangeUeserClick() { runAccountDialog(TfrmUseAccount::PageLogin); }

void TfrmMain::NXTChangeAccountClick() { runAccountDialog(TfrmUseAccount::PageSelectAccount); }

QList<QWidget *> TfrmMain::moduleWindows() const
{
    QList<QWidget *> out;
    for (QMdiSubWindow *sub : MDIArea->subWindowList(QMdiArea::CreationOrder))
        if (sub->widget() && !sub->isHidden())
            out << sub->widget();
    // module windows shown as windows of their own
    for (TfrmRoot *f : findChildren<TfrmRoot *>())
        if (f->isWindow() && f->isVisible() && f->objectName() != QLatin1String("frmUseAccount"))
            out << f;
    return out;
}

bool TfrmMain::CloseModuleWindows(const QString &change)
{
    const QList<QWidget *> forms = moduleWindows();
    // every question first: a No leaves all of them open
    for (QWidget *form : forms) {
        const auto *root = qobject_cast<TfrmRoot *>(form);
        if (!root || !root->HasUnsavedWork())
            continue;
        if (!AskYesNo(QStringLiteral("“%1”中有未保存的修改，%2将关闭该窗口并放弃这些修改。\n确实要%2吗？")
                          .arg(form->windowTitle(), change),
                      QStringLiteral("询问"), MsgIcon::Question, MsgResult::No))
            return false;
    }
    for (QWidget *form : forms) {
        auto *root = qobject_cast<TfrmRoot *>(form);
        const bool closed = root ? root->CloseDiscarding() : form->close();
        if (!closed)
            return false;
    }
    settle();
    return true;
}

// The wizard on the login page (change of operator) or on the account page
// (change of set). From either page the operator may go on to another set:
// before the shared connection leaves the open set, the module windows of that
// set close (BeforeConnect). Another operator's login closes them as well
// (BeforeLogin): a window applied its operator's rights when it opened and
// stamps its operator's name, so none outlives the operator it was opened for.
void TfrmMain::runAccountDialog(int page)
{
    bool windowsClosed = false;
    const bool polling = Timer1->isActive();
    TfrmUseAccount dlg(this);
    dlg.setActivePage(page);
    const auto closeWindows = [&](const QString &change) {
        if (!windowsClosed)
            windowsClosed = CloseModuleWindows(change);
        if (windowsClosed)
            Timer1->stop(); // no poll between the sets or the operators
        return windowsClosed;
    };
    dlg.BeforeConnect = [&] { return closeWindows(QStringLiteral("切换帐套")); };
    dlg.BeforeLogin = [&] { return closeWindows(QStringLiteral("切换操作员")); };
    dlg.ShowModal();
    // the login's log line, which waits for the next statement, goes now
    try {
        fw::sharedConn().sendWaiting();
    } catch (const qdb::DbError &) {
        // the connection broke: the next statement says so
    }
    if (dlg.SelectAccountFlag && !dlg.Loginflag) {
        // the set is open with nobody logged in: the program cannot go on
        ShowInfo(QStringLiteral("没有登陆帐套“%1”的操作员，系统将退出。").arg(AccountName));
        endProgram();
        return;
    }
    if (dlg.SelectAccountFlag) {
        afterAccountChange();
        return;
    }
    if (dlg.Loginflag)
        Panels[2]->setText(kUserCaption + UserName);
    if (!windowsClosed)
        return;
    // no other set after all: the open one stays, with the windows the
    // change closed, on the connection it had
    qdb::Connection &conn = DMFM.PADOConnetion1;
    if (!conn.isOpen() || NormalizeDBName(conn.database()) != NormalizeDBName(DBName)) {
        const ServerConfig cfg = ServerConfig::read(ConfigIniFile);
        if (!ConnectServer(conn, cfg.server, cfg.login, DBName, cfg.password)) {
            ShowMessageBox({QStringLiteral("提示"), QStringLiteral("无法连接到服务器！ 系统将退出。"), MsgIcon::Error});
            endProgram();
            return;
        }
    }
    openStartWindows();
    if (polling)
        Timer1->start();
}

void TfrmMain::afterAccountChange()
{
    // a set of an earlier data version is upgraded, or refused to one who
    // may not, as at the start
    if (!UpgradeLetsTheSetOpen()) {
        endProgram();
        return;
    }
    IniForm();
    RunAccountOpenSteps(true);
    openStartWindows();
    if (USeOA)
        Timer1->start();
    else
        Timer1->stop();
}

// ---------------------------------------------------------------- ending

void TfrmMain::N45Click() { Close(); }

bool TfrmMain::FormCloseQuery()
{
    if (m_ending)
        return true;
    if (ShowMessageBox({QStringLiteral("提示"), QStringLiteral("确实要退出系统吗？"), MsgIcon::Information,
                        MsgButtons::YesNo, MsgResult::Yes}) != MsgResult::Yes) {
        Timer1->stop(); // the poll stays off for the rest of the run
        return false;
    }
    return true;
}

void TfrmMain::FormClose()
{
    TfrmRoot::FormClose();
    if (!m_ending)
        WriteLog(UserName, QStringLiteral("退出系统"));
    m_ending = true;
    Timer1->stop();
}

void TfrmMain::endProgram()
{
    m_ending = true;
    Timer1->stop();
    if (TerminateApplication) {
        TerminateApplication();
        return;
    }
    close();
    QCoreApplication::exit(0);
}

// ---------------------------------------------------------------- the connection guard

void TfrmMain::ApplicationEvents1Exception(const QString &message)
{
    qdb::Connection &conn = DMFM.PADOConnetion1;
    // the action that failed is over: its transaction must not linger
    if (conn.inTransaction())
        conn.rollback();
    bool reopened = false;
    if (conn.errorCount() > 0 && !IsConnectionAlive(conn)) {
        qdb::ConnectParams p = conn.params();
        p.connectTimeout = 15;
        p.database = NormalizeDBName(DBName);
        conn.close();
        if (!conn.tryOpen(p)) {
            ShowMessageBox({QStringLiteral("提示"), QStringLiteral("无法连接到服务器！ 系统将退出。"), MsgIcon::Error});
            endProgram();
            return;
        }
        reopened = true;
        // the registry connection went the same way
        try {
            DMFM.MSDB.query(QStringLiteral("select 1"));
        } catch (const qdb::DbError &) {
            try {
                DMFM.MSDB.reopen(15);
            } catch (const qdb::DbError &) {
            }
        }
    }
    ShowError(reopened ? message + QStringLiteral("\n\n与服务器的连接曾经中断，现已重新连接，请重新操作。") : message);
}
