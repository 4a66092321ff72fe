#pragma once

class QWidget;

namespace kvt::window {

// Commands clicked during reply waits run nested inside them, down to a bound
// (kMaxReplyWaitNesting, link.h) that keeps the stack safe. At the bound only what would nest
// deeper is refused: a click or an activation key on a control marked here beeps and does
// nothing. Everything else is delivered at any depth: the Auto Scan toggle, Exit, closing the
// window, the channel box, typing into the boxes.

// Marks a control whose click starts a command that waits for a reply.
void markStartsReplyWait(QWidget *control);

// Puts the refusal in place for the whole application; once is enough, more is harmless.
void guardNesting();

} // namespace kvt::window
