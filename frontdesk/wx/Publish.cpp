/*
 * Publishes a message of the local database to the hosted web server: its files go up by FTP, its
 * rows are replaced in the hosted database, and the resulting addresses are stored locally.
 * PublishMessage keeps that order, so hosted rows are touched only after the uploads have
 * succeeded. Each file passes through FtpPutFile, which runs libcurl on a worker thread while the
 * calling thread's event loop turns; the two share a Transfer. Failures travel upwards as DbError,
 * and WXMediaUpload shows them to the operator. The auto-reply and settings functions write hosted
 * rows only, without any upload.
 */
#include "frontdesk/wx/Publish.h"

#include "platform/ini/Gbk.h"
#include "shell/admin/Hosted.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"
#include "shell/startup/Waiting.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include "platform/lazylib/Curl.h"

#include <atomic>
#include <cstring>
#include <memory>

using qdb::DbError;

namespace wx {

namespace {

// Read without a lock on the worker thread by curlPut and failure, so it must not be changed while
// a transfer runs.
FtpLimits g_ftpLimits;

// One file's transfer as the worker thread and the operator's window share it.
struct Transfer {
    // Atomic because two threads use them at once: the worker writes sent and the window polls it,
    // while stop goes the other way, from the window to transferProgress.
    std::atomic<qint64> sent{0};
    std::atomic<bool> stop{false};
    QString lastAnswer; // the FTP server's last answer (the worker's, read after it ended)
};

// The window of a transfer that takes more than a moment: the file, its
// progress, and "停止" (Esc and closing the window stop it too; the window
// stays until the transfer has ended).
class TransferWindow : public QDialog {
public:
    // Keeps a reference to t, which therefore has to outlive the window; runTransfer's caller owns
    // it.
    TransferWindow(Transfer &t, const QString &name, qint64 size)
        : QDialog(QApplication::activeWindow()), m_t(t), m_name(name), m_size(size)
    {
        setObjectName(QStringLiteral("dlgFtpTransfer"));
        setWindowTitle(QStringLiteral("上传到服务器"));
        setWindowModality(Qt::ApplicationModal);
        auto *lay = new QVBoxLayout(this);
        m_label = new QLabel(this);
        m_bar = new QProgressBar(this);
        // The bar counts thousandths, since QProgressBar takes int and a byte count may not fit.
        m_bar->setRange(0, 1000);
        m_stop = new QPushButton(QStringLiteral("停止"), this);
        lay->addWidget(m_label);
        lay->addWidget(m_bar);
        lay->addWidget(m_stop, 0, Qt::AlignRight);
        connect(m_stop, &QPushButton::clicked, this, [this] { reject(); });
        auto *tick = new QTimer(this);
        connect(tick, &QTimer::timeout, this, [this] { refresh(); });
        // Polling from this thread keeps the worker away from the widgets, which only the GUI
        // thread may touch.
        tick->start(200);
        refresh();
        setMinimumWidth(360);
    }
    // Leaves out QDialog::reject on purpose of the wait: Esc, the close box and the button all end
    // here, and the window stays open while the worker winds down. The flag takes effect at
    // libcurl's next call of transferProgress.
    void reject() override
    {
        m_t.stop = true;
        m_stop->setEnabled(false);
        m_label->setText(QStringLiteral("正在停止上传 %1……").arg(m_name));
    }

private:
    void refresh()
    {
        // Without this the next tick would overwrite the text that reject has set.
        if (m_t.stop)
            return;
        const qint64 sent = m_t.sent;
        // The sent part is rounded down and the size up, so a file of 2500 bytes shows as 3 KB and
        // one of a single byte as 1 KB.
        m_label->setText(
            QStringLiteral("正在上传 %1（%2 / %3 KB）……").arg(m_name).arg(sent / 1024).arg((m_size + 1023) / 1024));
        // 1024 of 4096 bytes give 250. An empty file would divide by zero and stays at 0.
        m_bar->setValue(m_size > 0 ? int(std::min<qint64>(1000, 1000 * sent / m_size)) : 0);
    }
    Transfer &m_t;
    QString m_name;
    qint64 m_size;
    QLabel *m_label;
    QProgressBar *m_bar;
    QPushButton *m_stop;
};

// Runs fn on a thread of its own while this thread's event loop turns (a
// server on this thread answers). A transfer still running after a moment
// shows its TransferWindow, modal; until then no input is taken, so that
// nothing else starts meanwhile.
void runTransfer(const std::function<void()> &fn, Transfer &t, const QString &name, qint64 size)
{
    std::unique_ptr<QThread> worker(QThread::create(fn));
    QEventLoop loop;
    // The loop belongs to this thread, so the worker's signal arrives as a queued event; a worker
    // that ends before exec is entered still ends the loop.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    QTimer moment;
    moment.setSingleShot(true);
    QObject::connect(&moment, &QTimer::timeout, &loop, &QEventLoop::quit);
    moment.start(300);
    // Returns on whichever comes first, the end of the worker or the 300 ms. Input held back here
    // is not lost: Qt delivers it once events are processed without this flag.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    moment.stop();
    // Both signals quit the same loop, so the worker's state has to tell which one it was.
    if (!worker->isFinished()) {
        TransferWindow window(t, name, size);
        window.show();
        // The worker's state ends the wait, not the return of exec, which any quit can cause. The
        // window is destroyed only after that.
        while (!worker->isFinished())
            loop.exec();
    }
    // finished is emitted while the thread is still closing down, and a running QThread must not
    // be destroyed. After this wait the caller may read what fn wrote.
    worker->wait();
}

// Pairs libcurl's global start and clean-up. The one instance is a static of FtpPutFile: it starts
// on the first upload, before the worker exists, and is cleaned up at program exit.
struct CurlGlobal {
    CurlGlobal() { dyn::curl().curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { dyn::curl().curl_global_cleanup(); }
};

// A path segment of an FTP address: the name's GBK bytes, percent-encoded.
QByteArray segment(const QString &name) { return qini::toGbk(name).toPercentEncoding(); }

// The reading position within the bytes to upload. It only points at them, so they have to live
// until the transfer ends.
struct Upload {
    const QByteArray *data;
    qsizetype sent = 0;
};

// libcurl asks for the next bytes, at most size * count of them. With 40000 bytes and a buffer of
// 16384 the calls return 16384, 16384 and 7232; a further call returns 0, which means the end of
// the data.
size_t readUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *u = static_cast<Upload *>(user);
    const size_t n = std::min(size * count, size_t(u->data->size() - u->sent));
    memcpy(buffer, u->data->constData() + u->sent, n);
    u->sent += qsizetype(n);
    return n;
}

// libcurl's progress, about once a second even while nothing moves: the
// bytes sent, and whether the operator stopped.
int transferProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent)
{
    auto *t = static_cast<Transfer *>(user);
    t->sent = qint64(sent);
    // Anything but 0 makes libcurl give up with CURLE_ABORTED_BY_CALLBACK, which failure words as
    // stopped by the operator.
    return t->stop ? 1 : 0;
}

// What the FTP server said: its answers come as header lines.
int serverAnswers(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    // Only incoming lines are kept. The commands sent, the password among them, come under another
    // type and are dropped here.
    if (type == CURLINFO_HEADER_IN) {
        // The data has no terminating zero, so the length must be passed on. Each line replaces
        // the one before, which leaves the last answer for failure to quote.
        const QString line = QString::fromLocal8Bit(data, qsizetype(size)).trimmed();
        if (!line.isEmpty())
            static_cast<Transfer *>(user)->lastAnswer = line;
    }
    return 0;
}

// The cause of a failed transfer in the operator's words. (libcurl's own
// error text is its first remark of the transfer, which need not be the
// failure: an address it could not print, say, before a time-out.)
QString failure(CURLcode r, const Transfer &t, const FtpLogin &login)
{
    const QString server = QStringLiteral("%1:%2").arg(login.host).arg(login.port);
    switch (r) {
    // These cases come before the server's answer is looked at: after a stop or a time-out, the
    // last answer belongs to an earlier step and would mislead.
    case CURLE_ABORTED_BY_CALLBACK:
        return QStringLiteral("已停止上传");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("传输超时：FTP服务器%1秒内没有接收数据或应答，或上传超过%2秒")
            .arg(g_ftpLimits.lowSpeedSeconds)
            .arg(g_ftpLimits.totalSeconds);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("无法连接到FTP服务器 %1").arg(server);
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_PORT_FAILED:
        return QStringLiteral("FTP服务器 %1 没有建立数据连接（主动模式）").arg(server);
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("FTP服务器拒绝登录：") + t.lastAnswer;
    default:
        break;
    }
    // FTP answers beginning with 4 or 5 are refusals: a last answer "550 ..." is shown as it came,
    // while after "226 ..." the libcurl text for the code is used.
    const QString why = QString::fromLatin1(dyn::curl().curl_easy_strerror(r));
    // a refusal of the server's: its answer
    if (!t.lastAnswer.isEmpty() && (t.lastAnswer.startsWith(QLatin1Char('4')) || t.lastAnswer.startsWith(QLatin1Char('5'))))
        return QStringLiteral("FTP服务器的应答：") + t.lastAnswer;
    return why;
}

// The transfer itself (on the worker thread): the cause on failure.
QString curlPut(const FtpLogin &login, const QByteArray &url, const QByteArray &data, Transfer &t)
{
    // The handle is released on each way out of this function.
    std::unique_ptr<CURL, void (*)(CURL *)> c(dyn::curl().curl_easy_init(), dyn::curl().curl_easy_cleanup);
    if (!c)
        return QStringLiteral("无法启动FTP上传");
    // upload lives on this stack frame and data in FtpPutFile's; both outlast curl_easy_perform,
    // which is when readUpload uses them.
    Upload upload{&data};
    const QByteArray user = qini::toGbk(login.user), password = qini::toGbk(login.password);
    const auto &curl = dyn::curl();
    curl.curl_easy_setopt(c.get(), CURLOPT_URL, url.constData());
    curl.curl_easy_setopt(c.get(), CURLOPT_USERNAME, user.constData());
    curl.curl_easy_setopt(c.get(), CURLOPT_PASSWORD, password.constData());
    curl.curl_easy_setopt(c.get(), CURLOPT_UPLOAD, 1L);
    curl.curl_easy_setopt(c.get(), CURLOPT_READFUNCTION, readUpload);
    curl.curl_easy_setopt(c.get(), CURLOPT_READDATA, &upload);
    curl.curl_easy_setopt(c.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(data.size()));
    // In active mode the server connects back to this workstation; "-" lets libcurl choose the
    // address it announces.
    curl.curl_easy_setopt(c.get(), CURLOPT_FTPPORT, "-"); // active mode
    // The first upload for a wxNo may find no folder on the server; libcurl then creates it and
    // enters it.
    curl.curl_easy_setopt(c.get(), CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR));
    curl.curl_easy_setopt(c.get(), CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    // The asterisk switches proxies off for all hosts, those set by environment variables
    // included.
    curl.curl_easy_setopt(c.get(), CURLOPT_NOPROXY, "*");
    curl.curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT, 30L);
    // A separate wait, for the server's connection back in active mode; CURLOPT_CONNECTTIMEOUT
    // covers the outgoing one.
    curl.curl_easy_setopt(c.get(), CURLOPT_ACCEPTTIMEOUT_MS, 30000L);
    curl.curl_easy_setopt(c.get(), CURLOPT_FTP_RESPONSE_TIMEOUT, long(g_ftpLimits.responseSeconds));
    // a data connection that stalls, or a transfer without end, ends
    curl.curl_easy_setopt(c.get(), CURLOPT_LOW_SPEED_LIMIT, long(g_ftpLimits.lowSpeedBytes));
    // The transfer ends when it stays below lowSpeedBytes per second for this long. Running past
    // totalSeconds gives the same code, CURLE_OPERATION_TIMEDOUT, which is why failure names both
    // limits in one message.
    curl.curl_easy_setopt(c.get(), CURLOPT_LOW_SPEED_TIME, long(g_ftpLimits.lowSpeedSeconds));
    curl.curl_easy_setopt(c.get(), CURLOPT_TIMEOUT, long(g_ftpLimits.totalSeconds));
    // libcurl calls the progress function only when this is 0; without it neither the bar nor the
    // stop button would work.
    curl.curl_easy_setopt(c.get(), CURLOPT_NOPROGRESS, 0L);
    curl.curl_easy_setopt(c.get(), CURLOPT_XFERINFOFUNCTION, transferProgress);
    curl.curl_easy_setopt(c.get(), CURLOPT_XFERINFODATA, &t);
    curl.curl_easy_setopt(c.get(), CURLOPT_VERBOSE, 1L); // (for the server's answers: to serverAnswers only)
    curl.curl_easy_setopt(c.get(), CURLOPT_DEBUGFUNCTION, serverAnswers);
    curl.curl_easy_setopt(c.get(), CURLOPT_DEBUGDATA, &t);
    // libcurl must not use signals for its time-outs here, as it runs outside the main thread.
    curl.curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    const CURLcode r = curl.curl_easy_perform(c.get());
    return r == CURLE_OK ? QString() : failure(r, t, login);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("文件不存在：") + path);
    return f.readAll();
}

// Writes bytes as a file of the publish folder; its path.
QString writeFile(const QString &name, const QByteArray &bytes)
{
    // name is joined as it stands, so callers pass a bare file name without folders.
    const QString path = PublishFolder() + QLatin1Char('/') + name;
    QFile f(path);
    // A short write, on a full disk for example, counts as a failure, so that no truncated file is
    // uploaded.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw DbError(QStringLiteral("无法写入文件：") + path);
    return path;
}

QString text(const qdb::Result &r, int row, const char *column)
{
    return r.value(row, QString::fromLatin1(column)).toString();
}

// "Update WXMsgData Set URL=..." of the local message.
void SetMsgUrl(qdb::Connection &local, const QString &msgID, const QString &url)
{
    local.execute(QStringLiteral("Update WXMsgData Set URL=? Where MsgID=?"), {url, msgID});
}

// The hosted row of the message replaced.
void CopyMsgToHost(qdb::Connection &hosted, const qdb::Result &msg, const QString &wxNo, const QString &url)
{
    const QString msgID = text(msg, 0, "MsgID");
    // Deleting first lets a message be published again, whether or not the host already has it.
    // The pair belongs inside the caller's transaction, or a failed insert would lose the hosted
    // row.
    hosted.execute(QStringLiteral("Delete From WXMsgData Where WXNo=? And MsgID=?"), {wxNo, msgID});
    // url is passed separately because the URL in msg was read before the upload, and the local
    // row is updated last.
    hosted.execute(QStringLiteral("Insert into WXMsgData(WXNo,MsgID,MsgType,MTetx,MUrl,Tittle,URL,Subscribe) "
                                  "values(?,?,?,?,?,?,?,?)"),
                   {wxNo, msgID, msg.value(0, QStringLiteral("MsgType")).toInt(), msg.value(0, QStringLiteral("MTetx")),
                    msg.value(0, QStringLiteral("MUrl")), msg.value(0, QStringLiteral("Tittle")), url,
                    msg.value(0, QStringLiteral("Subscribe")).toInt()});
}

void onHost(const std::function<void()> &work) { RunOnHost(work); }

} // namespace

// Marks database errors as the hosted server's, so the operator can tell them from local ones.
// Other exceptions pass through unchanged.
void RunOnHost(const std::function<void()> &work)
{
    try {
        work();
    } catch (const DbError &e) {
        throw DbError(QStringLiteral("托管服务器：") + e.message());
    }
}

void OpenHosted(qdb::Connection &hosted, bool use2)
{
    QString why;
    // The false result becomes an exception, so callers can use the connection without a check of
    // their own.
    if (!ConnectWebDatabase(hosted, use2, &why))
        throw DbError(QStringLiteral("无法连接到托管服务器的数据库：") + why);
}

// Joins two sources: host, user and password come from the fetched description, the port from
// HostedService. A missing ip2 ends the publishing before anything is uploaded.
FtpLogin ReadFtpLogin()
{
    const HostedDescription d = FetchHostedDescription(2);
    if (d.ip2.isEmpty())
        throw DbError(QStringLiteral("托管服务说明没有给出 ip2"));
    FtpLogin l;
    // the host of ip2; a port written there is the database's
    l.host = qdb::ConnectParams::fromServerName(d.ip2, QString(), QString(), QString()).host;
    l.port = HostedService().ftpPort;
    l.user = d.user;
    l.password = d.userpassword;
    return l;
}

// Returns only when the transfer has ended, but events are processed meanwhile, so timers and
// queued calls of the program can run inside this call.
void FtpPutFile(const FtpLogin &login, const QString &wxNo, const QString &remoteName, const QString &localPath)
{
    static CurlGlobal global;
    const QByteArray data = readFile(localPath);
    // An IPv6 address contains colons itself; the brackets keep them apart from the port.
    const QString host = login.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + login.host + QLatin1Char(']')
                                                                : login.host;
    // Both names go through segment, so blanks or Chinese characters cannot break the address: 中
    // has the GBK bytes D6 D0 and becomes %D6%D0.
    const QByteArray url = "ftp://" + host.toUtf8() + ':' + QByteArray::number(login.port) + "/dovurud/wx/" +
                           segment(wxNo) + '/' + segment(remoteName);
    QString error;
    Transfer t;
    // The worker writes error and t through references. Reading error below is sound because
    // runTransfer has waited for the thread.
    runTransfer([&] { error = curlPut(login, url, data, t); }, t, remoteName, data.size());
    if (!error.isEmpty())
        throw DbError(QStringLiteral("上传文件 %1 失败：%2").arg(remoteName, error));
}

const FtpLimits &FtpTransferLimits() { return g_ftpLimits; }
void SetFtpTransferLimits(const FtpLimits &limits) { g_ftpLimits = limits; }

QString PublicAddress(const QString &wxNo, const QString &name)
{
    QString base = HostedService().webBase;
    // Trailing slashes are taken off so that exactly one stands before wx. The path below it
    // mirrors the folder FtpPutFile uploads to.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/wx/") + wxNo + QLatin1Char('/') + name;
}

QString PublishFolder()
{
    const QString dir = programDir() + QStringLiteral("/Temp/wx");
    QDir().mkpath(dir);
    return dir;
}

QString NewsImageName(const QString &msgID, const QString &newsNO, int n, const QString &localPath)
{
    // Message M1, article 2, n = 2 and a picture ending in .jpg give M1_2_2.jpg; the last four
    // characters of the path serve as the ending.
    return msgID + QLatin1Char('_') + newsNO + QLatin1Char('_') + QString::number(n) + localPath.right(4);
}

void PublishNewsImages(const FtpLogin &login, const QString &wxNo, const QString &msgID, const QString &newsNO,
                       QString &html)
{
    static const QString marker = QStringLiteral("IMG src=\"file:///");
    int n = 0;
    // Finds pictures whose src follows IMG directly and names a local file, in upper or lower
    // case. Pictures with a web address are left alone.
    for (qsizetype at = html.indexOf(marker, 0, Qt::CaseInsensitive); at >= 0;
         at = html.indexOf(marker, at, Qt::CaseInsensitive)) {
        const qsizetype begin = at + marker.size() - 8; // at "file:///"
        const qsizetype end = html.indexOf(QLatin1Char('"'), begin);
        if (end < 0)
            break;
        const QString src = html.mid(begin, end - begin);
        // QUrl turns the address into a path and decodes escapes such as %20, which a plain cut of
        // the text would leave in.
        const QString path = QUrl(src).toLocalFile();
        if (path.isEmpty() || !QFileInfo(path).isFile())
            throw DbError(QStringLiteral("文章的图片不存在：") + (path.isEmpty() ? src : path));
        // n rises with each picture found, so one used twice in an article is uploaded twice,
        // under two names.
        const QString name = NewsImageName(msgID, newsNO, n++, path);
        FtpPutFile(login, wxNo, name, path);
        const QString address = PublicAddress(wxNo, name);
        html.replace(begin, end - begin, address);
        // The new address differs in length from the old one, so the search goes on from its end
        // in the changed text.
        at = begin + address.size();
    }
}

QByteArray NewsPage(const QString &html)
{
    // The declared charset has to agree with the GBK bytes produced here; changing one means
    // changing the other.
    return qini::toGbkWithReferences(
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"gb2312\" /><meta name=\"viewport\" "
                       "content=\"width=device-width, initial-scale=1\" /><title>澜拓</title>") +
        html + QStringLiteral("</html>"));
}

QString WriteNewsPage(const FtpLogin &login, const QString &wxNo, const QString &msgID, const QString &newsNO,
                      const QString &html)
{
    const QString name = msgID + QLatin1Char('_') + newsNO + QStringLiteral(".html");
    // The page is written to the publish folder first because FtpPutFile takes its data from a
    // file.
    FtpPutFile(login, wxNo, name, writeFile(name, NewsPage(html)));
    return PublicAddress(wxNo, name);
}

void CopyWXSysSetToHost(qdb::Connection &hosted, const HostedSettings &s)
{
    onHost([&] {
        // One transaction, so a failed insert keeps the former settings row.
        qdb::inTransaction(hosted, [&] {
        hosted.execute(QStringLiteral("Delete From WXSysSet Where WXNo=?"), {s.wxNo});
        hosted.execute(QStringLiteral("Insert into WXSysSet(WXNo,ClientServer,ClientDBName,ClientSAPSW,QryK,QryS,QryVIP) "
                                      "values(?,?,?,?,?,?,?)"),
                       {s.wxNo, s.clientServer, s.clientDBName, s.clientSAPSW, s.qryK, s.qryS, s.qryVIP});
        });
    });
}

void CopyAutoReplyToHost(const QString &wxNo, const QString &msgID, const QString &code, const QString &formerCode,
                         bool use2)
{
    qdb::Connection hosted;
    OpenHosted(hosted, use2);
    onHost([&] {
        qdb::inTransaction(hosted, [&] {
        // When a code changes from A to B, both rows go: A would otherwise go on existing and B
        // could be there twice. A new reply has no former code, and the empty one is skipped.
        for (const QString &c : {formerCode, code})
            if (!c.isEmpty())
                hosted.execute(QStringLiteral("Delete From WXAutoReplay Where WXNo=? And ReciveCode=?"), {wxNo, c});
        hosted.execute(QStringLiteral("Insert into WXAutoReplay(WXNo,MsgID,ReciveCode) values(?,?,?)"),
                       {wxNo, msgID, code});
        });
    });
}

void DeleteAutoReplyOnHost(const QString &wxNo, const QString &code, bool use2)
{
    qdb::Connection hosted;
    OpenHosted(hosted, use2);
    onHost([&] {
        hosted.execute(QStringLiteral("Delete From WXAutoReplay Where WXNo=? And ReciveCode=?"), {wxNo, code});
    });
}

void PublishMessage(qdb::Connection &local, const QString &msgID, const QString &wxNo, bool use2)
{
    const FtpLogin login = ReadFtpLogin();
    const qdb::Result msg = local.query(QStringLiteral("Select * From WXMsgData Where MsgID=?"), {msgID});
    if (msg.rowCount() == 0)
        throw DbError(QStringLiteral("该消息已被删除"));
    // Kinds other than 2, 3 and 5 upload nothing; their row goes to the host with the URL it
    // already has.
    const int kind = msg.value(0, QStringLiteral("MsgType")).toInt();
    const QString memo = text(msg, 0, "Memo");
    QString url = text(msg, 0, "URL");

    // the uploads first
    struct Article {
        // Holds what the uploads of one article yielded until both databases are written; page and
        // cover are public addresses.
        QString newsNO, tittle, description, page, cover;
    };
    std::vector<Article> articles;
    if (kind == 2) { // picture
        const QString name = msgID + memo;
        FtpPutFile(login, wxNo, name, writeFile(name, msg.value(0, QStringLiteral("MPicture")).toByteArray()));
        url = PublicAddress(wxNo, name);
    } else if (kind == 5) { // voice: saved under its own file name, uploaded under the message's
        // fileName drops any folders from the title, which keeps the file inside the publish
        // folder. With nothing left, the message's own name is used.
        QString local = QFileInfo(text(msg, 0, "Tittle")).fileName();
        if (local.isEmpty())
            local = msgID + memo;
        const QString name = msgID + memo;
        FtpPutFile(login, wxNo, name, writeFile(local, msg.value(0, QStringLiteral("MMusic")).toByteArray()));
        url = PublicAddress(wxNo, name);
    } else if (kind == 3) { // news
        const qdb::Result news =
            local.query(QStringLiteral("Select * From WXNews Where MsgID=? Order By NewsNO"), {msgID});
        for (int i = 0; i < news.rowCount(); ++i) {
            Article a;
            a.newsNO = text(news, i, "NewsNO");
            a.tittle = text(news, i, "Tittle");
            a.description = text(news, i, "Description");
            QString html = text(news, i, "NewsContent");
            // Has to come before WriteNewsPage: it replaces the local picture addresses in html,
            // which a reader's browser could not open.
            PublishNewsImages(login, wxNo, msgID, a.newsNO, html);
            a.page = WriteNewsPage(login, wxNo, msgID, a.newsNO, html);
            const QByteArray cover = news.value(i, QStringLiteral("Picture")).toByteArray();
            // An article without a cover keeps an empty address, and that is what both databases
            // receive as PicUrl.
            if (!cover.isEmpty()) {
                const QString name = msgID + QLatin1Char('_') + a.newsNO + text(news, i, "Memo");
                FtpPutFile(login, wxNo, name, writeFile(name, cover));
                a.cover = PublicAddress(wxNo, name) + QLatin1Char(' ');
            }
            articles.push_back(a);
        }
    }

    // then the hosted rows, all or none
    qdb::Connection hosted;
    // Connecting only now means no hosted connection stands idle during long uploads.
    OpenHosted(hosted, use2);
    onHost([&] {
        qdb::inTransaction(hosted, [&] {
        if (kind == 3) {
            // Clears the message's articles as a whole, so one deleted locally since the last
            // publishing disappears from the host too.
            hosted.execute(QStringLiteral("Delete From WXNews Where WXNo=? And MsgID=?"), {wxNo, msgID});
            for (const Article &a : articles)
                hosted.execute(QStringLiteral("Insert into WXNews(NewsNO,MsgID,WXNo,Tittle,URL,Description,PicUrl) "
                                              "values(?,?,?,?,?,?,?)"),
                               {a.newsNO, msgID, wxNo, a.tittle, a.page, a.description, a.cover});
        }
        CopyMsgToHost(hosted, msg, wxNo, url);
        });
    });

    // and the addresses of the local rows
    qdb::inTransaction(local, [&] {
        // Runs after the hosted transaction has committed, and the two are not tied together: an
        // error here leaves the new hosted rows in place, and publishing again replaces them.
        if (kind == 2 || kind == 5)
            SetMsgUrl(local, msgID, url);
        for (const Article &a : articles)
            local.execute(QStringLiteral("Update WXNews Set Description=?, PicUrl=?, URL=? Where NewsNO=? And MsgID=?"),
                          {a.description, a.cover, a.page, a.newsNO, msgID});
    });
}

bool WXMediaUpload(const QString &msgID, QWidget *owner)
{
    TfrmMsg notice(owner);
    notice.Show();
    notice.setMessage(QStringLiteral("正在上传数据到服务器......"));
    try {
        PublishMessage(DMFM.PADOConnetion1, msgID, ProAndFunc::WXNo, ProAndFunc::Use2);
    } catch (const std::exception &e) {
        // Hidden first, so the notice does not stay up behind the error box.
        notice.hide();
        // A DbError carries its text as a QString; for other exceptions what() is read in the
        // local 8-bit encoding.
        const auto *db = dynamic_cast<const DbError *>(&e);
        ShowMessageBox({QStringLiteral("错误"),
                        QStringLiteral("上传出错！原因：") + (db ? db->message() : QString::fromLocal8Bit(e.what())),
                        MsgIcon::Error});
        // The operator has already seen the cause, so the caller need not report it again.
        return false;
    }
    return true;
}

} // namespace wx
