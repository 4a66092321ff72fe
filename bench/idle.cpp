/*
 * Runs a local event loop until a precise timer quits it.
 */
#include "bench/idle.h"

#include <QEventLoop>
#include <QTimer>

namespace kvt::bench {

void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace kvt::bench
