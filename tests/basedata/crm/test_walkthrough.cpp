// A sales team's day in the client process window, as its operators work:
// the salesman 张三 records a contact person, a contact with that person, a
// sales chance with two goods and an ended cooperation; he shares one client
// with 王五 and hands another over to him; the history shows both, his own
// list loses the client handed over and 王五's list gains both.
//
// With QUENDO_SHOT_DIR set, every window is saved there as a picture.
#include "tests/basedata/crm/CrmFixture.h"

#include "basedata/crm/ClientManage.h"
#include "basedata/crm/CodeTables.h"
#include "basedata/crm/SaleChance.h"
#include "basedata/crm/ShareClient.h"
#include "platform/ui/DBGrid.h"
#include "shell/calc/Calc.h"
#include "shell/forms/RootSelect.h"

#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// One long case plays the day in order, and its steps build on each other: the contact needs the
// person recorded before it, and the last lists depend on the sharing and the hand-over. Dialogs
// are answered by a single dispatcher that looks up the dialog's object name in the handlers map,
// so a step enters its handler first and then starts the action that opens the dialog. Totals and
// flags are checked by SQL, lists through the window's datasets.
class CrmWalkthrough : public CrmTest {
protected:
    void SetUp() override
    {
        CrmTest::SetUp();
        host->resize(1180, 720);
        exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice) values"
             " ('G1','001','不锈钢螺丝',0.35), ('G2','002','六角螺母',0.12)");
        // K1 is marked for 张三 and K3 for 王五, while K2 keeps no marker and is open to both. This
        // decides every client list checked below.
        exec("update JBClient set OperatorRight='P002P', LinkMan='陈经理', TelePhone='021-62345678' where ClientNo='K1'");
        exec("insert into JBClient (ClientNo, ClientCode, ClientName, TypeNo, OperatorRight) values"
             " ('K3','0003','丙工厂','10010001','P004P')");
        // Installed once. The map is searched each time a dialog opens, so handlers added or
        // replaced later take effect. A dialog without a handler fails the test and returns 0, so
        // the run goes on.
        actInDialogs([this](TfrmRoot &form) {
            const auto it = handlers.find(form.objectName());
            if (it == handlers.end()) {
                ADD_FAILURE() << "no operator for " << form.objectName().toStdString();
                return 0;
            }
            it->second(form);
            return 0;
        });
    }
    // Keyed by the form's object name. An entry stays until it is replaced, and a handler has to
    // do the saving or picking itself.
    std::map<QString, std::function<void(TfrmRoot &)>> handlers;

    static void shot(QWidget *w, const char *name)
    {
        const QString dir = qEnvironmentVariable("QUENDO_SHOT_DIR");
        // Without the variable no picture is made, and the test runs the same checks.
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        // Lets pending layout and paint events run, so the picture shows the window's present
        // state.
        QApplication::processEvents();
        w->grab().save(dir + QStringLiteral("/crm_") + QLatin1String(name) + QStringLiteral(".png"));
    }
    void salesman(const char *no, const char *code, const char *name)
    {
        loginAs(QLatin1String(no), QLatin1String(code), QString::fromUtf8(name));
        // Must follow loginAs, because the filter is built from the user number and code that the
        // login has just set.
        ProAndFunc::ClientRightFilter = ProAndFunc::ClientShareFilter(ProAndFunc::UserNo, ProAndFunc::UserCode, false);
    }
    static QStringList clientNames(TfrmClientManage &w)
    {
        QStringList out;
        for (int r = 0; r < w.dtsBaseData->recordCount(); ++r)
            out << w.dtsBaseData->valueAt(r, w.dtsBaseData->fieldIndex(QStringLiteral("ClientName"))).toString();
        // Sorted by character code, so the expected lists are written in the order 丙, 乙, 甲.
        out.sort();
        return out;
    }
    // A form that is no record editor makes the cast throw.
    static void save(TfrmRoot &form) { dynamic_cast<TfrmRootSet &>(form).suibtSave->click(); }
};

} // namespace

TEST_F(CrmWalkthrough, ASalesmansDayWithHisClients)
{
    salesman("002", "zhang", "张三");
    auto *w = new TfrmClientManage(host.get());
    w->Show();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // K1 by its marker and K2 for want of one; K3 carries only 王五's marker and is missing.
    EXPECT_EQ(clientNames(*w), (QStringList{QStringLiteral("乙公司"), QStringLiteral("甲商行")}));
    ASSERT_TRUE(w->dtsBaseData->locate(QStringLiteral("ClientNo"), QStringLiteral("K1")));

    // ---- a contact person, then a contact with him
    handlers[QStringLiteral("frmContactManEdit")] = [](TfrmRoot &form) {
        fill(form, QStringLiteral("LinkManCode"), QStringLiteral("01"));
        fill(form, QStringLiteral("LinkManName"), QStringLiteral("陈经理"));
        fill(form, QStringLiteral("Duty"), QStringLiteral("采购经理"));
        fill(form, QStringLiteral("MobilPhone"), QStringLiteral("13812345678"));
        shot(&form, "01_contact_person");
        save(form);
    };
    // The contact person is saved first, on page 1, as the contact recorded next on page 0 refers
    // to that person by LinkManNo.
    w->suiPageControl1->setCurrentIndex(1);
    w->NAddClick();
    handlers[QStringLiteral("frmContactEdit")] = [](TfrmRoot &form) {
        fill(form, QStringLiteral("CMeansNo"));
        fill(form, QStringLiteral("CKindNo"));
        fill(form, QStringLiteral("LinkManNo"));
        fill(form, QStringLiteral("Content"), QStringLiteral("电话沟通下季度螺丝采购计划，客户关心交货期。"));
        fill(form, QStringLiteral("BackMsg"), QStringLiteral("请报价两种规格。"));
        shot(&form, "02_contact");
        save(form);
    };
    w->suiPageControl1->setCurrentIndex(0);
    w->NAddClick();
    EXPECT_EQ(w->pageDataSet(0)->recordCount(), 1);
    // The contact stores the person's number; the name in the list shows that it leads to the
    // person saved just before.
    EXPECT_EQ(w->pageDataSet(0)->value(QStringLiteral("LinkManName")).toString(), QStringLiteral("陈经理"));
    shot(host.get(), "03_process_window_contacts");

    // ---- a sales chance with two goods
    int goods = 0;
    // The counter is held by reference and moves on with each opening: row 0 for the first line,
    // row 1 for the second. Picking the same row twice would be refused as a duplicate.
    handlers[QStringLiteral("frmSelectGoodsOne")] = [&goods](TfrmRoot &form) {
        auto &p = dynamic_cast<TfrmSelect &>(form);
        p.dtsSelect->setRecNo(goods++);
        p.suibtSelect->click();
    };
    handlers[QStringLiteral("frmKHSaleChance")] = [](TfrmRoot &form) {
        auto &ed = dynamic_cast<TfrmKHSaleChance &>(form);
        fill(ed, QStringLiteral("Theme"), QStringLiteral("下季度螺丝螺母采购"));
        fill(ed, QStringLiteral("ChanceLevelNo"));
        fill(ed, QStringLiteral("UserNo"));
        fill(ed, QStringLiteral("LinkManNo"));
        // This opens the goods picker while the chance's own handler is still running, so the
        // dispatcher is entered a second time from inside itself.
        ed.AddGoodsLine();
        ed.AddGoodsLine();
        qdb::DataSet &l = *ed.dtsDetail;
        // G1 by prices: 10000 * 0.5 - 10000 * 0.45 = 500. G2 by amounts: 3000 - 2600 = 400.
        // Together they give the 900.00 checked after saving. The quantity comes first because the
        // prices need it to become amounts.
        const std::pair<const char *, std::vector<std::pair<const char *, const char *>>> lines[] = {
            {"G1", {{"Quantity", "10000"}, {"WePrice", "0.5"}, {"ClientPrice", "0.45"}}},
            {"G2", {{"Quantity", "20000"}, {"WeAmount", "3000"}, {"ClientAmount", "2600"}}}};
        for (const auto &[goodsNo, values] : lines) {
            ASSERT_TRUE(l.locate(QStringLiteral("GoodsNo"), QLatin1String(goodsNo)));
            for (const auto &[field, value] : values) {
                l.edit();
                l.setValue(QLatin1String(field), QLatin1String(value));
                l.post();
            }
        }
        shot(&form, "04_sales_chance");
        save(form);
    };
    w->suiPageControl1->setCurrentIndex(2);
    w->NAddClick();
    EXPECT_EQ(scalar("select DiffAmount::text from KHSaleChance").toString(), QStringLiteral("900.00"));
    EXPECT_EQ(scalar("select count(*) from KHSaleChanceDetail").toInt(), 2);
    shot(host.get(), "05_process_window_chances");

    // ---- the cooperation with 乙公司 ends
    ASSERT_TRUE(w->dtsBaseData->locate(QStringLiteral("ClientNo"), QStringLiteral("K2")));
    handlers[QStringLiteral("frmKHStop")] = [](TfrmRoot &form) {
        fill(form, QStringLiteral("Reasons"), QStringLiteral("客户转产，不再采购五金件。"));
        // Saved before the picture here, so the picture shows the form after its save.
        save(form);
        shot(&form, "06_ended_cooperation");
    };
    w->suiPageControl1->setCurrentIndex(6);
    w->NAddClick();
    // Ending the cooperation also has to set the flag on the client's own record.
    EXPECT_EQ(scalar("select StopFlag from JBClient where ClientNo='K2'").toInt(), 1);

    // ---- 甲商行 shared with 王五 from the client grid
    ASSERT_TRUE(w->dtsBaseData->locate(QStringLiteral("ClientNo"), QStringLiteral("K1")));
    w->NShareClient->trigger();
    // The menu action creates the window itself, so it is found by its name. The ASSERT after it
    // guards the uses that follow.
    auto *share = qobject_cast<TfrmShareClient *>(FindForm(QStringLiteral("frmShareClient")));
    ASSERT_NE(share, nullptr);
    // Opened from the client grid, the window lists only the client that was current there.
    ASSERT_EQ(share->dtsClient->recordCount(), 1);
    share->SelectAll(true);
    shot(host.get(), "07_share_page1");
    share->NextPage();
    ASSERT_TRUE(share->dtsOperator->locate(QStringLiteral("UserNo"), QStringLiteral("004")));
    share->MoveTarget(true, false);
    // Appended, so the reason the window has filled in stays above it.
    share->suiMoveReason->appendPlainText(QStringLiteral("王五协助跟进交货。"));
    shot(host.get(), "08_share_page2");
    EXPECT_TRUE(share->Finish());

    // ---- 乙公司 handed over to 王五, from the main menu's window
    auto *move = new TfrmMoveClient(host.get());
    move->Show();
    move->suiEdtClientNAme->setText(QStringLiteral("乙"));
    // The query narrows the list to names with 乙, so the SelectAll after it ticks just that
    // client.
    move->Query();
    move->SelectAll(true);
    move->NextPage();
    ASSERT_TRUE(move->dtsOperator->locate(QStringLiteral("UserNo"), QStringLiteral("004")));
    move->MoveTarget(true, false);
    shot(host.get(), "09_hand_over");
    EXPECT_TRUE(move->Finish());

    // ---- the history of 甲商行; 张三's list without 乙公司
    w->TypeTreeClick(w->treeType->topLevelItem(0));
    EXPECT_EQ(clientNames(*w), QStringList{QStringLiteral("甲商行")});
    w->suiPageControl1->setCurrentIndex(7);
    // Only the sharing belongs to 甲商行; the hand-over is a row of the other client.
    EXPECT_EQ(w->pageDataSet(7)->recordCount(), 1);
    EXPECT_EQ(w->pageDataSet(7)->value(QStringLiteral("NewOpName")).toString(), QStringLiteral("王五"));
    shot(host.get(), "10_history");
    w->Close();

    // ---- 王五 sees both, and the hand-over in 乙公司's history
    salesman("004", "wang", "王五");
    // A new window is opened after the change of login, so its list is built with 王五's filter.
    w = new TfrmClientManage(host.get());
    w->Show();
    // 丙工厂 by his own marker, 甲商行 by the sharing and 乙公司 by the hand-over.
    EXPECT_EQ(clientNames(*w), (QStringList{QStringLiteral("丙工厂"), QStringLiteral("乙公司"), QStringLiteral("甲商行")}));
    ASSERT_TRUE(w->dtsBaseData->locate(QStringLiteral("ClientNo"), QStringLiteral("K2")));
    w->suiPageControl1->setCurrentIndex(7);
    EXPECT_EQ(w->pageDataSet(7)->value(QStringLiteral("ChangeType")).toString(), QStringLiteral("转移"));
    shot(host.get(), "11_wang_history");
    w->Close();

    // ---- the administrator's code tables
    salesman("001", "system", "系统管理员");
    auto *codes = new TfrmKHBaseData(host.get());
    codes->Show();
    // Entry 6 is the table of contact means, whose editor answers to the handler set below.
    codes->cmbDataType->setCurrentIndex(6);
    shot(host.get(), "12_code_tables");
    handlers[QStringLiteral("frmContactMeansEdit")] = [](TfrmRoot &form) {
        typeInto(form, "suidbName", QStringLiteral("微信"));
        save(form);
        shot(&form, "13_code_editor");
    };
    codes->NAddClick();
    EXPECT_EQ(scalar("select count(*) from KHContactMeans where CMeansName='微信'").toInt(), 1);
    codes->Close();
}
