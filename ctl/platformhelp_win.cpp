#include "ctl/platformhelp.h"

namespace kvt::ctl {

QString reportFormatsHelp()
{
    return QStringLiteral(
        "                 certificate; FILE's suffix gives the format (.png, .pdf,\n"
        "                 .html). 'kvtctl report --help'.\n");
}

// The station's file is in QStandardPaths' GenericDataLocation, AppData\Local on Windows;
// libpq reads its password file from AppData\Roaming.
QString recordsPlaceHelp()
{
    return QStringLiteral(
        "Where records go (--db): the station's own file by default,\n"
        "%LOCALAPPDATA%\\kvt\\records.sqlite; sqlite:PATH for another file;\n"
        "postgresql://user@host/dbname for a central server (the password from\n"
        "%APPDATA%\\postgresql\\pgpass.conf, PGPASSFILE or PGPASSWORD). When the\n"
        "server cannot be reached the record waits in the station's own file for\n"
        "records sync.\n");
}

QString outputErrorHelp()
{
    return QStringLiteral(
        "       --events, --log, --junit): a full disk, an I/O error; for test also\n"
        "       a record that could not be kept\n");
}

// Ctrl-Break and the console's close come numbered as SIGTERM and SIGHUP (ctl/interrupt_win.cpp).
QString interruptedHelp()
{
    return QStringLiteral(
        "  130  ended by Ctrl-C, after the exchange in progress (RTS dropped, port\n"
        "       closed; a test is recorded as aborted); Ctrl-Break 143, the console\n"
        "       closed 129, output closed 141\n");
}

} // namespace kvt::ctl
