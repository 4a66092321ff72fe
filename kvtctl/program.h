#pragma once

#include <QStringList>

namespace kvt::kvtctl {

// The whole of kvtctl: the arguments after the program name in, the exit status out.
int runKvtctl(const QStringList &arguments);

} // namespace kvt::kvtctl
