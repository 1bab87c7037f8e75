#include "frontdesk/wx/Publish.h"

#include "platform/ini/Gbk.h"
#include "shell/admin/Hosted.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"
#include "shell/startup/Waiting.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include "platform/lazylib/Curl.h"

#include <cstring>
#include <memory>

using qdb::DbError;

namespace wx {

namespace {

// Runs fn on a thread of its own while this thread's event loop turns (the
// operator's notice animates, a server on this thread answers).
void runOffThread(const std::function<void()> &fn)
{
    std::unique_ptr<QThread> worker(QThread::create(fn));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
}

struct CurlGlobal {
    CurlGlobal() { dyn::curl().curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { dyn::curl().curl_global_cleanup(); }
};

// A path segment of an FTP address: the name's GBK bytes, percent-encoded.
QByteArray segment(const QString &name) { return qini::toGbk(name).toPercentEncoding(); }

struct Upload {
    const QByteArray *data;
    qsizetype sent = 0;
};

size_t readUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *u = static_cast<Upload *>(user);
    const size_t n = std::min(size * count, size_t(u->data->size() - u->sent));
    memcpy(buffer, u->data->constData() + u->sent, n);
    u->sent += qsizetype(n);
    return n;
}

// The transfer itself (on the worker thread): the server's answer on failure.
QString curlPut(const FtpLogin &login, const QByteArray &url, const QByteArray &data)
{
    std::unique_ptr<CURL, void (*)(CURL *)> c(dyn::curl().curl_easy_init(), dyn::curl().curl_easy_cleanup);
    if (!c)
        return QStringLiteral("无法启动FTP上传");
    char error[CURL_ERROR_SIZE] = {};
    Upload upload{&data};
    const QByteArray user = qini::toGbk(login.user), password = qini::toGbk(login.password);
    dyn::curl().curl_easy_setopt(c.get(), CURLOPT_URL, url.constData());
    dyn::curl().curl_easy_setopt(c.get(), CURLOPT_USERNAME, user.constData());
    dyn::curl().curl_easy_setopt(c.get(), CURLOPT_PASSWORD, password.constData());
    dyn::curl().curl_easy_setopt(c.get(), CURLOPT_UPLOAD, 1L);
    dyn::curl().curl_easy_setopt(c.get(), CURLOPT_READFUNCTION, readUpload);
    dyn::curl().curl_easy_setopt(c.get(), CURLOPT_READDATA, &upload);
    dyn::curl().curl_easy_setopt(c.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(data.size()));
    dyn::curl().curl_easy_setopt(c.get(), CURLOPT_FTPPORT, "-"); // active mode
    dyn::curl().curl_easy_setopt(c.get(), CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR));
    dyn::curl().curl_easy_setopt(c.get(), CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    dyn::curl().curl_easy_setopt(c.get(), CURLOPT_NOPROXY, "*");
    dyn::curl().curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT, 30L);
    dyn::curl().curl_easy_setopt(c.get(), CURLOPT_ACCEPTTIMEOUT_MS, 30000L);
    dyn::curl().curl_easy_setopt(c.get(), CURLOPT_FTP_RESPONSE_TIMEOUT, 60L);
    dyn::curl().curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    dyn::curl().curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, error);
    const CURLcode r = dyn::curl().curl_easy_perform(c.get());
    if (r == CURLE_OK)
        return QString();
    const QString text = QString::fromLocal8Bit(error).trimmed();
    return text.isEmpty() ? QString::fromLatin1(dyn::curl().curl_easy_strerror(r)) : text;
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
    const QString path = PublishFolder() + QLatin1Char('/') + name;
    QFile f(path);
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
    hosted.execute(QStringLiteral("Delete From WXMsgData Where WXNo=? And MsgID=?"), {wxNo, msgID});
    hosted.execute(QStringLiteral("Insert into WXMsgData(WXNo,MsgID,MsgType,MTetx,MUrl,Tittle,URL,Subscribe) "
                                  "values(?,?,?,?,?,?,?,?)"),
                   {wxNo, msgID, msg.value(0, QStringLiteral("MsgType")).toInt(), msg.value(0, QStringLiteral("MTetx")),
                    msg.value(0, QStringLiteral("MUrl")), msg.value(0, QStringLiteral("Tittle")), url,
                    msg.value(0, QStringLiteral("Subscribe")).toInt()});
}

void onHost(const std::function<void()> &work) { RunOnHost(work); }

} // namespace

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
    if (!ConnectWebDatabase(hosted, use2))
        throw DbError(QStringLiteral("无法连接到托管服务器的数据库"));
}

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

void FtpPutFile(const FtpLogin &login, const QString &wxNo, const QString &remoteName, const QString &localPath)
{
    static CurlGlobal global;
    const QByteArray data = readFile(localPath);
    const QString host = login.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + login.host + QLatin1Char(']')
                                                                : login.host;
    const QByteArray url = "ftp://" + host.toUtf8() + ':' + QByteArray::number(login.port) + "/dovurud/wx/" +
                           segment(wxNo) + '/' + segment(remoteName);
    QString error;
    runOffThread([&] { error = curlPut(login, url, data); });
    if (!error.isEmpty())
        throw DbError(QStringLiteral("上传文件 %1 失败：%2").arg(remoteName, error));
}

QString PublicAddress(const QString &wxNo, const QString &name)
{
    QString base = HostedService().webBase;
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
    return msgID + QLatin1Char('_') + newsNO + QLatin1Char('_') + QString::number(n) + localPath.right(4);
}

void PublishNewsImages(const FtpLogin &login, const QString &wxNo, const QString &msgID, const QString &newsNO,
                       QString &html)
{
    static const QString marker = QStringLiteral("IMG src=\"file:///");
    int n = 0;
    for (qsizetype at = html.indexOf(marker, 0, Qt::CaseInsensitive); at >= 0;
         at = html.indexOf(marker, at, Qt::CaseInsensitive)) {
        const qsizetype begin = at + marker.size() - 8; // at "file:///"
        const qsizetype end = html.indexOf(QLatin1Char('"'), begin);
        if (end < 0)
            break;
        const QString src = html.mid(begin, end - begin);
        const QString path = QUrl(src).toLocalFile();
        if (path.isEmpty() || !QFileInfo(path).isFile())
            throw DbError(QStringLiteral("文章的图片不存在：") + (path.isEmpty() ? src : path));
        const QString name = NewsImageName(msgID, newsNO, n++, path);
        FtpPutFile(login, wxNo, name, path);
        const QString address = PublicAddress(wxNo, name);
        html.replace(begin, end - begin, address);
        at = begin + address.size();
    }
}

QByteArray NewsPage(const QString &html)
{
    return qini::toGbkWithReferences(
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"gb2312\" /><meta name=\"viewport\" "
                       "content=\"width=device-width, initial-scale=1\" /><title>澜拓</title>") +
        html + QStringLiteral("</html>"));
}

QString WriteNewsPage(const FtpLogin &login, const QString &wxNo, const QString &msgID, const QString &newsNO,
                      const QString &html)
{
    const QString name = msgID + QLatin1Char('_') + newsNO + QStringLiteral(".html");
    FtpPutFile(login, wxNo, name, writeFile(name, NewsPage(html)));
    return PublicAddress(wxNo, name);
}

void CopyWXSysSetToHost(qdb::Connection &hosted, const HostedSettings &s)
{
    onHost([&] {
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
    const int kind = msg.value(0, QStringLiteral("MsgType")).toInt();
    const QString memo = text(msg, 0, "Memo");
    QString url = text(msg, 0, "URL");

    // the uploads first
    struct Article {
        QString newsNO, tittle, description, page, cover;
    };
    std::vector<Article> articles;
    if (kind == 2) { // picture
        const QString name = msgID + memo;
        FtpPutFile(login, wxNo, name, writeFile(name, msg.value(0, QStringLiteral("MPicture")).toByteArray()));
        url = PublicAddress(wxNo, name);
    } else if (kind == 5) { // voice: saved under its own file name, uploaded under the message's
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
            PublishNewsImages(login, wxNo, msgID, a.newsNO, html);
            a.page = WriteNewsPage(login, wxNo, msgID, a.newsNO, html);
            const QByteArray cover = news.value(i, QStringLiteral("Picture")).toByteArray();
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
    OpenHosted(hosted, use2);
    onHost([&] {
        qdb::inTransaction(hosted, [&] {
        if (kind == 3) {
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
        notice.hide();
        const auto *db = dynamic_cast<const DbError *>(&e);
        ShowMessageBox({QStringLiteral("错误"),
                        QStringLiteral("上传出错！原因：") + (db ? db->message() : QString::fromLocal8Bit(e.what())),
                        MsgIcon::Error});
        return false;
    }
    return true;
}

} // namespace wx
