#pragma once
// The document framework's tests: the small firm of the posting tests (goods
// G1..G4, stores S1 and S2, supplier P1, client C1, account A1, orders O1,
// JR1, SO1, XR1) on the shared connection, the administrator logged in, boxes
// recorded and answered Yes, dialogs acted in by the test.
#include "shell/forms/FormServices.h"
#include "tests/documents/framework/PostingFixture.h"
#include "tests/shell/forms/FormsFixture.h"

inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral(" | ")).toStdString() << '}';
}

class DocTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        fixture::resetFirm(db());
        loginAs(QStringLiteral("001"), QStringLiteral("system"), QStringLiteral("系统管理员"));
        setMessageHandler([this](const MessageRequest &r) {
            messages << r.text;
            if (r.buttons == MsgButtons::Ok)
                return MsgResult::Ok;
            return enter ? r.defaultButton : answer;
        });
    }
    void TearDown() override
    {
        FormServices::SetModalRunner(nullptr);
        FormServices::SetFilterDialog(nullptr);
        FormsTest::TearDown();
    }
    static void insert(const char *table, fixture::Row values) { fixture::insert(db(), table, values); }
    static QString text(const QString &sql, const QVariantList &params = {}) { return scalar(sql, params).toString(); }

    MsgResult answer = MsgResult::Yes; // the answer to every question
    bool enter = false; // every question answered by its default button: a reflex Enter
};
