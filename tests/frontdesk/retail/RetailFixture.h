#pragma once
// The front desk's back-office tests: empty front-desk tables, the
// administrator logged in with an organisation sign, and module windows acted
// in by the test (ModuleWindowTest).
#include "shell/core/ProAndFunc.h"
#include "tests/shell/forms/FormsFixture.h"
#include "tests/support/Shots.h"

#include <QLineEdit>

inline void retailShot(QWidget *w, const QString &name) { testshot::save(w, name); }

class RetailTest : public ModuleWindowTest {
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // the bills before the records they name
        for (const char *table : {"QTSaleORder", "QTSaleORderDetail", "QTOnOverORder", "QTCashierRight", "QTCashier",
                                  "QTShopTem", "QTShop", "QTADDCardAmount", "QTCards", "QTSysSet", "QTCardDiscount",
                                  "QTVoucher", "QTVoucherSet", "QTWXVipSet", "XTUserLog"})
            exec(QStringLiteral("delete from ") + QLatin1String(table));
        ProAndFunc::OrgDptNo = QStringLiteral("1001");
        loginAs(QStringLiteral("001"), QStringLiteral("system"), QStringLiteral("系统管理员"));
    }
};
