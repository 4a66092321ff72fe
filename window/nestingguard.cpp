/*
 * Swallows the mouse and key events that would press a marked control while reply waits are nested
 * to their bound. The mark is a dynamic property on the control, and a single event filter on the
 * application reads it at each event. Marking a control and installing the filter can therefore
 * happen in either order.
 */
#include "window/nestingguard.h"

#include "link/link.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace kvt::window {

namespace {

constexpr char kStartsReplyWait[] = "kvtStartsReplyWait";

bool activatesButton(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Space:
    case Qt::Key_Select:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

class NestingGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        bool press = false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            press = true;
            break;
        // A release is swallowed as well, but without a beep, so one refused click sounds once.
        case QEvent::MouseButtonRelease:
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto &key = static_cast<const QKeyEvent &>(*event);
            if (!activatesButton(key))
                return false;
            // A held key repeats its press; only the first one beeps.
            press = event->type() == QEvent::KeyPress && !key.isAutoRepeat();
            break;
        }
        default:
            return false;
        }
        if (!watched->isWidgetType() || !watched->property(kStartsReplyWait).toBool() ||
            !link::refusesDeeperCommands(link::replyWaitDepth()))
            return false;
        // Not lost silently: the user hears that the click did nothing.
        if (press)
            QApplication::beep();
        return true;
    }
};

} // namespace

void markStartsReplyWait(QWidget *control)
{
    control->setProperty(kStartsReplyWait, true);
}

void guardNesting()
{
    // Becomes null when the application deletes its child, so a later application gets a guard of
    // its own.
    static QPointer<NestingGuard> guard;
    if (guard || qApp == nullptr)
        return;
    guard = new NestingGuard(qApp);
    qApp->installEventFilter(guard);
}

} // namespace kvt::window
