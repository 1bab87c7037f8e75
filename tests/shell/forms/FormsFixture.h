#pragma once
// The forms' tests: the shared connection on the test database, the boxes
// answered and recorded (FwTest), a module area for module windows, and the
// messages the forms send.
#include "platform/ui/MdiHost.h"
#include "platform/ui/WindowMessages.h"
#include "shell/forms/FormServices.h"
#include "shell/forms/RootMDI.h"
#include "tests/shell/framework/FwFixture.h"

#include <QCoreApplication>

#include <functional>
#include <map>

class FormsTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        host = std::make_unique<qui::MdiHost>();
        host->resize(900, 600);
        host->show();
        TfrmRootMDI::setMainHost(host.get());
        sent.clear();
        qui::setMessageHook([](QObject *r, int msg, qui::WPARAM, qui::LPARAM) { sent << std::make_pair(r, msg); });
    }
    void TearDown() override
    {
        FormServices::SetModalRunner(nullptr);
        qui::setMessageHook(nullptr);
        TfrmRootMDI::setMainHost(nullptr);
        host.reset();
        settle();
        FwTest::TearDown();
    }
    // Lets queued closes and deferred deletions happen.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    static QStringList logTexts(const QString &like = QStringLiteral("%"))
    {
        QStringList out;
        const qdb::Result r = db().query(
            QStringLiteral("select ActionContent from XTUserLog where ActionContent like ? order by LogID"), {like});
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.value(i, 0).toString();
        return out;
    }

    // Dialogs shown "modally" run fn instead of waiting for the operator.
    template <class Fn> void actInDialogs(Fn fn)
    {
        FormServices::SetModalRunner([fn](TfrmRoot &form) mutable { return fn(form); });
    }
    // ...or what the operator does in the dialog of that Name (handlers); a
    // dialog nobody expected fails the test.
    void actInDialogsByName()
    {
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

    std::unique_ptr<qui::MdiHost> host;
    std::map<QString, std::function<void(TfrmRoot &)>> handlers;
    static inline QList<std::pair<QObject *, int>> sent;
};
