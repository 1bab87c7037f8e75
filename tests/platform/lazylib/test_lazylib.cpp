// A library loaded when first used that is missing at that moment, or lacks
// a function: the operator is told which library, which feature and what to
// do, and the next use tries again (the library may have been installed
// meanwhile).
#include "platform/lazylib/LazyLibrary.h"

#include <gtest/gtest.h>

#include <cstring>

extern "C" int quendo_function_nowhere(int); // declared only: no library has it

namespace {

#define ABSENT_FUNCTIONS(X) X(strlen)
struct AbsentLibrary {
    static const char *const soname;
    static constexpr const char *feature = "测试的功能";
    QUENDO_LAZY_TABLE(ABSENT_FUNCTIONS)
};
const char *const AbsentLibrary::soname = "libquendo_absent.so.7";

#define LACKING_FUNCTIONS(X) X(strlen) X(quendo_function_nowhere)
struct LackingLibrary {
    static const char *const soname;
    static constexpr const char *feature = "测试的功能";
    QUENDO_LAZY_TABLE(LACKING_FUNCTIONS)
};
const char *const LackingLibrary::soname = "libc.so.6";

#define PRESENT_FUNCTIONS(X) X(strlen)
struct PresentLibrary {
    static const char *const soname;
    static constexpr const char *feature = "测试的功能";
    QUENDO_LAZY_TABLE(PRESENT_FUNCTIONS)
};
const char *const PresentLibrary::soname = "libc.so.6";

template <class Table>
QString failure()
{
    try {
        dyn::table<Table>();
    } catch (const dyn::MissingLibrary &e) {
        return e.message();
    }
    return QString();
}

} // namespace

TEST(LazyLibrary, AMissingLibraryOrFunctionIsToldEveryTimeItIsNeeded)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QString absent = failure<AbsentLibrary>();
        EXPECT_TRUE(absent.contains(QStringLiteral("找不到程序库 libquendo_absent.so.7，测试的功能无法使用"))) << absent.toStdString();
        EXPECT_TRUE(absent.contains(QStringLiteral("README"))) << absent.toStdString();
        const QString lacking = failure<LackingLibrary>();
        EXPECT_TRUE(lacking.contains(QStringLiteral("libc.so.6 缺少函数 quendo_function_nowhere"))) << lacking.toStdString();
    }
    EXPECT_EQ(dyn::table<PresentLibrary>().strlen("四个字"), std::strlen("四个字"));
}
