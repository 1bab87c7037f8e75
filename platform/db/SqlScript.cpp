/*
 * Turns a script into batches and sends them over a connection in order. readScriptFile strips the
 * byte-order mark and carriage returns, splitBatches cuts the text at its GO lines, and runScript
 * executes the pieces, so the batches before a failing one have already run when the error is
 * thrown.
 */
#include "platform/db/SqlScript.h"

#include <QFile>

namespace qdb {

QStringList splitBatches(const QString &script)
{
    QStringList batches;
    QString cur;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // A text that did not come through readScriptFile may still have CRLF line ends, and
        // "GO\r" would not equal "go".
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.compare(QLatin1String("go"), Qt::CaseInsensitive) == 0) {
            if (!cur.trimmed().isEmpty())
                batches << cur;
            cur.clear();
            continue;
        }
        cur += line;
        cur += QLatin1Char('\n');
    }
    if (!cur.trimmed().isEmpty())
        batches << cur;
    return batches;
}

QString readScriptFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("不能打开脚本文件 %1：%2").arg(path, f.errorString()));
    QByteArray data = f.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QString s = QString::fromUtf8(data);
    s.remove(QLatin1Char('\r'));
    return s;
}

void runScript(Connection &conn, const QString &script)
{
    const QStringList batches = splitBatches(script);
    for (int i = 0; i < batches.size(); ++i) {
        try {
            conn.executeBatch(batches[i]);
        } catch (const DbError &e) {
            // Message, SQL state and lost-connection flag are carried over; the number counts from
            // 1 and skips empty batches, which are no longer in the list.
            throw DbError(e.message(), e.sqlState(),
                          QStringLiteral("第 %1 批语句出错").arg(i + 1) +
                              (e.detail().isEmpty() ? QString() : QStringLiteral("：") + e.detail()),
                          e.connectionLost());
        }
    }
}

} // namespace qdb
