#pragma once

#include <QString>
#include <QStringView>

namespace kvt::core {

// A text from outside the program (a file name, where a link leads, what a device or a process
// calls itself) in a form that may be shown on a terminal, in a window or in a log: it cannot
// move the cursor, clear the screen, start a new line or turn the text around. Control
// characters (C0, DEL, C1) become \xNN; the invisible characters that reorder, join or hide
// text (bidirectional controls, zero-width characters), line and paragraph separators and lone
// surrogate halves become \uNNNN. Everything else, other scripts included, is kept.
QString safeText(QStringView text);
// A message of one or more lines, each line as safeText() shows it: the line ends between them
// stay line ends.
QString safeLines(QStringView text);

} // namespace kvt::core
