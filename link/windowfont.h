#pragma once

#include <QFont>

namespace kvt {

// The font of the windows' controls. Their boxes were sized for an 8-point MS Sans Serif, a
// narrow bitmap font; the sans serifs that stand in for it elsewhere (DejaVu Sans on Debian)
// are wider, and only at 7.5 points do the captions and short box texts fit their boxes
// ("Comm Port" in 855 twips, "000" in 375).
QFont WindowFont();

} // namespace kvt
