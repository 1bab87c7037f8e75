// The record editors: a new client, the opening amounts kept in step with the
// balances, the employee's salesman default.
#include "tests/basedata/forms/BaseDataFixture.h"

#include "basedata/forms/FinanceEdit.h"
#include "basedata/forms/PartnerEdit.h"
#include "basedata/forms/StaffEdit.h"
#include "platform/ui/DataControls.h"
#include "shell/calc/Calc.h"
#include "shell/framework/ModuleMeta.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

class EditorTest : public BaseDataTest {
protected:
    void SetUp() override
    {
        BaseDataTest::SetUp();
        owner = std::make_unique<QWidget>();
    }
    void TearDown() override
    {
        owner.reset();
        BaseDataTest::TearDown();
    }
    // Opens an editor as its list does.
    static void open(TfrmRootSet &ed, const QString &dataNo, const QString &table, const QString &key, int mode,
                     const QString &keyValue = QString())
    {
        ed.strTableName = table;
        ed.strTableKey = key;
        ed.strBaseSQL =
            FormServices::FormatSQL(GetModuleSQL(dataNo), mode == 1 ? QStringLiteral("1=2") : QStringLiteral("1=1"));
        ed.strKeyValue = keyValue;
        ed.intEdit = mode;
        ed.Show();
    }
    std::unique_ptr<QWidget> owner;
};

} // namespace

TEST_F(EditorTest, NewClientGetsTheNextCodeItsPinyinAndIsSharedWithItsAuthor)
{
    loginAs(QStringLiteral("002"), QStringLiteral("zhang"), QStringLiteral("张三"));
    auto *ed = new TfrmClientEdit(owner.get());
    open(*ed, QStringLiteral("SQLClient"), QStringLiteral("JBClient"), QStringLiteral("ClientNo"), 1);
    type(*ed, "suidbClientName", QStringLiteral("中国商行"));
    type(*ed, "suidbPreAmount", QStringLiteral("120"));
    ed->suibtSave->click();
    EXPECT_TRUE(messages.contains(QStringLiteral("保存成功"))) << messages.join(QLatin1Char('|')).toStdString();
    const qdb::Result r = db().query(QStringLiteral(
        "select ClientCode, PinyinCode, OperatorRight, NeedRecive, InDate is not null, StopFlag from JBClient"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("0001"));
    EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("ZGSH"));
    EXPECT_EQ(r.value(0, 2).toString(), QStringLiteral("P002P"));
    EXPECT_EQ(r.value(0, 3).toDouble(), 120.0);
    EXPECT_TRUE(r.value(0, 4).toBool());
    EXPECT_EQ(r.value(0, 5).toInt(), 0);
    // visible to its author where the rights apply, not to another operator
    const QString mine = ProAndFunc::ClientShareFilter(QStringLiteral("002"), QStringLiteral("zhang"), false);
    const QString other = ProAndFunc::ClientShareFilter(QStringLiteral("003"), QStringLiteral("li"), false);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from JBClient where ") + mine).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from JBClient where ") + other).toInt(), 0);

    // a duplicate code fails as a whole: no row, no share
    messages.clear();
    auto *again = new TfrmClientEdit(owner.get());
    open(*again, QStringLiteral("SQLClient"), QStringLiteral("JBClient"), QStringLiteral("ClientNo"), 1);
    type(*again, "suidbClientCode", QStringLiteral("0001"));
    type(*again, "suidbClientName", QStringLiteral("重复"));
    again->suibtSave->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("保存失败，已存在相同编号")});
    EXPECT_EQ(scalar("select count(*) from JBClient").toInt(), 1);
}

namespace {

struct OpeningCase {
    const char *what;
    std::function<TfrmRootSet *(QWidget *)> editor;
    const char *dataNo, *table, *key, *box, *opening, *balance;
    const char *insert; // the stored record: opening 100 / balance 400 (accounts 1000 / 1500)
    const char *newOpening;
    double expected; // balance after the save, without a posting meanwhile
};

const OpeningCase kOpenings[] = {
    {"client", [](QWidget *o) -> TfrmRootSet * { return new TfrmClientEdit(o); }, "SQLClient", "JBClient", "ClientNo",
     "suidbPreAmount", "PreAmount", "NeedRecive",
     "insert into JBClient (ClientNo, ClientCode, ClientName, PreAmount, NeedRecive) values ('K1','0001','甲',100,400)",
     "150", 450},
    {"supplier", [](QWidget *o) -> TfrmRootSet * { return new TfrmSupplierEdit(o); }, "SQLSupplier", "JBSupplier",
     "SupplierNo", "suidbPreAmount", "PreAmount", "NeedPay",
     "insert into JBSupplier (SupplierNo, SupplierCode, SupplierName, PreAmount, NeedPay) values "
     "('K1','0001','乙',100,400)",
     "150", 450},
    {"settlement account", [](QWidget *o) -> TfrmRootSet * { return new TfrmRePayEdit(o); }, "SQLRePayTypeInfo",
     "JBAccountDetail", "AccSubjectNo", "suidbBeginAmount", "BeginAmount", "Amount",
     "insert into JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, TypeNo, BeginAmount, Amount)"
     " values ('K1','101','建行','21120016',1000,1500)",
     "1200", 1700},
};

} // namespace

TEST_F(EditorTest, OpeningAmountMovesTheBalanceByItsDifference)
{
    for (const OpeningCase &c : kOpenings)
        for (bool postingMeanwhile : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (postingMeanwhile ? ", posting meanwhile" : ""));
            exec(QStringLiteral("delete from ") + QLatin1String(c.table) + QStringLiteral(" where ") +
                 QLatin1String(c.key) + QStringLiteral("='K1'"));
            exec(QLatin1String(c.insert));
            TfrmRootSet *ed = c.editor(owner.get());
            open(*ed, QLatin1String(c.dataNo), QLatin1String(c.table), QLatin1String(c.key), 2, QStringLiteral("K1"));
            type(*ed, c.box, QLatin1String(c.newOpening));
            if (postingMeanwhile) {
                // another workstation posts 50 while the editor is open
                qdb::Connection other;
                other.open(testdb::params());
                other.execute(QStringLiteral("update ") + QLatin1String(c.table) + QStringLiteral(" set ") +
                              QLatin1String(c.balance) + QStringLiteral("=") + QLatin1String(c.balance) +
                              QStringLiteral("+50 where ") + QLatin1String(c.key) + QStringLiteral("='K1'"));
            }
            ed->suibtSave->click();
            EXPECT_EQ(scalar(QStringLiteral("select ") + QLatin1String(c.balance) + QStringLiteral(" from ") +
                             QLatin1String(c.table) + QStringLiteral(" where ") + QLatin1String(c.key) +
                             QStringLiteral("='K1'"))
                          .toDouble(),
                      c.expected + (postingMeanwhile ? 50 : 0));
            EXPECT_EQ(scalar(QStringLiteral("select ") + QLatin1String(c.opening) + QStringLiteral(" from ") +
                             QLatin1String(c.table) + QStringLiteral(" where ") + QLatin1String(c.key) +
                             QStringLiteral("='K1'"))
                          .toDouble(),
                      QString::fromLatin1(c.newOpening).toDouble());
            delete ed;
        }
}

TEST_F(EditorTest, EmployeeDefaultsAndTheNextThreeDigitCode)
{
    exec("insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName) values ('1001000041','041','旧员工')");
    auto *ed = new TfrmEmployeeEdit(owner.get());
    open(*ed, QStringLiteral("SQLEmployee"), QStringLiteral("JBEmployee"), QStringLiteral("EmployeeNo"), 1);
    type(*ed, "suidbEmployeeName", QStringLiteral("新员工"));
    ed->suibtSave->click();
    const qdb::Result r = db().query(
        QStringLiteral("select EmployeeCode, CountermanFlag, StopFlag from JBEmployee where EmployeeName='新员工'"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("042"));
    EXPECT_EQ(r.value(0, 1).toInt(), 1);
    EXPECT_EQ(r.value(0, 2).toInt(), 0);
}

TEST_F(EditorTest, InOutTypeKeysFromOneAndStaysOnTheSavedRecord)
{
    auto *ed = new TfrmInOutTypeEdit(owner.get());
    open(*ed, QStringLiteral("SQLSTInOutType"), QStringLiteral("JBSTInOutType"), QStringLiteral("STInOutTypeNo"), 1);
    type(*ed, "suidbName", QStringLiteral("赠品出库"));
    ed->suibtSave->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("请选择出入库类型！")});
    ed->findChild<QRadioButton *>(QStringLiteral("rbOut"))->click();
    ed->suibtSave->click();
    EXPECT_TRUE(ed->isVisible());
    // saved again after a change: the same record
    type(*ed, "suidbName", QStringLiteral("赠品"));
    ed->suibtSave->click();
    const qdb::Result r =
        db().query(QStringLiteral("select STInOutTypeNo, Name, InOutFlag, SysFlag from JBSTInOutType"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, 0).toInt(), 1);
    EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("赠品"));
    EXPECT_EQ(r.value(0, 2).toInt(), 1);
    EXPECT_EQ(r.value(0, 3).toInt(), 0);
}
