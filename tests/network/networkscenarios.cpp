#include "tests/network/networkscenarios.h"

#include "core/frames.h"
#include "network/form1.h"
#include "network/program.h"
#include "tests/support/formcontrols.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace kvt::test {

namespace {

QString setting(const char *name)
{
    return qEnvironmentVariable(name);
}

// An auto scan over three units; one second in, the timer is due during the hold and fires in
// the second poll's reply wait. There it ends the program: by Exit, by closing the window, or
// by Exit inside the reply wait of a Calibrate clicked there.
int scanThenEnd(network::Form1 &form)
{
    const QString end = setting("KVT_END");
    QTimer::singleShot(1000, &form, [&form, end] {
        if (end == QStringLiteral("close")) {
            form.windowHandle()->close();
        } else if (end == QStringLiteral("exit")) {
            click(button(form, "Command5"));
        } else {
            QTimer::singleShot(0, &form, [&form] { click(button(form, "Command5")); });
            click(button(form, "Command2"));
        }
    });
    box(form, "Text5")->setText(QStringLiteral("3"));
    box(form, "Text1")->setText(QStringLiteral("On"));
    click(button(form, "Command1"));
    return handlerReturned();
}

int firstCommand(network::Form1 &form)
{
    box(form, "Text4")->setText(setting("KVT_PORT_TEXT"));
    click(button(form, qPrintable(setting("KVT_COMMAND"))));
    return handlerReturned();
}

void printReply(const QString &reply)
{
    std::printf("reply %s\n", qPrintable(core::visibleBytes(core::lineBytes(reply))));
    std::fflush(stdout);
}

// A scan that the flag stops after the given number of polls; each reply is printed when the
// next poll starts, which is when the window has finished with it.
int scanReplies(network::Form1 &form)
{
    const int polls = setting("KVT_POLLS").toInt();
    int started = 0;
    QLineEdit *text2 = box(form, "Text2");
    QObject::connect(text2, &QLineEdit::textChanged, &form, [&](const QString &frame) {
        if (frame.isEmpty()) {
            if (started > 0)
                printReply(box(form, "Text3")->text());
        } else if (++started == polls) {
            box(form, "Text1")->setText(QStringLiteral("Off"));
        }
    });
    box(form, "Text5")->setText(setting("KVT_UNITS"));
    box(form, "Text1")->setText(QStringLiteral("On"));
    click(button(form, "Command1"));
    printReply(box(form, "Text3")->text());
    return 0;
}

} // namespace

Scenarios networkScenarios()
{
    return {{kScanThenEnd, driving(network::program(), scanThenEnd)},
            {kFirstCommand, driving(network::program(), firstCommand)},
            {kScanReplies, driving(network::program(), scanReplies)}};
}

} // namespace kvt::test
