#include "replies.h"

namespace kvt::sim {

namespace {

constexpr char kStx = 0x02;
constexpr char kEnd[] = "/06)\r\n";

} // namespace

QByteArray countReply(const QByteArray &address, const ChannelCounts &counts,
                      const ChannelAlarms &alarms)
{
    QByteArray reply;
    reply.reserve(64);
    reply += kStx;
    reply += "(P12/";
    reply += (address + 'C').left(3).leftJustified(3, ' ');
    for (const int count : counts) {
        reply += QByteArray::number(count % 10000).rightJustified(4, '0');
        reply += ',';
    }
    reply += 'A';
    for (const bool alarm : alarms)
        reply += alarm ? '1' : '0';
    reply += kEnd;
    return reply;
}

QByteArray acknowledgement(const QByteArray &address, char letter, const QByteArray &argument)
{
    QByteArray reply;
    reply += kStx;
    reply += "(P12/";
    reply += address + letter + argument + '/';
    reply += letter == 'T' ? "CALIBRATION DONE" : "COUNT RESET DONE";
    reply += kEnd;
    return reply;
}

} // namespace kvt::sim
