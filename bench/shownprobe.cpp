#include "bench/shownprobe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace kvt::bench {

QObject *ShownProbe::create(const QString &, const QString &)
{
    auto *watch = new ShownWatch;
    QCoreApplication::instance()->installEventFilter(watch);
    return watch;
}

bool ShownWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_painted && event->type() == QEvent::Paint) {
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (widget != nullptr && widget->isWindow()) {
            m_painted = true;
            // Queued: it runs once the whole window has been painted and flushed.
            QTimer::singleShot(0, this, &ShownWatch::report);
        }
    }
    return false;
}

void ShownWatch::report()
{
    QByteArray peak = "0";
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').value(0);
        }
    }
    std::printf("shown %s\n", peak.constData());
    std::fflush(stdout);
    // As a user ends a program: its windows are closed, and it ends as closing them ends it.
    QCoreApplication::quit();
}

} // namespace kvt::bench
