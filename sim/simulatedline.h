#pragma once

#include "ports/portalias.h"
#include "ports/ptypair.h"
#include "sim/frameparser.h"
#include "sim/lineoptions.h"
#include "sim/portusers.h"
#include "sim/transmitter.h"
#include "sim/unitnetwork.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QRandomGenerator>
#include <QSocketNotifier>

#include <deque>
#include <memory>

namespace kvt::sim {

// A line of simulated units, offered as port N: a pseudo-terminal whose far end is the
// "serial device", registered as COM<N> in the alias directory for as long as the object
// lives. Runs in the event loop of the thread that made it; a program under test can share
// that loop, since nothing here blocks.
class SimulatedLine : public QObject {
    Q_OBJECT
public:
    // Throws std::runtime_error with a sentence for the user when no pseudo-terminal can be
    // had or the port number is taken.
    explicit SimulatedLine(const LineOptions &options, QObject *parent = nullptr);
    ~SimulatedLine() override;

    int portNumber() const { return m_options.port; }
    // The pseudo-terminal device that the alias points to; empty while unplugged.
    const QString &device() const;
    const QString &aliasPath() const;

    // Pulls the plug: the pseudo-terminal's far end closes, so that a program that has it open
    // sees its device go, and the alias goes with it. The units count on.
    void unplug();
    // Offers a new pseudo-terminal behind the same alias; throws std::runtime_error as the
    // constructor does.
    void plugIn();
    bool pluggedIn() const { return m_plug != nullptr; }
    UnitNetwork &units() { return m_units; }

    // Slots of these signals run inside the line's own handlers: end the line from them with
    // deleteLater(), not delete.
Q_SIGNALS:
    // A whole frame, STX to LF, as it came; whether a unit answers it or not.
    void frameReceived(const QByteArray &frame);
    // A reply or an echo, as it went out (faults included), once its last byte was written.
    void sent(const QByteArray &bytes);

private:
    using Duration = Transmitter::Duration;
    struct HeardFrame {
        QByteArray body;
        Duration at; // when its last byte has arrived, on the line's clock
    };

    Duration now() const { return Duration(m_clock.nsecsElapsed()); }
    void readLine();
    void hearDueFrames();
    void hear(const QByteArray &body, Duration at);
    void answer(const QByteArray &body, Duration heardAt);
    QByteArray garbled(QByteArray bytes);
    Unit::Time unitTime() const;

    // What goes with the pseudo-terminal when the plug is pulled.
    struct Plug {
        Plug(const LineOptions &options, Duration byteTime);
        ports::PtyPair pty;
        ports::PortAlias alias;
        PortUsers users;
        Transmitter transmitter;
        QSocketNotifier reader;
    };

    LineOptions m_options;
    UnitNetwork m_units;
    FrameParser m_parser;
    QRandomGenerator m_random;
    QElapsedTimer m_clock;
    std::unique_ptr<Plug> m_plug;
    // A pseudo-terminal hands over a frame at once; a unit on a line hears its last byte a byte
    // time per byte after its first. Frames wait here until then. Zero: heard as read.
    Duration m_hearingByteTime;
    Duration m_heardUntil{0}; // when the last byte read so far has arrived
    std::deque<HeardFrame> m_hearing;
    NanoTimer m_hearingTimer;
};

} // namespace kvt::sim
