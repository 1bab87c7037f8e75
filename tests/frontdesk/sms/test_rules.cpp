// The SMS bill's rules as tables: the pieces of a message, telephone numbers,
// sending times and the balance, and where the provider's database is.
#include "frontdesk/sms/SmsProvider.h"
#include "frontdesk/sms/SmsRules.h"
#include "platform/db/DataSet.h"

#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace sms;

// Repeats the printer in SmsFixture.h, which is not included here. Both are inline, so the two
// bodies must stay identical if they are linked into one program.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral(" | ")).toStdString() << '}';
}

namespace {
// The default character takes one UTF-16 unit, so n is both the number of characters and the
// length of the string.
QString chars(int n, QChar c = QChar(0x4E2D)) { return QString(n, c); }
} // namespace

// The limit of 65 counts the text plus the signature without its brackets: 62 + 3 = 65 still fits
// one piece, which is 67 characters long once [SSS] is added. With 100 characters, 65 go first and
// the remaining 35 carry the signature.
TEST(SmsRules, TheTextIsCutIntoPiecesOf65AndTheLastIsSigned)
{
    const QString far = QString::fromUcs4(U"😀"); // beyond the basic plane: one character, two UTF-16 units
    struct Case {
        const char *name;
        QString text, sign;
        QStringList pieces;
        bool asks;
    };
    // asks is not the same as having more than one piece: 63 characters with SSS make 66, so the
    // user is asked although a single unsigned piece results. In the last case the first piece has
    // 65 characters but 66 UTF-16 units, since the far character takes two.
    const Case cases[] = {
        {"30 and S", chars(30), QStringLiteral("S"), {chars(30) + QStringLiteral("[S]")}, false},
        {"100 and SSS", chars(100), QStringLiteral("SSS"), {chars(65), chars(35) + QStringLiteral("[SSS]")}, true},
        {"130 and one", chars(130), QStringLiteral("S"), {chars(65), chars(65)}, true},
        {"62 and SSS: exactly 65", chars(62), QStringLiteral("SSS"), {chars(62) + QStringLiteral("[SSS]")}, false},
        // 63 + 3 is more than 65: the text is a piece of its own, nothing is left to sign
        {"63 and SSS", chars(63), QStringLiteral("SSS"), {chars(63)}, true},
        {"far characters", QString(70, QLatin1Char('a')).replace(64, 1, far), QStringLiteral("S"),
         {QString(64, QLatin1Char('a')) + far, QString(5, QLatin1Char('a')) + QStringLiteral("[S]")}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitSmsText(c.text, c.sign), c.pieces);
        EXPECT_EQ(NeedsSeveralPieces(c.text, c.sign), c.asks);
    }
    // no piece ever cuts a character in two
    const QString text = QString(64, QLatin1Char('x')) + far + QString(64, QLatin1Char('y')) + far;
    // The far characters are the 65th and the 130th. A cut made after 65 UTF-16 units would fall
    // inside the first pair and leave its high half at the end of a piece.
    for (const QString &p : SplitSmsText(text, QStringLiteral("S")))
        EXPECT_FALSE(p.back().isHighSurrogate()) << p.toStdString();
}

// The samples expected to be NotDigits are eleven characters long, counting the blank, the plus
// sign or the letter, so their length alone would not reject them.
TEST(SmsRules, AMobileNumberIsElevenDigits)
{
    const std::pair<const char *, PhoneProblem> cases[] = {
        {"13800000001", PhoneProblem::None},   {"1380000000", PhoneProblem::NotElevenLong},
        {"1380000000A", PhoneProblem::NotDigits}, {"", PhoneProblem::Empty},
        {"138 0000000", PhoneProblem::NotDigits}, {"+8613800000", PhoneProblem::NotDigits},
    };
    for (const auto &[phone, problem] : cases)
        EXPECT_EQ(CheckPhone(QString::fromUtf8(phone)), problem) << phone;

    // A dataset in memory, without a database: the fields are declared first and createDataSet
    // then makes it usable. HolderName is field 0, which valueAt relies on further down.
    qdb::DataSet lines;
    lines.addField(QStringLiteral("HolderName"), qdb::FieldType::String);
    lines.addField(QStringLiteral("Telephone"), qdb::FieldType::String);
    lines.createDataSet();
    const std::pair<const char *, const char *> rows[] = {
        {"甲", "13800000001"}, {"乙", "1380000000"}, {"丙", "1380000000A"}, {"", "bad"}, {"丁", "13800000004"}};
    for (const auto &[name, phone] : rows) {
        lines.append();
        lines.setValue(QStringLiteral("HolderName"), QString::fromUtf8(name));
        lines.setValue(QStringLiteral("Telephone"), QString::fromUtf8(phone));
        lines.post();
    }
    // The first bad line in row order is the one named; 丙 and the nameless line are bad too but
    // are not mentioned yet.
    EXPECT_EQ(FindBadPhone(lines), QStringLiteral("收信人[乙] 的手机号码不正确或为空！(非11位)"));
    // Record numbers start at 0, so 1 is 乙. After its deletion 丙 moves up to 1 and becomes the
    // first bad line.
    lines.setRecNo(1);
    lines.deleteRecord();
    EXPECT_EQ(FindBadPhone(lines), QStringLiteral("收信人[丙] 的手机号码不正确或为空！(非数字)"));
    lines.setRecNo(1);
    lines.edit();
    lines.setValue(QStringLiteral("Telephone"), QString());
    lines.post();
    // For an empty number the message ends without a reason in brackets.
    EXPECT_EQ(FindBadPhone(lines), QStringLiteral("收信人[丙] 的手机号码不正确或为空！"));
    // two adjacent bad lines and a nameless one go, the good ones stay
    lines.setRecNo(0);
    lines.insert();
    lines.setValue(QStringLiteral("HolderName"), QStringLiteral("戊"));
    lines.setValue(QStringLiteral("Telephone"), QStringLiteral("12"));
    lines.post();
    // The three are 戊, 丙 and the nameless line. The last two are neighbours, so a loop that
    // stepped forward after each deletion would miss the second of them.
    EXPECT_EQ(DeleteBadPhoneLines(lines), 3);
    QStringList left;
    for (int r = 0; r < lines.recordCount(); ++r)
        left << lines.valueAt(r, 0).toString();
    EXPECT_EQ(left, (QStringList{QStringLiteral("甲"), QStringLiteral("丁")}));
    EXPECT_TRUE(FindBadPhone(lines).isEmpty());
}

// Two functions are compared on the same input: picked is what RecipientSendTime gives, saved what
// LineSendTime gives. They differ for a birthday, where the first keeps the header's time of day
// and the second is midnight, and for a missing header date.
TEST(SmsRules, EachRecipientsSendingTime)
{
    const QDateTime now(QDate(2026, 3, 4), QTime(10, 0, 7));
    const QDateTime header(QDate(2026, 3, 20), QTime(9, 30));
    struct Case {
        const char *name;
        SendMode mode;
        QDateTime header;
        int headDay;
        QDate birthday;
        QDateTime picked, saved;
    };
    // Days are subtracted from the birthday placed in 2026: 1 May less 2 is 29 April. 29 February
    // becomes the 28th, and a date already past, such as 28 February seen from 4 March, is not
    // moved to the next year. Without a birthday the header's date is the base: 20 March less 3 is
    // 17 March.
    const Case cases[] = {
        {"at once", SendMode::Now, header, 0, QDate(1990, 5, 1), now, now},
        {"on the header's date", SendMode::OnDate, header, 0, QDate(), header, header},
        {"no header date: tomorrow / now", SendMode::OnDate, QDateTime(), 0, QDate(), QDateTime(QDate(2026, 3, 5), QTime(0, 0)), now},
        {"two days before the birthday", SendMode::Birthday, header, 2, QDate(1990, 5, 1),
         QDateTime(QDate(2026, 4, 29), QTime(9, 30)), QDateTime(QDate(2026, 4, 29), QTime(0, 0))},
        {"29 February in a common year", SendMode::Birthday, header, 0, QDate(1992, 2, 29),
         QDateTime(QDate(2026, 2, 28), QTime(9, 30)), QDateTime(QDate(2026, 2, 28), QTime(0, 0))},
        {"a day before 1 March", SendMode::Birthday, header, 1, QDate(1992, 3, 1),
         QDateTime(QDate(2026, 2, 28), QTime(9, 30)), QDateTime(QDate(2026, 2, 28), QTime(0, 0))},
        {"no birthday: the base date", SendMode::Birthday, header, 3, QDate(),
         QDateTime(QDate(2026, 3, 17), QTime(9, 30)), QDateTime(QDate(2026, 3, 17), QTime(0, 0))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecipientSendTime(c.mode, c.header, c.headDay, c.birthday, now), c.picked);
        EXPECT_EQ(LineSendTime(c.mode, c.header, c.headDay, c.birthday, now), c.saved);
    }
    // The flag counts for 定时发送 alone; 即时发送 stays Now even when it is true.
    EXPECT_EQ(SendModeOf(QStringLiteral("即时发送"), true), SendMode::Now);
    EXPECT_EQ(SendModeOf(QStringLiteral("定时发送"), false), SendMode::OnDate);
    EXPECT_EQ(SendModeOf(QStringLiteral("定时发送"), true), SendMode::Birthday);
}

// Either way of paying is enough by itself: the quantity covers the pieces, or the amount covers
// pieces times price.
TEST(SmsRules, TheAccountPaysByQuantityOrByMoney)
{
    // Takes its arguments in another order than SmsAccount's fields. Prices and amounts come as
    // text so that they are exact decimals; the parsed value is used unchecked, so the text must
    // be a valid number.
    const auto account = [](int quantity, const char *price, const char *amount) {
        return std::optional<SmsAccount>(SmsAccount{*qdb::Decimal::fromString(QString::fromUtf8(amount)),
                                                    *qdb::Decimal::fromString(QString::fromUtf8(price)), quantity});
    };
    struct Case {
        const char *name;
        std::optional<SmsAccount> account;
        qint64 pieces;
        Balance expected;
    };
    // Equality is enough: 10 pieces against a quantity of 10, and 20 x 0.05 = 1.00 against 1.00.
    // With 19 pieces and 0.99 both fall just short. A missing account is reported as such even for
    // 0 pieces.
    const Case cases[] = {
        {"quantity enough", account(10, "0.10", "0.00"), 10, Balance::Enough},
        {"money enough, to the cent", account(0, "0.05", "1.00"), 20, Balance::Enough},
        {"neither", account(19, "0.05", "0.99"), 20, Balance::NotEnough},
        {"an account the provider does not hold", std::nullopt, 0, Balance::UnknownAccount},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HasEnoughBalance(c.account, c.pieces), c.expected) << c.name;
}

TEST(SmsRules, TheProvidersPlaceIsCompiledInAndTheIniMayMoveIt)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ConfigServer.ini"));
    // The file does not exist yet, so these are the built-in values.
    ProviderSettings s = ReadProviderSettings(ini);
    EXPECT_EQ(s.port, 1422);
    EXPECT_FALSE(s.server.isEmpty());
    // Without a catalog of its own, the name is derived from the login, so changing Login in the
    // file changes it as well.
    EXPECT_EQ(s.catalog(), s.login + QStringLiteral("_db"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[SmsProvider]\nServer=10.0.0.9\nPort=5433\nLogin=firmsms\n");
    // Closed before reading, so that the buffered text is in the file when ReadProviderSettings
    // opens it.
    f.close();
    s = ReadProviderSettings(ini);
    EXPECT_EQ(s.server, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(s.port, 5433);
    EXPECT_EQ(s.catalog(), QStringLiteral("firmsms_db"));
    // Appending keeps the earlier lines and puts Catalog in the same section, since that one is
    // the last in the file. The given name then wins over firmsms_db.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("Catalog=sms_main\n");
    f.close();
    EXPECT_EQ(ReadProviderSettings(ini).catalog(), QStringLiteral("sms_main"));
}
