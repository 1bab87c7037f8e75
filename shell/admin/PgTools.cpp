/*
 * Runs a PostgreSQL client program as a child process and waits for its end, in a local event loop
 * or, without an application object, by blocking. The connection options come from the connect
 * parameters and stand before the caller's arguments. A failure comes back as false with a text
 * from the tool's stderr or from the process state.
 */
#include "shell/admin/PgTools.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

QString ServerHost(const qdb::ConnectParams &p)
{
    const QString h = p.host.trimmed();
    if (h.isEmpty() || h == QLatin1String(".") || h.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("127.0.0.1");
    return h;
}

QString ToolDbArg(const QString &name)
{
    // Backslashes are doubled before the quotes are escaped, or the escape's own backslash would
    // be doubled too: a'b becomes dbname='a\'b'.
    QString n = name;
    n.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QStringLiteral("dbname='") + n + QLatin1Char('\'');
}

// The last lines a tool wrote to stderr: the reason of its failure.
static QString toolMessage(const QByteArray &err)
{
    QStringList lines = QString::fromLocal8Bit(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &l : lines)
        l = l.trimmed();
    if (lines.size() > 6)
        lines = lines.mid(lines.size() - 6);
    return lines.join(QLatin1Char('\n'));
}

bool RunPgTool(const QString &tool, const QStringList &args, const qdb::ConnectParams &p,
               const AdminProgress &progress, QString *error)
{
    auto fail = [&](const QString &msg) {
        if (error)
            *error = msg;
        return false;
    };
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        return fail(QStringLiteral("找不到程序 %1（请安装 PostgreSQL 客户端）").arg(tool));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), p.password);
    // libpq reads 0 as no time limit, so at least one second is passed.
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QString::number(std::max(1, p.connectTimeout)));
    env.insert(QStringLiteral("PGAPPNAME"), p.applicationName);
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.setProgram(path);
    // -w makes the tool fail instead of asking for a password, which nobody could type: its stdin
    // is the null device.
    proc.setArguments(QStringList{QStringLiteral("-h"), ServerHost(p), QStringLiteral("-p"), QString::number(p.port),
                                  QStringLiteral("-U"), p.user, QStringLiteral("-w")} +
                      args);
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.start();
    if (!proc.waitForStarted(-1))
        return fail(QStringLiteral("不能启动 %1：%2").arg(tool, proc.errorString()));

    if (QCoreApplication::instance()) {
        QEventLoop loop;
        QElapsedTimer clock;
        clock.start();
        QTimer tick;
        tick.setInterval(100);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (progress)
                progress(int(clock.elapsed()));
        });
        QObject::connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
        tick.start();
        // The tool may have ended before finished was connected; the loop would then wait for a
        // signal already past.
        if (proc.state() != QProcess::NotRunning)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        proc.waitForFinished(-1);
    }
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
        const QString msg = toolMessage(proc.readAllStandardError());
        return fail(msg.isEmpty() ? QStringLiteral("%1 异常结束（代码 %2）").arg(tool).arg(proc.exitCode()) : msg);
    }
    return true;
}
