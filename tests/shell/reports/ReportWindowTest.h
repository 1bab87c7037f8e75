#pragma once
// The report windows' tests: the administrator logged in, boxes recorded and
// answered, dialogs acted in by name instead of waiting for an operator, the
// server's clock set by the test, and the helpers that open and read reports.
#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FilterCondition.h"
#include "shell/forms/FormServices.h"
#include "shell/forms/RootReport.h"
#include "shell/menu/FormRegistry.h"
#include "tests/shell/forms/FormsFixture.h"

#include <QMdiSubWindow>
#include <map>

class ReportWindowTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        loginAs(QStringLiteral("001"), QStringLiteral("system"), QStringLiteral("系统管理员"));
        InstallFindAndColumnDialogs();
        setMessageHandler([this](const MessageRequest &r) {
            messages << r.text;
            if (r.buttons == MsgButtons::Ok)
                return MsgResult::Ok;
            return answer;
        });
        FormServices::SetModalRunner([this](TfrmRoot &form) {
            const auto it = dialogs.find(form.objectName());
            ++shown[form.objectName()];
            return it == dialogs.end() ? 0 : it->second(form);
        });
        ProAndFunc::DrillOrderNo.clear();
    }
    void TearDown() override
    {
        if (host)
            host->closeAllSubWindows();
        settle();
        exec("create or replace function getdate() returns timestamp language sql stable as "
             "'select statement_timestamp()::timestamp'");
        FormServices::SetModalRunner(nullptr);
        FormServices::SetFilterDialog(nullptr);
        FormServices::SetColumnSettings(nullptr);
        FormServices::SetSaveFileAsker(nullptr);
        FormServices::SetExporters(nullptr, nullptr);
        ProAndFunc::DrillOrderNo.clear();
        FormsTest::TearDown();
    }

    // The server's clock (getdate) stands still at this moment.
    static void SetServerDate(const QString &at)
    {
        exec(QStringLiteral("create or replace function getdate() returns timestamp language sql stable as "
                            "'select timestamp ''%1'''")
                 .arg(at));
    }

    // A report made through the registry (as the menu does) and shown.
    template <class T = TfrmRootReport>
    T *open(const QString &name, const FormArgs &args = {})
    {
        return FormsTest::open<T>(name, args);
    }

    // A criteria control of the report by its name.
    template <class W>
    static W *control(QWidget *form, const char *name)
    {
        W *w = form->findChild<W *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Module windows of a Name in the area, not closed.
    QList<QWidget *> windows(const QString &name) const
    {
        QList<QWidget *> out;
        for (QMdiSubWindow *s : host->subWindowList())
            if (s->widget() && s->widget()->objectName() == name && s->isVisible())
                out << s->widget();
        return out;
    }

    MsgResult answer = MsgResult::Yes;
    std::map<QString, std::function<int(TfrmRoot &)>> dialogs;
    std::map<QString, int> shown;
};
