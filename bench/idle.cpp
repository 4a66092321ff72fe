#include "idle.h"

#include <QEventLoop>
#include <QTimer>

namespace kvt::bench {

void Idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace kvt::bench
