#pragma once
// The message boxes of the system. Everything that tells the operator something
// or asks a question goes through here, so that tests (and unattended runs) can
// take the place of the operator with setMessageHandler().
#include <QString>
#include <functional>

class QWidget;

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, YesNo, YesNoCancel, OkCancel };
enum class MsgResult { Ok, Yes, No, Cancel };

struct MessageRequest {
    QString caption;
    QString text;
    MsgIcon icon = MsgIcon::Information;
    MsgButtons buttons = MsgButtons::Ok;
    MsgResult defaultButton = MsgResult::Ok;
};

// Shows a box and returns the answer.
MsgResult ShowMessageBox(const MessageRequest &req, QWidget *parent = nullptr);

// The text as a box shows it: the line-break pairs of the messages (CR LF, LF
// CR) are one line break each.
QString MessageDisplayText(const QString &text);

// "错误！", "提示！", "警告！" with an OK button and the information icon.
void ShowError(const QString &text);
void ShowInfo(const QString &text);
void ShowWarning(const QString &text);
// A Yes/No question (caption "提示" unless given); true for Yes.
bool AskYesNo(const QString &text, const QString &caption = QStringLiteral("提示"),
              MsgIcon icon = MsgIcon::Question, MsgResult defaultButton = MsgResult::Yes);

// Replaces the boxes: the handler sees every request and gives the answer.
// An empty handler restores the real boxes. Returns the previous handler.
using MessageHandler = std::function<MsgResult(const MessageRequest &)>;
MessageHandler setMessageHandler(MessageHandler h);
