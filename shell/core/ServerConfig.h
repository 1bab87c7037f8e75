#pragma once
#include "platform/db/Connection.h"

#include <QString>

// Section "服务器配置" of ConfigServer.ini: the server and the administrator login.
struct ServerConfig {
    QString server;   // 服务器名 ("" or "." is the local server)
    QString login;    // 管理员名
    QString password; // 管理员密码, decoded

    static ServerConfig read(const QString &iniPath);
    bool write(const QString &iniPath) const;
    qdb::ConnectParams params(const QString &database) const;
};

// The workstation's ConfigServer.ini: ProAndFunc::ConfigIniFile once the
// start-up has set it, else the file in the program folder.
QString configIniPath();

extern const QString kServerSection; // "服务器配置"

// The database the build makes from db/: new account sets and the test
// databases are copies of it.
// "quendo_template", or QUENDO_TEMPLATE_DB when set (a build of its own).
QString templateDatabase();
// The registry database that holds AccountInfo.
extern const QString kRegistryDatabase; // "msdb"

// CREATE DATABASE options of an account set: UTF-8, text sorted by the Chinese
// ICU collation where the server has it.
QString accountDatabaseOptions(qdb::Connection &server);
