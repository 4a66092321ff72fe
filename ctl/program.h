#pragma once

#include <QStringList>

namespace kvt::ctl {

// The whole of kvtctl: the arguments after the program name in, the exit status out.
int runKvtctl(const QStringList &arguments);

} // namespace kvt::ctl
