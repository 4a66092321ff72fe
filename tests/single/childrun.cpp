/*
 * Builds the single-unit window on a real serial port in a child process, plays one scenario named
 * by the environment and reports through standard output and the exit status. The window is loaded
 * and shown before the scenario is chosen. One scenario ends the program during a reply wait; the
 * other clicks once and prints what the window shows.
 */
#include "childrun.h"

#include "fatal.h"
#include "form1.h"
#include "formcontrols.h"
#include "frames.h"
#include "serialport.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace kvt::test {

namespace {

QString Setting(const char *name)
{
    return qEnvironmentVariable(name);
}

void Say(const QString &line)
{
    // Flushed line by line, because output to a pipe is buffered and a process that ends abruptly
    // would lose it.
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The end comes 150 ms into the reply wait of a unit that does not answer.
int EndDuringWait(single::Form1 &form)
{
    const bool byExit = Setting("KVT_END") == QStringLiteral("exit");
    // Set before the click, because the click does not return while the handler waits for the
    // reply.
    QTimer::singleShot(150, &form, [&form, byExit] {
        if (byExit)
            Click(Button(form, "Command3"));
        else
            form.windowHandle()->close();
    });
    Click(Button(form, qPrintable(Setting("KVT_COMMAND"))));
    // Reached only if the handler came back instead of ending the program.
    return HandlerReturned();
}

int ReturnCount(single::Form1 &form)
{
    if (qEnvironmentVariableIsSet("KVT_PORT_TEXT"))
        Box(form, "Text3")->setText(Setting("KVT_PORT_TEXT"));
    Click(Button(form, "Command1"));

    QStringList counts;
    QString alarms;
    for (int channel = 1; channel <= 8; ++channel) {
        // Channel 1 has its count in Text4 and its alarm in Text12, channel 8 in Text11 and
        // Text19; a pure red background means alarm.
        counts << Box(form, qPrintable(QStringLiteral("Text%1").arg(3 + channel)))->text();
        const QLineEdit *alarm = Box(form, qPrintable(QStringLiteral("Text%1").arg(11 + channel)));
        alarms += alarm->palette().color(QPalette::Base) == QColor(255, 0, 0) ? u'1' : u'0';
    }
    Say(QStringLiteral("text1 ") + VisibleBytes(LineBytes(Box(form, "Text1")->text())));
    Say(QStringLiteral("counts ") + counts.join(u','));
    Say(QStringLiteral("alarms ") + alarms);
    return 0;
}

} // namespace

// As the program's main() does, with the message box replaced: standard error carries the
// message of a failure.
int RunChildScenario(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // A message box would wait for a user whom the child does not have.
    setFatalPresenter([](const QString &) {});
    SerialPort port;
    QObject::connect(&port, &SerialPort::deviceLost, &port, &Fatal);
    single::Form1 form(port);
    form.Form_Load();
    form.showAsProgramWindow();

    const QString scenario = ChildScenario();
    if (scenario == QLatin1String(kEndDuringWait))
        return EndDuringWait(form);
    if (scenario == QLatin1String(kReturnCount))
        return ReturnCount(form);
    std::fprintf(stderr, "unknown scenario %s\n", qPrintable(scenario));
    return 2;
}

} // namespace kvt::test
