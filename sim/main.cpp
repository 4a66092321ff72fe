// kvtsim: a simulated network of KVT units on a pseudo-terminal, offered as a numbered port.
#include "core/exitstatus.h"
#include "core/safetext.h"
#include "core/version.h"
#include "sim/commandline.h"
#include "sim/shutdownwatch.h"
#include "sim/simulatedline.h"
#include "sim/timeline.h"
#include "sim/trace.h"

#include <QCoreApplication>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace {

// False, with errno set, when the stream did not take the line whole.
bool say(std::FILE *stream, const QString &text)
{
    const QByteArray line = kvt::core::safeLines(text).toUtf8() + '\n';
    return std::fwrite(line.constData(), 1, size_t(line.size()), stream) == size_t(line.size()) &&
           std::fflush(stream) == 0;
}

// Standard error is where a failure is told: when it takes nothing, the status still says it.
void complain(const QString &text)
{
    [[maybe_unused]] const bool told = say(stderr, text);
}

QString idsText(const QList<int> &ids)
{
    QStringList texts;
    for (const int id : ids)
        texts.append(QString::number(id));
    return texts.join(u',');
}

void traceTo(const kvt::sim::SimulatedLine &line, kvt::sim::TraceOutput *trace)
{
    using kvt::sim::Direction;
    QObject::connect(&line, &kvt::sim::SimulatedLine::frameReceived, trace,
                     [trace](const QByteArray &frame) {
                         trace->writeLine(traceLine(QTime::currentTime(), Direction::In, frame));
                     });
    QObject::connect(&line, &kvt::sim::SimulatedLine::sent, trace,
                     [trace](const QByteArray &bytes) {
                         trace->writeLine(traceLine(QTime::currentTime(), Direction::Out, bytes));
                     });
}

// What the timeline does to the line is said on standard error, as it happens; a line that
// cannot be offered again ends the simulator.
void announceChanges(const kvt::sim::Timeline &timeline, const kvt::sim::SimulatedLine &line)
{
    using kvt::sim::Timeline;
    const auto tell = [](const QString &text) {
        kvt::sim::writeWithoutWaiting(STDERR_FILENO, (QStringLiteral("kvtsim: ") + text).toUtf8());
    };
    QObject::connect(&timeline, &Timeline::unplugged, &timeline,
                     [tell, &line](std::chrono::milliseconds away) {
                         tell(QStringLiteral("port %1 unplugged for %2 s")
                                  .arg(line.portNumber())
                                  .arg(double(away.count()) / 1000.0));
                     });
    QObject::connect(&timeline, &Timeline::pluggedIn, &timeline, [tell, &line] {
        tell(QStringLiteral("port %1 is %2 again (alias %3)")
                 .arg(line.portNumber())
                 .arg(line.device(), kvt::core::safeText(line.aliasPath())));
    });
    QObject::connect(&timeline, &Timeline::plugInFailed, &timeline, [tell](const QString &why) {
        tell(why);
        QCoreApplication::exit(kvt::core::kExitUnavailable);
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvtsim"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kvt::kVersion));

    const kvt::core::Parsed<kvt::sim::Command> command =
        kvt::sim::parseCommandLine(QCoreApplication::arguments().mid(1));
    if (!command.ok()) {
        complain(QStringLiteral("kvtsim: %1\nTry 'kvtsim --help'.").arg(command.error));
        return kvt::core::kExitUsage;
    }
    switch (command.value.action) {
    case kvt::sim::Command::Action::Help:
        return say(stdout, kvt::sim::helpText().chopped(1)) ? kvt::core::kExitOk
                                                            : kvt::core::kExitUnavailable;
    case kvt::sim::Command::Action::Version:
        return say(stdout, QStringLiteral("kvtsim ") + QLatin1String(kvt::kVersion))
                   ? kvt::core::kExitOk
                   : kvt::core::kExitUnavailable;
    case kvt::sim::Command::Action::Run:
        break;
    }
    const kvt::sim::LineOptions &options = command.value.line;

    // Signals are caught before the alias exists, so that none can end us with it left behind.
    kvt::sim::ShutdownWatch shutdown;
    std::optional<kvt::sim::SimulatedLine> line;
    try {
        line.emplace(options);
    } catch (const std::runtime_error &error) {
        complain(QStringLiteral("kvtsim: %1").arg(QString::fromUtf8(error.what())));
        return kvt::core::kExitUnavailable;
    }
    // The trace waits for nobody: a reader that stops reading costs it lines, never an answer
    // or the end.
    std::optional<kvt::sim::TraceOutput> trace;
    if (command.value.trace) {
        std::fflush(stdout);
        trace.emplace(STDOUT_FILENO);
        traceTo(*line, &*trace);
    }
    QObject::connect(
        &shutdown, &kvt::sim::ShutdownWatch::shutdownRequested, &app, [](const QString &reason) {
            kvt::sim::writeWithoutWaiting(
                STDERR_FILENO, QStringLiteral("kvtsim: %1, stopping").arg(reason).toUtf8());
            QCoreApplication::quit();
        });

    kvt::sim::Timeline timeline(*line, options);
    announceChanges(timeline, *line);

    // The start line is how a script learns the device and that the port is offered: a port
    // offered without it would be waited for in vain.
    if (!say(stdout, QStringLiteral("kvtsim: port %1 is %2 (alias %3), units %4")
                         .arg(line->portNumber())
                         .arg(line->device(), kvt::core::safeText(line->aliasPath()),
                              idsText(options.units)))) {
        const int error = errno;
        line.reset();
        complain(QStringLiteral("kvtsim: cannot write to standard output: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(error))));
        return kvt::core::kExitUnavailable;
    }
    const int status = app.exec();
    line.reset(); // the alias goes before we say we are done
    if (trace && trace->dropped() > 0)
        kvt::sim::writeWithoutWaiting(
            STDERR_FILENO,
            (QStringLiteral("kvtsim: ") + kvt::sim::TraceOutput::droppedText(trace->dropped()))
                .toUtf8());
    return status;
}
