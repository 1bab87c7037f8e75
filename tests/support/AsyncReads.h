#pragma once
// Reads answered from the event loop, as in the program: the test programs
// otherwise wait for every read's answer where it is asked for (TestMain.cpp).
#include "platform/db/Reader.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace testdb {

class AsyncReads {
public:
    AsyncReads() { qdb::Reader::setWaitForAnswers(false); }
    ~AsyncReads() { qdb::Reader::setWaitForAnswers(true); }
    AsyncReads(const AsyncReads &) = delete;
    AsyncReads &operator=(const AsyncReads &) = delete;
};

// Runs the event loop until done() holds; false (and the test failed) when it
// never does: a guard against waiting for ever, not a measure of time.
inline bool eventually(const std::function<bool()> &done, const char *what = "the awaited state")
{
    QElapsedTimer guard;
    guard.start();
    while (!done()) {
        if (guard.elapsed() > 120000) {
            ADD_FAILURE() << "never reached: " << what;
            return false;
        }
        // the events of a few milliseconds (sockets, timers), then a look again
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace testdb
