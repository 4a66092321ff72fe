// The count reply decoding on any bytes a line can deliver: the marker test and the eight
// counts and alarm flags read at their fixed positions.
#include "core/countreply.h"
#include "core/frames.h"
#include "tests/fuzz/fuzzinput.h"

using kvt::fuzz::broken;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const kvt::fuzz::FuzzInput input(data, size);
    // A reply text is one character per byte, as the port delivers it.
    const QString reply = kvt::core::lineText(input.bytes());

    const bool markers =
        reply.size() >= 59 && reply[5] == u'/' && reply[49] == u'A' && reply[58] == u'/';
    if (kvt::core::isCountReply(reply) != markers)
        broken("a count reply is exactly a text with its three markers in place", reply);
    if (!markers)
        return 0;
    for (int channel = 1; channel <= kvt::core::kChannels; ++channel) {
        const QString count = kvt::core::channelCount(reply, channel);
        if (count != reply.mid(5 * channel + 4, 4) || count.size() != 4)
            broken("a count is the four characters at 5k+5 to 5k+8, unchanged", reply);
        if (kvt::core::channelAlarm(reply, channel) != (reply[49 + channel] == u'1'))
            broken("an alarm is a \"1\" at 50+k and nothing else", reply);
    }
    return 0;
}
