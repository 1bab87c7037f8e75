// The base-data lists: the advanced find keeps the list's condition and the
// client rights, deletions, the quick search and the type tree, adding,
// editing and exporting.
#include "tests/basedata/forms/BaseDataFixture.h"

#include "basedata/forms/BaseLists.h"
#include "basedata/forms/PartnerEdit.h"
#include "basedata/forms/SelectBaseNOrder.h"
#include "shell/forms/RootSelect.h"
#include "shell/forms/RootTypeBase.h"
#include "shell/calc/Calc.h"
#include "shell/forms/RootSet.h"
#include "shell/menu/FormRegistry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

class ListTest : public BaseDataTest {
protected:
    QStringList column(qdb::DataSet &ds, const QString &field)
    {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, ds.fieldIndex(field)).toString();
        out.sort();
        return out;
    }
    QStringList deleteLog() { return logTexts(QStringLiteral("删除%")); }
};

} // namespace

TEST_F(ListTest, FindWithOrStillHonoursClientRights)
{
    // 0001 shared with operator 002, 0002 with another operator, 0003 with everybody
    exec("insert into JBClient (ClientNo, ClientCode, ClientName, OperatorRight) values"
         " ('1001000001','0001','甲','P002P'), ('1001000002','0002','乙','P003P'), ('1001000003','0003','丙',null)");
    exec("insert into XTOPRight (UserNo, ModuleId, RightTypeNo) values ('002', 200201, 1) on conflict do nothing");
    loginAs(QStringLiteral("002"), QStringLiteral("zhang"), QStringLiteral("张三"));
    ProAndFunc::ClientRightFilter =
        ProAndFunc::ClientShareFilter(QStringLiteral("002"), QStringLiteral("zhang"), false);
    FormServices::SetFilterDialog([](TfrmRoot &, QString &condition, QString &explain) {
        condition = QStringLiteral("ClientCode='0002' Or ClientCode='0001'"); // "或者"
        explain = QStringLiteral("客户编号 等于 0002 或者 客户编号 等于 0001");
        return true;
    });
    auto *list = new TfrmClientInfo(host.get());
    list->Show();
    // the list itself shows only the clients shared with the operator (or with everybody)
    QStringList shown = column(*list->dtsBaseData, QStringLiteral("ClientCode"));
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("0001"), QStringLiteral("0003")}));
    list->bQueryExecute();
    EXPECT_EQ(column(*list->dtsBaseData, QStringLiteral("ClientCode")), QStringList{QStringLiteral("0001")});
    // every find starts again from the list's own condition
    EXPECT_EQ(list->strWhere, QStringLiteral("1=1"));
    list->Close();
}

// The client list and the client process window keep the operator's client
// rights on every opening: the list itself, a type-tree node, the root and a find.
TEST_F(ListTest, ClientWindowsHonourClientRightsOnEveryOpening)
{
    exec("insert into JBClientType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) values"
         " ('10010001','001','批发','0','10010001')");
    exec("insert into JBClient (ClientNo, ClientCode, ClientName, TypeNo, OperatorRight) values"
         " ('1001000001','0001','甲','10010001','P002P'), ('1001000002','0002','乙','10010001','P003P')");
    ProAndFunc::ClientRightFilter =
        ProAndFunc::ClientShareFilter(QStringLiteral("002"), QStringLiteral("zhang"), false);
    FormServices::SetFilterDialog([](TfrmRoot &, QString &condition, QString &) {
        condition = QStringLiteral("ClientCode Like '000%'");
        return true;
    });
    ListDef manage;
    manage.name = QStringLiteral("frmClientManage");
    manage.caption = QStringLiteral("客户进程管理");
    manage.dataSQL = QStringLiteral("SQLClient");
    manage.table = QStringLiteral("JBClient");
    manage.keyField = QStringLiteral("ClientNo");
    manage.tree = {QStringLiteral("JBClientType"), QStringLiteral("TypeNo"), QStringLiteral("TypeName"),
                   QStringLiteral("ParentNo")};
    manage.treeName = QStringLiteral("suitreeClientType");
    manage.rootCaption = QStringLiteral("客户类别");
    const QList<TBaseList *> windows{new TfrmClientInfo(host.get()), new TBaseList(manage, host.get())};
    for (TBaseList *list : windows) {
        SCOPED_TRACE(list->objectName().toStdString());
        list->Show();
        qdb::DataSet &ds = *list->dtsBaseData;
        const QStringList mine{QStringLiteral("0001")};
        EXPECT_EQ(column(ds, QStringLiteral("ClientCode")), mine);
        QTreeWidgetItem *root = list->treeType->topLevelItem(0);
        ASSERT_EQ(root->childCount(), 1);
        list->TypeTreeClick(root->child(0));
        EXPECT_EQ(column(ds, QStringLiteral("ClientCode")), mine);
        list->TypeTreeClick(root);
        EXPECT_EQ(column(ds, QStringLiteral("ClientCode")), mine);
        list->bQueryExecute();
        EXPECT_EQ(column(ds, QStringLiteral("ClientCode")), mine);
        list->Close();
    }
}

// A list opened with a condition (the desktop's clicked entry) lists within
// it, parenthesised beside its own, on every requery and find; the hand-over
// is taken once.
TEST_F(ListTest, AListKeepsTheConditionItWasOpenedWith)
{
    exec("insert into JBStore (StoreNo, StoreCode, StoreName, StopFlag) values"
         " ('1001000001','001','一号仓',0), ('1001000002','002','二号仓',0), ('1001000003','003','三号仓',1)");
    auto *list = qobject_cast<TfrmStoreInfo *>(
        FormRegistry::global().create(QStringLiteral("frmStoreInfo"), host.get(), {QStringLiteral(" StoreCode<>'001'"), QString()}));
    ASSERT_NE(list, nullptr);
    list->Show();
    EXPECT_EQ(column(*list->dtsBaseData, QStringLiteral("StoreCode")), (QStringList{"002", "003"}));
    EXPECT_EQ(list->strWhere, QStringLiteral("(1=1) And (StoreCode<>'001')"));
    EXPECT_TRUE(FormCreationArgs(list).drillQuery.isEmpty());
    list->dtsBaseData->requery();
    EXPECT_EQ(list->dtsBaseData->recordCount(), 2);
    // an "Or" of the find cannot leave it
    FormServices::SetFilterDialog([](TfrmRoot &, QString &condition, QString &) {
        condition = QStringLiteral("StopFlag=1 Or 1=1");
        return true;
    });
    list->bQueryExecute();
    EXPECT_EQ(column(*list->dtsBaseData, QStringLiteral("StoreCode")), (QStringList{"002", "003"}));
}

TEST_F(ListTest, DeleteBindsTheKeyAndLogsOnlyWhatWasDeleted)
{
    exec("insert into JBClientLevel (ClientLevelNo, LevelCode, LevelName) values"
         " ('L''01','01','普通'), ('L02','02','重要'), ('L03','03','一般')");
    exec("insert into JBClient (ClientNo, ClientCode, ClientName, ClientLevelNo) values "
         "('1001000001','0001','甲','L02')");
    auto *list = new TfrmClientLevelInfo(host.get());
    list->Show();
    qdb::DataSet &ds = *list->dtsBaseData;

    // in use: refused by the server, nothing logged
    ASSERT_TRUE(ds.locate(QStringLiteral("ClientLevelNo"), QStringLiteral("L02")));
    list->bDeleteOrderExecute();
    EXPECT_TRUE(messages.contains(QStringLiteral("该记录可能已经发生业务关系！，不能删除\n（已被[jbclient]使用）")))
        << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar("select count(*) from JBClientLevel").toInt(), 3);
    EXPECT_TRUE(deleteLog().isEmpty());

    // a key with a quote is bound, the line is written after the deletion
    ASSERT_TRUE(ds.locate(QStringLiteral("ClientLevelNo"), QStringLiteral("L'01")));
    list->bDeleteOrderExecute();
    EXPECT_EQ(scalar("select count(*) from JBClientLevel where ClientLevelNo='L''01'").toInt(), 0);
    EXPECT_EQ(deleteLog(), QStringList{QStringLiteral("删除客户级别资料L'01")});
    EXPECT_EQ(ds.recordCount(), 2);
    list->Close();

    // a system row is refused before anything is asked
    auto *accounts = new TfrmRePayTypeInfo(host.get());
    accounts->Show();
    ASSERT_TRUE(accounts->dtsBaseData->locate(QStringLiteral("AccSubjectNo"), QStringLiteral("001")));
    messages.clear();
    accounts->bDeleteOrderExecute();
    EXPECT_EQ(messages, QStringList{QStringLiteral("系统默认，不能删除")});
    EXPECT_EQ(scalar("select count(*) from JBAccountDetail where AccSubjectNo='001'").toInt(), 1);
    accounts->Close();
}

TEST_F(ListTest, QuickSearchAndTypeTreeFilter)
{
    exec("insert into JBSupplierType (SupplierTypeNo, SupplierTypeCode, SupplierTypeName, ParentNo, AutoCode) values"
         " ('10010001','001','原料','0','10010001'), ('10010002','002','钢材','10010001','1001000110010002'),"
         " ('10010003','003','辅料','0','10010003')");
    exec("insert into JBSupplier (SupplierNo, SupplierCode, SupplierName, SupplierTypeNo) values"
         " ('1001000001','0001','100%纯钢','10010002'), ('1001000002','0002','1000吨钢厂','10010001'),"
         " ('1001000003','0003','辅料行','10010003')");
    auto *list = new TfrmSupplierInfo(host.get());
    list->Show();
    qdb::DataSet &ds = *list->dtsBaseData;
    EXPECT_EQ(ds.recordCount(), 3);

    // wildcards typed in the quick search match themselves
    list->edtQuikName->setText(QStringLiteral("100%"));
    list->QuickSearch();
    EXPECT_EQ(column(ds, QStringLiteral("SupplierCode")), QStringList{QStringLiteral("0001")});

    // a node lists its subtree and becomes the preset type; the root lists all
    QTreeWidgetItem *root = list->treeType->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem *raw = root->child(0);
    ASSERT_EQ(raw->text(0), QStringLiteral("原料"));
    ASSERT_EQ(raw->childCount(), 1);
    list->TypeTreeClick(raw);
    EXPECT_EQ(column(ds, QStringLiteral("SupplierCode")),
              (QStringList{QStringLiteral("0001"), QStringLiteral("0002")}));
    EXPECT_EQ(list->strBTypeNoValue, QStringLiteral("10010001"));
    list->TypeTreeClick(root);
    EXPECT_EQ(ds.recordCount(), 3);
    list->Close();
}

// The list's own commands: no editor without an organisation sign, the edited
// row current again afterwards, ".xls" always appended to the export's name.
TEST_F(ListTest, AddEditAndExportCommands)
{
    exec("insert into JBBrand (BrandNo, BrandCode, BrandName) values"
         " ('1001000001','01','甲牌'), ('1001000002','02','乙牌'), ('1001000003','03','丙牌')");
    QStringList opened;
    actInDialogs([&opened](TfrmRoot &form) {
        opened << form.objectName();
        if (auto *ed = dynamic_cast<TfrmRootSet *>(&form); ed && ed->intEdit == 2) {
            type(*ed, "suidbBrandName", QStringLiteral("乙牌二代"));
            ed->suibtSave->click();
        }
        return 0;
    });
    auto *list = new TfrmBrandInfo(host.get());
    list->Show();
    qdb::DataSet &ds = *list->dtsBaseData;

    ProAndFunc::OrgDptNo.clear();
    list->bAddExecute();
    EXPECT_EQ(messages, QStringList{QStringLiteral("请在本单位信息中设置机构标志")});
    EXPECT_TRUE(opened.isEmpty());
    ProAndFunc::OrgDptNo = QStringLiteral("1001");

    ASSERT_TRUE(ds.locate(QStringLiteral("BrandCode"), QStringLiteral("02")));
    list->bEditExecute();
    EXPECT_EQ(opened, QStringList{QStringLiteral("frmBrandEdit")});
    EXPECT_EQ(ds.value(QStringLiteral("BrandName")).toString(), QStringLiteral("乙牌二代"));
    EXPECT_EQ(ds.value(QStringLiteral("BrandCode")).toString(), QStringLiteral("02"));

    QString exported;
    FormServices::SetSaveFileAsker(
        [](QWidget *, const QString &, const QString &) { return QStringLiteral("/tmp/品牌.xls"); });
    FormServices::SetExporters(
        [&exported](qui::TDBGrid &, const QString &file) {
            exported = file;
            return true;
        },
        nullptr);
    list->bExcelExecute();
    FormServices::SetSaveFileAsker(nullptr);
    FormServices::SetExporters(nullptr, nullptr);
    EXPECT_EQ(exported, QStringLiteral("/tmp/品牌.xls")) << "a name with its suffix keeps it";
    list->Close();
}

// The switches a picker's condition demands: terms joined by And only.
TEST(PickerSwitches, RequiredByTheCondition)
{
    const struct {
        const char *condition;
        QVariantMap expected;
    } cases[] = {
        {" (CountermanFlag=1)  And StopFlag=0 ", {{"CountermanFlag", 1}, {"StopFlag", 0}}},
        {" 1=1  And a.StopFlag = 0 And a.NewFlag=1", {{"StopFlag", 0}, {"NewFlag", 1}}},
        {"CountermanFlag=1 Or StopFlag=0", {}},
        {"StopFlag<>1 And NewFlag>=1 And x.MrpFlag!=0", {}},
        {"StopFlag=0.5 And Name='NewFlag=1'", {}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SwitchesRequiredBy(QLatin1String(c.condition)), c.expected) << c.condition;
}

// A record added where it is not listed yet appears without a refresh: through
// a filtered picker (created with the picker's switches, current at once), in
// the open list of its table, and a type added through an editor's type dialog
// in the open list's tree.
TEST_F(ListTest, RecordsAddedElsewhereShowAtOnce)
{
    auto *list = new TfrmClientInfo(host.get());
    list->Show();
    ASSERT_EQ(list->dtsBaseData->recordCount(), 0);

    // the client picker of new clients (NewFlag=1) adds one through "新增"
    QString current;
    int listed = -1;
    actInDialogs([&](TfrmRoot &form) {
        if (auto *picker = dynamic_cast<TfrmSelect *>(&form)) {
            picker->suibtAdd->click();
            listed = picker->dtsSelect->recordCount();
            current = picker->dtsSelect->isEmpty() ? QString()
                                                   : picker->dtsSelect->value(QStringLiteral("ClientName")).toString();
            picker->suibtSelect->click();
        } else if (auto *ed = dynamic_cast<TfrmRootSet *>(&form)) {
            typeInto(*ed, "suidbClientName", QStringLiteral("新客户"));
            ed->suibtSave->click();
        }
        return 0;
    });
    qdb::DataSet found;
    EXPECT_TRUE(LookupClient(QStringLiteral("ClientName"), QString(), QStringLiteral("a.NewFlag=1"), found));
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(current, QStringLiteral("新客户"));
    EXPECT_EQ(found.value(QStringLiteral("ClientName")).toString(), QStringLiteral("新客户"));
    EXPECT_EQ(scalar("select NewFlag from JBClient").toInt(), 1);
    EXPECT_EQ(column(*list->dtsBaseData, QStringLiteral("ClientName")), QStringList{QStringLiteral("新客户")});

    // a client type added through a client editor's type dialog
    actInDialogs([](TfrmRoot &form) {
        if (auto *types = dynamic_cast<TfrmTypeBase *>(&form)) {
            types->suitreeBase->setCurrentItem(types->suitreeBase->topLevelItem(0));
            types->bAddExecute();
        } else if (auto *node = dynamic_cast<TfrmTypeEdit *>(&form)) {
            typeInto(*node, "suidnName", QStringLiteral("批发客户"));
            node->suibtSave->click();
        }
        return 0;
    });
    TfrmClientEdit editor(nullptr);
    openEditor(editor, QStringLiteral("SQLClient"), QStringLiteral("JBClient"), QStringLiteral("ClientNo"), 1);
    editor.btTypeClick();
    editor.Close();
    EXPECT_EQ(list->treeType->findItems(QStringLiteral("批发客户"), Qt::MatchExactly | Qt::MatchRecursive).size(), 1);
    list->Close();
}
