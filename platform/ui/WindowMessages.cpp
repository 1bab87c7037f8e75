/*
 * Calls the one shared hook, if set, then the receiver directly, without a queue.
 */
#include "platform/ui/WindowMessages.h"

#include <QObject>

namespace qui {

namespace {
MessageHook g_hook = nullptr;
}

MessageHook setMessageHook(MessageHook hook)
{
    MessageHook old = g_hook;
    g_hook = hook;
    return old;
}

LRESULT SendMessage(QObject *receiver, int msg, WPARAM wParam, LPARAM lParam)
{
    if (g_hook)
        g_hook(receiver, msg, wParam, lParam);
    // The cast of a null receiver gives null, so it too returns 0.
    auto *r = dynamic_cast<MessageReceiver *>(receiver);
    return r ? r->WndMessage(msg, wParam, lParam) : 0;
}

} // namespace qui
