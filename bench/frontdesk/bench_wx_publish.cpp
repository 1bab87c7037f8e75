// Publishing a news message of 8 articles with 2 pictures each (32 files:
// 16 pictures uploaded from where they are, 8 covers and 8 pages written to
// the publish folder first, and the hosted rows) against the bare uploads of
// the same files with the same client plus the bare hosted inserts, in the
// same run, against the hosted stand-ins (web location, hosted database, FTP
// server on this machine).
#include "bench/support/BenchLogin.h"
#include "bench/support/Paired.h"
#include "frontdesk/wx/Publish.h"
#include "shell/core/ProAndFunc.h"
#include "tests/support/Hosted.h"
#include "tests/support/TestDb.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

namespace {

const QString kMsg = QStringLiteral("7001");

QStringList prepare(QTemporaryDir &dir)
{
    BenchLogIn();
    qdb::Connection &db = DMFM.PADOConnetion1;
    db.execute(QStringLiteral("delete from WXNews; delete from WXMsgData"));
    db.execute(QStringLiteral("insert into WXMsgData (MsgID, WXNo, MsgName, MsgType) values (?, 'gh_bench', '新闻', 3)"),
               {kMsg});
    QImage image(720, 400, QImage::Format_RGB32);
    QStringList pictures;
    for (int i = 0; i < 16; ++i) {
        image.fill(QColor::fromHsv(i * 20, 200, 200));
        pictures << dir.filePath(QStringLiteral("p%1.jpg").arg(i));
        image.save(pictures.last(), "JPG", 85);
    }
    QFile f(pictures.first());
    f.open(QIODevice::ReadOnly);
    const QByteArray cover = f.readAll();
    for (int a = 0; a < 8; ++a) {
        const QString body = QStringLiteral("<BODY><P>第%1篇文章的正文，介绍本周新品。</P><P><IMG src=\"%2\"></P><P>"
                                            "<IMG src=\"%3\"></P></BODY>")
                                 .arg(a + 1)
                                 .arg(QUrl::fromLocalFile(pictures[2 * a]).toString(),
                                      QUrl::fromLocalFile(pictures[2 * a + 1]).toString());
        db.execute(QStringLiteral("insert into WXNews (NewsNO, MsgID, WXNo, Tittle, Description, NewsContent, Picture, "
                                  "Memo) values (?, ?, 'gh_bench', ?, '摘要', ?, ?, '.jpg')"),
                   {QStringLiteral("10010000%1").arg(a + 10), kMsg, QStringLiteral("文章%1").arg(a + 1), body, cover});
    }
    return pictures;
}

void BM_PublishNews8x2(benchmark::State &state)
{
    QTemporaryDir dir;
    HostedStandIn stand;
    const QStringList pictures = prepare(dir);
    qdb::Connection &db = DMFM.PADOConnetion1;
    const auto publish = [&] {
        return bench::timed([&] { wx::PublishMessage(db, kMsg, QStringLiteral("gh_bench"), false); });
    };
    publish();
    // the files the publication uploaded, for the bare uploads: the pages and
    // covers it wrote to its folder, the articles' pictures from where they are
    std::vector<std::pair<QString, QString>> files; // remote name, local path
    for (const QFileInfo &fi :
         QDir(stand.ftp.path(QStringLiteral("dovurud/wx/gh_bench"))).entryInfoList({kMsg + QStringLiteral("_*")}, QDir::Files)) {
        const QString n = fi.fileName();
        QString local = wx::PublishFolder() + QLatin1Char('/') + n;
        for (int i = 0; i < pictures.size(); ++i)
            if (n == wx::NewsImageName(kMsg, QStringLiteral("10010000%1").arg(i / 2 + 10), i % 2, pictures[i]))
                local = pictures[i];
        if (!QFileInfo(local).isFile()) {
            state.SkipWithError(qPrintable(QStringLiteral("no local file for ") + n));
            return;
        }
        files.emplace_back(n, local);
    }
    if (files.size() != 32) {
        state.SkipWithError("the publication did not upload 32 files");
        return;
    }
    const auto bare = [&] {
        return bench::timed([&] {
            const wx::FtpLogin login = wx::ReadFtpLogin();
            for (const auto &[n, local] : files)
                wx::FtpPutFile(login, QStringLiteral("gh_bench"), n, local);
            qdb::Connection hosted;
            wx::OpenHosted(hosted, false);
            qdb::inTransaction(hosted, [&] {
                hosted.execute(QStringLiteral("delete from WXNews where WXNo='bare'"));
                for (int a = 0; a < 8; ++a)
                    hosted.execute(QStringLiteral("insert into WXNews (NewsNO, MsgID, WXNo, Tittle, URL, Description, "
                                                  "PicUrl) values (?, ?, 'bare', ?, ?, ?, ?)"),
                                   {QString::number(a), kMsg, QStringLiteral("t"), QStringLiteral("u"),
                                    QStringLiteral("d"), QStringLiteral("p")});
                hosted.execute(QStringLiteral("delete from WXMsgData where WXNo='bare'"));
                hosted.execute(QStringLiteral("insert into WXMsgData (WXNo, MsgID, MsgType) values ('bare', ?, 3)"), {kMsg});
            });
        });
    };
    bench::alternate(state, publish, bare).report(state, "publish", "bare");
}
BENCHMARK(BM_PublishNews8x2)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
