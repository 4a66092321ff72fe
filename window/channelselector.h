#pragma once

class QLineEdit;

namespace kvt::window {

// A click on a channel selector box: the box advances to its next channel (NextChannelText),
// shows it at once, and the program then holds for half a second, handling no input meanwhile.
// The hold processes no events, so the box is painted before it rather than after.
void advanceChannelSelector(QLineEdit &box);

inline constexpr double kChannelHoldSeconds = 0.5;

} // namespace kvt::window
