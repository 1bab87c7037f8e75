#include "tests/support/TestDb.h"

#include "platform/db/Reader.h"

#include "shell/core/ProgramDir.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {
class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        try {
            testdb::setUp();
        } catch (const qdb::DbError &e) {
            FAIL() << "test database: " << e.message().toStdString();
        }
    }
    void TearDown() override { testdb::tearDown(); }
};
} // namespace

// Test programs run with a QApplication (widgets draw offscreen) and their own
// database made from the account-set template.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareProcess();
    QApplication app(argc, argv);
    // a window's rows are looked at right after the action that read them;
    // the tests of reading while the program answers turn this off
    qdb::Reader::setWaitForAnswers(true);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new Environment);
    return RUN_ALL_TESTS();
}
