/*
 * Drives the single-unit window inside a child process, with settings taken from KVT_ environment
 * variables. One scenario ends the program in the middle of a command; the other runs a Return
 * Count and prints what the boxes then show, as "key value" lines that the parent test picks out
 * by key. The table at the end ties both to their names.
 */
#include "tests/single/singlescenarios.h"

#include "core/frames.h"
#include "single/form1.h"
#include "single/program.h"
#include "tests/support/formcontrols.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace kvt::test {

namespace {

QString setting(const char *name)
{
    return qEnvironmentVariable(name);
}

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The end comes 150 ms into the reply wait of a unit that does not answer.
int endDuringWait(single::Form1 &form)
{
    const bool byExit = setting("KVT_END") == QStringLiteral("exit");
    // Armed before the click below, which blocks in the reply wait; the timer fires from the
    // events that wait processes.
    QTimer::singleShot(150, &form, [&form, byExit] {
        if (byExit)
            click(button(form, "Command3"));
        else
            form.windowHandle()->close();
    });
    click(button(form, qPrintable(setting("KVT_COMMAND"))));
    // Reached only if the click returns, which the parent test treats as failure.
    return handlerReturned();
}

int returnCount(single::Form1 &form)
{
    if (qEnvironmentVariableIsSet("KVT_PORT_TEXT"))
        box(form, "Text3")->setText(setting("KVT_PORT_TEXT"));
    click(button(form, "Command1"));

    QStringList counts;
    QString alarms;
    for (int channel = 1; channel <= 8; ++channel) {
        // Channel 1 is Text4 with alarm box Text12, channel 8 is Text11 with Text19.
        counts << box(form, qPrintable(QStringLiteral("Text%1").arg(3 + channel)))->text();
        const QLineEdit *alarm = box(form, qPrintable(QStringLiteral("Text%1").arg(11 + channel)));
        alarms += alarm->palette().color(QPalette::Base) == QColor(255, 0, 0) ? u'1' : u'0';
    }
    say(QStringLiteral("text1 ") + core::visibleBytes(core::lineBytes(box(form, "Text1")->text())));
    say(QStringLiteral("counts ") + counts.join(u','));
    say(QStringLiteral("alarms ") + alarms);
    return 0;
}

} // namespace

Scenarios singleScenarios()
{
    return {{kEndDuringWait, driving(single::program(), endDuringWait)},
            {kReturnCount, driving(single::program(), returnCount)}};
}

} // namespace kvt::test
