#include "childrun.h"

#include "fatal.h"
#include "form1.h"
#include "formcontrols.h"
#include "frames.h"
#include "serialport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace kvt::test {

namespace {

QString Setting(const char *name)
{
    return qEnvironmentVariable(name);
}

// An auto scan over three units; one second in, the timer is due during the hold and fires in
// the second poll's reply wait. There it ends the program: by Exit, by closing the window, or
// by Exit inside the reply wait of a Calibrate clicked there.
int ScanThenEnd(network::Form1 &form)
{
    const QString end = Setting("KVT_END");
    QTimer::singleShot(1000, &form, [&form, end] {
        if (end == QStringLiteral("close")) {
            form.windowHandle()->close();
        } else if (end == QStringLiteral("exit")) {
            Click(Button(form, "Command5"));
        } else {
            QTimer::singleShot(0, &form, [&form] { Click(Button(form, "Command5")); });
            Click(Button(form, "Command2"));
        }
    });
    Box(form, "Text5")->setText(QStringLiteral("3"));
    Box(form, "Text1")->setText(QStringLiteral("On"));
    Click(Button(form, "Command1"));
    return HandlerReturned();
}

int FirstCommand(network::Form1 &form)
{
    Box(form, "Text4")->setText(Setting("KVT_PORT_TEXT"));
    Click(Button(form, qPrintable(Setting("KVT_COMMAND"))));
    return HandlerReturned();
}

void PrintReply(const QString &reply)
{
    std::printf("reply %s\n", qPrintable(VisibleBytes(LineBytes(reply))));
    std::fflush(stdout);
}

// A scan that the flag stops after the given number of polls; each reply is printed when the
// next poll starts, which is when the window has finished with it.
int ScanReplies(network::Form1 &form)
{
    const int polls = Setting("KVT_POLLS").toInt();
    int started = 0;
    QLineEdit *text2 = Box(form, "Text2");
    QObject::connect(text2, &QLineEdit::textChanged, &form, [&](const QString &frame) {
        if (frame.isEmpty()) {
            if (started > 0)
                PrintReply(Box(form, "Text3")->text());
        } else if (++started == polls) {
            Box(form, "Text1")->setText(QStringLiteral("Off"));
        }
    });
    Box(form, "Text5")->setText(Setting("KVT_UNITS"));
    Box(form, "Text1")->setText(QStringLiteral("On"));
    Click(Button(form, "Command1"));
    PrintReply(Box(form, "Text3")->text());
    return 0;
}

} // namespace

int RunChildScenario(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setFatalPresenter([](const QString &) {}); // standard error carries the message
    SerialPort port;
    QObject::connect(&port, &SerialPort::deviceLost, &port, &Fatal);
    network::Form1 form(port);
    form.showAsProgramWindow();

    const QString scenario = ChildScenario();
    if (scenario == QLatin1String(kScanThenEnd))
        return ScanThenEnd(form);
    if (scenario == QLatin1String(kFirstCommand))
        return FirstCommand(form);
    if (scenario == QLatin1String(kScanReplies))
        return ScanReplies(form);
    std::fprintf(stderr, "unknown scenario %s\n", qPrintable(scenario));
    return 2;
}

} // namespace kvt::test
