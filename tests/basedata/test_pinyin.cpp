// Pinyin codes of names: the flag bits, the special rows of GBK and the length cut.
#include "basedata/pinyin/IMCode.h"
#include "shell/core/ProAndFunc.h"
#include "tests/support/TestDb.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *text; // UTF-8
    int flags;
    const char *code;
};

// Raw GBK bytes for codes that no Unicode character converts to.
struct GbkCase {
    QByteArray bytes;
    int flags;
    const char *code;
};

} // namespace

TEST(Pinyin, CaseTable)
{
    const Case cases[] = {
        {"中国", 1, "ZHONGGUO"},
        {"中国", 2, "ZG"},
        {"吕", 1, "LV"},
        {"吕", 2, "L"},
        {"女略", 1, "NVLUE"},
        // readings fixed where characters have several
        {"长行乐重", 1, "ZHANGHANGLEZHONG"},
        {"鑫喆堃啊", 1, "XINZHEKUNA"},
        {"ABC-12 x", 1, "ABC12X"},
        {"ABC-12 x", 2, "ABC12X"},
        // full-width letters keep their case; full-width punctuation is dropped
        {"ａｂ１", 1, "ab1"},
        {"ＡｂＣ（２）", 2, "AbC2"},
        // numbered symbols and Greek letters are whole in both modes
        {"⒛号", 2, "20H"},
        {"⒛号", 1, "20HAO"},
        {"θ", 2, "TH"},
        {"Ψω", 1, "PSO"},
        {"①⑩Ⅻ㈩ⅰ⑴", 2, "110121011"},
        // a character with no GBK form has no reading
        {"中😀国", 2, "Z?G"},
        {"中😀国", 1, "ZHONGGUO"},
        // flag 4 keeps other characters (ASCII upper-cased)
        {"a-b 中", 5, "A-B ZHONG"},
        {"（x）", 6, "(X)"},
        {"中国", -1, ""},
        {"", 2, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextToPinyin(QString::fromUtf8(c.text), c.flags), QString::fromLatin1(c.code))
            << c.text << " flags " << c.flags;
}

TEST(Pinyin, GbkCodesWithoutReading)
{
    const GbkCase cases[] = {
        // row 0xA6 between the capital and the small Greek letters
        {QByteArray("\xA6\xB9"), 2, "?"},
        {QByteArray("\xA6\xB9"), 1, ""},
        // user-defined area: no reading
        {QByteArray("\xAA\xA1"), 2, "?"},
        {QByteArray("\xAA\xA1"), 1, ""},
        // row 0xA2 below its symbols
        {QByteArray("\xA2\x50"), 2, "?"},
        // row 0xA2 symbol without a number (the euro sign) gives nothing either way
        {QByteArray("\xA2\xE3"), 2, ""},
        // 0xFF is neither a lead nor a trail byte: single bytes
        {QByteArray("\xFF\xFF" "A"), 2, "A"},
        {QByteArray("\xFE\xFF"), 2, ""},
        {QByteArray("\xFE\xFF"), 4, "\xFE\xFF"},
        // a lead byte at the end counts as a single byte
        {QByteArray("A\xB0"), 4, "A\xB0"},
        {QByteArray("A\xB0"), 2, "A"},
    };
    for (const GbkCase &c : cases)
        EXPECT_EQ(TextToPinyinGbk(c.bytes, c.flags), QString::fromLatin1(c.code)) << c.bytes.toHex().constData();
}

TEST(Pinyin, CutAt255)
{
    const QString longName = QString(300, QChar(0x4E2D)); // 中 x 300
    EXPECT_EQ(TextToPinyin(longName, 2), QString(255, QLatin1Char('Z')));
    const QString whole = TextToPinyin(longName, 1);
    EXPECT_EQ(whole.size(), 255);
    EXPECT_TRUE(whole.startsWith(QLatin1String("ZHONGZHONG")));
    EXPECT_EQ(TextToPinyin(longName, 2, 10), QString(10, QLatin1Char('Z')));
}

TEST(Pinyin, MakePinyinCodeFollowsTheOption)
{
    const QString name = QStringLiteral("北京😀商行");
    struct {
        int option;
        const char *code;
    } cases[] = {{0, ""}, {1, "BEIJINGSHANGHANG"}, {2, "BJ?SH"}};
    for (const auto &c : cases) {
        ProAndFunc::PinyinFlag = c.option;
        EXPECT_EQ(MakePinyinCode(name), QString::fromLatin1(c.code)) << "option " << c.option;
    }
    ProAndFunc::PinyinFlag = 0;
    EXPECT_EQ(MakePinyinCode(name, 1), QString());
}

// The batch refills the chosen tables only, stopped rows included; option 0
// empties the codes.
TEST(Pinyin, BatchRefill)
{
    qdb::Connection &db = DMFM.PADOConnetion1;
    if (!db.isOpen())
        db.open(testdb::params());
    db.begin();
    db.execute(QStringLiteral("insert into JBSupplier (SupplierNo, SupplierCode, SupplierName, PinyinCode) values"
                              " ('T1','T1','长城','OLD')"));
    db.execute(QStringLiteral("insert into JBClient (ClientNo, ClientCode, ClientName, StopFlag, PinyinCode) values"
                              " ('T1','T1','中国银行',1,null), ('T2','T2','O''Neil 😀',0,'OLD')"));
    auto code = [&](const char *table, const char *key, const char *value) {
        return db.scalar(QStringLiteral("select PinyinCode from %1 where %2=?").arg(QLatin1String(table), QLatin1String(key)),
                         {QLatin1String(value)})
            .toString();
    };
    ProAndFunc::PinyinFlag = 2;
    EXPECT_GE(CreatePinyinCodes(false, true, false), 2);
    EXPECT_EQ(code("JBClient", "ClientNo", "T1"), QStringLiteral("ZGYH"));
    EXPECT_EQ(code("JBClient", "ClientNo", "T2"), QStringLiteral("ONEIL?"));
    EXPECT_EQ(code("JBSupplier", "SupplierNo", "T1"), QStringLiteral("OLD"));

    ProAndFunc::PinyinFlag = 0;
    CreatePinyinCodes(true, false, false);
    EXPECT_EQ(code("JBSupplier", "SupplierNo", "T1"), QString());
    db.rollback();
}
