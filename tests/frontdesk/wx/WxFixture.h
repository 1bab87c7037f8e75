#pragma once
// The WeChat windows' tests: the forms' fixture (shared connection, module
// area, dialogs acted in by the test), the hosted service played by its
// stand-ins, an account set with the WeChat account "gh_test", a ConfigServer.ini
// of the test's own, the picture and voice dialogs answered from a queue of
// files, questions answered by rule (Yes unless told), and the desktop's
// browser and player replaced by a URL handler that records what it was
// asked to open.
#include "shell/core/ProAndFunc.h"
#include "tests/shell/forms/FormsFixture.h"
#include "tests/support/Hosted.h"
#include "tests/support/Shots.h"

#include <QDesktopServices>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// With QUENDO_SHOT_DIR set, the widget as the operator sees it is saved there.
inline void shot(QWidget *w, const QString &name) { testshot::save(w, name); }

class WxTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        stand = std::make_unique<HostedStandIn>();
        exec("delete from WXMsgData; delete from WXNews; delete from WXAutoReplay; delete from WXSysSet; "
             "delete from XTUserLog");
        ProAndFunc::OrgDptNo = QStringLiteral("1001");
        loginAs(QStringLiteral("001"), QStringLiteral("system"), QStringLiteral("系统管理员"));
        m_state = {ProAndFunc::WXNo, ProAndFunc::ClientServer, ProAndFunc::ClientSAPSW, ProAndFunc::DBName,
                   ProAndFunc::ServerName, ProAndFunc::ConfigIniFile};
        m_use2 = ProAndFunc::Use2;
        ProAndFunc::WXNo = QStringLiteral("gh_test");
        ProAndFunc::Use2 = false;
        ProAndFunc::DBName = testdb::name();
        ProAndFunc::ConfigIniFile = dir.filePath(QStringLiteral("ConfigServer.ini"));
        setMessageHandler([this](const MessageRequest &r) {
            messages << r.text;
            if (r.buttons == MsgButtons::Ok)
                return MsgResult::Ok;
            for (const auto &[part, answer] : answers)
                if (r.text.contains(part))
                    return answer;
            return MsgResult::Yes;
        });
        FormServices::SetOpenFileAsker([this](QWidget *, const QString &, const QString &) {
            return files.isEmpty() ? QString() : files.takeFirst();
        });
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &urls, "open");
    }
    void TearDown() override
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        FormServices::SetOpenFileAsker(nullptr);
        ProAndFunc::WXNo = m_state[0];
        ProAndFunc::ClientServer = m_state[1];
        ProAndFunc::ClientSAPSW = m_state[2];
        ProAndFunc::DBName = m_state[3];
        ProAndFunc::ServerName = m_state[4];
        ProAndFunc::ConfigIniFile = m_state[5];
        ProAndFunc::Use2 = m_use2;
        stand.reset();
        FormsTest::TearDown();
    }

    // A picture file of the temporary folder (its format by the extension).
    QString picture(const QString &name, QColor colour = Qt::red)
    {
        QImage image(160, 120, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(name);
        image.save(path);
        return path;
    }
    QString fileWith(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    static bool isJpeg(const QByteArray &b) { return b.startsWith("\xFF\xD8\xFF"); }
    qdb::Connection &hosted() { return stand->db(); }
    QVariant hostedScalar(const QString &sql, const QVariantList &params = {})
    {
        return hosted().scalar(sql, params);
    }

    QTemporaryDir dir;
    std::unique_ptr<HostedStandIn> stand;
    std::vector<std::pair<QString, MsgResult>> answers;
    QStringList files; // answers of the open-file dialogs, in order
    UrlCatcher urls;

private:
    QStringList m_state;
    bool m_use2 = false;
};
