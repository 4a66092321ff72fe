/*
 * Turns a window program's arguments into start options, or into an error text for the user. Qt's
 * own options are taken out first, since the parser knows only this program's and would refuse the
 * rest. The platform picked up on the way can then be used to tell whether a graphical display is
 * missing. The functions here return values and texts, and leave printing and ending to their
 * caller.
 */
#include "window/commandline.h"

#include "core/boxnumbers.h"
#include "core/version.h"

#include <QCommandLineParser>

using namespace Qt::StringLiterals;

namespace kvt::window {

namespace {

// Qt's own options (QGuiApplication, QApplication), with one dash or two, that take the next
// argument as their value; and those that take none.
constexpr const char *kQtValueOptions[] = {"platform",        "platformpluginpath",
                                           "platformtheme",   "plugin",
                                           "qwindowgeometry", "qwindowicon",
                                           "qwindowtitle",    "display",
                                           "geometry",        "style",
                                           "stylesheet",      "session"};
constexpr const char *kQtFlags[] = {"reverse", "widgetcount", "nograb",
                                    "dograb",  "sync",        "testability"};

// Gives the same name for one dash or two, and an empty one for anything that is not an option,
// including a lone dash or double dash.
QString qtOptionName(const QString &argument)
{
    if (!argument.startsWith(u'-') || argument == u"-" || argument == u"--")
        return {};
    return argument.sliced(argument.startsWith(u"--") ? 2 : 1);
}

bool isOneOf(const QString &name, const auto &names)
{
    for (const char *candidate : names) {
        if (name == QLatin1String(candidate))
            return true;
    }
    return false;
}

// The options of a window program, as the parser and --help both read them.
struct WindowOptions {
    // The options are members with initializers, so they exist before this body hands them to the
    // parser. The same objects later serve as keys for isSet() and value().
    explicit WindowOptions(const ProgramName &program)
    {
        parser.setApplicationDescription(program.description);
        parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
        parser.addOptions({port, listPorts, log, help, version});
    }

    QCommandLineParser parser;
    const QCommandLineOption port{
        u"port"_s, u"Start with N in the port box instead of the window's own number."_s, u"N"_s};
    const QCommandLineOption listPorts{
        u"list-ports"_s,
        u"List the port numbers that name a device now, with what each device is and whether it "
        "is free, and end."_s};
    const QCommandLineOption log{
        u"log"_s,
        u"Append every frame sent and every reply read to FILE, as CSV with a header line."_s,
        u"FILE"_s};
    const QCommandLineOption help{{u"h"_s, u"help"_s}, u"Show this help and end."_s};
    const QCommandLineOption version{{u"v"_s, u"version"_s}, u"Show the version and end."_s};
};

// The options come back at their defaults, so nothing read before the error reaches the caller.
core::Parsed<StartOptions> failed(const QString &error)
{
    return {{}, error};
}

} // namespace

// `platform` is written only when the option appears with a value, and the last one wins. For
// example, prog -platform xcb --port 3 sets it to xcb and returns prog --port 3.
QStringList withoutQtOptions(const QStringList &arguments, QString &platform)
{
    QStringList ours;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Everything from the double dash on is passed along untouched, the dashes included, so
        // the parser also sees where options end.
        if (argument == u"--") {
            ours += arguments.sliced(i);
            break;
        }
        const QString name = qtOptionName(argument);
        // Index 0 is the program's name, which parse() expects to find first, so it is kept
        // whatever it looks like.
        if (i > 0 && (name.startsWith(u"style=") || name.startsWith(u"stylesheet=") ||
                      name.startsWith(u"qmljsdebugger=") || isOneOf(name, kQtFlags)))
            continue;
        // An option at the very end has no value to skip, so it stays in the list for the parser
        // to judge.
        if (i > 0 && isOneOf(name, kQtValueOptions) && i + 1 < arguments.size()) {
            if (name == u"platform")
                platform = arguments[i + 1];
            ++i;
            continue;
        }
        ours.append(argument);
    }
    return ours;
}

core::Parsed<StartOptions> readCommandLine(const QStringList &arguments, const ProgramName &program)
{
    core::Parsed<StartOptions> read;
    StartOptions &options = read.value;
    const QStringList ours = withoutQtOptions(arguments, options.platform);

    WindowOptions known(program);
    QCommandLineParser &parser = known.parser;
    // Parsing comes before any option is looked at, so an unknown option is an error even next to
    // --help.
    if (!parser.parse(ours))
        return failed(parser.errorText());
    // The order of the checks decides between options given together: help wins over version, and
    // both win over a stray argument, which in turn stops a port listing. The port and log values
    // are not checked when one of these actions is chosen.
    if (parser.isSet(known.help)) {
        options.action = StartOptions::Action::Help;
        return read;
    }
    if (parser.isSet(known.version)) {
        options.action = StartOptions::Action::Version;
        return read;
    }
    if (!parser.positionalArguments().isEmpty())
        return failed(u"Unexpected argument '%1'."_s.arg(parser.positionalArguments().first()));
    if (parser.isSet(known.listPorts)) {
        options.action = StartOptions::Action::ListPorts;
        return read;
    }
    if (parser.isSet(known.port)) {
        // The box takes any text, but one that can never open a port is better said now.
        const QString text = parser.value(known.port);
        const core::Parsed<qint16> number = core::parsePortNumber(text);
        if (!number.ok())
            return failed(u"--port: %1"_s.arg(number.error));
        // The number's type already caps it at 32767, so only zero and negative numbers are left
        // to refuse here.
        if (number.value < 1)
            return failed(
                u"--port: a port number is from 1 to 32767, not %1."_s.arg(text.trimmed()));
        // The text is kept as typed, not rewritten from the number, because it goes into a box
        // that holds text.
        options.portText = text;
    }
    if (parser.isSet(known.log)) {
        options.logPath = parser.value(known.log);
        // The parser accepts an empty value, as in --log "", so it has to be caught here.
        if (options.logPath.isEmpty())
            return failed(u"--log needs a file name."_s);
    }
    return read;
}

QString helpText(const ProgramName &program)
{
    return WindowOptions(program).parser.helpText().replace(u"<executable_name>"_s, program.name) +
           u"\nThe options that every Qt program takes, such as -platform, apply as well.\n"_s;
}

QString versionText(const ProgramName &program)
{
    return u"%1 %2\n"_s.arg(program.name, QLatin1String(kVersion));
}

QString usageError(const ProgramName &program, const QString &error)
{
    // Both values are filled in by one call, so a %1 inside the error, perhaps quoted from the
    // user's own argument, is not replaced in turn.
    return u"%1: %2\nUsage: %1 [--port N] [--log FILE] [--list-ports] [--help] "
           "[--version]\n"_s.arg(program.name, error);
}

// Returns an empty text when there is nothing to report. The option takes precedence over the
// environment variable.
QString missingDisplay(const QString &program, const QString &platformOption)
{
    // The first of a list such as "wayland;xcb", without its own options ("xcb:...").
    QString platform =
        platformOption.isEmpty() ? qEnvironmentVariable("QT_QPA_PLATFORM") : platformOption;
    platform = platform.section(u';', 0, 0).section(u':', 0, 0).trimmed();
    // With no platform named, a display is assumed to be needed; a name such as offscreen passes
    // without one.
    const bool needsDisplay =
        platform.isEmpty() || platform == u"xcb" || platform.startsWith(u"wayland");
    // Either variable is enough, whichever platform was named, and one set to an empty text counts
    // as unset.
    if (!needsDisplay || !qEnvironmentVariableIsEmpty("DISPLAY") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    return u"%1 needs a graphical display: DISPLAY and WAYLAND_DISPLAY are unset"_s.arg(program);
}

} // namespace kvt::window
