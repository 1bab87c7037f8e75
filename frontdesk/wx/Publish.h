#pragma once
// Publishing the WeChat account's replies to the hosted service. The hosted
// service answers WeChat users from the hosted database (db/hosted/wechat.sql)
// and serves pictures, voice files and news pages from a web folder that this
// system fills by FTP:
//
//   FTP    the host of ip2 of the hosted description (location 2), the port of
//          HostedService's FtpPort (21), the login user / userpassword; the
//          folder dovurud/wx/<WXNo> (made when missing); active mode, binary,
//          one connection per file, names in GBK.
//   web    HostedService's WebBase + "/wx/" + WXNo + "/" + the file's name.
//
// A publication uploads first, then replaces the hosted rows of the message
// (or code) in one transaction of the hosted connection, every value bound,
// then writes the public addresses into the local rows in one transaction of
// its own: a failure anywhere leaves the hosted rows and the local addresses
// as they were (files already uploaded stay on the server, to be replaced by
// the next publication). Hosted rows are keyed by WXNo and the message, or
// WXNo and the code a user sends. The files a publication makes (a message's
// picture or voice, the articles' covers and pages) are written to Temp/wx of
// the program folder before they are uploaded; the pictures inside an article
// are uploaded from where they are.
#include "platform/db/Connection.h"

#include <QString>
#include <functional>

class QWidget;

namespace wx {

// Opens hosted on the hosted database (its second address when use2); throws
// qdb::DbError when it cannot be reached.
void OpenHosted(qdb::Connection &hosted, bool use2);
// Runs work on a hosted connection: its failures (qdb::DbError) are told as
// failures of the hosted service, never as a lost connection of the account
// set's own.
void RunOnHost(const std::function<void()> &work);

// The FTP server and login of the hosted description.
struct FtpLogin {
    QString host;
    int port = 21;
    QString user, password;
};
// Reads the description of location 2 (throws qdb::DbError).
FtpLogin ReadFtpLogin();
// Stores the local file as remoteName in the folder dovurud/wx/<wxNo> of the
// FTP server, replacing a file of that name. The transfer runs on a thread of
// its own while the caller's event loop turns; one still running after a
// moment shows its progress in a modal window whose "停止" ends it. A
// transfer slower than the low-speed limit for its time, or longer than the
// overall limit, ends. Throws qdb::DbError with the cause: the server's
// answer, a time-out, the operator's stop.
void FtpPutFile(const FtpLogin &login, const QString &wxNo, const QString &remoteName, const QString &localPath);

// The limits of one file's transfer (tests lower them).
struct FtpLimits {
    int lowSpeedBytes = 1024;  // per second, ...
    int lowSpeedSeconds = 30;  // ... for this long
    int responseSeconds = 60;  // the server's answer to a command
    int totalSeconds = 600;    // the whole file
};
const FtpLimits &FtpTransferLimits();
void SetFtpTransferLimits(const FtpLimits &limits);

// The public address of an uploaded file.
QString PublicAddress(const QString &wxNo, const QString &name);
// Temp/wx of the program folder (made when missing): the files published.
QString PublishFolder();

// The name of an article's nth picture: MsgID_NewsNO_n and the last four
// characters of the local path (".jpg", "jpeg").
QString NewsImageName(const QString &msgID, const QString &newsNO, int n, const QString &localPath);
// Uploads the local pictures an article's HTML shows (<IMG src="file:///...">,
// in their order) and puts their public addresses in their place. A picture
// file that is missing stops it with its name.
void PublishNewsImages(const FtpLogin &login, const QString &wxNo, const QString &msgID, const QString &newsNO,
                       QString &html);
// The page of an article: its head, the article's HTML and "</html>", in GBK
// (characters without a GBK form as numeric character references).
QByteArray NewsPage(const QString &html);
// Writes the page MsgID_NewsNO.html and uploads it; its public address.
QString WriteNewsPage(const FtpLogin &login, const QString &wxNo, const QString &msgID, const QString &newsNO,
                      const QString &html);

// The hosted settings row of the account replaced (a transaction of hosted).
struct HostedSettings {
    QString wxNo, clientServer, clientDBName, clientSAPSW;
    int qryK = 0, qryS = 0, qryVIP = 0;
};
void CopyWXSysSetToHost(qdb::Connection &hosted, const HostedSettings &s);

// The hosted reply of a code: the rows of the code and of the code it had
// before an edit (formerCode) replaced by the one of the code.
void CopyAutoReplyToHost(const QString &wxNo, const QString &msgID, const QString &code, const QString &formerCode,
                         bool use2);
// The hosted reply of a code removed.
void DeleteAutoReplyOnHost(const QString &wxNo, const QString &code, bool use2);

// The publication of message msgID of the account (as above); local is the
// account set's connection. Throws qdb::DbError.
void PublishMessage(qdb::Connection &local, const QString &msgID, const QString &wxNo, bool use2);
// The operator's publication of a saved message: the notice "正在上传数据到服务器......"
// while it runs; a failure is told as "上传出错！原因：" + the cause. True when
// it was published.
bool WXMediaUpload(const QString &msgID, QWidget *owner = nullptr);

} // namespace wx
