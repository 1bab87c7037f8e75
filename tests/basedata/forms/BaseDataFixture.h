#pragma once
// The base-data windows' tests: empty base-data tables, an organisation sign,
// the administrator logged in, pinyin initials on, and dialogs that the test
// acts in instead of a modal loop (FormServices::SetModalRunner).
#include "shell/forms/FormServices.h"
#include "shell/forms/Root.h"
#include "tests/shell/forms/FormsFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

class BaseDataTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        for (const char *table :
             {"XTUserLog", "JBClient", "JBSupplier", "JBGoods", "JBStore", "JBEmployee", "JBExpense", "JBClientLevel",
              "JBClientType", "JBSupplierType", "JBGoodsType", "JBDepartMent", "JBBrand", "JBSTInOutType"})
            exec(QStringLiteral("delete from ") + QLatin1String(table));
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
    // Types into the form's box of that name as a keyboard or an input method
    // delivers it: the whole text at once.
    static void type(QWidget &form, const char *box, const QString &text)
    {
        auto *edit = form.findChild<QLineEdit *>(QLatin1String(box));
        ASSERT_NE(edit, nullptr) << box;
        edit->setFocus();
        edit->selectAll();
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &key);
    }
    // Dialogs shown "modally" run fn instead of waiting for the operator.
    template <class Fn> void actInDialogs(Fn fn)
    {
        FormServices::SetModalRunner([fn](TfrmRoot &form) mutable { return fn(form); });
    }

private:
    int m_pinyin = 0;
};
