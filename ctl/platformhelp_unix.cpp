/*
 * Gives the Linux wording of four help paragraphs as fixed strings, with the indents and line
 * breaks of the finished text already in them.
 */
#include "ctl/platformhelp.h"

namespace kvt::ctl {

QString reportFormatsHelp()
{
    return QStringLiteral(
        "                 certificate; FILE's suffix gives the format (.svg, .png,\n"
        "                 .pdf, .html). 'kvtctl report --help'.\n");
}

QString recordsPlaceHelp()
{
    // The $ and ~ names are printed as they stand; nothing is expanded here.
    return QStringLiteral(
        "Where records go (--db): the station's own file by default,\n"
        "$XDG_DATA_HOME/kvt/records.sqlite; sqlite:PATH for another file;\n"
        "postgresql://user@host/dbname for a central server (the password from\n"
        "~/.pgpass, PGPASSFILE or PGPASSWORD). When the server cannot be reached the\n"
        "record waits in the station's own file for records sync.\n");
}

QString outputErrorHelp()
{
    return QStringLiteral(
        "       --events, --log, --junit): a full disk, a FIFO nobody reads, an I/O\n"
        "       error; for test also a record that could not be kept\n");
}

QString interruptedHelp()
{
    // The numbers follow the shell's rule of 128 plus the signal: SIGINT 2 gives 130, SIGHUP 1
    // gives 129, SIGPIPE 13 gives 141, SIGTERM 15 gives 143.
    return QStringLiteral(
        "  130  ended by Ctrl-C, after the exchange in progress (RTS dropped, port\n"
        "       closed; a test is recorded as aborted); SIGTERM 143, SIGHUP 129,\n"
        "       output closed 141\n");
}

} // namespace kvt::ctl
