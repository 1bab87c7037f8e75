// Builds the account-set template from the scripts under db/account: a database
// of its own (copied for new account sets and test databases) and its backup
// archive "Data/Tova.dat" in the program folder.
//
//   mktemplate <program folder> <script folder> <archive>
#include "platform/db/Connection.h"
#include "platform/db/SqlScript.h"
#include "shell/core/ServerConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>

using namespace qdb;

static int fail(const QString &msg)
{
    fprintf(stderr, "mktemplate: %s\n", qPrintable(msg));
    return 1;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return fail(QStringLiteral("usage: mktemplate <program folder> <script folder> <archive>"));
    const QString progDir = QString::fromLocal8Bit(argv[1]), scripts = QString::fromLocal8Bit(argv[2]),
                  archive = QString::fromLocal8Bit(argv[3]);
    const ServerConfig cfg = ServerConfig::read(progDir + QStringLiteral("/ConfigServer.ini"));

    QStringList files;
    QDirIterator it(scripts, {QStringLiteral("*.sql")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        const QString fa = QFileInfo(a).fileName(), fb = QFileInfo(b).fileName();
        return fa == fb ? a < b : fa < fb;
    });

    const QString building = templateDatabase() + QStringLiteral("_build");
    try {
        Connection server;
        server.open(cfg.params(QStringLiteral("postgres")));
        server.execute(QStringLiteral("drop database if exists ") + building + QStringLiteral(" with (force)"));
        server.execute(QStringLiteral("create database ") + building + accountDatabaseOptions(server));

        Connection db;
        db.open(cfg.params(building));
        for (const QString &f : files) {
            try {
                runScript(db, readScriptFile(f));
            } catch (const DbError &e) {
                return fail(QStringLiteral("%1: %2 (%3)").arg(QFileInfo(f).fileName(), e.message(), e.detail()));
            }
        }
        db.close();

        // swap the fresh build in only now: a failed script leaves the last good template
        server.execute(QStringLiteral("drop database if exists ") + templateDatabase() + QStringLiteral(" with (force)"));
        server.execute(QStringLiteral("alter database ") + building + QStringLiteral(" rename to ") + templateDatabase());
    } catch (const DbError &e) {
        return fail(e.message());
    }

    QDir().mkpath(QFileInfo(archive).absolutePath());
    const ConnectParams p = cfg.params(templateDatabase());
    QProcess dump;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), p.password);
    dump.setProcessEnvironment(env);
    const QString host = p.host.isEmpty() || p.host == QLatin1String(".") ? QStringLiteral("127.0.0.1") : p.host;
    dump.start(QStringLiteral("pg_dump"), {QStringLiteral("-Fc"), QStringLiteral("--no-owner"), QStringLiteral("-h"), host,
                                           QStringLiteral("-p"), QString::number(p.port), QStringLiteral("-U"), p.user,
                                           QStringLiteral("-f"), archive + QStringLiteral(".part"), templateDatabase()});
    if (!dump.waitForFinished(600000) || dump.exitCode() != 0)
        return fail(QStringLiteral("pg_dump: ") + QString::fromLocal8Bit(dump.readAllStandardError()));
    QFile::remove(archive);
    if (!QFile::rename(archive + QStringLiteral(".part"), archive))
        return fail(QStringLiteral("cannot write ") + archive);
    printf("mktemplate: %d scripts, template %s, archive %s\n", int(files.size()), qPrintable(templateDatabase()),
           qPrintable(archive));
    return 0;
}
