#pragma once
// TfrmMain: the frame of the application. It carries the main menu, the module
// area with the module windows as tabs along the bottom (or as free child
// windows), and the status bar; when shown it opens the navigation window and
// the simple desktop; it polls for OA messages (never inside a transaction an
// action holds on the shared connection), changes the operator and the
// account set, asks before the program ends, and re-opens a lost database
// connection when an error escapes to it.
#include "shell/forms/Root.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace fw {
class ReadAhead;
}

class MainMenu;
class QLabel;
class QMainWindow;
class QStatusBar;
class QTimer;
class QToolButton;
class TfrmOARec;

namespace qui {
class MdiHost;
}

class TfrmMain : public TfrmRoot {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // the product's title, which is also the main window's caption
    static QString ProductTitle();

    // ---- parts of the window
    QMainWindow *suiMDIForm1;     // carries the menu bar, the module area and the status bar
    qui::MdiHost *MDIArea;        // the module windows (tabbed MDI)
    QStatusBar *suiStatusBar1;
    QLabel *Panels[4];            // server, account set, operator, version
    MainMenu *suiMainMenu1 = nullptr; // made when the window is first shown
    QToolButton *btnSplit;        // the tab button "拆分窗体"
    QTimer *Timer1;               // the OA poll, 1000 ms
    QPointer<TfrmRoot> frmGuidForm;
    QPointer<QWidget> frmMainDock;

    // ---- start-up (the sequence itself lives in shell/startup)
    bool IniMain();

    // ---- handlers
    void IniForm() override;
    void Timer1Timer();
    void NXTChangeUeserClick();   // 切换操作员
    void NXTChangeAccountClick(); // 切换帐套
    void N45Click();              // 退出系统
    void SplitClick();            // 拆分窗体
    void N88Click();              // 组合窗体
    // The connection guard: every error that no code handled reaches it with its
    // message. It reports the error; when the connection reports errors and the
    // probe fails, it re-opens the connection on the account set (15 s); when
    // that fails it shows "无法连接到服务器！ 系统将退出。" and ends the program.
    // It stays in force for every later error.
    void ApplicationEvents1Exception(const QString &message);

    // Closes every module window for a change of set or of operator (change:
    // "切换帐套", "切换操作员"). Each window with unsaved work is named in a
    // question first (default No); a No (or a window that refuses to close)
    // leaves everything open and gives false.
    bool CloseModuleWindows(const QString &change = QStringLiteral("切换帐套"));

    // Ends the program (after a restore, an upgrade or a carry-forward that
    // leaves the open set behind): no question, the OA poll stopped.
    void endProgram();

    QString panelText(int index) const;
    bool isTabbed() const;
    bool isEnding() const { return m_ending; }

    // The menu of user-defined reports comes with its own module, which
    // installs its builder here.
    static inline std::function<void(TfrmMain &)> FillUserReportMenu;
    // The statement that builder reads its reports with (fw::read), read
    // ahead with the window's other reads when it is shown.
    static inline std::function<qdb::Connection::Statement()> UserReportMenuRead;
    // How the program ends itself (tests replace it).
    static inline std::function<void()> TerminateApplication;

protected:
    // the user-report menu and the data version, in the round trip of the
    // show steps' first read
    std::vector<qdb::Connection::Statement> ReadsAhead() const override;
    void FormShow() override;
    void FormClose() override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildMenu();
    // "拆分窗体" at the right end of the tab row, the tabs (their close boxes
    // and scroll arrows) left of it
    void placeSplitButton();
    // the start windows' pictures read on a worker from now on (once)
    void readStartPicturesAhead();
    // the user-report menu's and the status bar's reads
    std::vector<qdb::Connection::Statement> windowReads() const;
    void fillPanels();
    void openStartWindows();
    void openStartWindow(const QString &name);
    // the navigation window made (not shown) while the server answers the
    // set's opening steps; openStartWindows shows it
    void makeStartWindowAhead();
    void openDeskLater();
    void closeStartWindows();
    void afterAccountChange();
    void runAccountDialog(int page);
    QList<QWidget *> moduleWindows() const;

    bool m_ending = false;
    // the desktop waits for the main window's first painting
    bool m_deskPending = false;
    // the window's reads, read at the start-up with the set's opening steps:
    // kept from IniMain until the window has filled its menu and status bar
    std::unique_ptr<fw::ReadAhead> m_openingReads;
    QPointer<QWidget> m_startWindowAhead;
    bool m_picturesAhead = false;
};

// The main window of the running program (null before it exists).
extern QPointer<TfrmMain> frmMain;
