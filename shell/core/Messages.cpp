/*
 * Shows the program's message boxes and turns the clicked button into a MsgResult. The short
 * helpers for notices and yes/no questions fill a MessageRequest and go through ShowMessageBox,
 * which hands it to the installed handler or, without one, builds a modal QMessageBox. The handler
 * is shared by the whole process, so setting it redirects these helpers too.
 */
#include "shell/core/Messages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

static MessageHandler g_handler;

// Returns the handler that was set, so that a caller can put it back afterwards. An empty handler
// brings the real boxes back.
MessageHandler setMessageHandler(MessageHandler h)
{
    MessageHandler old = std::move(g_handler);
    g_handler = std::move(h);
    return old;
}

// Makes each kind of line break one LF. Only two different characters form a pair, so blank lines
// survive: CR LF CR LF gives two breaks, and so does LF LF.
QString MessageDisplayText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // a CR LF or LF CR pair is one line break
            const QChar pair = c == QLatin1Char('\n') ? QLatin1Char('\r') : QLatin1Char('\n');
            if (i + 1 < text.size() && text[i + 1] == pair)
                ++i;
            out += QLatin1Char('\n');
        } else {
            out += c;
        }
    }
    return out;
}

MsgResult ShowMessageBox(const MessageRequest &req, QWidget *parent)
{
    if (g_handler)
        return g_handler(req);
    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setWindowTitle(req.caption);
    // server messages may hold "<" and the like: never markup
    box.setTextFormat(Qt::PlainText);
    box.setText(MessageDisplayText(req.text));
    switch (req.icon) {
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::None: break;
    }
    // Buttons the request does not ask for stay null; the choice of default and escape button
    // below relies on that.
    QPushButton *ok = nullptr, *yes = nullptr, *no = nullptr, *cancel = nullptr;
    switch (req.buttons) {
    case MsgButtons::Ok: ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole); break;
    case MsgButtons::OkCancel:
        ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        break;
    case MsgButtons::YesNo:
        yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
        break;
    case MsgButtons::YesNoCancel:
        yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
        cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        break;
    }
    // A default that is not among the box's buttons, such as Ok in a yes/no box, gives null here,
    // and the choice is then left to Qt.
    QPushButton *def = req.defaultButton == MsgResult::Yes ? yes
                       : req.defaultButton == MsgResult::No ? no
                       : req.defaultButton == MsgResult::Cancel ? cancel
                                                                : ok;
    // a short text makes a narrow box: wide enough for its whole title (the
    // title bar's buttons and icon besides)
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        // The spacer takes a new last row across all columns, so its width becomes the least width
        // of the layout: a title of 200 pixels gives at least 340. The grid owns the item once it
        // is added.
        const int title = QFontMetrics(QApplication::font("QWorkspaceTitleBar")).horizontalAdvance(req.caption);
        grid->addItem(new QSpacerItem(title + 140, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(),
                      0, 1, grid->columnCount());
    }
    if (def)
        box.setDefaultButton(def);
    // Escape and closing the window count as this button. Cancel goes before No, so that
    // dismissing a box with all three does not answer the question.
    if (cancel)
        box.setEscapeButton(cancel);
    else if (no)
        box.setEscapeButton(no);
    box.exec();
    QAbstractButton *c = box.clickedButton();
    if (c == yes)
        return MsgResult::Yes;
    if (c == no)
        return MsgResult::No;
    if (c == cancel)
        return MsgResult::Cancel;
    return MsgResult::Ok;
}

// The three helpers below share the information icon, so only the caption tells an error from a
// notice or a warning.
static void show(const QString &caption, const QString &text)
{
    ShowMessageBox({caption, text, MsgIcon::Information, MsgButtons::Ok, MsgResult::Ok});
}

void ShowError(const QString &text) { show(QStringLiteral("错误！"), text); }
void ShowInfo(const QString &text) { show(QStringLiteral("提示！"), text); }
void ShowWarning(const QString &text) { show(QStringLiteral("警告！"), text); }

// Anything but Yes gives false, including Escape or closing the box, which count as No.
bool AskYesNo(const QString &text, const QString &caption, MsgIcon icon, MsgResult defaultButton)
{
    return ShowMessageBox({caption, text, icon, MsgButtons::YesNo, defaultButton}) == MsgResult::Yes;
}
