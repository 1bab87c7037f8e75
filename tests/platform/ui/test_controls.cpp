#include "platform/ui/DataControls.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/WindowMessages.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace qui;
using qdb::DataSet;
using qdb::FieldType;

namespace {

void makeClients(DataSet &ds)
{
    ds.addField(QStringLiteral("ClientName"), FieldType::String);
    ds.addField(QStringLiteral("StopFlag"), FieldType::Integer);
    ds.addField(QStringLiteral("BirthDate"), FieldType::Date);
    ds.addField(QStringLiteral("StoreNo"), FieldType::String);
    ds.addField(QStringLiteral("Memo"), FieldType::String);
    ds.createDataSet();
}

void addClient(DataSet &ds, const QString &name, int stop, const QDate &birth, const QString &store)
{
    ds.append();
    ds.setValue(QStringLiteral("ClientName"), name);
    ds.setValue(QStringLiteral("StopFlag"), stop);
    if (birth.isValid())
        ds.setValue(QStringLiteral("BirthDate"), birth);
    ds.setValue(QStringLiteral("StoreNo"), store);
    ds.post();
}

} // namespace

TEST(DataControls, FollowTheRowAndWriteThroughTheDataSet)
{
    DataSet stores;
    stores.addField(QStringLiteral("StoreNo"), FieldType::String);
    stores.addField(QStringLiteral("StoreName"), FieldType::String);
    stores.createDataSet();
    for (auto [no, name] : {std::pair{"S1", "总仓"}, std::pair{"S2", "门店仓"}}) {
        stores.append();
        stores.setValue(QStringLiteral("StoreNo"), QString::fromLatin1(no));
        stores.setValue(QStringLiteral("StoreName"), QString::fromUtf8(name));
        stores.post();
    }
    DataSet ds;
    makeClients(ds);
    addClient(ds, QStringLiteral("甲公司"), 0, QDate(1980, 5, 1), QStringLiteral("S2"));
    addClient(ds, QStringLiteral("乙公司"), 1, QDate(), QStringLiteral("S1"));
    ds.first();

    QWidget form;
    DBEdit name(&form);
    DBCheckBox stop(&form);
    DBDateEdit birth(&form);
    DBLookupComboBox store(&form);
    DBMemo memo(&form);
    name.bind(&ds, QStringLiteral("ClientName"));
    stop.bind(&ds, QStringLiteral("StopFlag"));
    birth.bind(&ds, QStringLiteral("BirthDate"));
    store.setListSource(&stores, QStringLiteral("StoreNo"), QStringLiteral("StoreName"));
    store.bind(&ds, QStringLiteral("StoreNo"));
    memo.bind(&ds, QStringLiteral("Memo"));
    form.show();

    EXPECT_EQ(name.text(), QStringLiteral("甲公司"));
    EXPECT_FALSE(stop.isChecked());
    EXPECT_EQ(birth.value(), QDate(1980, 5, 1));
    EXPECT_EQ(store.currentText(), QStringLiteral("门店仓"));
    ds.next();
    EXPECT_EQ(name.text(), QStringLiteral("乙公司"));
    EXPECT_TRUE(stop.isChecked());
    EXPECT_TRUE(birth.isEmpty());
    EXPECT_EQ(store.currentText(), QStringLiteral("总仓"));

    // typing puts the row in edit state; the text is written when the edit is left
    name.setFocus();
    name.selectAll();
    QTest::keyClicks(&name, QStringLiteral("Bing"));
    EXPECT_EQ(ds.state(), DataSet::Edit);
    EXPECT_EQ(ds.value(QStringLiteral("ClientName")).toString(), QStringLiteral("乙公司"));
    QTest::keyClick(&name, Qt::Key_Return);
    EXPECT_EQ(ds.value(QStringLiteral("ClientName")).toString(), QStringLiteral("Bing"));

    // the check box writes 0/1, the lookup writes the key, the date edit empties to null
    stop.click();
    EXPECT_EQ(ds.value(QStringLiteral("StopFlag")).toInt(), 0);
    store.setCurrentIndex(1);
    Q_EMIT store.activated(1);
    EXPECT_EQ(ds.value(QStringLiteral("StoreNo")).toString(), QStringLiteral("S2"));
    ds.first();
    EXPECT_EQ(ds.value(QStringLiteral("ClientName")).toString(), QStringLiteral("甲公司"));
    EXPECT_EQ(birth.value(), QDate(1980, 5, 1));
    birth.setFocus();
    QTest::keyClick(&birth, Qt::Key_Delete);
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("BirthDate")).isNull());
    birth.setValue(QDate(1990, 1, 2));
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("BirthDate")).isNull()) << "code setting a value writes nothing";
    ds.next();

    // a pending memo text reaches the row through updateRecord before a post
    memo.setFocus();
    QTest::keyClicks(&memo, QStringLiteral("note"));
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("Memo")).isNull());
    EXPECT_TRUE(FieldDataLink::updateRecord(&ds));
    ds.post();
    EXPECT_EQ(ds.value(QStringLiteral("Memo")).toString(), QStringLiteral("note"));

    // cancel shows the row as it was
    ds.edit();
    name.setFocus();
    QTest::keyClicks(&name, QStringLiteral("X"));
    ds.cancel();
    EXPECT_EQ(name.text(), QStringLiteral("Bing"));
    ds.first();
    EXPECT_TRUE(birth.isEmpty());
}

TEST(DataControls, FirstEditOfAnEmptyDataSetAppendsTheRow)
{
    DataSet ds;
    makeClients(ds);
    QWidget form;
    DBEdit name(&form);
    DBCheckBox stop(&form);
    name.bind(&ds, QStringLiteral("ClientName"));
    stop.bind(&ds, QStringLiteral("StopFlag"));
    form.show();
    name.setFocus();
    QTest::keyClicks(&name, QStringLiteral("New"));
    EXPECT_EQ(ds.state(), DataSet::Insert);
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(name.text(), QStringLiteral("New")) << "the new row must not wipe what is being typed";
    stop.click();
    EXPECT_EQ(name.text(), QStringLiteral("New"));
    EXPECT_TRUE(FieldDataLink::updateRecord(&ds));
    ds.post();
    EXPECT_EQ(ds.value(QStringLiteral("ClientName")).toString(), QStringLiteral("New"));
    EXPECT_EQ(ds.value(QStringLiteral("StopFlag")).toInt(), 1);

    // a value the field refuses is reported and the control shows the field again
    QString reported;
    DataSetModel::setErrorReporter([&](const QString &m) { reported = m; });
    DBEdit flag(&form);
    flag.bind(&ds, QStringLiteral("StopFlag"));
    flag.setFocus();
    flag.selectAll();
    QTest::keyClicks(&flag, QStringLiteral("abc"));
    QTest::keyClick(&flag, Qt::Key_Return);
    DataSetModel::setErrorReporter(nullptr);
    EXPECT_FALSE(reported.isEmpty());
    EXPECT_EQ(flag.text(), QStringLiteral("1"));
}

namespace {
struct Receiver : QObject, MessageReceiver {
    QList<std::tuple<int, WPARAM, LPARAM>> got;
    LRESULT WndMessage(int msg, WPARAM w, LPARAM l) override
    {
        got << std::make_tuple(msg, w, l);
        return msg == WM_SELECTGOODS ? 1 : 0;
    }
};
} // namespace

TEST(WindowMessages, DeliveredSynchronouslyWithTheirNumbers)
{
    EXPECT_EQ(WM_STEPPROGRESS, 1026);
    EXPECT_EQ(WM_SELECTGOODS, 2136);
    EXPECT_EQ(WM_SELECTRECIPIENT, 2138);
    EXPECT_EQ(WM_REFRESHDATA, 2258);
    Receiver r;
    EXPECT_EQ(SendMessage(&r, WM_SELECTGOODS, 42, 2), 1);
    ASSERT_EQ(r.got.size(), 1);
    EXPECT_EQ(r.got[0], std::make_tuple(WM_SELECTGOODS, WPARAM(42), LPARAM(2)));
    QObject plain;
    EXPECT_EQ(SendMessage(&plain, WM_REFRESHDATA), 0);
    EXPECT_EQ(SendMessage(nullptr, WM_REFRESHDATA), 0);
}
