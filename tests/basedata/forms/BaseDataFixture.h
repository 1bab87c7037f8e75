#pragma once
// The base-data windows' tests: empty base-data tables, an organisation sign,
// the administrator logged in, pinyin initials on, and dialogs that the test
// acts in instead of a modal loop (FormServices::SetModalRunner).
#include "shell/forms/FormServices.h"
#include "shell/forms/Root.h"
#include "shell/forms/RootSet.h"
#include "shell/framework/ModuleMeta.h"
#include "tests/shell/forms/FormsFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

// Types into the form's box of that name as a keyboard or an input method
// delivers it: the whole text at once.
inline void typeInto(QWidget &form, const char *box, const QString &text)
{
    auto *edit = form.findChild<QLineEdit *>(QLatin1String(box));
    ASSERT_NE(edit, nullptr) << box;
    edit->setFocus();
    edit->selectAll();
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &key);
}

// Opens a record editor as its list does: the module's text of dataNo on the
// table and key, in mode (1 add, 2 edit, 3 view).
inline void openEditor(TfrmRootSet &ed, const QString &dataNo, const QString &table, const QString &key, int mode,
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

class BaseDataTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        testdb::emptyTables(db(), {"XTUserLog", "JBClient", "JBSupplier", "JBGoods", "JBStore", "JBEmployee",
                                   "JBExpense", "JBClientLevel", "JBClientType", "JBSupplierType", "JBGoodsType",
                                   "JBDepartMent", "JBBrand", "JBSTInOutType"});
        exec("delete from JBAccountDetail where SysFlag=0");
        exec("delete from JBExpenseType where TypeNo not in ('10001','10002')");
        exec("delete from JBUser where UserNo='002'");
        exec("insert into JBUser (UserNo, UserCode, UserName, Password, StopFlag, SystemFlag)"
             " values ('002','zhang','张三','',0,0)");
        ProAndFunc::OrgDptNo = QStringLiteral("1001");
        m_pinyin = ProAndFunc::PinyinFlag;
        ProAndFunc::PinyinFlag = 2;
        loginAs(QStringLiteral("001"), QStringLiteral("system"), QStringLiteral("系统管理员"));
        ProAndFunc::ClientRightFilter = QStringLiteral(" 1=1 ");
        // questions are answered Yes, every box is recorded
        setMessageHandler([this](const MessageRequest &r) {
            messages << r.text;
            return r.buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Yes;
        });
    }
    void TearDown() override
    {
        FormServices::SetModalRunner(nullptr);
        FormServices::SetFilterDialog(nullptr);
        ProAndFunc::PinyinFlag = m_pinyin;
        ProAndFunc::ClientRightFilter.clear();
        FormsTest::TearDown();
    }
    static void type(QWidget &form, const char *box, const QString &text) { typeInto(form, box, text); }

private:
    int m_pinyin = 0;
};

// The record editors' tests: a widget that owns the editors.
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
    static void open(TfrmRootSet &ed, const QString &dataNo, const QString &table, const QString &key, int mode,
                     const QString &keyValue = QString())
    {
        openEditor(ed, dataNo, table, key, mode, keyValue);
    }
    std::unique_ptr<QWidget> owner;
};
