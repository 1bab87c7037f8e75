// The client-relations record editors: required fields in order, the client a
// record belongs to, continued input, the contact persons offered, the ended
// cooperation with its client, and failures told by their cause.
#include "tests/basedata/crm/CrmFixture.h"

#include "basedata/crm/ClientRecords.h"
#include "basedata/crm/SaleChance.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

// Puts the record editors through the same steps, driven by the table kKinds, which pairs a
// function that builds an editor with its SQL key, table, key column and required fields. openFor
// builds one, gives it its client and opens it on a new or an existing record. The tests then fill
// boxes, click save and compare the messages, the focus and the stored rows. Some tests pick a
// kind by its position in kKinds, so its order matters: 0 is the contact, 1 the contact person and
// 6 the ended cooperation.
struct KindCase {
    const char *what;
    std::function<TfrmRootClientSet *(QWidget *)> make;
    const char *sqlKey, *table, *key;
    // required columns in test order, with their messages
    std::vector<std::pair<const char *, const char *>> required;
};

// Gives back a function and not an editor, so that one table can hold editors of different
// classes. kKinds is set up before any test runs, and a Qt widget cannot be created before the
// application object exists.
template <class E> std::function<TfrmRootClientSet *(QWidget *)> make()
{
    return [](QWidget *o) -> TfrmRootClientSet * { return new E(o); };
}

// The required fields must stand in the order in which the editor checks them, because the first
// test fills one and expects the message of the next. For a contact that means three refused
// saves, for CMeansNo, CKindNo and Content, and a fourth that succeeds.
const KindCase kKinds[] = {
    {"contact", make<TfrmContactEdit>(), "KH_SQLContact", "KHContact", "ContactNo",
     {{"CMeansNo", "联系人方式不能为空"}, {"CKindNo", "联系性质名称不能为空"}, {"Content", "联系内容不能为空"}}},
    {"contact person", make<TfrmContactManEdit>(), "KH_SQLContactMan", "KHContactMan", "LinkManNo",
     {{"LinkManCode", "联系人编号不能为空"}, {"LinkManName", "联系人名称不能为空"}}},
    {"service", make<TfrmKHServer>(), "KH_SQLSever", "KHServer", "KHSeverNo",
     {{"UserNo", "受理人编号不能为空"}, {"ServerContent", "服务内容不能为空"}}},
    {"return visit", make<TfrmKHInterview>(), "KH_SQLInterview", "KHInterview", "InteviewNo",
     {{"UserNo", "受理人编号不能为空"}, {"InterviewContent", "回访内容不能为空"}}},
    {"sales chance", make<TfrmKHSaleChance>(), "KH_SQLSaleChance", "KHSaleChance", "SaleChanceNo",
     {{"Theme", "主题不能为空"}, {"ChanceLevelNo", "机会等级不能为空"}}},
    {"contract", make<TfrmKHCompact>(), "KH_SQLCompact", "KHCompact", "CompactNo",
     {{"CompactName", "合同主题不能为空"}, {"CompactContent", "合同内容不能为空"}}},
    {"ended cooperation", make<TfrmKHStop>(), "KH_SQLStop", "KHStop", "StopNo", {{"Reasons", "终止原因不能为空"}}},
};

class RecordTest : public CrmTest {
protected:
    // Mode 1 with an empty key starts a new record; mode 2 with a key opens an existing one. The
    // client is set before open, so it is known when the record is set up.
    TfrmRootClientSet *openFor(const KindCase &k, const QString &client, int mode = 1, const QString &key = {})
    {
        TfrmRootClientSet *ed = k.make(owner.get());
        ed->strClientNo = client;
        open(*ed, QLatin1String(k.sqlKey), QLatin1String(k.table), QLatin1String(k.key), mode, key);
        return ed;
    }
};

} // namespace

TEST_F(RecordTest, EachKindAsksForItsFieldsInOrderAndSavesForItsClient)
{
    for (const KindCase &k : kKinds) {
        SCOPED_TRACE(k.what);
        TfrmRootClientSet *ed = openFor(k, QStringLiteral("K2"));
        for (const auto &[field, message] : k.required) {
            messages.clear();
            // Every round saves with the fields up to this one filled, so exactly one message is
            // due, the one for the first field still empty.
            ed->suibtSave->click();
            EXPECT_EQ(messages, QStringList{QString::fromUtf8(message)});
            // The focus is checked before fill, because fill may move the focus itself.
            EXPECT_EQ(ed->focusWidget(), ed->control(QLatin1String(field))) << field;
            fill(*ed, QLatin1String(field));
        }
        messages.clear();
        ed->suibtSave->click();
        EXPECT_EQ(messages, QStringList{QStringLiteral("保存成功")});
        // A single row for K2 also shows that the refused saves before it wrote nothing.
        const QStringList clients = column(QStringLiteral("select ClientNo from ") + QLatin1String(k.table));
        EXPECT_EQ(clients, QStringList{QStringLiteral("K2")});
        // The fixture empties these tables before each test, so the serial of every kind starts at
        // 1.
        const QString key = scalar(QStringLiteral("select ") + QLatin1String(k.key) + QStringLiteral(" from ") +
                                   QLatin1String(k.table))
                                .toString();
        EXPECT_EQ(key, QStringLiteral("1001000001")) << "the organisation sign and a 6-digit serial";
        delete ed;
    }
}

TEST_F(RecordTest, ContinuedInputStartsAnotherRecordForTheSameClient)
{
    const KindCase &contact = kKinds[0];
    TfrmRootClientSet *ed = openFor(contact, QStringLiteral("K1"));
    EXPECT_EQ(ed->dtsBaseInfo->value(QStringLiteral("ContactDate")).toDate(), QDate::currentDate());
    // With this box checked, a save leaves the editor open on another new record.
    ed->suichkContinue->setChecked(true);
    for (const char *f : {"CMeansNo", "CKindNo"})
        fill(*ed, QLatin1String(f));
    fill(*ed, QStringLiteral("Content"), QStringLiteral("第一次"));
    ed->suibtSave->click();
    ASSERT_TRUE(ed->isVisible());
    // Mode 1 shows that the editor is on a new record again and not editing the one just saved.
    EXPECT_EQ(ed->intEdit, 1);
    EXPECT_EQ(ed->focusWidget(), ed->control(QStringLiteral("ContactDate")));
    // Only the content is typed this time. CMeansNo and CKindNo must have been kept from the first
    // record, or this save would be refused for a required field.
    fill(*ed, QStringLiteral("Content"), QStringLiteral("第二次"));
    // Unchecked before the second save, so that this save closes the editor.
    ed->suichkContinue->setChecked(false);
    ed->suibtSave->click();
    EXPECT_FALSE(ed->isVisible());
    const qdb::Result r = db().query(QStringLiteral("select ClientNo, Content, CMeansNo from KHContact order by ContactNo"));
    ASSERT_EQ(r.rowCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(r.value(i, 0).toString(), QStringLiteral("K1"));
        EXPECT_FALSE(r.value(i, 2).toString().isEmpty()) << "values kept from the first record";
    }
    EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("第一次"));
    EXPECT_EQ(r.value(1, 1).toString(), QStringLiteral("第二次"));
}

TEST_F(RecordTest, AnEditedRecordOffersItsOwnClientsContactPersons)
{
    // K1 has one contact person and K2 two, so the names offered show whose list was read.
    exec("insert into KHContactMan (LinkManNo, ClientNo, LinkManCode, LinkManName) values"
         " ('1001000001','K1','01','赵一'), ('1001000002','K2','01','钱二'), ('1001000003','K2','02','孙三')");
    // The contact belongs to K2 and names the third person, 孙三.
    exec("insert into KHContact (ContactNo, ClientNo, CMeansNo, CKindNo, Content, LinkManNo) values"
         " ('1001000002','K2','001','001','电话','1001000003')");
    // the editor was last used for another client
    TfrmRootClientSet *ed = openFor(kKinds[0], QStringLiteral("K1"));
    ed->Close();
    // K1 is left in on purpose: opening the record has to replace it with the client stored in the
    // record, K2.
    ed->strClientNo = QStringLiteral("K1");
    open(*ed, QStringLiteral("KH_SQLContact"), QStringLiteral("KHContact"), QStringLiteral("ContactNo"), 2,
         QStringLiteral("1001000002"));
    auto *box = qobject_cast<qui::DBLookupComboBox *>(ed->control(QStringLiteral("LinkManNo")));
    QStringList offered;
    for (int i = 0; i < box->count(); ++i)
        offered << box->itemText(i);
    // Sorting is by code point, which puts 孙三 before 钱二; the expected list is written in that
    // order.
    offered.sort();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("孙三"), QStringLiteral("钱二")}));
    EXPECT_EQ(box->currentText(), QStringLiteral("孙三"));
    fill(*ed, QStringLiteral("Content"), QStringLiteral("上门"));
    ed->suibtSave->click();
    // Had the editor kept K1, the save could have moved the contact to the wrong client.
    EXPECT_EQ(ed->strClientNo, QStringLiteral("K2"));
    EXPECT_EQ(messages.last(), QStringLiteral("保存成功"));
    // One row with the new text means that the record was updated and no second one added.
    EXPECT_EQ(column("select ClientNo||':'||Content from KHContact"), QStringList{QStringLiteral("K2:上门")});
}

TEST_F(RecordTest, EndedCooperationStopsTheClientInTheSameSave)
{
    TfrmRootClientSet *ed = openFor(kKinds[6], QStringLiteral("K1"));
    EXPECT_FALSE(ed->suichkContinue->isVisible());
    fill(*ed, QStringLiteral("Reasons"), QStringLiteral("倒闭"));
    ed->suibtSave->click();
    EXPECT_TRUE(ed->isVisible()) << "the editor stays open";
    EXPECT_EQ(scalar("select StopFlag from JBClient where ClientNo='K1'").toInt(), 1);

    // what is typed after the save is a further record, the first kept; the
    // client stopped again
    exec("update JBClient set StopFlag=0 where ClientNo='K1'");
    // The client's flag was set back to 0 just before, so the 1 found at the end can only come
    // from this second save.
    fill(*ed, QStringLiteral("Reasons"), QStringLiteral("搬迁"));
    ed->suibtSave->click();
    EXPECT_EQ(column("select Reasons from KHStop order by StopNo"),
              (QStringList{QStringLiteral("倒闭"), QStringLiteral("搬迁")}));
    // One distinct client over both rows shows that the further record kept K1.
    EXPECT_EQ(scalar("select count(distinct ClientNo) from KHStop").toInt(), 1);
    EXPECT_EQ(scalar("select StopFlag from JBClient where ClientNo='K1'").toInt(), 1);

    // a failure keeps both as they were and names its cause
    exec("update JBClient set StopFlag=0 where ClientNo='K2'");
    // The trigger makes every update of JBClient fail, so the save breaks at the point where it
    // stops the client. The flag of K2 had to be set to 0 before this, since that update would be
    // refused too.
    exec("create or replace function test_refuse() returns trigger language plpgsql as"
         " $$ begin raise exception 'client locked'; end $$");
    exec("create trigger test_refuse before update on JBClient for each row execute function test_refuse()");
    messages.clear();
    TfrmRootClientSet *other = openFor(kKinds[6], QStringLiteral("K2"));
    fill(*other, QStringLiteral("Reasons"), QStringLiteral("欠款"));
    other->suibtSave->click();
    // Dropped right after the save and before the ASSERT below, which leaves the test at once when
    // it fails. The trigger would otherwise stay on JBClient and break later updates.
    exec("drop trigger test_refuse on JBClient");
    ASSERT_EQ(messages.size(), 1);
    // Only the start of the text is compared; what follows it is the cause.
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("保存失败！原因："))) << messages[0].toStdString();
    EXPECT_EQ(other->focusWidget(), other->control(QStringLiteral("Reasons")));
    // No KHStop row and a flag still at 0 show that the record and the client's stop are saved
    // together or not at all.
    EXPECT_EQ(scalar("select count(*) from KHStop where ClientNo='K2'").toInt(), 0);
    EXPECT_EQ(scalar("select StopFlag from JBClient where ClientNo='K2'").toInt(), 0);
}

TEST_F(RecordTest, ADuplicateContactCodeIsToldAsSuch)
{
    // K1 already has a contact person with code 01, so the code typed below collides while the
    // name does not.
    exec("insert into KHContactMan (LinkManNo, ClientNo, LinkManCode, LinkManName) values ('1001000001','K1','01','赵一')");
    TfrmRootClientSet *ed = openFor(kKinds[1], QStringLiteral("K1"));
    fill(*ed, QStringLiteral("LinkManCode"), QStringLiteral("01"));
    fill(*ed, QStringLiteral("LinkManName"), QStringLiteral("周五"));
    // The focus is moved off the code box first, so finding it there afterwards shows that the
    // refusal put it back.
    ed->control(QStringLiteral("LinkManName"))->setFocus();
    ed->suibtSave->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("保存失败，已存在相同编号")});
    EXPECT_EQ(ed->focusWidget(), ed->control(QStringLiteral("LinkManCode")));
    // the same code at another client is no duplicate
    delete ed;
    messages.clear();
    // K2 has no contact person yet. The same code and name are accepted, so a code has to be
    // unique only within one client.
    ed = openFor(kKinds[1], QStringLiteral("K2"));
    fill(*ed, QStringLiteral("LinkManCode"), QStringLiteral("01"));
    fill(*ed, QStringLiteral("LinkManName"), QStringLiteral("周五"));
    ed->suibtSave->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("保存成功")});
}
