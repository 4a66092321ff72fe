/*
 * Turns the text of a port box into a sentence about the device behind it, resolving afresh on
 * every tooltip request. A failure becomes the tooltip's text and does not leave the function as
 * an exception.
 */
#include "window/portbox.h"

#include "core/boxnumbers.h"
#include "core/porterror.h"
#include "ports/portresolver.h"

#include <QEvent>

namespace kvt::window {

QString portDeviceTip(const QString &portText)
{
    try {
        const int number = core::portNumber(portText);
        const QString device = ports::resolvePortDevice(number);
        // An alias that could not be followed has thrown by now.
        if (const QString alias = ports::portAliasInUse(number); !alias.isEmpty())
            return QStringLiteral("Port %1 is %2, through the alias %3.")
                .arg(number)
                .arg(device, alias);
        return QStringLiteral("Port %1 is %2.").arg(number).arg(device);
    } catch (const core::PortError &error) {
        return error.message();
    }
}

PortBox::PortBox(const QString &text, QWidget *parent)
    : TextBox(text, parent)
{
}

bool PortBox::event(QEvent *event)
{
    // Set before the base class handles the event, since that is what shows the stored tooltip.
    if (event->type() == QEvent::ToolTip)
        setToolTip(portDeviceTip(text()));
    return TextBox::event(event);
}

} // namespace kvt::window
