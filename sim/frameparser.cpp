/*
 * Runs each byte through a three-state machine whose state and partial body persist between calls,
 * so a frame may arrive split over several feeds. One loop does the cutting; the simpler feed only
 * strips the positions from its result.
 */
#include "sim/frameparser.h"

#include "core/bytenotation.h"

namespace kvt::sim {

QList<QByteArray> FrameParser::feed(const QByteArray &bytes)
{
    QList<QByteArray> bodies;
    for (Frame &frame : feedFrames(bytes))
        bodies.append(std::move(frame.body));
    return bodies;
}

QList<FrameParser::Frame> FrameParser::feedFrames(const QByteArray &bytes)
{
    QList<Frame> frames;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char byte = bytes.at(i);
        // Tested before the state, so an STX also ends the skipping of an overlong frame.
        if (byte == core::kStx) {
            m_state = State::InFrame;
            m_body.clear();
            continue;
        }
        switch (m_state) {
        case State::Outside:
            break;
        case State::InFrame:
            if (byte == core::kLf && m_body.endsWith(core::kCr)) {
                m_body.chop(1);
                frames.append(Frame{m_body, i});
                m_body.clear();
                m_state = State::Outside;
            } else if (m_body.size() < kMaxFrameBytes ||
                       (m_body.size() == kMaxFrameBytes && byte == core::kCr)) {
                // A 256-byte body may still take its CR as byte 257, which the LF then chops off.
                m_body.append(byte);
            } else {
                m_body.clear();
                // The overflowing byte may itself be the CR of the closing CR LF.
                m_afterCr = byte == core::kCr;
                m_state = State::Overlong;
            }
            break;
        case State::Overlong:
            if (byte == core::kLf && m_afterCr)
                m_state = State::Outside;
            m_afterCr = byte == core::kCr;
            break;
        }
    }
    return frames;
}

void FrameParser::clear()
{
    m_state = State::Outside;
    m_body.clear();
}

} // namespace kvt::sim
