#include "core/countreply.h"

namespace kvt::core {

namespace {

// The character at a 1-based position, or a null character beyond the end, which matches
// no marker.
QChar at(const QString &text, qsizetype position)
{
    return position <= text.size() ? text[position - 1] : QChar();
}

} // namespace

bool isCountReply(const QString &reply)
{
    return at(reply, 50) == u'A' && at(reply, 59) == u'/' && at(reply, 6) == u'/';
}

QString channelCount(const QString &reply, int channel)
{
    return reply.mid(5 * channel + 4, 4);
}

bool channelAlarm(const QString &reply, int channel)
{
    return at(reply, 50 + channel) == u'1';
}

} // namespace kvt::core
