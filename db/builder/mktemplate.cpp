// Builds the account-set template from the scripts under db/account: a database
// of its own (copied for new account sets and test databases) and its backup
// archive "Data/Tova.dat" in the program folder; beside it the file of default
// rows "Data/Tova.MDB" (the rows the system reset puts back, taken from the
// template) and the demo set "Data/yszt.dat" (the template with the scripts
// under db/demo).
//
//   mktemplate <program folder> <script folder> <archive> [<demo scripts> <demo archive> <defaults file>]
#include "platform/db/Connection.h"
#include "platform/db/SqlScript.h"
#include "platform/sqlite/LocalDb.h"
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

static QStringList scriptsIn(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.sql")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        const QString fa = QFileInfo(a).fileName(), fb = QFileInfo(b).fileName();
        return fa == fb ? a < b : fa < fb;
    });
    return files;
}

// Runs the scripts on the database; the failing script's name in the error.
static void runScripts(Connection &db, const QStringList &files)
{
    for (const QString &f : files) {
        try {
            runScript(db, readScriptFile(f));
        } catch (const DbError &e) {
            throw DbError(QStringLiteral("%1: %2 (%3)").arg(QFileInfo(f).fileName(), e.message(), e.detail()));
        }
    }
}

// pg_dump of a database into an archive, written beside it and renamed when complete.
static QString dumpTo(const ConnectParams &p, const QString &archive)
{
    QDir().mkpath(QFileInfo(archive).absolutePath());
    QProcess dump;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), p.password);
    dump.setProcessEnvironment(env);
    const QString host = p.host.isEmpty() || p.host == QLatin1String(".") ? QStringLiteral("127.0.0.1") : p.host;
    dump.start(QStringLiteral("pg_dump"), {QStringLiteral("-Fc"), QStringLiteral("--no-owner"), QStringLiteral("-h"), host,
                                           QStringLiteral("-p"), QString::number(p.port), QStringLiteral("-U"), p.user,
                                           QStringLiteral("-f"), archive + QStringLiteral(".part"), p.database});
    if (!dump.waitForFinished(600000) || dump.exitCode() != 0)
        return QStringLiteral("pg_dump: ") + QString::fromLocal8Bit(dump.readAllStandardError());
    QFile::remove(archive);
    if (!QFile::rename(archive + QStringLiteral(".part"), archive))
        return QStringLiteral("cannot write ") + archive;
    return QString();
}

// The default rows the system reset puts back: the client-relations code
// tables, the settlement accounts and the expense types of the template.
static QString writeDefaults(Connection &db, const QString &file)
{
    static const char *const tables[] = {"JBClientLevel", "KHBChanceLevel", "KHBClientKind", "KHBCreditLevel",
                                         "KHBIndustry",   "KHBInterviewType", "KHBSourece", "KHBStatus",
                                         "KHContactKind", "KHContactMeans", "JBAccountDetail", "JBExpenseType"};
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    try {
        qlocal::LocalDb out;
        out.open(part, qlocal::LocalDb::ReadWrite);
        out.begin();
        for (const char *t : tables)
            out.exportTable(db, QLatin1String(t));
        out.commit();
    } catch (const qlocal::LocalError &e) {
        return e.message();
    } catch (const DbError &e) {
        return e.message();
    }
    QFile::remove(file);
    return QFile::rename(part, file) ? QString() : QStringLiteral("cannot write ") + file;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4 && argc != 7)
        return fail(QStringLiteral("usage: mktemplate <program folder> <script folder> <archive> "
                                   "[<demo scripts> <demo archive> <defaults file>]"));
    const QString progDir = QString::fromLocal8Bit(argv[1]), scripts = QString::fromLocal8Bit(argv[2]),
                  archive = QString::fromLocal8Bit(argv[3]);
    const ServerConfig cfg = ServerConfig::read(progDir + QStringLiteral("/ConfigServer.ini"));

    const QStringList files = scriptsIn(scripts);

    const QString building = templateDatabase() + QStringLiteral("_build");
    try {
        Connection server;
        server.open(cfg.params(QStringLiteral("postgres")));
        server.execute(QStringLiteral("drop database if exists ") + building + QStringLiteral(" with (force)"));
        server.execute(QStringLiteral("create database ") + building + accountDatabaseOptions(server));

        Connection db;
        db.open(cfg.params(building));
        runScripts(db, files);
        db.close();

        // swap the fresh build in only now: a failed script leaves the last good template
        server.execute(QStringLiteral("drop database if exists ") + templateDatabase() + QStringLiteral(" with (force)"));
        server.execute(QStringLiteral("alter database ") + building + QStringLiteral(" rename to ") + templateDatabase());
    } catch (const DbError &e) {
        return fail(e.message());
    }

    if (const QString err = dumpTo(cfg.params(templateDatabase()), archive); !err.isEmpty())
        return fail(err);

    if (argc == 7) {
        const QString demoScripts = QString::fromLocal8Bit(argv[4]), demoArchive = QString::fromLocal8Bit(argv[5]),
                      defaults = QString::fromLocal8Bit(argv[6]);
        const QString demo = templateDatabase() + QStringLiteral("_demo");
        try {
            Connection server;
            server.open(cfg.params(QStringLiteral("postgres")));
            {
                Connection db;
                db.open(cfg.params(templateDatabase()));
                if (const QString err = writeDefaults(db, defaults); !err.isEmpty())
                    return fail(err);
            }
            server.execute(QStringLiteral("drop database if exists ") + demo + QStringLiteral(" with (force)"));
            server.execute(QStringLiteral("create database ") + demo + QStringLiteral(" template ") + templateDatabase());
            {
                Connection db;
                db.open(cfg.params(demo));
                runScripts(db, scriptsIn(demoScripts));
            }
            const QString err = dumpTo(cfg.params(demo), demoArchive);
            server.execute(QStringLiteral("drop database if exists ") + demo + QStringLiteral(" with (force)"));
            if (!err.isEmpty())
                return fail(err);
        } catch (const DbError &e) {
            return fail(e.message());
        }
    }
    printf("mktemplate: %d scripts, template %s, archive %s\n", int(files.size()), qPrintable(templateDatabase()),
           qPrintable(archive));
    return 0;
}
