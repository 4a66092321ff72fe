/*
 * Moves a channel box to its next text and paints it before pausing.
 */
#include "channelselector.h"

#include "boxrules.h"
#include "link.h"

#include <QLineEdit>

namespace kvt {

void AdvanceChannelSelector(QLineEdit &box)
{
    box.setText(NextChannelText(box.text()));
    box.repaint();
    HoldPause(kChannelHoldSeconds);
}

} // namespace kvt
