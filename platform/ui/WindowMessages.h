#pragma once
// Messages between forms. They keep their numbers and meanings and are
// delivered synchronously: SendMessage returns once the receiver has handled
// the message.
#include <QtGlobal>

class QObject;

namespace qui {

constexpr int WM_USER = 0x0400;
// long operations to the progress window: advance the bar by wParam
constexpr int WM_STEPPROGRESS = WM_USER + 2; // 1026
// goods picker to its owner, once per chosen row: wParam goods number,
// lParam 2 for the last chosen row, else 1
constexpr int WM_SELECTGOODS = WM_USER + 1112; // 2136
// SMS recipient picker to the sending form: wParam card or record number,
// lParam 1 member card, 2 employee, 3 client, 4 supplier
constexpr int WM_SELECTRECIPIENT = WM_USER + 1114; // 2138
// a record editor after a successful save, to its owner: requery
constexpr int WM_REFRESHDATA = WM_USER + 1234; // 2258

using WPARAM = qintptr;
using LPARAM = qintptr;
using LRESULT = qintptr;

// What a form implements to receive messages.
class MessageReceiver {
public:
    virtual ~MessageReceiver() = default;
    // Returns the message's result (0 when the form does not handle it).
    virtual LRESULT WndMessage(int msg, WPARAM wParam, LPARAM lParam) = 0;
};

// Delivers msg to the receiver at once. A receiver that is null or does not
// implement MessageReceiver gets nothing and the result is 0.
LRESULT SendMessage(QObject *receiver, int msg, WPARAM wParam = 0, LPARAM lParam = 0);

// Observes every message sent (tests count what a form sent to whom). The
// hook runs before delivery; an empty function removes it.
using MessageHook = void (*)(QObject *receiver, int msg, WPARAM wParam, LPARAM lParam);
MessageHook setMessageHook(MessageHook hook);

} // namespace qui
