#pragma once

#include "core/parsed.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kvt::window {

// What the command line of a window program asks for.
struct StartOptions {
    // Help, the version and the port list are printed in place of the window.
    enum class Action { ShowWindow, Help, Version, ListPorts };
    Action action = Action::ShowWindow;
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
// A bad option or argument gives the sentence that says what is wrong with it.
core::Parsed<StartOptions> readCommandLine(const QStringList &arguments,
                                           const ProgramName &program);

// The arguments without the options every Qt program takes, which QApplication takes out of argv
// itself; `platform` is set to the one -platform asks for.
QStringList withoutQtOptions(const QStringList &arguments, QString &platform);

// The texts printed in place of the window, none of which needs a display: for standard output
// the help and the version; for standard error what is wrong with the command line and a short
// usage.
QString helpText(const ProgramName &program);
QString versionText(const ProgramName &program);
QString usageError(const ProgramName &program, const QString &error);

// Why the window cannot be shown here, for standard error: the platform that will be used needs a
// display, and the environment names none. Empty when it can be tried.
QString missingDisplay(const QString &program, const QString &platformOption);

} // namespace kvt::window
