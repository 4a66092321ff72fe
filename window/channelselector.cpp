/*
 * Shows a selector box's next channel, painting directly because a queued repaint would wait out
 * the pause.
 */
#include "window/channelselector.h"

#include "core/boxrules.h"
#include "link/link.h"

#include <QLineEdit>

namespace kvt::window {

void advanceChannelSelector(QLineEdit &box)
{
    box.setText(core::NextChannelText(box.text()));
    box.repaint();
    link::HoldPause(kChannelHoldSeconds);
}

} // namespace kvt::window
