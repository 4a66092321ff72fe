#include "core/boundedwork.h"

#include "core/interrupt.h"
#include "core/interruptwake.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace kvt::core {

namespace {

bool g_givenUp = false;

} // namespace

WorkEnd runBounded(std::function<void()> work, int seen,
                   std::optional<std::chrono::milliseconds> bound)
{
    if (interruptCount() > seen)
        return WorkEnd::Interrupted;
    // Set before the thread's finished() is sent, so that its quit finds it set.
    const auto done = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<QThread> thread(QThread::create([work = std::move(work), done] {
        work();
        *done = true;
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&loop, &timedOut] {
        timedOut = true;
        loop.quit();
    });
    const std::unique_ptr<QObject> wake = wakeOnInterruptAfter(loop, seen);
    thread->start();
    if (bound)
        timer.start(*bound);
    loop.exec();
    if (*done) {
        thread->wait();
        return WorkEnd::Done;
    }
    // A QThread destroyed while it runs ends the program: it is left to its wait.
    static_cast<void>(thread.release());
    g_givenUp = true;
    return timedOut ? WorkEnd::TimedOut : WorkEnd::Interrupted;
}

bool workGivenUp()
{
    return g_givenUp;
}

} // namespace kvt::core
