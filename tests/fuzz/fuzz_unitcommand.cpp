// The simulator's command parser and its units on any frame body: what it parses is what the
// body says, and every answer has the shape the programs rely on; a count reply passes kvt1's
// marker test.
#include "core/countreply.h"
#include "core/frames.h"
#include "sim/unitcommand.h"
#include "sim/unitnetwork.h"
#include "tests/fuzz/fuzzinput.h"

using kvt::fuzz::broken;

namespace {

// Holds one body against two things in turn: the parser, whose parts must add up to the body
// again, and a small network of units, whose answer must have one of two shapes. The two checks
// are independent, so a body the parser refuses is still put to the units. broken() does not
// return, so the first property to fail ends the run.
QString shown(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

bool isDigits(const QByteArray &bytes)
{
    for (const char c : bytes) {
        if (c < '0' || c > '9')
            return false;
    }
    // The loop lets an empty text through, so a missing address or count is refused here.
    return !bytes.isEmpty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));

    if (const std::optional<kvt::sim::UnitCommand> command = kvt::sim::parseCommand(body)) {
        if ("(P12/" + command->address + command->letter + command->argument + "/06)" != body)
            broken("a parsed command puts the body back together", shown(body));
        if (!isDigits(command->address) || command->letter < 'A' || command->letter > 'Z')
            broken("an address is digits and a command an upper-case letter", shown(body));
    }

    kvt::sim::UnitNetwork units({1, 2, 10, 999});
    // The time comes from the size alone, 14955 for 15 bytes, so a replayed input is put at the
    // same moment.
    const QByteArray reply = units.answer(body, kvt::sim::Unit::Time(size * 997));
    if (reply.isEmpty())
        return 0;
    if (!reply.startsWith('\x02') || !reply.endsWith("/06)\r\n"))
        broken("an answer is STX, a body and /06) CR LF", shown(body));
    const QString text = kvt::core::lineText(reply);
    const bool count = body.endsWith("C001/06)");
    // With the STX at 0 the last marker sits at 58, and /06) CR LF fills 58 to 63: 64 bytes.
    if (count && (reply.size() != 64 || !kvt::core::isCountReply(text)))
        broken("a count reply is 64 bytes and passes the marker test", shown(body));
    if (count) {
        for (int channel = 1; channel <= kvt::core::kChannels; ++channel) {
            if (!isDigits(kvt::core::lineBytes(kvt::core::channelCount(text, channel))))
                broken("every count is four digits", shown(body));
        }
    }
    if (!count && (kvt::core::isCountReply(text) || reply.size() < 35))
        broken("an acknowledgement is at least 35 bytes and no count reply", shown(body));
    return 0;
}
