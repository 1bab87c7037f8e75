#pragma once
// The forms' tests: the shared connection on the test database, the boxes
// answered and recorded (FwTest), a module area for module windows, the
// messages the forms send, and windows and record editors opened as the menu
// and the lists open them.
#include "platform/db/DataSet.h"
#include "platform/ui/MdiHost.h"
#include "platform/ui/WindowMessages.h"
#include "shell/forms/FormServices.h"
#include "shell/forms/RootMDI.h"
#include "shell/forms/RootSet.h"
#include "shell/framework/ModuleMeta.h"
#include "shell/menu/FormRegistry.h"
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

    // A module window made through the registry (as the menu or the desktop
    // makes it) in the module area, and shown.
    template <class T>
    T *open(const QString &name, const FormArgs &args = {})
    {
        auto *form = qobject_cast<T *>(FormRegistry::global().create(name, host.get(), args));
        EXPECT_NE(form, nullptr) << name.toStdString();
        if (form)
            form->Show();
        return form;
    }
    // Opens a record editor as its list does: the list's text of dataNo on
    // the table and key, in mode (1 add, 2 edit, 3 view).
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
    // The values of one column of a dataset, in row order.
    static QStringList column(qdb::DataSet &ds, const QString &field)
    {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, ds.fieldIndex(field)).toString();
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

// Module windows acted in by the test: the operator's questions recorded and
// answered `answer` (Yes unless told), OK boxes OK, and every dialog shown
// "modally" running editorAction (counted in editorShown) instead of waiting
// for the operator; the windows left open closed after the test.
class ModuleWindowTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        setMessageHandler([this](const MessageRequest &r) {
            messages << r.text;
            return r.buttons == MsgButtons::Ok ? MsgResult::Ok : answer;
        });
        editorAction = nullptr;
        actInDialogs([this](TfrmRoot &form) {
            ++editorShown;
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

    MsgResult answer = MsgResult::Yes;
    std::function<void(TfrmRoot &)> editorAction;
    int editorShown = 0;
};
