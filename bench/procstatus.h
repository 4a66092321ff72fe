#pragma once

#include <QString>

namespace kvt::bench {

// A memory figure of a process from /proc/<pid>/status, in kB ("VmRSS", the resident set now;
// "VmHWM", its peak); 0 when it cannot be read. pid 0 is this process.
double statusKb(const char *field, qint64 pid = 0);

} // namespace kvt::bench
