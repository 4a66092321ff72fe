#include "sim/simulatedline.h"

#include "core/bytenotation.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace kvt::sim {

namespace {

constexpr char kStrayByte = char(0xff);
// A client that writes frames far faster than the line could carry them would otherwise grow
// the frames waiting to be heard without bound; past this many they go unheard.
constexpr std::size_t kMaxFramesHeard = 64;

Transmitter::Duration byteTime(const LineOptions &options)
{
    if (options.drip > std::chrono::milliseconds(0))
        return options.drip;
    return options.pacing ? Transmitter::kByteTime9600 : Transmitter::Duration(0);
}

quint32 seedOf(const LineOptions &options)
{
    return options.seed ? *options.seed : QRandomGenerator::system()->generate();
}

} // namespace

SimulatedLine::Plug::Plug(const LineOptions &options, Duration byteTime)
    : alias(options.port, pty.slavePath())
    , users(pty.slavePath())
    , transmitter(pty.masterFd(), byteTime)
    , reader(pty.masterFd(), QSocketNotifier::Read)
{
}

SimulatedLine::SimulatedLine(const LineOptions &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_units(options.units)
    , m_random(seedOf(options))
    , m_hearingByteTime(options.pacing ? Transmitter::kByteTime9600 : Duration(0))
{
    m_clock.start();
    plugIn();
    for (const AlarmFlag &flag : options.alarms) {
        if (Unit *u = m_units.unit(flag.unit))
            u->setAlarm(flag.channel, true);
    }
    for (const int id : options.silent)
        m_units.setSilent(id, true);
    for (const int id : options.noReset)
        m_units.setIgnoresReset(id, true);
    for (const int id : options.crossReset)
        m_units.setCrossesReset(id, true);
    connect(&m_hearingTimer, &NanoTimer::timeout, this, &SimulatedLine::hearDueFrames);
}

SimulatedLine::~SimulatedLine() = default;

const QString &SimulatedLine::device() const
{
    static const QString none;
    return m_plug ? m_plug->pty.slavePath() : none;
}

const QString &SimulatedLine::aliasPath() const
{
    static const QString none;
    return m_plug ? m_plug->alias.path() : none;
}

void SimulatedLine::plugIn()
{
    if (m_plug)
        return;
    auto plug = std::make_unique<Plug>(m_options, byteTime(m_options));
    connect(&plug->reader, &QSocketNotifier::activated, this, &SimulatedLine::readLine);
    connect(&plug->transmitter, &Transmitter::sent, this, &SimulatedLine::sent);
    plug->transmitter.setNoise(m_options.flood, &m_random);
    // What was sent and not read when the last program closed the port is gone with it, and
    // what is sent while no program has it open reaches nobody.
    ports::PtyPair *pty = &plug->pty;
    connect(&plug->users, &PortUsers::allClosed, this, [pty] { pty->discardUnread(); });
    PortUsers *users = &plug->users;
    plug->transmitter.setListening([users] { return users->anyone(); });
    m_plug = std::move(plug);
}

void SimulatedLine::unplug()
{
    // Frames half heard and answers on their way go with the line.
    m_plug.reset();
    m_parser = FrameParser();
    m_hearing.clear();
    m_hearingTimer.stop();
    m_heardUntil = now();
}

Unit::Time SimulatedLine::unitTime() const
{
    return Unit::Time(m_clock.elapsed());
}

void SimulatedLine::readLine()
{
    char buffer[4096];
    // A bounded number of reads per wake-up, so that a client writing without pause cannot
    // hold the event loop; the notifier fires again for the rest.
    for (int reads = 0; reads < 16; ++reads) {
        const ssize_t n = ::read(m_plug->pty.masterFd(), buffer, sizeof buffer);
        if (n > 0) {
            // The bytes read are on the line one after another from now, or from the end of
            // those before them if those are still arriving.
            const Duration first = std::max(now(), m_heardUntil);
            m_heardUntil = first + m_hearingByteTime * n;
            for (FrameParser::Frame &frame : m_parser.feedFrames(QByteArray(buffer, n))) {
                const Duration at = first + m_hearingByteTime * (frame.end + 1);
                if (m_hearingByteTime == Duration(0))
                    hear(frame.body, at);
                else if (m_hearing.size() < kMaxFramesHeard)
                    m_hearing.push_back(HeardFrame{std::move(frame.body), at});
            }
            hearDueFrames();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // End of file or an error: the pseudo-terminal is gone, and a notifier left on would
        // fire without end.
        m_plug->reader.setEnabled(false);
        return;
    }
}

void SimulatedLine::hearDueFrames()
{
    while (!m_hearing.empty() && m_hearing.front().at <= now()) {
        const HeardFrame frame = std::move(m_hearing.front());
        m_hearing.pop_front();
        hear(frame.body, frame.at);
    }
    if (m_hearing.empty())
        m_hearingTimer.stop();
    else
        m_hearingTimer.start(m_hearing.front().at - now());
}

void SimulatedLine::hear(const QByteArray &body, Duration at)
{
    // Frames are traced whole, so the parser's bodies are framed again for the signal.
    const QByteArray frame = core::kStx + body + core::kCr + core::kLf;
    Q_EMIT frameReceived(frame);
    if (!m_plug)
        return;
    if (m_options.echo)
        m_plug->transmitter.sendNow(garbled(frame));
    answer(body, at);
}

void SimulatedLine::answer(const QByteArray &body, Duration heardAt)
{
    QByteArray reply = m_units.answer(body, unitTime());
    if (reply.isEmpty())
        return;
    if (m_options.stray)
        reply.prepend(kStrayByte);
    // The turnaround counts from the frame's last byte, however late this wake-up came.
    const Duration delay = Duration(m_options.turnaround + m_options.late) - (now() - heardAt);
    m_plug->transmitter.send(garbled(reply), delay);
}

QByteArray SimulatedLine::garbled(QByteArray bytes)
{
    if (m_options.garble <= 0.0)
        return bytes;
    // One flipped bit per corrupted byte, as noise on a line does: the byte always changes.
    for (char &byte : bytes) {
        if (m_random.generateDouble() < m_options.garble)
            byte = static_cast<char>(byte ^ (1 << m_random.bounded(8)));
    }
    return bytes;
}

} // namespace kvt::sim
