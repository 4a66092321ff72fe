/*
 * Filters the events of a set of line edits and keeps one list in which their newly painted texts
 * and a test's notes stand in the order they happened.
 */
#include "tests/network/paintlog.h"

#include "core/frames.h"

#include <QEvent>
#include <QLineEdit>

namespace kvt::test {

PaintLog::PaintLog(const QList<QLineEdit *> &boxes)
{
    for (QLineEdit *box : boxes)
        box->installEventFilter(this);
}

QString PaintLog::painted(const QString &boxName, const QString &text)
{
    return QStringLiteral("paint %1 %2").arg(boxName, core::visibleBytes(core::lineBytes(text)));
}

bool PaintLog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        const QString text = static_cast<QLineEdit *>(watched)->text();
        // value() gives an empty string for a missing key, so contains() is what gets a first,
        // empty paint logged.
        if (!m_lastPainted.contains(watched) || m_lastPainted.value(watched) != text) {
            m_lastPainted.insert(watched, text);
            m_entries << painted(watched->objectName(), text);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kvt::test
