#pragma once

#include <QString>

namespace kvt::window {

// The error path's presenter for a window program: a modal message box that the user closes
// with OK. Shown only where a QApplication runs.
void showErrorBox(const QString &message);

} // namespace kvt::window
