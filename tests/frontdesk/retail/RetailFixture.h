#pragma once
// The front desk's back-office tests: empty front-desk tables, the
// administrator logged in with an organisation sign, boxes recorded and
// answered Yes (unless told), dialogs acted in by the test (editorAction)
// instead of an operator, and windows made through the registry as the menu
// makes them.
#include "tests/support/Shots.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/forms/RootSet.h"
#include "shell/framework/ModuleMeta.h"
#include "shell/menu/FormRegistry.h"
#include "tests/shell/forms/FormsFixture.h"

#include <QLineEdit>

#include <functional>

inline void retailShot(QWidget *w, const QString &name) { testshot::save(w, name); }

class RetailTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        for (const char *table : {"QTShop", "QTShopTem", "QTCashier", "QTCashierRight", "QTCards", "QTSysSet",
                                  "QTCardDiscount", "QTADDCardAmount", "QTVoucher", "QTVoucherSet", "QTWXVipSet",
                                  "QTSaleORder", "QTSaleORderDetail", "QTOnOverORder", "XTUserLog"})
            exec(QStringLiteral("delete from ") + QLatin1String(table));
        ProAndFunc::OrgDptNo = QStringLiteral("1001");
        loginAs(QStringLiteral("001"), QStringLiteral("system"), QStringLiteral("系统管理员"));
        setMessageHandler([this](const MessageRequest &r) {
            messages << r.text;
            return r.buttons == MsgButtons::Ok ? MsgResult::Ok : answer;
        });
        editorAction = nullptr;
        actInDialogs([this](TfrmRoot &form) {
            if (editorAction)
                editorAction(form);
            return 0;
        });
    }
    void TearDown() override
    {
        host->closeAllSubWindows();
        settle();
        FormsTest::TearDown();
    }

    template <class T>
    T *open(const QString &name, const FormArgs &args = {})
    {
        auto *form = qobject_cast<T *>(FormRegistry::global().create(name, host.get(), args));
        EXPECT_NE(form, nullptr) << name.toStdString();
        if (form)
            form->Show();
        return form;
    }
    // Opens a record editor as its list does.
    static void openEditor(TfrmRootSet &ed, const QString &dataNo, const QString &table, const QString &key, int mode,
                           const QString &keyValue = QString())
    {
        ed.strTableName = table;
        ed.strTableKey = key;
        ed.strBaseSQL = FormServices::FormatSQL(GetModuleSQL(dataNo),
                                                mode == 1 ? QStringLiteral("1=2") : QStringLiteral("1=1"));
        ed.strKeyValue = keyValue;
        ed.intEdit = mode;
        ed.Show();
    }
    static QStringList column(qdb::DataSet &ds, const QString &field)
    {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, ds.fieldIndex(field)).toString();
        return out;
    }
    bool saw(const QString &part) const
    {
        for (const QString &m : messages)
            if (m.contains(part))
                return true;
        return false;
    }

    MsgResult answer = MsgResult::Yes;
    std::function<void(TfrmRoot &)> editorAction;
};
