#pragma once
// The program's main window on the firm of the trade tests (TradeFixture.h),
// the administrator logged in, every registered window at hand.
//
// With QUENDO_HOLD=<name> set, holdOn(name) keeps the windows on the screen a
// while at that point of the test, so that a run on a display can be
// photographed.
#include "shell/mainwin/MainForm.h"
#include "shell/menu/FormRegistry.h"
#include "shell/menu/MainMenu.h"
#include "tests/documents/trade/TradeFixture.h"
#include "tests/shell/startup/StartupFixture.h"

#include <QElapsedTimer>

class ProgramTest : public TradeTest {
protected:
    void SetUp() override
    {
        TradeTest::SetUp();
        ProAndFunc::DBName = testdb::name();
        ProAndFunc::AccountName = QStringLiteral("测试帐套");
        TfrmMain::TerminateApplication = [] {};
        main = std::make_unique<TfrmMain>();
        main->Show();
        sutest::settle();
    }
    void TearDown() override
    {
        main.reset();
        sutest::settle();
        TfrmMain::TerminateApplication = nullptr;
        ProAndFunc::DBName.clear();
        ProAndFunc::AccountName.clear();
        TradeTest::TearDown();
    }
    // Clicks a main-menu item as the operator does.
    bool click(const char *item)
    {
        const bool done = main->suiMainMenu1->click(QLatin1String(item));
        sutest::settle();
        return done;
    }
    static void holdOn(const char *name)
    {
        if (qEnvironmentVariable("QUENDO_HOLD") != QLatin1String(name))
            return;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    std::unique_ptr<TfrmMain> main;
};
