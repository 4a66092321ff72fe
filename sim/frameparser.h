#pragma once

#include <QByteArray>
#include <QList>

namespace kvt::sim {

// Cuts the byte stream of a line into frames: STX, a body, CR LF. Bytes outside a frame are
// skipped; an STX inside a frame starts the frame again, as a unit resynchronises on it; a
// frame whose body grows past kMaxFrameBytes is dropped up to its CR LF, so no input can grow
// memory.
class FrameParser {
public:
    // The longest frame the programs build is well under this, even with long box texts.
    static constexpr qsizetype kMaxFrameBytes = 256;

    struct Frame {
        QByteArray body;   // between STX and CR LF
        qsizetype end = 0; // the index, in the bytes fed, of the LF that ended it
    };

    // Returns the bodies (between STX and CR LF) of the frames that the bytes complete.
    QList<QByteArray> feed(const QByteArray &bytes);
    // The same, with where in the bytes each frame ended.
    QList<Frame> feedFrames(const QByteArray &bytes);
    // Drops a frame begun but not ended.
    void clear();

private:
    enum class State { Outside, InFrame, Overlong };
    State m_state = State::Outside;
    QByteArray m_body;
    bool m_afterCr = false; // in a dropped frame: the last byte was CR
};

} // namespace kvt::sim
