#include "tests/reliability/scenarios.h"

#include "link/fatal.h"
#include "network/program.h"
#include "single/program.h"
#include "tests/reliability/nobodysruntime.h"
#include "tests/support/formcontrols.h"
#include "window/messagebox.h"
#include "window/programwindow.h"

#include "network/form1.h"
#include "single/form1.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace kvt::test {

namespace {

constexpr int kNestAfterMs = 50;

QString setting(const char *name)
{
    return qEnvironmentVariable(name);
}

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Root may open any device: the child gives up root for nobody, in the alias directory the
// test made for nobody.
void becomeNobody(const QString &runtimeDirectory)
{
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        say(QStringLiteral("cannot become nobody"));
        std::exit(4);
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDirectory));
}

void typeInto(QWidget &form)
{
    const QStringList entries = setting("KVT_TYPE").split(u',', Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const QString name = entry.section(u'=', 0, 0);
        const QByteArray text = QByteArray::fromHex(entry.section(u'=', 1).toLatin1());
        box(form, qPrintable(name))->setText(QString::fromUtf8(text));
    }
}

// Clicks the first control; each further one is clicked from a timer that fires inside the
// reply wait of the one before.
void clickNested(QWidget &form, const QStringList &controls, int index)
{
    if (index + 1 < controls.size()) {
        QTimer::singleShot(kNestAfterMs, &form,
                           [&form, controls, index] { clickNested(form, controls, index + 1); });
    }
    if (controls.at(index) == QLatin1String("close-window"))
        form.windowHandle()->close();
    else
        click(form.findChild<QWidget *>(controls.at(index)));
}

// The event loop runs meanwhile. (Not by QApplication::exec: the quit that ends it closes the
// window, and closing the window ends the program.)
void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The event loop runs until a line comes on standard input.
void idleUntilToldToGoOn()
{
    QEventLoop loop;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    loop.exec();
}

int drive(QWidget &form)
{
    const int startMs = setting("KVT_START_MS").toInt();
    if (startMs > 0) {
        say(QStringLiteral("running"));
        idleFor(startMs);
    }
    typeInto(form);
    const QStringList clicks = setting("KVT_CLICKS").split(u',', Qt::SkipEmptyParts);
    if (!clicks.isEmpty())
        clickNested(form, clicks, 0);
    say(QStringLiteral("returned"));
    const QStringList later = setting("KVT_LATER_CLICKS").split(u',', Qt::SkipEmptyParts);
    if (!later.isEmpty()) {
        say(QStringLiteral("idle"));
        idleUntilToldToGoOn();
        clickNested(form, later, 0);
        say(QStringLiteral("later returned"));
        return 0;
    }
    const int idleMs = setting("KVT_IDLE_MS").toInt();
    if (idleMs > 0) {
        say(QStringLiteral("idle"));
        idleFor(idleMs);
    }
    return 0;
}

int runReliabilityChild(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("KVT_NOBODY"))
        becomeNobody(setting("KVT_NOBODY"));
    const window::Program &program =
        setting("KVT_PROGRAM") == QLatin1String("kvt1") ? single::program() : network::program();
    // The program's own message box, read as soon as it is up.
    link::setFatalPresenter([](const QString &message) {
        readMessageBoxes(*qApp);
        window::showErrorBox(message);
    });
    return window::runProgram(argc, argv, program,
                              [](window::ProgramWindow &window) { return drive(window); });
}

} // namespace

Scenarios reliabilityScenarios()
{
    return {{kReliability, runReliabilityChild}};
}

QList<QPair<QString, QString>> childSetting(const QString &program, const QStringList &clicks,
                                            const QList<QPair<QString, QString>> &typed, int idleMs)
{
    QStringList entries;
    for (const auto &[box, text] : typed)
        entries << box + u'=' + QString::fromLatin1(text.toUtf8().toHex());
    return {{QStringLiteral("KVT_PROGRAM"), program},
            {QStringLiteral("KVT_CLICKS"), clicks.join(u',')},
            {QStringLiteral("KVT_TYPE"), entries.join(u',')},
            {QStringLiteral("KVT_IDLE_MS"), QString::number(idleMs)}};
}

} // namespace kvt::test
