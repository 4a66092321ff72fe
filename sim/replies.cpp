#include "sim/replies.h"

#include "core/bytenotation.h"
#include "core/countreply.h"
#include "core/frames.h"

namespace kvt::sim {

QByteArray countReply(const QByteArray &address, const ChannelCounts &counts,
                      const ChannelAlarms &alarms)
{
    QByteArray reply;
    reply.reserve(kCountReplyBytes);
    reply += kStx;
    reply += kBodyHead;
    reply += (address + commandLetter(Command::ReturnCount)).left(3).leftJustified(3, ' ');
    for (const int count : counts) {
        reply += QByteArray::number(count % 10000).rightJustified(4, '0');
        reply += ',';
    }
    reply += 'A';
    for (const bool alarm : alarms)
        reply += alarm ? '1' : '0';
    reply += kBodyTail;
    reply += kCr;
    reply += kLf;
    return reply;
}

QByteArray acknowledgement(const QByteArray &address, Command command, const QByteArray &argument)
{
    QByteArray reply;
    reply += kStx;
    reply += kBodyHead;
    reply += address + commandLetter(command) + argument + '/';
    reply += acknowledgementText(command);
    reply += kBodyTail;
    reply += kCr;
    reply += kLf;
    return reply;
}

} // namespace kvt::sim
