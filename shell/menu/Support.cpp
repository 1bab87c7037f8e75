/*
 * Hands pages and files to the desktop and starts helper programs as detached processes, keeping
 * no state between calls. Web addresses go through openPage, which reports its own failure.
 * Program names go through startFirstFound, which returns false so that its caller can word the
 * message. The help file is first looked up by extension and then opened as a local file, and the
 * remote tool starts after the operator has agreed.
 */
#include "shell/menu/Support.h"

#include "shell/core/Messages.h"
#include "shell/core/ProgramDir.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// A true result from openUrl means that the desktop took the request, not that the page has
// loaded, so a page that fails later in the browser gives no message here.
void openPage(const QString &address)
{
    if (!QDesktopServices::openUrl(QUrl(address)))
        ShowInfo(QStringLiteral("无法打开：") + address);
}

// The first of these programs found on the PATH, started on its own.
bool startFirstFound(std::initializer_list<const char *> programs)
{
    // The order of the list is the order of preference. A program that is found but fails to start
    // does not end the search; the next name is tried.
    for (const char *p : programs) {
        const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(p));
        if (!exe.isEmpty() && QProcess::startDetached(exe, {}))
            return true;
    }
    // Reached with an empty list too, or when no name was found and started.
    return false;
}

} // namespace

void OpenHomePage() { openPage(QString::fromLatin1(kHomePage)); }

void OpenForum() { openPage(QString::fromLatin1(kHomePage) + QStringLiteral("/bbs")); }

void OpenSupportChat()
{
    openPage(QStringLiteral("tencent://message/?uin=") + QString::fromLatin1(kSupportContact));
}

// The first extension with an existing file wins: with both a .html and a .pdf in the program
// folder, the .html path is returned.
QString HelpFilePath()
{
    // the help comes as a page or a PDF; the compiled help of old installs last
    for (const char *ext : {".html", ".htm", ".pdf", ".chm"}) {
        const QString path = programFile(QStringLiteral("Olvan说明书") + QString::fromLatin1(ext));
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

void OpenHelpFile()
{
    const QString path = HelpFilePath();
    if (path.isEmpty()) {
        ShowInfo(QStringLiteral("找不到帮助文件！"));
        return;
    }
    // fromLocalFile builds a file URL from the path, so characters such as "#" or "%" in a folder
    // name are not read as URL syntax.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        ShowInfo(QStringLiteral("无法打开帮助文件：") + path);
}

void StartCalculator()
{
    if (!startFirstFound({"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk", "xcalc"}))
        ShowInfo(QStringLiteral("没有找到计算器程序！"));
}

void StartRemoteSupport()
{
    const QString question =
        QStringLiteral("工程师远程协助工具可以让我们的工程师通过网络远程为您解决技术问题，"
                       "使用安全，并尊重您的隐私。\n\n"
                       "启动后请通过电话把工具显示的 ID 和密码告诉工程师。\n"
                       "技术支持电话：")
        + QString::fromLatin1(kSupportPhones)
        + QStringLiteral("\n\n选择“否”拒绝远程协助，选择“是”接受远程协助。");
    if (!AskYesNo(question, QStringLiteral("提示"), MsgIcon::Question))
        return;
    // the tool shipped in the program folder, else the one installed on the desktop
    const QString shipped = programFile(QStringLiteral("olvanread\\TeamViewer\\teamviewer"));
    // isExecutable is false for a missing file, so an absent copy, like one that fails to start,
    // leads on to the PATH search without a message of its own.
    if (QFileInfo(shipped).isExecutable() && QProcess::startDetached(shipped, {}))
        return;
    if (!startFirstFound({"teamviewer"}))
        ShowInfo(QStringLiteral("没有找到远程协助程序！"));
}
