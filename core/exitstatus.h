#pragma once

// Every program's exit statuses, the one list the code, --help and the manual pages follow.
// A status means the same to every program that uses it, and one mistake earns one status
// everywhere: a command-line mistake is 2 whichever program or command it was given to.

namespace kvt::core {

// Every program: what was asked was done. For kvtctl test, PASS; for kvtsim, stopped by a
// signal or the end of standard input, its normal end.
inline constexpr int kExitOk = 0;

// kvtctl, kvtreport, kvtsim: what the run needs could not be had. The port (no such port, in
// use, permission denied, gone; for kvtsim a line that could not be set up, or whose start
// line, which tells a script where it is, could not be written), the database (kvtctl records
// and report --record: it cannot be opened or holds no kvt records; records sync: it refused a
// record; test keeps its record in the station's file instead), or report's helper program
// (missing, or not started). Which it was, the message says.
inline constexpr int kExitUnavailable = 1;

// kvt1, kvtnet, kvtstation: ended on a failure the program reported, with 1 as a window program
// has always ended: a port that cannot be used (its message box seen), no display, a log that
// cannot be opened, or text asked for (--help, --version, --list-ports) that cannot be written.
inline constexpr int kExitWindowFailure = 1;

// Every program: a mistake on the command line (an unknown option, a missing or bad value, a
// stray argument), or a file it names that cannot be read or is not what it must be (a plan, a
// scan's CSV, a --csv or --log or --junit file that holds something else, no such record);
// nothing was done.
inline constexpr int kExitUsage = 2;

// kvtctl: a unit gave no answer (for test: the unit never answered).
inline constexpr int kExitSilent = 3;
// kvtctl: an answer was bad, or not the acknowledgement (for test: FAIL).
inline constexpr int kExitBadAnswer = 4;
// kvtctl, kvtreport: an output (standard output, --csv, --events, --log, --junit, a report's
// page) could not be opened or written; for test also a record that could not be kept anywhere.
inline constexpr int kExitOutputError = 5;
// kvtctl scan: the port was lost during the watch, whether it came back or not.
inline constexpr int kExitPortLost = 6;

// kvtctl: ended by an end signal after the exchange in progress, with 128 + the signal's number,
// as a shell reports a program the signal killed. On Windows, Ctrl-C comes as SIGINT,
// Ctrl-Break as SIGTERM and the console's close as SIGHUP's number (core/interrupt_win.cpp).
inline constexpr int kExitSignalBase = 128;
inline constexpr int kExitHungUp = kExitSignalBase + 1;      // SIGHUP
inline constexpr int kExitInterrupted = kExitSignalBase + 2; // Ctrl-C, SIGINT
inline constexpr int kExitOutputGone = kExitSignalBase + 13; // the output's reader, SIGPIPE
inline constexpr int kExitTerminated = kExitSignalBase + 15; // SIGTERM

} // namespace kvt::core
