/*
 * Turns a database name into a 64-bit key and tries once, without waiting, for the advisory lock
 * of that key; the private connection stays open only while the claim is held.
 */
#include "shell/admin/NewSetClaim.h"

#include "shell/core/ProAndFunc.h"

#include <QCryptographicHash>

namespace admin {

NewSetClaim::NewSetClaim(const QString &dbName) : m_dbName(dbName)
{
    // a key of the name alone, the same on every workstation
    const QByteArray name = QByteArrayLiteral("quendo new set:") + NormalizeDBName(dbName).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(name, QCryptographicHash::Md5);
    qint64 key = 0;
    // The first 8 of the digest's 16 bytes, highest first, fill the bigint.
    for (int i = 0; i < 8; ++i)
        key = (key << 8) | quint8(digest.at(i));
    m_conn.open(RegistryConnection().params());
    m_held = m_conn.scalar(QStringLiteral("select pg_try_advisory_lock(?::bigint)"), {key}).toBool();
    if (!m_held)
        m_conn.close();
}

QString NameBeingMadeElsewhere(const QString &dbName)
{
    return QStringLiteral("另一台工作站正在创建数据库名为“%1”的帐套，请换一个数据库名或稍后再试！").arg(dbName);
}

} // namespace admin
