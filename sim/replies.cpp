/*
 * Builds the byte replies of a simulated unit, wrapping each body in the same STX, head, tail, CR
 * and LF; both functions keep no state and work from their arguments alone.
 */
#include "sim/replies.h"

#include "core/bytenotation.h"
#include "core/countreply.h"
#include "core/frames.h"

namespace kvt::sim {

QByteArray countReply(const QByteArray &address, const ChannelCounts &counts,
                      const ChannelAlarms &alarms)
{
    QByteArray reply;
    reply.reserve(core::kCountReplyBytes);
    reply += core::kStx;
    reply += core::kBodyHead;
    // Cutting or padding to three characters keeps every later field at its fixed position,
    // whatever the address length.
    reply +=
        (address + core::commandLetter(core::Command::ReturnCount)).left(3).leftJustified(3, ' ');
    for (const int count : counts) {
        // The remainder holds the field to four digits: 12345 goes out as "2345", and 42 is padded
        // to "0042".
        reply += QByteArray::number(count % 10000).rightJustified(4, '0');
        reply += ',';
    }
    reply += 'A';
    for (const bool alarm : alarms)
        reply += alarm ? '1' : '0';
    reply += core::kBodyTail;
    reply += core::kCr;
    reply += core::kLf;
    return reply;
}

QByteArray acknowledgement(const QByteArray &address, core::Command command,
                           const QByteArray &argument)
{
    QByteArray reply;
    reply += core::kStx;
    reply += core::kBodyHead;
    reply += address + core::commandLetter(command) + argument + '/';
    reply += core::acknowledgementText(command);
    reply += core::kBodyTail;
    reply += core::kCr;
    reply += core::kLf;
    return reply;
}

} // namespace kvt::sim
