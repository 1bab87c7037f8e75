// The record editors: a new client, the opening amounts kept in step with the
// balances, the employee's salesman default, labels, view mode and refusals.
#include "tests/basedata/forms/BaseDataFixture.h"

#include "basedata/forms/CreatePinyinCode.h"
#include "basedata/forms/FinanceEdit.h"
#include "basedata/forms/PartnerEdit.h"
#include "basedata/forms/StaffEdit.h"
#include "platform/ui/DataControls.h"
#include "shell/calc/Calc.h"
#include "shell/framework/ModuleMeta.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>


// The author is logged in before the editor opens, because the new client is to carry his marker,
// P002P. Only a name and an opening amount are typed; code, pinyin, balance, date and stop flag
// must come from the editor. The second half tries the same code again and expects nothing to be
// left behind.
TEST_F(EditorTest, NewClientGetsTheNextCodeItsPinyinAndIsSharedWithItsAuthor)
{
    loginAs(QStringLiteral("002"), QStringLiteral("zhang"), QStringLiteral("张三"));
    auto *ed = new TfrmClientEdit(owner.get());
    open(*ed, QStringLiteral("SQLClient"), QStringLiteral("JBClient"), QStringLiteral("ClientNo"), 1);
    // Typed as key input and not set in the dataset, so the box reacts as it does for a user and
    // works out the pinyin initials ZGSH.
    type(*ed, "suidbClientName", QStringLiteral("中国商行"));
    type(*ed, "suidbPreAmount", QStringLiteral("120"));
    ed->suibtSave->click();
    EXPECT_TRUE(messages.contains(QStringLiteral("保存成功"))) << messages.join(QLatin1Char('|')).toStdString();
    const qdb::Result r = db().query(QStringLiteral(
        "select ClientCode, PinyinCode, OperatorRight, NeedRecive, InDate is not null, StopFlag from JBClient"));
    ASSERT_EQ(r.rowCount(), 1);
    // The client table starts empty, so the first code is 0001.
    EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("0001"));
    EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("ZGSH"));
    EXPECT_EQ(r.value(0, 2).toString(), QStringLiteral("P002P"));
    // The balance of a new client starts at its opening amount.
    EXPECT_EQ(r.value(0, 3).toDouble(), 120.0);
    EXPECT_TRUE(r.value(0, 4).toBool());
    EXPECT_EQ(r.value(0, 5).toInt(), 0);
    // visible to its author where the rights apply, not to another operator
    const QString mine = ProAndFunc::ClientShareFilter(QStringLiteral("002"), QStringLiteral("zhang"), false);
    const QString other = ProAndFunc::ClientShareFilter(QStringLiteral("003"), QStringLiteral("li"), false);
    // The same table is counted through two operators' filters: the marker lets the author in and
    // keeps the other out.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from JBClient where ") + mine).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from JBClient where ") + other).toInt(), 0);

    // a duplicate code fails as a whole: no row, no share
    messages.clear();
    auto *again = new TfrmClientEdit(owner.get());
    open(*again, QStringLiteral("SQLClient"), QStringLiteral("JBClient"), QStringLiteral("ClientNo"), 1);
    // Typed over the code the editor proposes, to force the clash with the client already stored.
    type(*again, "suidbClientCode", QStringLiteral("0001"));
    type(*again, "suidbClientName", QStringLiteral("重复"));
    again->suibtSave->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("保存失败，已存在相同编号")});
    EXPECT_EQ(scalar("select count(*) from JBClient").toInt(), 1);
}

namespace {

// One editor and what the shared test needs to drive it. The texts are put into SQL as table and
// column names, and the insert must use the key K1, since the test deletes, opens and reads that
// key.
struct OpeningCase {
    const char *what;
    // Builds the editor under the given owner and returns it as the common base, so one loop can
    // handle three classes.
    std::function<TfrmRootSet *(QWidget *)> editor;
    const char *dataNo, *table, *key, *box, *opening, *balance;
    const char *insert; // the stored record: opening 100 / balance 400 (accounts 1000 / 1500)
    const char *newOpening;
    double expected; // balance after the save, without a posting meanwhile
};

// The balance moves by new opening minus old: 400 + (150 - 100) = 450 for client and supplier,
// 1500 + (1200 - 1000) = 1700 for the account. Opening and balance differ at the start, so a save
// that merely copied the opening into the balance would be noticed.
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
            // Removes only K1 from the round before, so the insert does not clash and other rows,
            // such as the system's own accounts, stay.
            exec(QStringLiteral("delete from ") + QLatin1String(c.table) + QStringLiteral(" where ") +
                 QLatin1String(c.key) + QStringLiteral("='K1'"));
            exec(QLatin1String(c.insert));
            TfrmRootSet *ed = c.editor(owner.get());
            // The editor reads the record here; whatever is posted after this point is unknown to
            // the values it holds.
            open(*ed, QLatin1String(c.dataNo), QLatin1String(c.table), QLatin1String(c.key), 2, QStringLiteral("K1"));
            type(*ed, c.box, QLatin1String(c.newOpening));
            if (postingMeanwhile) {
                // another workstation posts 50 while the editor is open
                qdb::Connection other;
                // A connection of its own, so the posting is committed apart from the editor's
                // work. It goes out of scope before the save.
                other.open(testdb::params());
                other.execute(QStringLiteral("update ") + QLatin1String(c.table) + QStringLiteral(" set ") +
                              QLatin1String(c.balance) + QStringLiteral("=") + QLatin1String(c.balance) +
                              QStringLiteral("+50 where ") + QLatin1String(c.key) + QStringLiteral("='K1'"));
            }
            ed->suibtSave->click();
            // With a posting the client must end at 400 + 50 + 50 = 500. Writing back the balance
            // loaded at opening plus the difference would give 450 and lose the posting.
            EXPECT_EQ(scalar(QStringLiteral("select ") + QLatin1String(c.balance) + QStringLiteral(" from ") +
                             QLatin1String(c.table) + QStringLiteral(" where ") + QLatin1String(c.key) +
                             QStringLiteral("='K1'"))
                          .toDouble(),
                      c.expected + (postingMeanwhile ? 50 : 0));
            // The opening amount is simply the typed value, with or without a posting.
            EXPECT_EQ(scalar(QStringLiteral("select ") + QLatin1String(c.opening) + QStringLiteral(" from ") +
                             QLatin1String(c.table) + QStringLiteral(" where ") + QLatin1String(c.key) +
                             QStringLiteral("='K1'"))
                          .toDouble(),
                      QString::fromLatin1(c.newOpening).toDouble());
            // Each round has its own editor; this one must not outlive the record that the next
            // round deletes and inserts anew.
            delete ed;
        }
}

TEST_F(EditorTest, EmployeeDefaultsAndTheNextThreeDigitCode)
{
    // The only code in the table is 041, so the next one is 042, with its leading zero kept.
    exec("insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName) values ('1001000041','041','旧员工')");
    auto *ed = new TfrmEmployeeEdit(owner.get());
    open(*ed, QStringLiteral("SQLEmployee"), QStringLiteral("JBEmployee"), QStringLiteral("EmployeeNo"), 1);
    type(*ed, "suidbEmployeeName", QStringLiteral("新员工"));
    ed->suibtSave->click();
    const qdb::Result r = db().query(
        QStringLiteral("select EmployeeCode, CountermanFlag, StopFlag from JBEmployee where EmployeeName='新员工'"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("042"));
    // Nothing was entered for this flag, so the 1 is the editor's default for a new employee.
    EXPECT_EQ(r.value(0, 1).toInt(), 1);
    EXPECT_EQ(r.value(0, 2).toInt(), 0);
}

// 新增, a name, 入库类, F5: the editor stays on the type it saved; a name
// and 出库类 typed next and F5 are a second type, the first kept. Opened on a
// stored type, a save changes that type.
TEST_F(EditorTest, InOutTypeKeysFromOneAndWhatIsTypedAfterASaveIsAFurtherType)
{
    // Reads the whole table afresh at each call. A row is number, name, InOutFlag and SysFlag: "2
    // 赠品出库 1 0" is type 2, outgoing, not a system type.
    const auto types = [] {
        QStringList out;
        const qdb::Result r = db().query(
            QStringLiteral("select STInOutTypeNo, Name, InOutFlag, SysFlag from JBSTInOutType order by STInOutTypeNo"));
        for (int i = 0; i < r.rowCount(); ++i)
            out << QStringLiteral("%1 %2 %3 %4").arg(r.value(i, 0).toString(), r.value(i, 1).toString(),
                                                     r.value(i, 2).toString(), r.value(i, 3).toString());
        return out;
    };
    auto *ed = new TfrmInOutTypeEdit(owner.get());
    open(*ed, QStringLiteral("SQLSTInOutType"), QStringLiteral("JBSTInOutType"), QStringLiteral("STInOutTypeNo"), 1);
    // The key goes to the box that has the focus at that moment, as from a keyboard, or to the
    // editor itself when none has it.
    const auto F5 = [ed] { QTest::keyClick(ed->focusWidget() ? ed->focusWidget() : ed, Qt::Key_F5); };
    type(*ed, "suidbName", QStringLiteral("赠品入库"));
    F5();
    // With neither direction chosen the save is refused, and this is the only message so far.
    EXPECT_EQ(messages, QStringList{QStringLiteral("请选择出入库类型！")});
    ed->findChild<QRadioButton *>(QStringLiteral("rbIn"))->click();
    messages.clear();
    F5();
    EXPECT_EQ(messages, QStringList{QStringLiteral("保存成功")});
    EXPECT_TRUE(ed->isVisible());
    // The table starts empty, so the numbering begins at 1. The 0 after the name is the incoming
    // direction.
    EXPECT_EQ(types(), QStringList{QStringLiteral("1 赠品入库 0 0")});

    type(*ed, "suidbName", QStringLiteral("赠品出库"));
    ed->findChild<QRadioButton *>(QStringLiteral("rbOut"))->click();
    F5();
    // The second save must add a row and leave the first as it was, though both came from the same
    // open editor.
    EXPECT_EQ(types(), (QStringList{QStringLiteral("1 赠品入库 0 0"), QStringLiteral("2 赠品出库 1 0")}));
    // F5 again without a change adds nothing
    F5();
    EXPECT_EQ(types().size(), 2);

    auto *edit = new TfrmInOutTypeEdit(owner.get());
    // Mode 2 on type 1. Here a second save must not start a further type as it does after adding.
    open(*edit, QStringLiteral("SQLSTInOutType"), QStringLiteral("JBSTInOutType"), QStringLiteral("STInOutTypeNo"), 2,
         QStringLiteral("1"));
    type(*edit, "suidbName", QStringLiteral("赠品"));
    edit->suibtSave->click();
    type(*edit, "suidbName", QStringLiteral("样品"));
    edit->suibtSave->click();
    // Both saves went to type 1, so the last name stands, and there are still two types.
    EXPECT_EQ(types(), (QStringList{QStringLiteral("1 样品 0 0"), QStringLiteral("2 赠品出库 1 0")}));
}

// What an editor shows and refuses: the discount labels of the client-level
// price rule, the pinyin field only with pinyin codes on, nothing to do in view
// mode, a shop assistant without a shop.
TEST_F(EditorTest, LabelsViewModeAndRefusals)
{
    const int priceType = ProAndFunc::SGetPriceType;
    // Set before the editors are built and put back right after, so the label and the level names
    // must be settled during construction.
    ProAndFunc::SGetPriceType = 4;
    auto items = [](QWidget &ed) {
        auto *box = ed.findChild<QComboBox *>(QStringLiteral("suicmbPriceLevel"));
        QStringList out;
        // Trimming turns the blank first entry into an empty string, which is how the expected
        // lists write it.
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i).trimmed(); // a blank first item
        return out;
    };
    TfrmClientEdit client(owner.get());
    TfrmSupplierEdit supplier(owner.get());
    ProAndFunc::SGetPriceType = priceType;
    EXPECT_EQ(client.lblPriceLevel->text(), QStringLiteral("折扣级别"));
    EXPECT_EQ(items(client), (QStringList{QString(), QStringLiteral("折扣级别一"), QStringLiteral("折扣级别二"),
                                          QStringLiteral("折扣级别三"), QStringLiteral("折扣级别四")}));
    // The supplier's levels keep their purchase-price names under the same setting; only the
    // client's turn into discounts.
    EXPECT_EQ(items(supplier), (QStringList{QString(), QStringLiteral("进价级别1"), QStringLiteral("进价级别2"),
                                            QStringLiteral("进价级别3"), QStringLiteral("进价级别4")}));

    // pinyin off: the field is hidden and the name writes no code
    ProAndFunc::PinyinFlag = 0;
    // Opened after the flag is off, so the field's visibility is decided when the form is shown.
    open(client, QStringLiteral("SQLClient"), QStringLiteral("JBClient"), QStringLiteral("ClientNo"), 1);
    EXPECT_FALSE(client.suidbPinyinCode->isVisible());
    type(client, "suidbClientName", QStringLiteral("中国商行"));
    EXPECT_TRUE(client.dtsBaseInfo->fieldByName(QStringLiteral("PinyinCode")).isNull());
    client.Close();

    // view mode: the type and salesman buttons open nothing, save is off
    exec("insert into JBSupplier (SupplierNo, SupplierCode, SupplierName) values ('K1','0001','乙')");
    int dialogs = 0;
    // Counts each dialog and returns 0. The comma expression does both in one statement, so any
    // dialog opened in view mode would show in the counter.
    actInDialogs([&dialogs](TfrmRoot &) { return ++dialogs, 0; });
    open(supplier, QStringLiteral("SQLSupplier"), QStringLiteral("JBSupplier"), QStringLiteral("SupplierNo"), 3,
         QStringLiteral("K1"));
    // The handlers are called directly, so they themselves have to refuse in view mode, whatever
    // state the buttons are in.
    supplier.btTypeClick();
    supplier.btEmpolyeeClick();
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(supplier.suibtSave->isEnabled());
    supplier.Close();

    // a shop assistant must belong to a shop
    exec("insert into QTShop (ShopNo, ShopName) values ('S1','一店') on conflict do nothing");
    TfrmEmployeeEdit employee(owner.get());
    open(employee, QStringLiteral("SQLEmployee"), QStringLiteral("JBEmployee"), QStringLiteral("EmployeeNo"), 1);
    type(employee, "suidbEmployeeName", QStringLiteral("导购甲"));
    // Marks the employee as a shop assistant in the dataset and gives no shop, which is the one
    // thing left to refuse.
    employee.dtsBaseInfo->setValue(QStringLiteral("QTEmployeeFlag"), 1);
    messages.clear();
    employee.suibtSave->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("导购员所属店不能为空")});
    // The table was emptied in SetUp, so 0 means that the refusal came before anything was
    // written.
    EXPECT_EQ(scalar("select count(*) from JBEmployee").toInt(), 0);
}

// "开始生成" is for administrators: anyone else is told so and nothing changes.
TEST_F(EditorTest, BatchPinyinCodesOnlyForAdministrators)
{
    // The code OLD cannot come from the name, so it tells an untouched record from one worked out
    // again as ZGSH.
    exec("insert into JBClient (ClientNo, ClientCode, ClientName, PinyinCode) values ('K1','0001','中国商行','OLD')");
    TfrmCreatePinyinCode dialog(owner.get());
    dialog.chkClient->setChecked(true);
    loginAs(QStringLiteral("002"), QStringLiteral("zhang"), QStringLiteral("张三"));
    // The result is 0 when refused and 1 when the codes were made.
    EXPECT_EQ(dialog.btStartClick(), 0);
    EXPECT_EQ(messages, QStringList{QStringLiteral("只有系统管理员才拥有此功能！")});
    EXPECT_EQ(scalar("select PinyinCode from JBClient").toString(), QStringLiteral("OLD"));
    // The same dialog is used again, so the right is judged at each press and not when the dialog
    // is built.
    loginAs(QStringLiteral("001"), QStringLiteral("system"), QStringLiteral("系统管理员"));
    EXPECT_EQ(dialog.btStartClick(), 1);
    EXPECT_EQ(scalar("select PinyinCode from JBClient").toString(), QStringLiteral("ZGSH"));
}

// 保留当前数据继续录入: after "保存成功" the further record starts with the
// values just saved, and Esc with nothing typed since closes without
// "基本资料未保存"; a value typed into it is asked about.
TEST_F(EditorTest, AFurtherRecordIsNoChangeUntilSomethingIsTyped)
{
    const QString question = QStringLiteral("基本资料未保存,是否要退出吗？");
    // Answered No, the question leaves the window open, so the visibility check below can tell the
    // two rounds apart.
    MsgResult answer = MsgResult::No;
    // Takes the place of the fixture's handler, which would answer Yes and let the window close in
    // both rounds.
    setMessageHandler([&](const MessageRequest &r) {
        messages << r.text;
        return r.buttons == MsgButtons::Ok ? MsgResult::Ok : answer;
    });
    for (const bool typeAfter : {false, true}) {
        SCOPED_TRACE(typeAfter);
        TfrmStoreEdit ed(owner.get());
        open(ed, QStringLiteral("SQLStore"), QStringLiteral("JBStore"), QStringLiteral("StoreNo"), 1);
        // A widget holds the keyboard focus only in the active window, and the keys below go to
        // the box in focus.
        QApplication::setActiveWindow(&ed);
        // With this ticked the window stays after the save and goes on to a further record.
        ed.suichkContinue->setChecked(true);
        type(ed, "suidbStoreName", typeAfter ? QStringLiteral("二仓") : QStringLiteral("一仓"));
        // Cleared after typing, so only what the save says is compared.
        messages.clear();
        QTest::keyClick(ed.focusWidget(), Qt::Key_F5);
        EXPECT_EQ(messages, QStringList{QStringLiteral("保存成功")});
        ASSERT_TRUE(ed.isVisible());
        if (typeAfter)
            type(ed, "suidbStoreName", QStringLiteral("三仓"));
        messages.clear();
        QTest::keyClick(ed.focusWidget(), Qt::Key_Escape);
        // First round: nothing typed since the save, no question, window closed. Second round: 三仓
        // typed, one question, window still open.
        EXPECT_EQ(messages, typeAfter ? QStringList{question} : QStringList());
        EXPECT_EQ(ed.isVisible(), typeAfter);
        // The second round's window is still open with unsaved input; this closes it without
        // asking again.
        ed.CloseDiscarding();
    }
    // One store from each round. 三仓 was typed but never saved, so it must not appear.
    EXPECT_EQ(scalar("select string_agg(StoreName, ',' order by StoreCode) from JBStore").toString(),
              QStringLiteral("一仓,二仓"));
}
