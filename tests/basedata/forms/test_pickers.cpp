// The goods picker's messages to its owner, and the type-tree dialogs.
#include "tests/basedata/forms/BaseDataFixture.h"

#include "basedata/forms/SelectBaseNOrder.h"
#include "basedata/forms/SelectGoods.h"
#include "basedata/forms/TypeDialogs.h"
#include "platform/ui/DBGrid.h"

#include <QItemSelectionModel>
#include <QMainWindow>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <set>

namespace {

// A document that receives the goods.
class Receiver : public QWidget, public qui::MessageReceiver {
public:
    QList<std::pair<QString, int>> got; // GoodsNo, lParam
    qui::LRESULT WndMessage(int msg, qui::WPARAM w, qui::LPARAM l) override
    {
        if (msg == qui::WM_SELECTGOODS)
            got.push_back({QString::number(w), int(l)});
        return 0;
    }
};

class GoodsPickerTest : public BaseDataTest {
protected:
    void SetUp() override
    {
        BaseDataTest::SetUp();
        exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, BRefPrice, StopFlag) values"
             " ('1001000001','00001','螺丝',1.5,1.2,0), ('1001000002','00002','螺母',0.5,0.4,0),"
             " ('1001000003','00003','垫片',0.1,0.1,0)");
    }
    // Runs the picker: act chooses in it; returns intChangeTap.
    int run(const std::function<void(TfrmSelectGoods &)> &act, const QString &code = QString(),
            const QString &name = QString())
    {
        receiver.got.clear();
        TfrmSelectGoods picker(&receiver);
        picker.strWhereSelect = QStringLiteral(" a.StopFlag=0");
        picker.strCodeFieldValue = code;
        picker.strNameFieldValue = name;
        actInDialogs([&act](TfrmRoot &form) {
            act(dynamic_cast<TfrmSelectGoods &>(form));
            return 0;
        });
        FormServices::RunModal(picker);
        return picker.intChangeTap;
    }
    // Adds rows to the grid's selection as Ctrl+click does (the current row stays).
    static void selectRows(TfrmSelectGoods &p, std::initializer_list<const char *> codes)
    {
        const int col = p.dtsSelect->fieldIndex(QStringLiteral("GoodsCode"));
        for (const char *code : codes)
            for (int r = 0; r < p.dtsSelect->recordCount(); ++r)
                if (p.dtsSelect->valueAt(r, col).toString() == QLatin1String(code))
                    p.dbgSelect->selectionModel()->select(p.dbgSelect->model()->index(r, 0),
                                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    Receiver receiver;
};

using Got = QList<std::pair<QString, int>>;

} // namespace

TEST_F(GoodsPickerTest, OneMessagePerChosenRowTheLastMarkedLast)
{
    // three rows with the button: 1, 1, 2 in the order of the selection; tap 2
    EXPECT_EQ(run([](TfrmSelectGoods &p) {
                  selectRows(p, {"00002", "00001", "00003"});
                  p.suibtSelect->click();
              }),
              2);
    EXPECT_EQ(receiver.got, (Got{{"1001000002", 1}, {"1001000001", 1}, {"1001000003", 2}}));

    // Enter on a row with nothing else selected: one message, marked last; tap 1
    EXPECT_EQ(run([](TfrmSelectGoods &p) {
                  p.dbgSelect->selectionModel()->clearSelection();
                  ASSERT_TRUE(p.dtsSelect->locate(QStringLiteral("GoodsCode"), QStringLiteral("00003")));
                  p.dbgSelect->setFocus();
                  QTest::keyClick(p.dbgSelect, Qt::Key_Return);
              }),
              1);
    EXPECT_EQ(receiver.got, (Got{{"1001000003", 2}}));

    // "退出": nothing; tap 0
    EXPECT_EQ(run([](TfrmSelectGoods &p) {
                  selectRows(p, {"00001"});
                  p.suibtQuit->click();
              }),
              0);
    EXPECT_TRUE(receiver.got.isEmpty());

    // the last selected row has no goods number: the last message sent is marked last
    run([](TfrmSelectGoods &p) {
        ASSERT_TRUE(p.dtsSelect->locate(QStringLiteral("GoodsCode"), QStringLiteral("00003")));
        p.dtsSelect->edit();
        p.dtsSelect->setValue(QStringLiteral("GoodsNo"), QString());
        p.dtsSelect->post();
        selectRows(p, {"00001", "00002", "00003"});
        p.suibtSelect->click();
    });
    EXPECT_EQ(receiver.got, (Got{{"1001000001", 1}, {"1001000002", 2}}));
}

// A short fragment over many goods: the picker shows its first screen and
// brings the rest as the operator scrolls; scrolled to the end it has shown
// every matching goods once, in key order, and a goods that matched the
// fragment in none of its columns never. The planner settings each page is
// read with are not left on the workstation's connection.
TEST_F(GoodsPickerTest, ScrolledToTheEndEveryMatchingGoodsOnce)
{
    // 1,200 goods; "7" in the code or the name of many
    exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, PinyinCode, StopFlag)"
         " select '2001' || lpad(i::text, 6, '0'), 'H' || lpad(i::text, 5, '0'), '货品' || (i * 3), 'hp' || (i % 11), 0"
         " from generate_series(1, 1200) i");
    std::set<QString> want;
    std::vector<QString> shown;
    bool pagedAtFirst = false;
    int changed = -1;
    run([&](TfrmSelectGoods &p) {
        // typed as code and name: the code, the name (and the pinyin code where offered) hold it
        const qdb::Result r = DMFM.PADOConnetion1.query(
            QStringLiteral("select GoodsNo from JBGoods where StopFlag=0 and (GoodsCode like '%7%' or GoodsName like '%7%'") +
            (p.pinyinSearch() ? QStringLiteral(" or PinyinCode like '%7%')") : QStringLiteral(")")));
        for (int i = 0; i < r.rowCount(); ++i)
            want.insert(r.value(i, 0).toString());
        qdb::DataSet &ds = *p.dtsSelect;
        pagedAtFirst = ds.canFetchMore() && ds.recordCount() < int(want.size());
        QScrollBar *bar = p.dbgSelect->verticalScrollBar();
        for (int guard = 0; guard < 100 && ds.canFetchMore(); ++guard) {
            bar->setValue(bar->maximum()); // as the operator drags it to the end
            QApplication::processEvents();
        }
        const int col = ds.fieldIndex(QStringLiteral("GoodsNo"));
        for (int row = 0; row < ds.recordCount(); ++row)
            shown.push_back(ds.valueAt(row, col).toString());
        changed = DMFM.PADOConnetion1
                      .query(QStringLiteral("select count(*) from pg_settings where name in"
                                            " ('max_parallel_workers_per_gather', 'enable_sort') and setting <> reset_val"))
                      .value(0, 0)
                      .toInt();
        p.Close();
    }, QStringLiteral("7"), QStringLiteral("7"));
    ASSERT_GT(want.size(), 600u);
    EXPECT_TRUE(pagedAtFirst);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(std::set<QString>(shown.begin(), shown.end()).size(), shown.size()) << "a goods shown twice";
    EXPECT_EQ(std::set<QString>(shown.begin(), shown.end()), want);
    EXPECT_EQ(changed, 0) << "a planner setting left on the connection";
}

TEST_F(GoodsPickerTest, PricesMaskedWithoutTheRight)
{
    loginAs(QStringLiteral("002"), QStringLiteral("zhang"), QStringLiteral("张三"));
    QString cost, buy, sale;
    run([&](TfrmSelectGoods &p) {
        ASSERT_TRUE(p.dtsSelect->locate(QStringLiteral("GoodsCode"), QStringLiteral("00001")));
        cost = p.dtsSelect->fieldByName(QStringLiteral("CostPrice")).displayText();
        buy = p.dtsSelect->fieldByName(QStringLiteral("BRefPrice")).displayText();
        p.suibtQuit->click();
    });
    EXPECT_EQ(cost, QStringLiteral("******"));
    EXPECT_EQ(buy, QStringLiteral("******"));
}

namespace {

class TypeTreeTest : public BaseDataTest {
protected:
    void SetUp() override
    {
        BaseDataTest::SetUp();
        exec("insert into JBClientType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) values"
             " ('10010003','003','零售','10010002','100100011001000210010003'),"
             " ('10010001','001','国内','0','10010001'),"
             " ('10010002','002','华东','10010001','1001000110010002'),"
             " ('10010004','004','国外','0','10010004')");
    }
    static QTreeWidgetItem *find(QTreeWidget *tree, const QString &caption)
    {
        const QList<QTreeWidgetItem *> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
};

} // namespace

TEST_F(TypeTreeTest, AutoCodeLevelsNestTheTreeAndANewNodeCarriesItsCode)
{
    TfrmClientTpye dialog(nullptr);
    QTreeWidgetItem *root = dialog.suitreeBase->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem *east = find(dialog.suitreeBase, QStringLiteral("华东"));
    ASSERT_NE(east, nullptr);
    EXPECT_EQ(east->parent()->text(0), QStringLiteral("国内"));
    ASSERT_EQ(east->childCount(), 1);
    EXPECT_EQ(east->child(0)->text(0), QStringLiteral("零售"));

    // a node added below 华东: code, key and AutoCode at once, as stored
    dialog.suitreeBase->setCurrentItem(east);
    actInDialogs([](TfrmRoot &form) {
        auto &ed = dynamic_cast<TfrmTypeEdit &>(form);
        ed.suidnName->setFocus();
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("批发"));
        QApplication::sendEvent(ed.suidnName, &key);
        ed.suibtSave->click();
        return 0;
    });
    dialog.bAddExecute();
    ASSERT_EQ(east->childCount(), 2);
    TNodeData added;
    ASSERT_TRUE(NodeData(east->child(1), &added));
    const qdb::Result r = db().query(
        QStringLiteral("select TypeNo, TypeCode, ParentNo, AutoCode from JBClientType where TypeName='批发'"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("10010005"));
    EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("005"));
    EXPECT_EQ(r.value(0, 2).toString(), QStringLiteral("10010002"));
    EXPECT_EQ(added.Key, QStringLiteral("10010005"));
    EXPECT_EQ(added.AutoValue, QStringLiteral("100100011001000210010005"));

    // chosen at once by a double click, e.g. for a report criterion
    dialog.suitreeBase->setCurrentItem(east->child(1));
    dialog.ReturnSelectedType();
    EXPECT_EQ(dialog.strReturnTypeNo, QStringLiteral("10010005"));
    EXPECT_EQ(dialog.strReturnAutoCode, QStringLiteral("100100011001000210010005"));
    EXPECT_EQ(ProAndFunc::ReturnTypeName, QStringLiteral("批发"));
}

TEST_F(TypeTreeTest, ChoosingAndDeleting)
{
    // owned by the main window: a double click chooses nothing
    QMainWindow main;
    main.setObjectName(QStringLiteral("frmMain"));
    TfrmClientTpye fromMenu(&main);
    fromMenu.suitreeBase->setCurrentItem(find(fromMenu.suitreeBase, QStringLiteral("国外")));
    fromMenu.ReturnSelectedType();
    EXPECT_TRUE(fromMenu.strReturnTypeNo.isEmpty());

    // the root returns nothing
    TfrmClientTpye picker(nullptr);
    picker.suitreeBase->setCurrentItem(picker.suitreeBase->topLevelItem(0));
    picker.ReturnSelectedType();
    EXPECT_TRUE(picker.strReturnTypeNo.isEmpty());

    // a node with children stays; a node in use stays; a free leaf goes
    exec(
        "insert into JBClient (ClientNo, ClientCode, ClientName, TypeNo) values ('1001000001','0001','甲','10010004')");
    picker.suitreeBase->setCurrentItem(find(picker.suitreeBase, QStringLiteral("华东")));
    picker.bDeleteOrderExecute();
    picker.suitreeBase->setCurrentItem(find(picker.suitreeBase, QStringLiteral("国外")));
    picker.bDeleteOrderExecute();
    EXPECT_EQ(messages,
              (QStringList{QStringLiteral("该结点包含下级子结点,不能删除！ "), QStringLiteral("确实要删除该节点吗？"),
                           QStringLiteral("该结点已产生业务关系,不能删除！\n（已被[jbclient]使用）")}));
    EXPECT_EQ(scalar("select count(*) from JBClientType").toInt(), 4);
    picker.suitreeBase->setCurrentItem(find(picker.suitreeBase, QStringLiteral("零售")));
    picker.bDeleteOrderExecute();
    EXPECT_EQ(scalar("select count(*) from JBClientType").toInt(), 3);
    EXPECT_EQ(find(picker.suitreeBase, QStringLiteral("零售")), nullptr);
}

// A department a receipt names (in another letter case, as the joins match
// it) stays with the tree's own reason; with the receipt gone it is deleted.
TEST_F(TypeTreeTest, ADepartmentADocumentNamesStays)
{
    exec("insert into JBDepartMent (DepartmentNo, DepartmentCode, DepartmentName, ParentNo, AutoCode)"
         " values ('D9', '009', '门市部', '0', 'D9')");
    exec("insert into XSReceive (OrderNo, DepartmentNo) values ('SK-D9', 'd9')");
    TfrmDepartMent tree(nullptr);
    tree.suitreeBase->setCurrentItem(find(tree.suitreeBase, QStringLiteral("门市部")));
    tree.bDeleteOrderExecute();
    exec("delete from XSReceive where OrderNo='SK-D9'");
    EXPECT_EQ(messages, (QStringList{QStringLiteral("确实要删除该节点吗？"),
                                     QStringLiteral("该结点已产生业务关系,不能删除！\n（已被单据[xsreceive]使用）")}));
    EXPECT_EQ(scalar("select count(*) from JBDepartMent where DepartmentNo='D9'").toInt(), 1);
    ASSERT_NE(find(tree.suitreeBase, QStringLiteral("门市部")), nullptr);

    tree.suitreeBase->setCurrentItem(find(tree.suitreeBase, QStringLiteral("门市部")));
    tree.bDeleteOrderExecute();
    EXPECT_EQ(scalar("select count(*) from JBDepartMent where DepartmentNo='D9'").toInt(), 0);
    EXPECT_EQ(find(tree.suitreeBase, QStringLiteral("门市部")), nullptr);
}

TEST_F(TypeTreeTest, ExpensePickerStartsOnIncomeOnlyForTheIncomeDocument)
{
    exec("insert into JBExpense (ExpenseNo, ExpenseCode, ExpenseName, TypeNo) values"
         " ('1001000001','001','利息收入','10001'), ('1001000002','002','运费','10002')");
    for (bool income : {true, false}) {
        ProAndFunc::ExpenseForIncome = income;
        QString node, row;
        actInDialogs([&](TfrmRoot &form) {
            auto &p = dynamic_cast<TfrmSelect &>(form);
            node = p.suiTreeSelect->currentItem()->text(0);
            row = p.dtsSelect->recordCount() == 1 ? p.dtsSelect->value(QStringLiteral("ExpenseName")).toString()
                                                  : QString();
            return 0;
        });
        qdb::DataSet ds;
        LookupExpense(QStringLiteral("ExpenseName"), QString(), QString(), ds);
        EXPECT_EQ(node, income ? QStringLiteral("收入类") : QStringLiteral("支出类"));
        EXPECT_EQ(row, income ? QStringLiteral("利息收入") : QStringLiteral("运费"));
    }
    ProAndFunc::ExpenseForIncome = false;
}

// A picker whose list is empty (a new account set has no expense items) says
// where its records are made; once there are some it says nothing.
TEST_F(TypeTreeTest, AnEmptyPickerSaysWhereItsRecordsAreMade)
{
    QString said;
    actInDialogs([&](TfrmRoot &form) {
        said = dynamic_cast<TfrmSelect &>(form).lblFound->text();
        return 0;
    });
    qdb::DataSet ds;
    LookupExpense(QStringLiteral("ExpenseName"), QString(), QString(), ds);
    EXPECT_EQ(said, QStringLiteral("列表为空：可在“资料管理 > 其他资料 > 费用/收入资料 > 费用/收入项目资料”中添加"));
    exec("insert into JBExpense (ExpenseNo, ExpenseCode, ExpenseName, TypeNo) values ('1001000002','002','运费','10002')");
    LookupExpense(QStringLiteral("ExpenseName"), QString(), QString(), ds);
    EXPECT_EQ(said, QString());
}

// A text that names no record opens the lookup's picker on the rows whose
// code or name holds it, as "查询" lists them, for every kind; a text nothing
// holds opens it empty and says so.
TEST_F(BaseDataTest, APickerOpenedOnATypedTextListsTheRowsItNarrowsTo)
{
    const struct {
        const char *what;
        bool (*lookup)(const QString &, const QString &, const QString &, qdb::DataSet &);
        const char *codeField;
        const char *rows; // three records: codes A70 and B71 hold "7", C01 does not
    } kinds[] = {
        {"employee", &LookupEmployee, "EmployeeCode",
         "insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, StopFlag, CountermanFlag) values"
         " ('1','A70','甲',0,1), ('2','B71','乙',0,1), ('3','C01','丙',0,1) on conflict do nothing"},
        {"salesman", &LookupCounterman, "EmployeeCode",
         "insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, StopFlag, CountermanFlag) values"
         " ('1','A70','甲',0,1), ('2','B71','乙',0,1), ('3','C01','丙',0,1) on conflict do nothing"},
        {"supplier", &LookupSupplier, "SupplierCode",
         "insert into JBSupplier (SupplierNo, SupplierCode, SupplierName, StopFlag) values"
         " ('1','A70','甲',0), ('2','B71','乙',0), ('3','C01','丙',0)"},
        {"client", &LookupClient, "ClientCode",
         "insert into JBClient (ClientNo, ClientCode, ClientName, StopFlag) values"
         " ('1','A70','甲',0), ('2','B71','乙',0), ('3','C01','丙',0)"},
        {"expense", &LookupExpense, "ExpenseCode",
         "insert into JBExpense (ExpenseNo, ExpenseCode, ExpenseName, TypeNo) values"
         " ('1','A70','甲','10002'), ('2','B71','乙','10002'), ('3','C01','丙','10002')"},
        {"account", &LookupRePay, "AccSubjectCode",
         "insert into JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, SysFlag) values"
         " ('X1','A70','甲',0), ('X2','B71','乙',0), ('X3','C01','丙',0)"},
        {"store", &LookupStore, "StoreCode",
         "insert into JBStore (StoreNo, StoreCode, StoreName, StopFlag) values"
         " ('1','A70','甲',0), ('2','B71','乙',0), ('3','C01','丙',0)"},
        {"goods", &LookupGoods, "GoodsCode",
         "insert into JBGoods (GoodsNo, GoodsCode, GoodsName, StopFlag) values"
         " ('1','A70','甲',0), ('2','B71','乙',0), ('3','C01','丙',0)"},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.what);
        exec(k.rows);
        for (const char *typed : {"7", "X"}) {
            SCOPED_TRACE(typed);
            QStringList listed;
            QString said;
            actInDialogs([&](TfrmRoot &form) {
                auto &p = dynamic_cast<TfrmSelect &>(form);
                said = p.lblFound->text();
                const int code = p.dtsSelect->fieldIndex(p.strCodeFieldName);
                for (int r = 0; r < p.dtsSelect->recordCount(); ++r)
                    listed << p.dtsSelect->valueAt(r, code).toString();
                listed.sort();
                // the last row listed is chosen
                if (!listed.isEmpty()) {
                    p.dtsSelect->locate(p.strCodeFieldName, listed.last());
                    p.suibtSelect->click();
                }
                return 0;
            });
            qdb::DataSet ds;
            const bool chosen = k.lookup(QLatin1String(k.codeField), QLatin1String(typed), QString(), ds);
            if (QLatin1String(typed) == QLatin1String("7")) {
                EXPECT_EQ(listed, (QStringList{"A70", "B71"}));
                EXPECT_EQ(said, QString());
                EXPECT_TRUE(chosen);
                EXPECT_EQ(ds.fieldByName(QLatin1String(k.codeField)).asString(), QStringLiteral("B71"));
            } else {
                EXPECT_EQ(listed, QStringList());
                EXPECT_TRUE(said.startsWith(QStringLiteral("编号、名称")) && said.endsWith(QStringLiteral("中都没有“X”")))
                    << said.toStdString();
                EXPECT_FALSE(chosen);
            }
        }
    }
}
