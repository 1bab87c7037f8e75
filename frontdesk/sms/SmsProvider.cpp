/*
 * Reads how to reach the SMS provider's database and holds the queries run there. The settings are
 * loaded once from the ini file, or set through SetProvider, and ProviderParams turns them into
 * what ConnectSmsServer opens. The remaining functions work on a connection the caller has opened:
 * they read an account, insert message pieces and read back delivery states. They start no
 * transaction and catch no errors, so both are up to the caller.
 */
#include "frontdesk/sms/SmsProvider.h"

#include "platform/ini/IniFile.h"
#include "shell/core/ServerConfig.h"

#include <QHash>

#include <algorithm>

namespace sms {

namespace {

// The provider's server as the firm's contract names it.
const char *const kServer = "sms.quendo.cn";
const char *const kLogin = "quendosms";
const char *const kPassword = "Qd#Sms2014";
constexpr int kPort = 1422;

// The flag tells settings not yet read from settings that are merely empty.
struct Holder {
    ProviderSettings s;
    bool loaded = false;
};
// One instance for the whole program, created on the first call and so independent of the order in
// which globals are set up.
Holder &holder()
{
    static Holder h;
    return h;
}

std::optional<SmsAccount> accountOf(const qdb::Result &r)
{
    // No row means that the account is unknown, which callers must keep apart from an account with
    // a balance of zero. Amounts that cannot be read become a default Decimal.
    if (r.rowCount() == 0)
        return std::nullopt;
    SmsAccount a;
    a.Amount = qdb::Decimal::fromVariant(r.value(0, QStringLiteral("Amount"))).value_or(qdb::Decimal());
    a.Price = qdb::Decimal::fromVariant(r.value(0, QStringLiteral("Price"))).value_or(qdb::Decimal());
    a.Quantity = r.value(0, QStringLiteral("Quantity")).toLongLong();
    return a;
}

} // namespace

ProviderSettings ReadProviderSettings(const QString &iniPath)
{
    const IniFile f(iniPath);
    const QString section = QStringLiteral("SmsProvider");
    ProviderSettings s;
    // Each key falls back on its own, so an ini file may override just one of them. Catalog alone
    // has no default here.
    s.server = f.readString(section, QStringLiteral("Server"), QLatin1String(kServer));
    s.port = f.readInteger(section, QStringLiteral("Port"), kPort);
    s.login = f.readString(section, QStringLiteral("Login"), QLatin1String(kLogin));
    s.password = f.readString(section, QStringLiteral("Password"), QLatin1String(kPassword));
    s.database = f.readString(section, QStringLiteral("Catalog"));
    return s;
}

const ProviderSettings &Provider()
{
    Holder &h = holder();
    if (!h.loaded) {
        h.s = ReadProviderSettings(configIniPath());
        h.loaded = true;
    }
    return h.s;
}

void SetProvider(const ProviderSettings &settings)
{
    holder().s = settings;
    // Marks the settings as loaded; without it the next Provider call would replace them with
    // those of the ini file.
    holder().loaded = true;
}

qdb::ConnectParams ProviderParams()
{
    const ProviderSettings &s = Provider();
    qdb::ConnectParams p;
    p.host = s.server;
    p.port = s.port;
    p.user = s.login;
    p.password = s.password;
    // Taken through catalog() and not from the database field, which is empty when the ini file
    // names none.
    p.database = s.catalog();
    p.connectTimeout = 53;
    p.commandTimeout = 1800;
    return p;
}

} // namespace sms

bool ConnectSmsServer(qdb::Connection &conn, QString *error)
{
    // An open connection is dropped first, so the new one is made with the settings as they are
    // now.
    conn.close();
    return conn.tryOpen(sms::ProviderParams(), error);
}

std::optional<sms::SmsAccount> CheckSmsAccount(qdb::Connection &conn, const QString &account, const QString &password)
{
    // Name and password must match the same row; no result does not tell which of them was wrong.
    return sms::accountOf(conn.query(QStringLiteral("Select Amount, Price, Quantity From SMUser where UserName=? And Psw=?"),
                                     {account, password}));
}

std::optional<sms::SmsAccount> ReadSmsBalance(qdb::Connection &conn, const QString &account)
{
    // Looks up by name alone, for the audit, where only the balance is of interest.
    return sms::accountOf(
        conn.query(QStringLiteral("Select Amount, Price, Quantity from SMUSer Where UserName=?"), {account}));
}

void InsertSmsPieces(qdb::Connection &conn, const QString &account, const std::vector<sms::SmsPiece> &pieces)
{
    // in statements of at most 1000 rows (seven values each)
    constexpr size_t kRows = 1000;
    // 2500 pieces go out as rows 0 to 999, 1000 to 1999 and 2000 to 2499; with no pieces nothing
    // is executed. A failure in a later statement leaves the earlier ones in place unless the
    // caller has opened a transaction.
    for (size_t from = 0; from < pieces.size(); from += kRows) {
        const size_t to = std::min(pieces.size(), from + kRows);
        QString sql = QStringLiteral(
            "Insert Into SMSent(UserName,SendPhone,MSG,DingShi,Status,SendTime,OrderNo,SerailNo) Values ");
        QVariantList params;
        params.reserve(int((to - from) * 7));
        for (size_t i = from; i < to; ++i) {
            const sms::SmsPiece &p = pieces[i];
            if (i > from)
                sql += QLatin1Char(',');
            // Eight columns but seven placeholders, as Status starts as a literal 0. The values
            // below must keep the order of the column list.
            sql += QStringLiteral("(?,?,?,?,0,?,?,?)");
            params << account << p.phone << p.text << p.dingShi << p.sendTime << p.orderNo << p.serialNo;
        }
        conn.execute(sql, params);
    }
}

std::vector<sms::DeliveryState> ReadDeliveryStates(qdb::Connection &conn, const QString &account,
                                                   const QString &orderNo)
{
    // Rows without a line number, and rows with neither status nor memo, are left out, so an empty
    // result means that there is nothing to copy yet.
    const qdb::Result r = conn.query(
        QStringLiteral("Select SerailNo, Coalesce(Status,0) As Status, Memo From SMSent Where UserName=? and OrderNo=? "
                       "and Coalesce(SerailNo,0)<>0 And (Coalesce(Status,0)<>0 or Coalesce(Memo,'')<>'')"),
        {account, orderNo});
    // one state per line: a bill sent again has several rows of a line, the
    // last one read counts
    std::vector<sms::DeliveryState> out;
    QHash<int, size_t> index;
    for (int i = 0; i < r.rowCount(); ++i) {
        const sms::DeliveryState s{r.value(i, 0).toInt(), r.value(i, 1).toInt(), r.value(i, 2).toString()};
        if (const auto it = index.constFind(s.serialNo); it != index.constEnd()) {
            out[*it] = s;
        } else {
            index.insert(s.serialNo, out.size());
            out.push_back(s);
        }
    }
    return out;
}
