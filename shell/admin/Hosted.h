#pragma once
// Hosted service: an account set kept on a database server run for the firm.
// The operator types a server name carrying the label "quendo." or "dovurud.";
// the program fetches the description of the hosted server ("db.xml") over
// HTTP, looks the name up in the hosted directory (table JBUser of the
// directory database: DnsName, IP, DBName, DBPSW) and connects where it says.
// The hosted server is a PostgreSQL server reached like any other.
#include "platform/db/Connection.h"

#include <QString>

// Where the descriptions are fetched. From section "HostedService" of
// ConfigServer.ini (keys Location1 and Location2, the base addresses of the two
// web locations, and TimeOut in seconds, default 15) unless set by code. The
// WeChat publishing also reads FtpPort (the port of the FTP server at the host
// of ip2, default 21: a port written in ip2 is the database's) and WebBase (the
// web address that serves the FTP folder "dovurud").
struct HostedServiceSettings {
    QString location1; // e.g. "http://host/": the file is location1 + "UploadFile/db.xml"
    QString location2; // location2 + "uploadfiles/db.xml"
    int timeoutMs = 15000;
    int ftpPort = 21;
    QString webBase = {}; // e.g. "http://host": a published file is webBase + "/wx/" + WXNo + "/" + name
};
HostedServiceSettings &HostedService();
void SetHostedService(const HostedServiceSettings &s);

// The description's root element children.
struct HostedDescription {
    QString ip, ip2, dbname, sa, password, user, userpassword;
};
// Fetches and reads the description of location 1 or 2. A location that cannot
// be reached in time, answers with an error, or a description without ip,
// dbname, sa or password throws qdb::DbError.
HostedDescription FetchHostedDescription(int location);

// ip (or ip2 when UseIp2), dbname, sa and password of the first / second
// location; errors throw qdb::DbError.
void ReadDbXml(QString &Ip, QString &DBName, QString &SaUser, bool UseIp2, QString &Password);
void ReadDbXml2(QString &Ip, QString &DBName, QString &SaUser, bool UseIp2, QString &Password);

// What a server name's labels select: the first rule that holds of "ends with
// quendo." (location 1, ip2), "begins with quendo." (1, ip), "ends with
// dovurud." (2, ip2), "begins with dovurud." (2, ip). The lookup name is the
// name without its trailing label, else the whole name.
struct HostedRule {
    bool hosted = false; // the name begins with a label
    int location = 0;
    bool useIp2 = false;
    QString lookupName;
};
HostedRule HostedRuleFor(const QString &Server);

// Resolves a hosted server name: HostedDBName cleared, NewServer := Server; for
// a labelled name the directory row of the lookup name decides: with a DBName
// the connection goes to the chosen address, that catalog and the hosted login
// (whose password is given only when Password equals the row's DBPSW; any
// other gives a password the server refuses), and HostedDBName := DBName; with
// only an IP, NewServer := IP and the typed values stay; without a row nothing
// changes. The name reaches the directory as a bound value. Fetch and
// directory failures throw qdb::DbError (ConnectServer turns them into a failed
// connection).
void ResolveHostedServer(const QString &Server, QString &Catalog, QString &User, QString &NewServer,
                         QString &Password);

// Lets ConnectServer and TestServerConnection resolve hosted names. Called once
// at start-up.
void InstallHostedServerResolver();

// Opens conn on the hosted web database of the second location (ip2 when
// UseIp2): an open conn is closed first, time-outs 53 s and 1800 s. True when it
// opened; false on any failure, the fetch included, with the reason in why
// (the setting that is missing, the description refused, the server's answer).
bool ConnectWebDatabase(qdb::Connection &conn, bool UseIp2, QString *why = nullptr);
