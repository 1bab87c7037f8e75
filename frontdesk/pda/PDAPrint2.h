#pragma once
// TfrmPDAPrint2 ("PDA打印"): the print server of the handheld terminals. While
// the window is open the workstation listens on the address and port of
// ConfigServer.ini ("服务器配置": IP, Port); a terminal connects and sends one
// line, a document kind and its number ended by CR LF (or by closing its side):
//
//   "1" + number   sales delivery    PDAPrint/CKXSCheck.frf
//   "2" + number   stock transfer    PDAPrint/CKMove.frf
//   "3" + number   stock-taking      PDAPrint/CKCheck.frf
//
// and the workstation prints that document at once, one copy on the default
// printer, no dialog; a number that names no bill prints nothing. Nothing is
// answered; the connection is closed when the request has been handled. The
// log Memo1 keeps a line per request.
//
// Requests are served from the event loop, one at a time, on a read-only
// connection of the server's own (the account set's database) and with a
// report of its own: a request never runs inside an operator's transaction or
// print, and a terminal never opens a box on the workstation. The number is
// bound, never pasted into the SQL. A request line is read up to 64 KB; a
// connection that has not sent its whole line 5 s after it was made is closed
// (however its bytes trickle in); at most kMaxTerminals
// connections are open at once (a fleet is a few terminals), shared among the
// terminals' addresses: one beyond them takes the place of the oldest
// connection of an address holding more than its share, or else is closed at
// once; both are logged.
#include "platform/db/Connection.h"
#include "shell/core/Network.h"
#include "shell/forms/RootMDI.h"

#include <QByteArray>
#include <QPointer>
#include <QQueue>
#include <memory>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace Ui {
class TfrmPDAPrint2;
}

// A request line: the kind (its first character) and the number (the rest,
// unchanged).
struct PdaRequest {
    QString kind;
    QString number;
};
PdaRequest ParsePdaRequest(const QString &line);

// What a kind prints.
struct PdaKind {
    QString kind;       // "1"
    QString headerSQL;  // "SQLCKXSCheck"
    QString lineSQL;    // "SQLCKXSCheckeDetail"
    QString formName;   // "frmCKXSOrder"
    QString file;       // "CKXSCheck.frf" in PDAPrint
    QString table;      // the bills' table (the template editor's sample)
    QString name;       // "销售出库单"
};
const QList<PdaKind> &PdaKinds();
// The kind of a request's kind or of a chooser text; null when none.
const PdaKind *PdaKindOf(const QString &kindOrName);

class TfrmPDAPrint2 : public TfrmRootMDI {
    Q_OBJECT
public:
    explicit TfrmPDAPrint2(QWidget *parent = nullptr);
    ~TfrmPDAPrint2() override;

    static constexpr qsizetype kMaxLine = 64 * 1024;
    static constexpr int kMaxTerminals = 32;
    int lineTimeoutMs = 5000; // a peer whose line is not in this long after its connection is closed

    std::unique_ptr<qnet::LineServer> TcpServer1; // the module's (shell/core/Network.h)
    qdb::DataSet *dtsMain, *dtsDetail;
    QPlainTextEdit *Memo1;
    QLineEdit *suiEdit1, *suiEdit2;
    QComboBox *suiComboBox1;
    Ui::TfrmPDAPrint2 *ui() const { return m_ui.get(); }

    // Listens on ip and port (a number or a service name); false with the
    // reason when that cannot be done (the server then listens nowhere).
    bool Listen(const QString &ip, const QString &port, QString *reason);
    // Handles a request line: prints the document (or, with design, opens the
    // template editor on it). The outcome is logged.
    void PrintRequest(const QString &text, bool design);
    // The kind's template printed with the datasets as they are (or edited).
    void PrintOrderReport(const QString &formName, bool design);
    bool CanPrint() override;
    // "保存设置": listens on the typed address and port and stores them; false
    // when refused or when they cannot be listened on (nothing stored).
    bool suiButton1Click();
    // "修改打印样式": the template editor of the chosen kind on its first bill.
    void spbtSaveClick();
    // Requests waiting to be printed.
    int pending() const { return int(m_queue.size()); }
    // The template file of a kind.
    static QString TemplatePath(const PdaKind &k);

    void Log(const QString &line);

protected:
    void FormShow() override;
    void FormClose() override;

private:
    struct Peer;
    void drain();
    qdb::Connection &connection();
    QString moduleSql(const QString &dataNo);

    std::unique_ptr<Ui::TfrmPDAPrint2> m_ui;
    qdb::Connection m_db;
    struct Request {
        int connection;
        QByteArray line;
    };
    QQueue<Request> m_queue;
    bool m_draining = false;
};
