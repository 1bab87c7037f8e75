/*
 * Checks four small helpers against literal inputs: password encoding, ini files, the lookup of
 * program paths and the text shown in message boxes. The tests share no state. Those that need
 * files build them in a temporary directory of their own, which disappears with the test, and
 * write raw bytes so that line ends and encoding are exactly known.
 */
#include "platform/ini/IniFile.h"
#include "shell/core/Messages.h"
#include "shell/core/Password.h"
#include "shell/core/ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iconv.h>

TEST(Password, RoundTripsAndKeepsCharactersOutsideTheAlphabet)
{
    // Covers empty text, plain letters and digits, the characters + and /, and punctuation mixed
    // with Chinese.
    const QString cases[] = {QString(), QStringLiteral("sa"), QStringLiteral("Quendo2026+/"),
                             QStringLiteral("p@ss word!#-_.密码"), QStringLiteral("ABCxyz019")};
    for (const QString &c : cases) {
        const QString enc = EncodePassword(c);
        EXPECT_EQ(DecodePassword(enc), c);
        for (qsizetype i = 0; i < c.size(); ++i) {
            // isLetterOrNumber also accepts Chinese characters, so the limit of 128 is needed to
            // count those as outside the alphabet.
            const bool inAlphabet = c[i].isLetterOrNumber() && c[i].unicode() < 128;
            if (!inAlphabet && c[i] != QLatin1Char('+') && c[i] != QLatin1Char('/')) {
                // Comparing by index also requires the encoding to keep characters at their
                // positions.
                EXPECT_EQ(enc[i], c[i]) << "kept as it is: " << c.toStdString();
            }
        }
    }
    // An encoder that did nothing would pass the round trip, so the text must also change.
    EXPECT_NE(EncodePassword(QStringLiteral("Quendo2026")), QStringLiteral("Quendo2026"));
}

TEST(IniFile, ChineseSectionsKeysAndInPlaceWrites)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ConfigServer.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The spaces around the equals sign and the quotes around sa are there to be stripped on
    // reading.
    f.write("; workstation settings\r\n[服务器配置]\r\n服务器名 = db1 \r\n管理员名=\"sa\"\r\n\r\n[MainForm]\r\nMainShowFlag=False\r\n");
    f.close();

    IniFile ini(path);
    EXPECT_EQ(ini.readString(QStringLiteral("服务器配置"), QStringLiteral("服务器名")), QStringLiteral("db1"));
    EXPECT_EQ(ini.readString(QStringLiteral("服务器配置"), QStringLiteral("管理员名")), QStringLiteral("sa"));
    // Section and key names are found whatever their letter case.
    EXPECT_EQ(ini.readString(QStringLiteral("mainform"), QStringLiteral("mainshowflag")), QStringLiteral("False"));
    EXPECT_EQ(ini.readString(QStringLiteral("服务器配置"), QStringLiteral("缺少")), QString());
    EXPECT_EQ(ini.readString(QStringLiteral("没有"), QStringLiteral("x"), QStringLiteral("d")), QStringLiteral("d"));

    // Three kinds of write follow: a new key in an existing section, a new value for a key spelled
    // in another case, and a section that does not exist yet.
    ASSERT_TRUE(ini.writeString(QStringLiteral("服务器配置"), QStringLiteral("管理员密码"), QStringLiteral("abc")));
    ASSERT_TRUE(ini.writeString(QStringLiteral("MAINFORM"), QStringLiteral("MainShowFlag"), QStringLiteral("True")));
    ASSERT_TRUE(ini.writeString(QStringLiteral("TileColor"), QStringLiteral("BtOne"), QStringLiteral("#ff0000")));
    EXPECT_EQ(ini.readString(QStringLiteral("服务器配置"), QStringLiteral("管理员密码")), QStringLiteral("abc"));
    EXPECT_EQ(ini.readString(QStringLiteral("MainForm"), QStringLiteral("MainShowFlag")), QStringLiteral("True"));
    EXPECT_EQ(ini.readString(QStringLiteral("TileColor"), QStringLiteral("BtOne")), QStringLiteral("#ff0000"));
    // the new key lands inside its section, the comment stays
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Reads the file itself, since the checks above would also pass on values held only in memory.
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("; workstation settings")));
    EXPECT_LT(text.indexOf(QStringLiteral("管理员密码")), text.indexOf(QStringLiteral("[MainForm]")));
    // Two original keys plus the added one.
    EXPECT_EQ(ini.keys(QStringLiteral("服务器配置")).size(), 3);
}

TEST(IniFile, ReadsAFileWrittenInGbk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gbk.ini"));
    QByteArray utf8 = QStringLiteral("[服务器配置]\r\n服务器名=本机\r\n").toUtf8();
    iconv_t cd = iconv_open("GBK", "UTF-8");
    // These Chinese characters take three bytes in UTF-8 and two in GBK, so a buffer of the UTF-8
    // size is large enough.
    QByteArray gbk(utf8.size(), '\0');
    char *in = utf8.data(), *out = gbk.data();
    size_t inLeft = size_t(utf8.size()), outLeft = size_t(gbk.size());
    iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    // iconv lowers outLeft by what it writes: of 40 bytes 11 stay unused, which leaves 29. Without
    // the cut the file would end in zero bytes.
    gbk.truncate(gbk.size() - qsizetype(outLeft));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(gbk);
    f.close();
    // No encoding is passed in; it has to be recognised from the bytes.
    EXPECT_EQ(IniFile(path).readString(QStringLiteral("服务器配置"), QStringLiteral("服务器名")), QStringLiteral("本机"));
}

TEST(ProgramDir, ResolvesBackslashesAndLetterCase)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Image/DTico"));
    QFile f(dir.filePath(QStringLiteral("Image/DTico/MainTop.jpg")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(resolvePath(dir.path(), QStringLiteral("image\\dtico\\MAINTOP.JPG")),
              dir.path() + QStringLiteral("/Image/DTico/MainTop.jpg"));
    // Image exists and is matched; the parts that do not exist keep their spelling and only get
    // forward slashes.
    EXPECT_EQ(resolvePath(dir.path(), QStringLiteral("Image\\missing\\1.png")),
              dir.path() + QStringLiteral("/Image/missing/1.png"));
    // two folders that differ by letter case alone: always the first by name
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    // The expected name is read from the directory, because a file system that ignores letter case
    // holds just one of the two folders.
    const QString first = QDir(dir.path()).entryList({QStringLiteral("Data"), QStringLiteral("data")}, QDir::Dirs, QDir::Name).value(0);
    EXPECT_EQ(resolvePath(dir.path(), QStringLiteral("DATA\\x.dat")), dir.path() + QLatin1Char('/') + first + QStringLiteral("/x.dat"));
}

TEST(MessageBoxes, LineBreakPairsShowAsOneBreak)
{
    // A pair in either order counts as one break, and so does a lone \r. Pairs are taken from the
    // left: \n\r\n\r is two breaks, whereas pairing the middle \r\n would give three.
    const struct {
        const char *text, *shown;
    } cases[] = {
        {"警告：删除后该帐套的数据将全部丢失\n\r      确实要删除该帐套吗？", "警告：删除后该帐套的数据将全部丢失\n      确实要删除该帐套吗？"},
        {"a\r\nb", "a\nb"},
        {"a\n\nb", "a\n\nb"},       // an empty line stays
        {"a\n\r\n\rb", "a\n\nb"}, // two pairs: two breaks
        {"a\rb\n", "a\nb\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MessageDisplayText(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown)) << c.text;
}
