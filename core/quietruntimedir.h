#pragma once

#include <QtGlobal>

namespace kvt::core {

// While one lives, Qt's warning that XDG_RUNTIME_DIR is not set is dropped; every other message
// goes on as before. Qt looks for its own runtime directory as the application starts and,
// where the variable is not set (a root shell, su, sudo), warns on every start that it takes
// /tmp/runtime-<user> instead. The windows and the report helper keep nothing there, and a
// clean start prints nothing. One at a time, around the application's construction.
class QuietRuntimeDirWarning {
public:
    QuietRuntimeDirWarning();
    ~QuietRuntimeDirWarning();
    QuietRuntimeDirWarning(const QuietRuntimeDirWarning &) = delete;
    QuietRuntimeDirWarning &operator=(const QuietRuntimeDirWarning &) = delete;
};

} // namespace kvt::core
