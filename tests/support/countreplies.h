#pragma once

#include <QByteArray>
#include <QList>

namespace kvt::test {

// A 64-byte answer to Return Count as a unit sends it: STX, "(P12/01C", each count with a
// comma after it (the count of channel k at positions 5k+5 to 5k+8), "A" at 50, the eight
// alarm flags, "/" at 59, "06)", CR, LF.
inline QByteArray countReply(const QList<QByteArray> &counts, const QByteArray &flags)
{
    QByteArray reply("\x02(P12/01C");
    for (const QByteArray &count : counts)
        reply += count + ',';
    return reply + 'A' + flags + "/06)\r\n";
}

} // namespace kvt::test
