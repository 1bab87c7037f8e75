// Builds the account-set template from the scripts under db/account: a database
// of its own (copied for new account sets and test databases) and its backup
// archive "Data/Tova.dat" in the program folder; beside it the file of default
// rows "Data/Tova.MDB" (the rows the system reset puts back, taken from the
// template) and the demo set "Data/yszt.dat" (the template with the scripts
// under db/demo). With --versions the template records the data versions of
// db/upgrade/versions (UpgradeVersions.h) in XTUpgrade, and with --package it
// is written out as the upgrade package "Upgrade.dat" that brings a set of an
// earlier build to it. The template lists its own objects in XTSystemObjects,
// with those of every template before the list (db/upgrade/earlier-objects,
// beside the version list): an upgrade tells the firm's own objects by them.
// With --objects it only prints the identities of the objects of the template
// the scripts make (scripts/earlier-objects.sh gathers them over the
// history).
//
//   mktemplate [--versions=<list>] [--package=<file>] <program folder> <script folder> <archive>
//              [<demo scripts> <demo archive> <defaults file>]
//   mktemplate --objects <program folder> <script folder>
#include "UpgradeVersions.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlScript.h"
#include "platform/sqlite/LocalDb.h"
#include "shell/admin/UpgradePackage.h"
#include "shell/core/ServerConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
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

// A database of the name made afresh (dropped first, when there) and the
// scripts run on it; db is left open on it.
static void makeFromScripts(Connection &server, const ServerConfig &cfg, const QString &name, const QStringList &files,
                            Connection &db)
{
    server.execute(QStringLiteral("drop database if exists ") + name + QStringLiteral(" with (force)"));
    server.execute(QStringLiteral("create database ") + name + accountDatabaseOptions(server));
    db.open(cfg.params(name));
    runScripts(db, files);
}

// One XTUpgrade row per version of the list, with its conversion script as
// the version's table script.
static QString recordVersions(Connection &db, const QString &list)
{
    QString error;
    const std::vector<upgradeversions::Version> versions = upgradeversions::Read(list, &error);
    if (!error.isEmpty())
        return error;
    for (const upgradeversions::Version &v : versions) {
        QString script;
        if (!v.conversion.isEmpty())
            script = readScriptFile(QFileInfo(list).dir().filePath(v.conversion));
        db.execute(QStringLiteral("insert into XTUpgrade (UpgradeID, CurrVersion, UpgradeDate, TableSQL, Description) "
                                  "select coalesce(max(UpgradeID), 0) + 1, cast(? as numeric), cast(? as date), ?, ? "
                                  "from XTUpgrade"),
                   {v.text, v.date, script.isEmpty() ? QVariant() : QVariant(script), v.description});
    }
    return QString();
}

// Writes the package of the template beside the file and renames it when complete.
static QString writePackage(Connection &db, const QString &file)
{
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    try {
        admin::ExportUpgradeTables(db, part);
    } catch (const DbError &e) {
        return e.message();
    } catch (const qlocal::LocalError &e) {
        return e.message();
    }
    QFile::remove(file);
    return QFile::rename(part, file) ? QString() : QStringLiteral("cannot write ") + file;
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

// The identities of earlier templates' objects, one a line ("#" lines and
// blank ones left out); none without the file.
static QStringList earlierObjects(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith(QLatin1Char('#')))
            out << t;
    }
    return out;
}

// --objects: the template of the scripts made in a database of its own,
// its objects printed, the database dropped.
static int listObjects(const QString &progDir, const QString &scripts)
{
    const ServerConfig cfg = ServerConfig::read(progDir + QStringLiteral("/ConfigServer.ini"));
    const QString scratch = templateDatabase() + QStringLiteral("_objects");
    try {
        Connection server;
        server.open(cfg.params(QStringLiteral("postgres")));
        QStringList objects;
        QString error;
        try {
            Connection db;
            makeFromScripts(server, cfg, scratch, upgradeversions::Scripts(scripts), db);
            objects = admin::SystemObjectIdentities(db);
        } catch (const DbError &e) {
            error = e.message();
        }
        server.execute(QStringLiteral("drop database if exists ") + scratch + QStringLiteral(" with (force)"));
        if (!error.isEmpty())
            return fail(error);
        for (const QString &o : objects)
            printf("%s\n", o.toUtf8().constData());
    } catch (const DbError &e) {
        return fail(e.message());
    }
    return 0;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString versionList, package;
    QStringList args;
    bool objectsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--versions=")))
            versionList = a.mid(11);
        else if (a.startsWith(QLatin1String("--package=")))
            package = a.mid(10);
        else if (a == QLatin1String("--objects"))
            objectsOnly = true;
        else
            args << a;
    }
    if (objectsOnly)
        return args.size() == 2 ? listObjects(args[0], args[1])
                                : fail(QStringLiteral("usage: mktemplate --objects <program folder> <script folder>"));
    if (args.size() != 3 && args.size() != 6)
        return fail(QStringLiteral("usage: mktemplate [--versions=<list>] [--package=<file>] <program folder> "
                                   "<script folder> <archive> [<demo scripts> <demo archive> <defaults file>]"));
    const QString progDir = args[0], scripts = args[1], archive = args[2];
    const ServerConfig cfg = ServerConfig::read(progDir + QStringLiteral("/ConfigServer.ini"));

    const QStringList files = upgradeversions::Scripts(scripts);

    const QString building = templateDatabase() + QStringLiteral("_build");
    try {
        Connection server;
        server.open(cfg.params(QStringLiteral("postgres")));
        Connection db;
        makeFromScripts(server, cfg, building, files, db);
        if (!versionList.isEmpty())
            if (const QString err = recordVersions(db, versionList); !err.isEmpty())
                return fail(err);
        const QString earlier = QFileInfo(versionList).dir().filePath(QStringLiteral("earlier-objects"));
        admin::RecordSystemObjects(db, versionList.isEmpty() ? QStringList() : earlierObjects(earlier));
        db.close();

        // swap the fresh build in only now: a failed script leaves the last good template
        server.execute(QStringLiteral("drop database if exists ") + templateDatabase() + QStringLiteral(" with (force)"));
        server.execute(QStringLiteral("alter database ") + building + QStringLiteral(" rename to ") + templateDatabase());
    } catch (const DbError &e) {
        return fail(e.message());
    }

    if (const QString err = dumpTo(cfg.params(templateDatabase()), archive); !err.isEmpty())
        return fail(err);

    if (!package.isEmpty()) {
        try {
            Connection db;
            db.open(cfg.params(templateDatabase()));
            if (const QString err = writePackage(db, package); !err.isEmpty())
                return fail(err);
        } catch (const DbError &e) {
            return fail(e.message());
        }
    }

    if (args.size() == 6) {
        const QString demoScripts = args[3], demoArchive = args[4], defaults = args[5];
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
                runScripts(db, upgradeversions::Scripts(demoScripts));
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
