#pragma once

#include <QByteArrayList>
#include <QStringList>

#include <optional>

namespace kvt::bench {

// A program's run as its own process measures it: whether it ended with 0, its wall time and
// its peak resident size (getrusage's ru_maxrss), free of the bench's own.
struct Spawned {
    bool ok = false;
    double seconds = 0;
    double peakKb = 0;
};

// Runs `arguments` (the program first) and waits for it: with `environment` in place of the
// bench's own where one is given, and its standard output to /dev/null where `quiet`.
Spawned spawnMeasured(const QStringList &arguments,
                      const std::optional<QByteArrayList> &environment = std::nullopt,
                      bool quiet = false);

} // namespace kvt::bench
