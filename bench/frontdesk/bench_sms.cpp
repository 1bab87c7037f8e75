// The SMS bill against the provider's stand-in, each path against the bare
// statements that do the same work on the same two connections, in turns
// first in every repetition (bench/support/Paired.h):
//  - sending a bill of 1,000 recipients with a 100-character text (2,000
//    provider rows) through the window's audit, against the bare multi-row
//    INSERT of the same rows and the audit update;
//  - opening a sent bill of 1,000 lines whose delivery states changed,
//    against the bare header, lines and state reads and one batch update.
#include "bench/support/BenchLogin.h"
#include "bench/support/ModuleArea.h"
#include "bench/support/Paired.h"
#include "frontdesk/sms/SendMsg.h"
#include "frontdesk/sms/SmsProvider.h"
#include "platform/ui/MdiHost.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "tests/frontdesk/sms/SmsStandIn.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

namespace {

const int kRecipients = 1000;
// prepare() pastes this into its SQL unescaped, so it must stay free of quotes. Together with the
// sign it has to split into two pieces, or the check for 2,000 rows fails.
const QString kText = QString(100, QChar(0x559C));

qdb::Connection &db() { return DMFM.PADOConnetion1; }

using bench::settle;

// The bill B1000: 1,000 recipients, stored and unsent.
void prepare()
{
    // Both benchmarks call this; the flag keeps the second from inserting B1000 again.
    static bool done = false;
    if (done)
        return;
    BenchLogIn();
    // questions are answered Yes
    setMessageHandler([](const MessageRequest &r) { return r.buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Yes; });
    // Name and password must match those put into SMSet below; the bare statements use the same
    // name as a literal.
    smstest::StandIn::get().db().execute(QStringLiteral(
        "insert into SMUser (UserName, Psw, Amount, Price, Quantity) values ('firm','pw',100000,0.05,10000000)"));
    // Serial number and telephone come from the same counter, recipient 7 getting 13900000007. The
    // opening benchmark builds its provider rows by the same formula, so they line up with these.
    db().executeBatch(QStringLiteral(
        "insert into SMSet (Sign, CmpName, CmpPassword) values ('好店', 'firm', 'pw');"
        "insert into SMOrder (OrderNo, OrderDate, TypeNo, Memo, CheckFlag) values ('B1000', now(), '即时发送', '") +
        kText + QStringLiteral("', 0);"
        "insert into SMOrderMember (OrderNo, SerialNo, CardsCode, HolderName, Telephone, TimingDate)"
        " select 'B1000', i, 'K' || i, '会员' || i, '139' || lpad(i::text, 8, '0'), now() + interval '1 day'"
        " from generate_series(1, 1000) i;"
        "analyze SMOrderMember;"));
    ProAndFunc::OrgDptNo = QStringLiteral("1001");
    done = true;
}

using Area = bench::ModuleArea;

// The order number goes into the shared DrillOrderNo before the window is built, so it is in place
// for both the constructor and Show(). Callers end the window with Close() and settle(), not with
// delete.
TfrmSendMsg1 *openOn(const QString &no)
{
    ProAndFunc::DrillOrderNo = no;
    auto *f = new TfrmSendMsg1;
    f->Show();
    return f;
}

// The rows the sending writes, as the bare path writes them.
struct Row {
    QString phone, text;
    QDateTime at;
    int serial;
};
// Pairs every recipient with every piece of the text, keeping a recipient's pieces together: with
// two pieces, serial 1 fills rows 0 and 1, and serial 1000 rows 1998 and 1999. The sign must equal
// the one in SMSet, because it takes part in the split. A bill without recipients gives an empty
// list.
std::vector<Row> rowsOf(const QString &no, const QString &sign)
{
    std::vector<Row> rows;
    const qdb::Result r = db().query(
        QStringLiteral("select Telephone, TimingDate, SerialNo from SMOrderMember where OrderNo=? order by SerialNo"), {no});
    const QStringList pieces = sms::SplitSmsText(kText, sign);
    for (int i = 0; i < r.rowCount(); ++i)
        for (const QString &p : pieces)
            rows.push_back({r.value(i, 0).toString(), p, r.value(i, 1).toDateTime(), r.value(i, 2).toInt()});
    return rows;
}

void BM_SendBill1000(benchmark::State &state)
{
    prepare();
    Area area;
    qdb::Connection &provider = smstest::StandIn::get().db();
    TfrmSendMsg1 *f = openOn(QStringLiteral("B1000"));
    const auto reset = [&] {
        provider.execute(QStringLiteral("delete from SMSent"));
        db().execute(QStringLiteral("update SMOrder set CheckFlag=0, CheckMan=null, CheckDate=null where OrderNo='B1000'"));
    };
    // A connection of its own, opened before the turns so that connecting is not timed.
    qdb::Connection bare;
    bare.open(sms::ProviderParams());
    int written = 0;
    bench::alternate(
        state,
        [&] {
            reset();
            // The reset changed the bill in the database only, so the window loads it again,
            // untimed, before the audit.
            f->ShowOrder(QStringLiteral("B1000"));
            const double s = bench::timed([&] { f->bCheck->trigger(); });
            // Read before the next reset empties SMSent. Each turn overwrites it, so the final
            // check sees the last one.
            written = provider.scalar(QStringLiteral("select count(*) from SMSent")).toInt();
            return s;
        },
        [&] {
            reset();
            return bench::timed([&] {
                // Reading the recipients and splitting the text are part of the job, so they stay
                // inside the timing.
                const std::vector<Row> rows = rowsOf(QStringLiteral("B1000"), QStringLiteral("好店"));
                bare.begin();
                // The 2,000 rows go out as two statements of 1,000. At six parameters a row that
                // makes 6,000 each, well below PostgreSQL's limit of 65,535 per statement.
                for (size_t from = 0; from < rows.size(); from += 1000) {
                    QString sql = QStringLiteral("Insert Into SMSent(UserName,SendPhone,MSG,DingShi,Status,SendTime,"
                                                 "OrderNo,SerailNo) Values ");
                    QVariantList params;
                    for (size_t i = from; i < std::min(rows.size(), from + 1000); ++i) {
                        // The comma depends on from, not on 0, so each batch starts a fresh list.
                        // DingShi and Status are the literal zeros; the six placeholders must
                        // match the values appended next in number and order.
                        sql += (i > from ? QStringLiteral(",") : QString()) + QStringLiteral("(?,?,?,0,0,?,?,?)");
                        params << QStringLiteral("firm") << rows[i].phone << rows[i].text << rows[i].at
                               << QStringLiteral("B1000") << rows[i].serial;
                    }
                    bare.execute(sql, params);
                }
                // Two databases mean two transactions. The provider's rows are committed first, so
                // the bill is marked as sent only once they are stored.
                bare.commit();
                qdb::inTransaction(db(), [] {
                    db().execute(QStringLiteral("update SMOrder set CheckFlag=1, CheckMan=?, CheckDate=now() where "
                                                "OrderNo='B1000'"),
                                 {ProAndFunc::UserName});
                });
            });
        })
        .report(state, "send", "bare");
    f->Close();
    settle();
    if (written != 2 * kRecipients)
        state.SkipWithError("the sending did not write 2,000 rows");
}
BENCHMARK(BM_SendBill1000)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenSentBill1000(benchmark::State &state)
{
    prepare();
    Area area;
    qdb::Connection &provider = smstest::StandIn::get().db();
    // sent, and every line answered by the provider
    provider.execute(QStringLiteral("delete from SMSent"));
    // One answered row per bill line. Its Status 1 is what the count after each opening looks for
    // in ISSucess.
    provider.execute(QStringLiteral(
        "insert into SMSent (UserName, SendPhone, MSG, DingShi, Status, SendTime, OrderNo, SerailNo, Memo)"
        " select 'firm', '139' || lpad(i::text, 8, '0'), 'x', 0, 1, now(), 'B1000', i, '已送达' from generate_series(1, 1000) i"));
    // Marked before the window opens it, so the bill is loaded as a sent one from the start.
    db().execute(QStringLiteral("update SMOrder set CheckFlag=1 where OrderNo='B1000'"));
    TfrmSendMsg1 *f = openOn(QStringLiteral("B1000"));
    // the states as before they came back (not timed)
    const auto forget = [] { db().execute(QStringLiteral("update SMOrderMember set SendType=null, ISSucess=null")); };
    int copied = 0;
    bench::alternate(
        state,
        [&] {
            forget();
            const double s = bench::timed([&] { f->ShowOrder(QStringLiteral("B1000")); });
            // forget() has just nulled the states, so only those copied by this opening are
            // counted.
            copied = db().scalar(QStringLiteral("select count(*) from SMOrderMember where ISSucess=1")).toInt();
            return s;
        },
        [&] {
            forget();
            return bench::timed([&] {
                const qdb::Result h = db().query(QStringLiteral("Select a.* From SMOrder a where OrderNo=?"), {QStringLiteral("B1000")});
                const qdb::Result l = db().query(
                    QStringLiteral("Select a.* From SMOrderMember a where OrderNo=? Order By SerialNo"), {QStringLiteral("B1000")});
                const qdb::Result s = provider.query(
                    QStringLiteral("Select SerailNo, Coalesce(Status,0), Memo From SMSent Where UserName=? and OrderNo=?"),
                    {QStringLiteral("firm"), QStringLiteral("B1000")});
                // All states travel as one JSON text, so 1,000 lines need a single update.
                // json_to_recordset matches by name, so the keys s, st and m must equal its column
                // list; serial 7 becomes s 7, st 1.
                QJsonArray rows;
                for (int i = 0; i < s.rowCount(); ++i)
                    rows.append(QJsonObject{{QStringLiteral("s"), s.value(i, 0).toInt()},
                                            {QStringLiteral("st"), s.value(i, 1).toInt()},
                                            {QStringLiteral("m"), s.value(i, 2).toString()}});
                // Relies on one provider row per serial number, since an UPDATE takes just one of
                // several matches.
                db().execute(QStringLiteral("Update SMOrderMember m Set SendType=v.m, ISSucess=v.st From "
                                            "json_to_recordset(?::json) As v(s integer, st integer, m text) Where "
                                            "m.OrderNo=? And m.SerialNo=v.s"),
                             {QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)), QStringLiteral("B1000")});
                // Header and lines are read only for their cost; using their counts keeps the
                // results from looking unused to the optimizer.
                benchmark::DoNotOptimize(h.rowCount() + l.rowCount());
            });
        })
        .report(state, "open", "bare");
    f->Close();
    settle();
    // prepare() does not seed the provider a second time, so this belongs at the end of the last
    // benchmark that uses it.
    smstest::StandIn::get().drop();
    if (copied != kRecipients)
        state.SkipWithError("the opening did not copy 1,000 states");
}
BENCHMARK(BM_OpenSentBill1000)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
