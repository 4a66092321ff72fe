// The simulator's frame parser on any byte stream: the frames it cuts out do not depend on how
// the stream was split into reads, and no input grows a frame past its bound.
#include "sim/frameparser.h"
#include "tests/fuzz/fuzzinput.h"

using kvt::fuzz::broken;
using kvt::sim::FrameParser;

namespace {

QString shown(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte sets the read sizes (1 to 16 bytes, then growing), the rest is the line.
    const QByteArray stream(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    const qsizetype firstRead = (data[0] & 0x0f) + 1;

    FrameParser whole;
    const QList<QByteArray> bodies = whole.feed(stream);

    FrameParser pieces;
    QList<QByteArray> piecewise;
    qsizetype read = firstRead;
    for (qsizetype at = 0; at < stream.size(); at += read, read = read * 2 % 37 + 1)
        piecewise += pieces.feed(stream.mid(at, read));

    if (bodies != piecewise)
        broken("the frames do not depend on how the line was read", shown(stream));
    for (const QByteArray &body : bodies) {
        if (body.size() > FrameParser::kMaxFrameBytes)
            broken("no frame body grows past the bound", shown(stream));
        if (body.contains('\x02'))
            broken("an STX always starts a new frame", shown(stream));
        if (!stream.contains('\x02' + body + "\r\n"))
            broken("a frame is STX, its body and CR LF, as they came", shown(stream));
    }
    // A frame cleared mid-way leaves nothing behind for the next one.
    pieces.clear();
    if (pieces.feed(QByteArrayLiteral("\x02(P12/01C001/06)\r\n")) !=
        QList<QByteArray>{QByteArrayLiteral("(P12/01C001/06)")})
        broken("after clear() the parser starts afresh", shown(stream));
    return 0;
}
