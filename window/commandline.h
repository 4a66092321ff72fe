#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace kvt {

// What the command line of a window program asks for.
struct StartOptions {
    // The starting text of the port box, in place of the window's own.
    std::optional<QString> portText;
    // Where the exchange log goes; none without it.
    QString logPath;
    // The window platform asked for with -platform, which Qt takes from the command line itself.
    QString platform;
};

struct ProgramName {
    QString name;        // "kvt1"
    QString description; // one line for --help
};

// Reads the command line (the program's name first), taking the usual GNU forms: "--port 33",
// "--port=33", "--". The options every Qt program takes (-platform, -style, ...) are left to Qt.
// --help, --version and --list-ports print and give status 0; a bad option or argument prints a
// short usage on standard error and gives 2. None of this needs a display.
std::variant<StartOptions, int> readCommandLine(const QStringList &arguments,
                                                const ProgramName &program);

// Why the window cannot be shown here, for standard error: the platform that will be used needs a
// display, and the environment names none. Empty when it can be tried.
QString missingDisplay(const QString &program, const QString &platformOption);

} // namespace kvt
