// A new firm's first base data, entered through the windows as an operator
// would: a client type, a client, a supplier, an employee in a new department,
// a store with that employee as keeper and a settlement account; then each is
// found again through its picker (clients and suppliers by their pinyin
// initials, the others by a fragment of the name).
//
// With QUENDO_SHOT_DIR set, every window is saved there as a picture.
#include "tests/basedata/forms/BaseDataFixture.h"

#include "basedata/forms/BaseLists.h"
#include "basedata/forms/Pickers.h"
#include "basedata/forms/SelectBaseNOrder.h"
#include "basedata/forms/TypeDialogs.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/forms/RootSet.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <map>

namespace {

// Modal forms are answered by handlers filed under the form's name. A handler must be in place
// before the click or lookup that opens its form, and it stays until another is filed under that
// name, as happens with frmSelectEmployee, used first for the store's keeper and later for the
// counterman lookup.
class WalkthroughTest : public BaseDataTest {
protected:
    void SetUp() override
    {
        BaseDataTest::SetUp();
        // The host is grabbed for the list pictures, so this size is also theirs.
        host->resize(1100, 640);
        actInDialogsByName();
    }


    // Saves the window as a picture when a folder is given.
    static void shot(QWidget *w, const char *name)
    {
        // An unset folder or a null name means no picture, which is why callers may pass nullptr
        // as the name.
        const QString dir = qEnvironmentVariable("QUENDO_SHOT_DIR");
        if (dir.isEmpty() || !name)
            return;
        QDir().mkpath(dir);
        // Waiting layout and paint work is done first, so the picture shows the window's present
        // state.
        QApplication::processEvents();
        w->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }
    static QString text(QWidget &form, const char *box)
    {
        // A missing box gives a text such as <no suiDepartment>, so the comparison fails with the
        // box's name in it instead of crashing on a null pointer.
        auto *edit = form.findChild<QLineEdit *>(QLatin1String(box));
        return edit ? edit->text() : QStringLiteral("<no %1>").arg(QLatin1String(box));
    }
    static QTreeWidgetItem *node(QTreeWidget *tree, const QString &caption)
    {
        // The search goes through every level, since added types may lie below the top item. The
        // first match is returned, so captions need to be unique in the tree, and null means there
        // is none.
        const QList<QTreeWidgetItem *> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // A list opened as the menu opens it: a module window in the main area.
    template <class List> List *openList(const char *shotName = nullptr)
    {
        auto *list = new List(host.get());
        list->Show();
        if (shotName)
            shot(host.get(), shotName);
        return list;
    }
    // Adds one record through the list's editor (its handler acts in it) and
    // leaves the list open on the rows read again.
    template <class List> List *addThroughList(const char *shotName)
    {
        // Old messages are dropped so that the success message looked for below belongs to this
        // record.
        messages.clear();
        auto *list = openList<List>();
        // The editor runs modally inside this click. Its handler has filled in and saved the
        // record by the time click returns, so the result can be checked on the next line.
        list->suitbAdd->click();
        EXPECT_TRUE(messages.contains(QStringLiteral("保存成功"))) << messages.join(QLatin1Char('|')).toStdString();
        shot(host.get(), shotName);
        return list;
    }
    // The picker of a lookup: what it lists when it opens, then it picks the
    // row of that name.
    void pickerPicks(const char *pickerName, const char *shotName, const QString &name, QStringList *listed)
    {
        // The lambda copies the listed pointer, not the list, so the caller's QStringList must
        // still exist when the picker opens. The handler runs later, inside the lookup or button
        // click that brings the picker up.
        handlers[QLatin1String(pickerName)] = [=](TfrmRoot &form) {
            auto &p = dynamic_cast<TfrmSelect &>(form);
            listed->clear();
            // The rows are noted before one is picked, so the caller can check what the search
            // text let through as well as the choice.
            for (int r = 0; r < p.dtsSelect->recordCount(); ++r)
                *listed << p.dtsSelect->valueAt(r, p.dtsSelect->fieldIndex(p.strNameFieldName)).toString();
            shot(&p, shotName);
            // locate moves to the named row, and the select button then takes it. If the name is
            // not listed, nothing is clicked.
            if (p.dtsSelect->locate(p.strNameFieldName, name))
                p.suibtSelect->click();
        };
    }
};

} // namespace

// The order of the steps matters: the client needs the type, the store needs the employee as
// keeper, and the lookups at the end need all the saved records.
TEST_F(WalkthroughTest, ANewFirmEntersItsPartiesAndFindsThemAgain)
{
    // ---- a client type, from the main menu's type dialog
    handlers[QStringLiteral("frmClientTypEdit")] = [](TfrmRoot &form) {
        type(form, "suidnName", QStringLiteral("批发客户"));
        shot(&form, "01_client_type_edit");
        form.findChild<QPushButton *>(QStringLiteral("suibtSave"))->click();
    };
    handlers[QStringLiteral("frmClientTpye")] = [](TfrmRoot &form) {
        auto &types = dynamic_cast<TfrmTypeBase &>(form);
        // The top item is made current before adding, so the new type has a parent node to go
        // under.
        types.suitreeBase->setCurrentItem(types.suitreeBase->topLevelItem(0));
        // This click opens frmClientTypEdit, whose handler above saves the type before the click
        // returns. The picture that follows therefore shows the tree after the addition.
        types.suibtAdd->click();
        shot(&types, "02_client_types");
    };
    {
        // The inner scope destroys the dialog before the table is read.
        TfrmClientTpye types(host.get());
        FormServices::RunModal(types);
    }
    const qdb::Result types = db().query(QStringLiteral("select TypeNo, TypeCode, AutoCode from JBClientType"));
    ASSERT_EQ(types.rowCount(), 1);
    const QString typeNo = types.value(0, 0).toString();
    EXPECT_EQ(types.value(0, 1).toString(), QStringLiteral("001"));
    // For a type added at the top item, AutoCode is the same as its own TypeNo.
    EXPECT_EQ(types.value(0, 2).toString(), typeNo);

    // ---- a client of that type, with its pinyin code
    handlers[QStringLiteral("frmClientEdit")] = [](TfrmRoot &form) {
        // Nobody types the type here: it comes from the tree node clicked in the list before the
        // add button.
        EXPECT_EQ(text(form, "suiClientType"), QStringLiteral("批发客户"));
        type(form, "suidbClientName", QStringLiteral("华东商贸"));
        type(form, "suidbLinkMan", QStringLiteral("陈经理"));
        type(form, "suidbTelePhone", QStringLiteral("021-62345678"));
        // The code is made from the name while it is typed, one initial for each character: hua,
        // dong, shang, mao give HDSM. The client searches at the end depend on it.
        EXPECT_EQ(text(form, "suidbPinyinCode"), QStringLiteral("HDSM"));
        shot(&form, "03_client_edit");
        dynamic_cast<TfrmRootSet &>(form).suibtSave->click();
    };
    // addThroughList does not fit here, because the type node has to be clicked between opening
    // the list and adding.
    auto *clients = openList<TfrmClientInfo>("03a_client_list_empty");
    clients->TypeTreeClick(node(clients->treeType, QStringLiteral("批发客户")));
    clients->suitbAdd->click();
    EXPECT_TRUE(messages.contains(QStringLiteral("保存成功"))) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(clients->dtsBaseData->recordCount(), 1);
    // No code was typed in the editor, so 0001 is the one drawn by the system for the first
    // client.
    EXPECT_EQ(clients->dtsBaseData->value(QStringLiteral("ClientCode")).toString(), QStringLiteral("0001"));
    EXPECT_EQ(clients->dtsBaseData->value(QStringLiteral("TypeName")).toString(), QStringLiteral("批发客户"));
    shot(host.get(), "04_client_list");
    clients->Close();

    // ---- a supplier
    handlers[QStringLiteral("frmSupplierEdit")] = [](TfrmRoot &form) {
        type(form, "suidbSupplierName", QStringLiteral("宏达五金"));
        type(form, "suidbLinkMan", QStringLiteral("刘先生"));
        // HDWJ begins with HD just as the client's HDSM does, so the later HD searches also show
        // that each picker lists only its own kind of party.
        EXPECT_EQ(text(form, "suidbPinyinCode"), QStringLiteral("HDWJ"));
        shot(&form, "05_supplier_edit");
        dynamic_cast<TfrmRootSet &>(form).suibtSave->click();
    };
    auto *suppliers = addThroughList<TfrmSupplierInfo>("06_supplier_list");
    EXPECT_EQ(suppliers->dtsBaseData->recordCount(), 1);
    suppliers->Close();

    // ---- an employee in a department added on the way, from the editor
    handlers[QStringLiteral("frmDepartmentEdit")] = [](TfrmRoot &form) {
        type(form, "suidnName", QStringLiteral("销售部"));
        form.findChild<QPushButton *>(QStringLiteral("suibtSave"))->click();
    };
    // Three forms are nested here: the employee editor opens this tree, and the tree's add button
    // opens the department editor. Each inner handler finishes before the outer one goes on.
    handlers[QStringLiteral("frmDepartMent")] = [](TfrmRoot &form) {
        auto &tree = dynamic_cast<TfrmTypeBase &>(form);
        tree.suitreeBase->setCurrentItem(tree.suitreeBase->topLevelItem(0));
        tree.suibtAdd->click();
        // the node just added is chosen at once, with its code
        QTreeWidgetItem *added = node(tree.suitreeBase, QStringLiteral("销售部"));
        // A failed ASSERT returns from this handler only, not from the test, and it keeps the null
        // node from being used below.
        ASSERT_NE(added, nullptr);
        shot(&tree, "07_department_tree");
        tree.suitreeBase->setCurrentItem(added);
        // The double click is emitted as a signal, and it is what chooses the department.
        // strReturnAutoCode must be filled afterwards, as it carries the choice out of the tree.
        emit tree.suitreeBase->itemDoubleClicked(added, 0);
        EXPECT_FALSE(tree.strReturnAutoCode.isEmpty());
    };
    handlers[QStringLiteral("frmEmployeeEdit")] = [](TfrmRoot &form) {
        type(form, "suidbEmployeeName", QStringLiteral("王小明"));
        type(form, "suidbMobilePhone", QStringLiteral("13912345678"));
        // The whole department dialog runs inside this click, so the chosen name can be checked
        // right after it.
        form.findChild<QToolButton *>(QStringLiteral("btDepartment"))->click();
        EXPECT_EQ(text(form, "suiDepartment"), QStringLiteral("销售部"));
        shot(&form, "08_employee_edit");
        dynamic_cast<TfrmRootSet &>(form).suibtSave->click();
    };
    // No picture is taken here; the list is opened afresh below for that, which also reads the
    // stored row again.
    auto *employees = addThroughList<TfrmEmployeeInfo>(nullptr);
    ASSERT_EQ(employees->dtsBaseData->recordCount(), 1);
    EXPECT_EQ(employees->dtsBaseData->value(QStringLiteral("EmployeeCode")).toString(), QStringLiteral("001"));
    EXPECT_EQ(employees->dtsBaseData->value(QStringLiteral("DepartmentName")).toString(), QStringLiteral("销售部"));
    employees->Close();
    employees = openList<TfrmEmployeeInfo>("09_employee_list");
    employees->Close();

    // ---- a store kept by that employee, chosen through the employee picker
    QStringList listed;
    // The picker's handler is filed before the store is added, because the keeper button inside
    // the store editor opens it.
    pickerPicks("frmSelectEmployee", "10_employee_picker_for_keeper", QStringLiteral("王小明"), &listed);
    handlers[QStringLiteral("frmStoreEdit")] = [](TfrmRoot &form) {
        type(form, "suidbStoreName", QStringLiteral("主仓库"));
        type(form, "suidbPlace", QStringLiteral("一号库房"));
        form.findChild<QToolButton *>(QStringLiteral("btEmpolyee"))->click();
        EXPECT_EQ(text(form, "suiEmployee"), QStringLiteral("王小明"));
        shot(&form, "11_store_edit");
        dynamic_cast<TfrmRootSet &>(form).suibtSave->click();
    };
    auto *stores = addThroughList<TfrmStoreInfo>("12_store_list");
    ASSERT_EQ(stores->dtsBaseData->recordCount(), 1);
    EXPECT_EQ(stores->dtsBaseData->value(QStringLiteral("EmployeeName")).toString(), QStringLiteral("王小明"));
    stores->Close();

    // ---- a settlement account on the bank subject
    handlers[QStringLiteral("frmRePayEdit")] = [](TfrmRoot &form) {
        type(form, "suidbAccSubjectCode", QStringLiteral("003"));
        type(form, "suidbAccSubjectName", QStringLiteral("建设银行"));
        type(form, "suidbBankNo", QStringLiteral("6227 0000 1234"));
        auto *subject = form.findChild<QComboBox *>(QStringLiteral("suidbSubject"));
        // The subject is found by its caption, so the test does not depend on its position.
        // findText gives -1 when it is absent, and the ASSERT then leaves the handler before the
        // index is used.
        const int bank = subject->findText(QStringLiteral("银行存款"));
        ASSERT_GE(bank, 0);
        subject->setCurrentIndex(bank);
        // Qt emits activated only when a user chooses an entry, not on setCurrentIndex, so the
        // signal is sent by hand for whatever the form ties to a real choice.
        emit subject->activated(bank);
        type(form, "suidbBeginAmount", QStringLiteral("5000"));
        shot(&form, "13_account_edit");
        dynamic_cast<TfrmRootSet &>(form).suibtSave->click();
    };
    auto *accounts = addThroughList<TfrmRePayTypeInfo>("14_account_list");
    // The account is located by its code rather than by counting rows, so other accounts in the
    // list do not disturb the check.
    ASSERT_TRUE(accounts->dtsBaseData->locate(QStringLiteral("AccSubjectCode"), QStringLiteral("003")));
    // With nothing booked yet, the current amount equals the opening amount of 5000.
    EXPECT_EQ(accounts->dtsBaseData->value(QStringLiteral("Amount")).toDouble(), 5000.0);
    accounts->Close();

    // ---- each found again through its picker
    qdb::DataSet found;
    // Lower-case hd must find HDSM, while the supplier search below uses capitals. The single
    // entry in listed shows that the search text narrowed the picker.
    pickerPicks("frmSelectClient", "15_client_picker_HD", QStringLiteral("华东商贸"), &listed);
    EXPECT_TRUE(LookupClient(QStringLiteral("ClientName"), QStringLiteral("hd"), QString(), found));
    EXPECT_EQ(listed, QStringList{QStringLiteral("华东商贸")});
    EXPECT_EQ(found.value(QStringLiteral("PinyinCode")).toString(), QStringLiteral("HDSM"));

    pickerPicks("frmSelectSupplier", "16_supplier_picker_HD", QStringLiteral("宏达五金"), &listed);
    EXPECT_TRUE(LookupSupplier(QStringLiteral("SupplierName"), QStringLiteral("HD"), QString(), found));
    EXPECT_EQ(listed, QStringList{QStringLiteral("宏达五金")});

    pickerPicks("frmSelectEmployee", "17_employee_picker", QStringLiteral("王小明"), &listed);
    // The fragment is the end of the name, not its start, so the match has to work inside the
    // name.
    EXPECT_TRUE(LookupCounterman(QStringLiteral("EmployeeName"), QStringLiteral("小明"), QString(), found));
    EXPECT_EQ(listed, QStringList{QStringLiteral("王小明")});
    EXPECT_EQ(found.value(QStringLiteral("CountermanFlag")).toInt(), 1);

    pickerPicks("frmSelectStore", "18_store_picker", QStringLiteral("主仓库"), &listed);
    EXPECT_TRUE(LookupStore(QStringLiteral("StoreName"), QStringLiteral("仓库"), QString(), found));
    EXPECT_EQ(listed, QStringList{QStringLiteral("主仓库")});

    pickerPicks("frmSelectRePay", "19_account_picker", QStringLiteral("建设银行"), &listed);
    EXPECT_TRUE(LookupRePay(QStringLiteral("AccSubjectName"), QStringLiteral("建设"), QString(), found));
    EXPECT_EQ(listed, QStringList{QStringLiteral("建设银行")});
    EXPECT_EQ(found.value(QStringLiteral("AccSubjectCode")).toString(), QStringLiteral("003"));

    // the client picker's own search by pinyin initials
    handlers[QStringLiteral("frmSelectClient")] = [&listed](TfrmRoot &form) {
        auto &p = dynamic_cast<TfrmSelect &>(form);
        // Index 2 sets the picker to search by pinyin code.
        p.suicmbSelectType->setCurrentIndex(2);
        // dsm is the tail of HDSM, so this search must also match beyond the start of the code.
        p.suiCodeWhere->setText(QStringLiteral("dsm"));
        p.siobtQuery->click();
        // The list is emptied after the query, so only the rows the query left are counted.
        listed.clear();
        for (int r = 0; r < p.dtsSelect->recordCount(); ++r)
            listed << p.dtsSelect->valueAt(r, p.dtsSelect->fieldIndex(QStringLiteral("ClientName"))).toString();
        shot(&p, "20_client_picker_pinyin_search");
        // No locate is needed, since the query is expected to leave one row.
        p.suibtSelect->click();
    };
    // The picker is run directly here rather than through LookupClient, so the choice is read from
    // its own members once RunModal returns: blnSelect for whether a row was taken,
    // returnCodeValue for the client's code.
    TfrmSelectClient picker;
    FormServices::RunModal(picker);
    EXPECT_EQ(listed, QStringList{QStringLiteral("华东商贸")});
    EXPECT_TRUE(picker.blnSelect);
    EXPECT_EQ(picker.returnCodeValue, QStringLiteral("0001"));
}
