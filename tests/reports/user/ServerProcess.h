#pragma once
// A server process of the local server as the operating system shows it: its
// memory (/proc/<pid>/status), its data limit (/proc/<pid>/limits) and the
// lines it writes to the server's log (its standard error, where that is a
// file). Where the server runs elsewhere, or its processes may not be read
// from here, each says it does not know.
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace udrtest {

// In kB: the peak of the resident memory (VmHWM), the shared memory and the
// mapped files resident now (RssShmem, RssFile), the private writable memory
// the data limit counts (VmData); peak -1: unknown.
struct ProcessMemory {
    qint64 peakKb = -1, sharedKb = 0, fileKb = 0, dataKb = 0;
    bool known() const { return peakKb >= 0; }
};

inline ProcessMemory processMemory(int pid)
{
    ProcessMemory m;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return m;
    const QString text = QString::fromLatin1(status.readAll());
    const auto kb = [&](const char *field) -> qint64 {
        const QRegularExpression re(QStringLiteral("\\n%1:\\s*(\\d+) kB").arg(QLatin1String(field)));
        const QRegularExpressionMatch match = re.match(text);
        return match.hasMatch() ? match.captured(1).toLongLong() : -1;
    };
    m.peakKb = kb("VmHWM");
    m.sharedKb = std::max<qint64>(kb("RssShmem"), 0);
    m.fileKb = std::max<qint64>(kb("RssFile"), 0);
    m.dataKb = std::max<qint64>(kb("VmData"), 0);
    return m;
}

// The soft limit of the process's private writable memory in bytes
// (RLIMIT_DATA): -1 unlimited, -2 unknown.
inline qint64 softDataLimit(int pid)
{
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return -2;
    static const QRegularExpression row(QStringLiteral("Max data size\\s+(\\S+)"));
    const QRegularExpressionMatch m = row.match(QString::fromLatin1(limits.readAll()));
    if (!m.hasMatch())
        return -2;
    return m.captured(1) == QLatin1String("unlimited") ? -1 : m.captured(1).toLongLong();
}

// The server's log from now on, as the process pid writes it: the lines
// whose prefix names the process ("[pid]", as the server's log_line_prefix
// does by default on this system).
class ServerLog {
public:
    explicit ServerLog(int pid) : m_pid(pid)
    {
        const QFileInfo err(QStringLiteral("/proc/%1/fd/2").arg(pid));
        const QFileInfo file(err.symLinkTarget());
        if (file.isFile() && file.isReadable()) {
            m_path = file.absoluteFilePath();
            m_from = file.size();
        }
    }
    bool readable() const { return !m_path.isEmpty(); }
    // The process's lines written since the log was opened here.
    QStringList lines() const
    {
        QFile f(m_path);
        if (m_path.isEmpty() || !f.open(QIODevice::ReadOnly) || !f.seek(m_from))
            return {};
        const QString mine = QStringLiteral("[%1]").arg(m_pid);
        QStringList out;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.left(80).contains(mine.toLatin1()))
                out << QString::fromUtf8(line);
        return out;
    }

private:
    int m_pid;
    QString m_path;
    qint64 m_from = 0;
};

} // namespace udrtest
