#pragma once
// "查 询" of a report window as an operator presses it, inside the event loop,
// until the grid is painted with its footer: the time from the press to the
// painting, and the longest time the event loop did not turn meanwhile (the
// press's own handling, the arrival of the rows and the painting included):
// what the program was held for. A report reads its rows on a session of its
// own (platform/db/Reader.h) and the loop turns while the server works.
#include "bench/support/Paired.h"
#include "platform/ui/DBGrid.h"
#include "shell/forms/RootReport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace bench {

struct QueryTimes {
    double total = 0; // seconds from the press to the grid painted
    double held = 0;  // the longest the event loop did not turn meanwhile
};

// press: what the operator does (by default the window's "查 询").
template <class Press>
QueryTimes QueryUntilPainted(TfrmRootReport *r, const QString &sumField, Press &&press)
{
    QPixmap target(r->dbgReport->size());
    QueryTimes t;
    QEventLoop loop;
    Clock::time_point start, last = Clock::now();
    bool pressed = false, painted = false;
    const auto turn = [&] {
        const Clock::time_point now = Clock::now();
        t.held = std::max(t.held, seconds(last, now));
        last = now;
    };
    QTimer tick;
    tick.setInterval(0); // every turn of the loop
    QObject::connect(&tick, &QTimer::timeout, [&] {
        turn();
        if (!pressed) {
            pressed = true;
            start = Clock::now();
            press();
            turn();
            return;
        }
        if (!painted && !r->reading()) {
            r->dbgReport->render(&target);
            (void)r->dbgReport->footerText(r->dbgReport->columnByField(sumField));
            turn();
            t.total = seconds(start, Clock::now());
            painted = true;
            loop.quit();
        }
    });
    tick.start();
    loop.exec();
    tick.stop();
    return t;
}

inline QueryTimes QueryUntilPainted(TfrmRootReport *r, const QString &sumField)
{
    return QueryUntilPainted(r, sumField, [r] { r->suiBtQuery->click(); });
}

// The event loop turns until the report's read is in (a window's first rows).
inline void UntilRead(TfrmRootReport *r)
{
    while (r->reading())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace bench
