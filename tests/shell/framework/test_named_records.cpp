// A save and a delete at another workstation of what the save's rows name,
// for every kind the declaration of what names what holds
// (db/account/990_delete_guards.sql): whichever comes first, not both
// succeed, and a save refused names the record it names.
#include "platform/db/DataSet.h"
#include "shell/framework/NamedRecords.h"
#include "tests/shell/framework/FwFixture.h"
#include "tests/support/NamingRows.h"

#include <QDateTime>
#include <QThread>
#include <future>
#include <thread>

namespace {

class NamedRecordsTest : public FwTest {
protected:
    // Waits (at most 30 s) until a session of the database waits for a lock.
    static void waitForALockWait()
    {
        qdb::Connection c;
        c.open(testdb::params());
        for (int i = 0; i < 3000; ++i) {
            if (c.scalar(QStringLiteral("select count(*) from pg_stat_activity where datname=current_database()"
                                        " and wait_event_type='Lock'"))
                    .toInt() > 0)
                return;
            QThread::msleep(10);
        }
        ADD_FAILURE() << "no session waits for a lock";
    }

    // One kind and a table naming it: the record, and a row of that table
    // naming it saved as a form saves (the rows it writes locked with the
    // write, the write sent with the COMMIT).
    struct Kind {
        naming::Pair pair;
        QString key;
    };
    void addRecord(const Kind &k) { exec(naming::insertRow(db(), k.pair.base, k.pair.key, k.key)); }
    void removeAll(const Kind &k)
    {
        exec(QStringLiteral("delete from %1 where %2 = ?").arg(k.pair.table, k.pair.column), {k.key});
        exec(QStringLiteral("delete from %1 where %2 = ?").arg(k.pair.base, k.pair.key), {k.key});
    }
    int stored(const Kind &k)
    {
        return scalar(QStringLiteral("select count(*) from %1 where %2 = ?").arg(k.pair.table, k.pair.column), {k.key})
            .toInt();
    }
    int records(const Kind &k)
    {
        return scalar(QStringLiteral("select count(*) from %1 where %2 = ?").arg(k.pair.base, k.pair.key), {k.key})
            .toInt();
    }
    // The row to save, in a dataset of the naming table; only the column
    // under test counts (the values the table requires besides name nothing).
    std::unique_ptr<qdb::DataSet> rowNaming(const Kind &k)
    {
        auto ds = std::make_unique<qdb::DataSet>(&db());
        ds->open(QStringLiteral("select * from %1 where false").arg(k.pair.table));
        ds->append();
        const auto [columns, values] = naming::requiredColumns(db(), k.pair.table, {k.pair.column});
        const QStringList names = columns.split(QStringLiteral(", "), Qt::SkipEmptyParts);
        const QStringList given = values.split(QStringLiteral(", "), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < names.size(); ++i)
            ds->setValue(names[i], given[i] == QLatin1String("now()") ? QVariant(QDateTime::currentDateTime())
                                                                      : QVariant(QStringLiteral("1")));
        ds->setValue(k.pair.column, k.key);
        ds->post();
        return ds;
    }
    std::vector<fw::Written> written(const qdb::DataSet &ds, const Kind &k)
    {
        return {{&ds, k.pair.table, false, {k.pair.column}}};
    }
    // The save: true when stored; refused tells the refusal.
    bool save(qdb::DataSet &ds, const Kind &k, QString &refused)
    {
        const std::vector<fw::Named> named = fw::NamedBy(db(), written(ds, k));
        EXPECT_EQ(named.size(), 1u);
        try {
            qdb::inTransaction(db(), [&] {
                db().executeLater(fw::LockNamed(named), [](const qdb::Result &) {});
                ds.applyUpdatesLater(&db());
            });
            return true;
        } catch (const qdb::DbError &e) {
            EXPECT_EQ(e.sqlState(), fw::kNamedGone) << e.message().toStdString();
            int line = -1;
            refused = fw::GoneTextAfterRefusal(db(), written(ds, k), QStringLiteral("已删除："), line);
            return false;
        }
    }
};

} // namespace

// For every kind: the delete committed before the save; the delete not yet
// committed when the save is sent (the save waits for it); the save's lock
// taken before the delete (the delete waits for the save's COMMIT and its
// guard finds the row). The save refused names the record ("零售店“P9”"),
// nothing is stored; the delete refused keeps the record.
TEST_F(NamedRecordsTest, ASaveAndADeleteOfWhatItNamesNeverBothSucceedWhateverTheKind)
{
    // each kind once, named by a table holding only what it requires
    std::vector<Kind> kinds;
    for (const naming::Pair &p : naming::pairs(db())) {
        if (!p.goesWith.isEmpty() || naming::heldByForeignKey(db(), p) ||
            std::any_of(kinds.begin(), kinds.end(), [&p](const Kind &k) { return k.pair.base == p.base; }))
            continue;
        kinds.push_back({p, naming::keyFor(db(), p, QStringLiteral("Nk1"), QStringLiteral("9101"))});
    }
    ASSERT_EQ(int(kinds.size()),
              scalar(QStringLiteral("select count(*) from P_GuardedKinds() where to_regclass(BaseTable::text) is not null"))
                  .toInt());
    for (const Kind &k : kinds) {
        SCOPED_TRACE(QString(k.pair.base + QStringLiteral(" named by ") + k.pair.table + QLatin1Char('.') +
                             k.pair.column)
                         .toStdString());
        const QString told = k.pair.kindWord + QStringLiteral("“") + k.key + QStringLiteral("”");
        const QString byCode = k.pair.kindWord + QLatin1Char('[') + k.key + QLatin1Char(']');
        const auto namesIt = [&](const QString &refused) {
            return refused == QStringLiteral("已删除：\n") + told || refused == QStringLiteral("已删除：\n") + byCode;
        };
        const QString remove = QStringLiteral("delete from %1 where %2 = '%3'").arg(k.pair.base, k.pair.key, k.key);

        // the delete first, committed
        removeAll(k);
        addRecord(k);
        auto ds = rowNaming(k);
        qdb::Connection other;
        other.open(testdb::params());
        other.execute(remove);
        QString refused;
        EXPECT_FALSE(save(*ds, k, refused));
        EXPECT_TRUE(namesIt(refused)) << refused.toStdString();
        EXPECT_EQ(stored(k), 0);

        // the delete first, committed while the save waits for it
        addRecord(k);
        ds = rowNaming(k);
        other.begin();
        other.execute(remove);
        std::thread commitLater([&other] {
            waitForALockWait();
            other.commit();
        });
        refused.clear();
        EXPECT_FALSE(save(*ds, k, refused));
        commitLater.join();
        EXPECT_TRUE(namesIt(refused)) << refused.toStdString();
        EXPECT_EQ(stored(k), 0);
        EXPECT_EQ(records(k), 0);

        // the save first: the delete waits for its COMMIT, then is refused
        addRecord(k);
        ds = rowNaming(k);
        const std::vector<fw::Named> named = fw::NamedBy(db(), written(*ds, k));
        db().begin();
        db().query(fw::LockNamed(named).sql, fw::LockNamed(named).params);
        ds->applyUpdates(&db());
        QString deleted = QStringLiteral("not run");
        std::thread deleting([&] {
            qdb::Connection d;
            d.open(testdb::params());
            try {
                d.execute(remove);
                deleted.clear();
            } catch (const qdb::DbError &e) {
                deleted = e.message();
            }
        });
        waitForALockWait();
        db().commit();
        deleting.join();
        EXPECT_TRUE(deleted.contains(QStringLiteral("使用，不能删除"))) << deleted.toStdString();
        EXPECT_EQ(stored(k), 1);
        EXPECT_EQ(records(k), 1);
        removeAll(k);
    }
}
