// The base-data lookups: what was typed becomes one record directly, through a
// unique pinyin code, or through the picker.
#include "tests/basedata/forms/BaseDataFixture.h"

#include "basedata/forms/BaseLists.h"
#include "basedata/forms/Pickers.h"
#include "basedata/forms/SelectBaseNOrder.h"
#include "platform/ui/DBGrid.h"
#include "shell/forms/RootSelect.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

class LookupTest : public BaseDataTest {
protected:
    void SetUp() override
    {
        BaseDataTest::SetUp();
        exec("insert into JBClient (ClientNo, ClientCode, ClientName, PinyinCode, StopFlag) values"
             " ('1001000001','0001','中国商行','ZGSH',0),"
             " ('1001000002','0002','张三','ZS',0),"
             " ('1001000003','0003','张山','ZS',0),"
             " ('1001000004','0004','停用客户','TYKH',1),"
             " ('1001000005','0005','同名',null,0),"
             " ('1001000006','0006','同名',null,0),"
             " ('1001000007','0007','50%折扣',null,0),"
             " ('1001000008','0008','500强',null,0)");
        exec("insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, CountermanFlag, StopFlag) values"
             " ('1001000001','001','王五',1,0), ('1001000002','002','赵六',0,0)");
    }

    // What the picker showed when it opened.
    struct Seen {
        QString name;    // the picker's Name, empty when none opened
        int rows = -1;   // rows it listed
        QString keyword; // the keyword box
    };
    Seen seen;
    // Pickers record what they showed into `seen` and pick the row named
    // `pick` (null: closed with "退出").
    void pickerPicks(const char *pick)
    {
        seen = Seen();
        actInDialogs([this, pick](TfrmRoot &form) {
            auto &p = dynamic_cast<TfrmSelect &>(form);
            seen = {p.objectName(), p.dtsSelect->recordCount(), p.suiCodeWhere->text()};
            if (pick) {
                EXPECT_TRUE(p.dtsSelect->locate(p.strNameFieldName, QString::fromUtf8(pick)));
                p.suibtSelect->click();
            } else {
                p.suibtQuit->click();
            }
            return 0;
        });
    }
};

using LookupFn = bool (*)(const QString &, const QString &, const QString &, qdb::DataSet &);

struct LookupCase {
    const char *what;
    LookupFn lookup;
    const char *field;
    const char *value;
    int pinyinFlag;
    const char *pick; // the name the picker picks (null: cancel) when it opens
    bool pickerOpens;
    int pickerRows; // rows the picker listed on opening
    bool result;
    int rows;         // rows left in the caller's dataset
    const char *name; // name column of its current row
};

const LookupCase kCases[] = {
    {"direct hit by code", &LookupClient, "ClientCode", "0002", 2, nullptr, false, 0, true, 1, "张三"},
    {"several direct hits, the first current", &LookupClient, "ClientName", "同名", 2, nullptr, false, 0, true, 2,
     "同名"},
    {"one pinyin hit, letter case ignored", &LookupClient, "ClientName", "zgsh", 2, nullptr, false, 0, true, 1,
     "中国商行"},
    {"shared pinyin opens the picker on both", &LookupClient, "ClientName", "ZS", 2, "张山", true, 2, true, 1, "张山"},
    {"pinyin off: no pinyin query", &LookupClient, "ClientName", "ZGSH", 0, nullptr, true, 0, false, 0, nullptr},
    {"stopped clients are never found", &LookupClient, "ClientCode", "0004", 2, nullptr, true, 0, false, 0, nullptr},
    {"cancel leaves an open empty dataset", &LookupClient, "ClientName", "张", 2, nullptr, true, 2, false, 0, nullptr},
    {"wildcards in the typed text match themselves", &LookupClient, "ClientName", "50%", 2, "50%折扣", true, 1, true, 1,
     "50%折扣"},
    {"a quote is only a character", &LookupClient, "ClientName", "O'Neil", 2, nullptr, true, 0, false, 0, nullptr},
    {"salesmen only", &LookupCounterman, "EmployeeName", "赵六", 2, nullptr, true, 0, false, 0, nullptr},
    {"any employee", &LookupEmployee, "EmployeeName", "赵六", 2, nullptr, false, 0, true, 1, "赵六"},
    {"employee: empty value queries the column", &LookupEmployee, "EmployeeName", "", 2, "王五", true, 2, true, 1,
     "王五"},
};

} // namespace

TEST_F(LookupTest, CaseTable)
{
    for (const LookupCase &c : kCases) {
        SCOPED_TRACE(c.what);
        ProAndFunc::PinyinFlag = c.pinyinFlag;
        pickerPicks(c.pick);
        qdb::DataSet ds;
        const bool result = c.lookup(QLatin1String(c.field), QString::fromUtf8(c.value), QString(), ds);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(!seen.name.isEmpty(), c.pickerOpens) << seen.name.toStdString();
        if (c.pickerOpens) {
            EXPECT_EQ(seen.rows, c.pickerRows);
            EXPECT_EQ(seen.keyword, QString::fromUtf8(c.value));
        }
        ASSERT_TRUE(ds.active());
        EXPECT_EQ(ds.recordCount(), c.rows);
        if (c.name) {
            const QString nameField =
                c.lookup == &LookupClient ? QStringLiteral("ClientName") : QStringLiteral("EmployeeName");
            EXPECT_EQ(ds.value(nameField).toString(), QString::fromUtf8(c.name));
        }
    }
}

TEST_F(LookupTest, PickerOffersPinyinAndKeepsTheStandingCondition)
{
    qdb::DataSet ds;
    QStringList kinds;
    QString where;
    actInDialogs([&](TfrmRoot &form) {
        auto &p = dynamic_cast<TfrmSelect &>(form);
        for (int i = 0; i < p.suicmbSelectType->count(); ++i)
            kinds << p.suicmbSelectType->itemText(i);
        where = p.strWhereSelect;
        // a keyword search stays inside the lookup's condition: no stopped client
        p.suiCodeWhere->setText(QStringLiteral("停用"));
        p.suicmbSelectType->setCurrentIndex(1);
        p.siobtQuery->click();
        EXPECT_EQ(p.dtsSelect->recordCount(), 0);
        p.suiCodeWhere->setText(QStringLiteral("张"));
        p.siobtQuery->click();
        EXPECT_EQ(p.dtsSelect->recordCount(), 2);
        return 0;
    });
    EXPECT_FALSE(LookupClient(QStringLiteral("ClientCode"), QStringLiteral("9999"), QString(), ds));
    EXPECT_EQ(kinds,
              (QStringList{QStringLiteral("按编号查询"), QStringLiteral("按名称查询"), QStringLiteral("拼音码")}));
    EXPECT_TRUE(where.contains(QStringLiteral("StopFlag=0")));

    // the caller's condition narrows the direct query and the picker alike
    pickerPicks(nullptr);
    EXPECT_FALSE(
        LookupClient(QStringLiteral("ClientCode"), QStringLiteral("0002"), QStringLiteral("a.ClientCode<>'0002'"), ds));
    EXPECT_EQ(seen.name, QStringLiteral("frmSelectClient"));
    EXPECT_EQ(seen.rows, 0);
}

// The picker base as its openers use it: a preset name narrows by name or
// pinyin code and selects "按名称查询"; "选择" on an empty grid keeps the picker
// open; a system row can be picked but not edited.
TEST_F(LookupTest, PickerBase)
{
    exec("update JBClient set PinyinCode='ZHANGJIA' where ClientNo='1001000001'");
    TfrmSelectClient clients;
    clients.strNameFieldValue = QStringLiteral("张");
    clients.Show();
    QStringList names;
    for (int r = 0; r < clients.dtsSelect->recordCount(); ++r)
        names << clients.dtsSelect->valueAt(r, clients.dtsSelect->fieldIndex(QStringLiteral("ClientName"))).toString();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("张三"), QStringLiteral("张山")}));
    EXPECT_EQ(clients.suiCodeWhere->text(), QStringLiteral("张"));
    EXPECT_EQ(clients.suicmbSelectType->currentText(), QStringLiteral("按名称查询"));
    clients.suiCodeWhere->setText(QStringLiteral("zhangj"));
    clients.suicmbSelectType->setCurrentIndex(2);
    clients.siobtQuery->click();
    EXPECT_EQ(clients.dtsSelect->recordCount(), 1);
    // "按编号查询" with a text no code holds: the names, then the pinyin codes,
    // the status line saying where the rows were found
    struct Typed {
        const char *text;
        int rows;
        const char *found;
    };
    const Typed typed[] = {
        {"0001", 1, ""},
        {"张", 2, "编号中没有“张”，以下是名称中含有它的"},
        {"zhangj", 1, "编号中没有“zhangj”，以下是拼音码中含有它的"},
        {"无此客户", 0, "编号、名称和拼音码中都没有“无此客户”"},
    };
    for (const Typed &t : typed) {
        SCOPED_TRACE(t.text);
        clients.suiCodeWhere->setText(QString::fromUtf8(t.text));
        clients.suicmbSelectType->setCurrentIndex(0);
        clients.siobtQuery->click();
        EXPECT_EQ(clients.dtsSelect->recordCount(), t.rows);
        EXPECT_EQ(clients.lblFound->text(), QString::fromUtf8(t.found));
    }
    clients.suiCodeWhere->setText(QStringLiteral("无此客户"));
    clients.suicmbSelectType->setCurrentIndex(1);
    clients.siobtQuery->click();
    clients.suibtSelect->click();
    EXPECT_FALSE(clients.blnSelect);
    EXPECT_TRUE(clients.isVisible());
    clients.Close();

    TfrmSelectRePay accounts;
    accounts.Show();
    ASSERT_TRUE(accounts.dtsSelect->locate(QStringLiteral("AccSubjectNo"), QStringLiteral("001")));
    accounts.bEditExecute();
    EXPECT_EQ(messages, QStringList{QStringLiteral("系统默认，不能修改")});
    accounts.suibtSelect->click();
    EXPECT_TRUE(accounts.blnSelect);
    EXPECT_EQ(accounts.returnNameValue, QStringLiteral("现金"));
}

// One rule for every search field: the text is trimmed, and a text of spaces
// is no condition. The same text, padded or not, finds the same clients in the
// picker's opening filter, its keyword search, the list's quick search and a
// lookup.
TEST_F(LookupTest, SearchTextsAreTrimmedEverywhere)
{
    TfrmSelectClient picker;
    auto *list = new TfrmClientInfo(host.get());
    list->Show();
    const auto found = [&](const QString &text) {
        QList<int> rows;
        picker.strNameFieldValue = text;
        picker.Show();
        rows << picker.dtsSelect->recordCount(); // opening filter
        picker.suicmbSelectType->setCurrentIndex(1);
        picker.suiCodeWhere->setText(text);
        picker.siobtQuery->click();
        rows << picker.dtsSelect->recordCount(); // keyword search
        picker.Close();
        list->edtQuikName->setText(text);
        list->QuickSearch();
        rows << list->dtsBaseData->recordCount(); // quick search
        pickerPicks(nullptr);
        qdb::DataSet ds;
        LookupClient(QStringLiteral("ClientName"), text, QString(), ds);
        rows << (seen.name.isEmpty() ? ds.recordCount() : seen.rows); // lookup: what it offered
        return rows;
    };
    const QList<int> zhang = found(QStringLiteral("张"));
    EXPECT_EQ(zhang, (QList<int>{2, 2, 2, 2}));
    EXPECT_EQ(found(QStringLiteral("  张 ")), zhang);
    EXPECT_EQ(found(QStringLiteral("\t张")), zhang);
    const QList<int> all = found(QString());
    EXPECT_EQ(all[0], 8) << "no condition: every client";
    EXPECT_EQ(found(QStringLiteral("   ")), all);
    // a whole name typed with spaces is a direct hit of the lookup
    qdb::DataSet ds;
    pickerPicks(nullptr);
    EXPECT_TRUE(LookupClient(QStringLiteral("ClientName"), QStringLiteral(" 张三 "), QString(), ds));
    EXPECT_TRUE(seen.name.isEmpty());
    list->Close();
}
