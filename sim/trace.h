#pragma once

#include <QByteArray>
#include <QString>
#include <QTime>

namespace kvt::sim {

enum class Direction { In, Out };

// One line of the trace: "14:03:27.512 in  <STX>(P12/01C001/06)<CR><LF>", bytes shown as
// kvt::visibleBytes shows them.
QString traceLine(const QTime &time, Direction direction, const QByteArray &bytes);

} // namespace kvt::sim
