/*
 * Steps the box's text, then uses repaint(), since update() would only queue the paint past the
 * hold.
 */
#include "window/channelselector.h"

#include "core/boxrules.h"
#include "link/link.h"

#include <QLineEdit>

namespace kvt {

void advanceChannelSelector(QLineEdit &box)
{
    box.setText(NextChannelText(box.text()));
    box.repaint();
    HoldPause(kChannelHoldSeconds);
}

} // namespace kvt
