/*
 * Carries the server name and administrator login between an ini file and a database connection.
 * read fills a ServerConfig, write stores it and params turns it into the connect parameters for
 * one database. The password is plain in the struct and encoded in the file, so the two directions
 * must keep matching encodings. The remaining functions name the template database and build
 * account set options.
 */
#include "shell/core/ServerConfig.h"
#include "shell/core/Password.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"
#include "platform/ini/IniFile.h"

#include <QFile>

const QString kServerSection = QStringLiteral("服务器配置");

QString configIniPath()
{
    return ProAndFunc::ConfigIniFile.isEmpty() ? programFile(QStringLiteral("ConfigServer.ini"))
                                               : ProAndFunc::ConfigIniFile;
}

ServerConfig ServerConfig::read(const QString &iniPath)
{
    IniFile ini(iniPath);
    ServerConfig c;
    c.server = ini.readString(kServerSection, QStringLiteral("服务器名"));
    c.login = ini.readString(kServerSection, QStringLiteral("管理员名"));
    c.password = DecodePassword(ini.readString(kServerSection, QStringLiteral("管理员密码")));
    return c;
}

// && stops at the first failure: the password goes last, so it is not written when the permissions
// could not be set.
bool ServerConfig::write(const QString &iniPath) const
{
    IniFile ini(iniPath);
    // the password's encoding is reversible: the file is its owner's to read
    // (written again, it keeps these permissions)
    return ini.writeString(kServerSection, QStringLiteral("服务器名"), server) &&
           QFile::setPermissions(iniPath, QFile::ReadOwner | QFile::WriteOwner) &&
           ini.writeString(kServerSection, QStringLiteral("管理员名"), login) &&
           ini.writeString(kServerSection, QStringLiteral("管理员密码"), EncodePassword(password));
}

qdb::ConnectParams ServerConfig::params(const QString &database) const
{
    return qdb::ConnectParams::fromServerName(server, login, password, database);
}

QString templateDatabase()
{
    const QString env = qEnvironmentVariable("QUENDO_TEMPLATE_DB");
    return env.isEmpty() ? QStringLiteral("quendo_template") : env;
}
const QString kRegistryDatabase = QStringLiteral("msdb");

// The text starts with a space, ready to follow a database name. template0 is needed because
// PostgreSQL refuses an encoding or locale that differs from any other template's.
QString accountDatabaseOptions(qdb::Connection &server)
{
    const bool icu = server.scalar(QStringLiteral("select count(*) from pg_collation where collprovider='i' and collname='zh-Hans-CN-x-icu'")).toInt() > 0;
    if (icu)
        return QStringLiteral(" template template0 encoding 'UTF8' locale_provider icu icu_locale 'zh-Hans-CN' locale 'C.UTF-8'");
    return QStringLiteral(" template template0 encoding 'UTF8' locale 'C.UTF-8'");
}
