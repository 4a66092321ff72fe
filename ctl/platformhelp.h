#pragma once

#include <QString>

namespace kvt::ctl {

// The paragraphs of --help that differ between Linux (platformhelp_unix.cpp) and Windows
// (platformhelp_win.cpp), each ending in a newline, wrapped to their place in the text.

// The end of report's entry under Commands: the formats the report is written in.
QString reportFormatsHelp();

// "Where records go": the station's own file and where the server's password is read from.
QString recordsPlaceHelp();

// Exit status 5's text after "--junit):": what keeps an output from being written.
QString outputErrorHelp();

// Exit status 130's text: what ends a run early, and the statuses it gives.
QString interruptedHelp();

} // namespace kvt::ctl
