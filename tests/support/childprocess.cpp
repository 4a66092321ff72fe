/*
 * Runs the test program again as a child process and lets the parent follow it. The parent puts a
 * scenario's name in the child's environment; the child finds it there, runs that scenario and
 * returns its result as the exit status. While it runs, the two talk in lines over standard output
 * and input, and the parent gathers the output until it collects the result.
 */
#include "tests/support/childprocess.h"

#include "link/fatal.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QTimer>

#include <cstdio>

namespace kvt::test {

namespace {

constexpr char kScenarioVariable[] = "KVT_TEST_CHILD";

void say(const QString &line)
{
    // Standard output is a pipe here and would be buffered in blocks; without the flush the parent
    // could wait for a line the child has already printed.
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// What the box shows a person: rich text would be shown as formatted, not as typed.
QString shownText(const QMessageBox &box)
{
    // The label is found by the object name Qt gives it inside the box. If it is not there, the
    // box's own text is returned, markup included.
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr)
        return box.text();
    QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(label);
    return shown != nullptr ? shown->text(QAccessible::Name) : label->text();
}

} // namespace

bool isChildRun()
{
    return qEnvironmentVariableIsSet(kScenarioVariable);
}

QString childScenario()
{
    return qEnvironmentVariable(kScenarioVariable);
}

int runChildScenario(int argc, char *argv[], const Scenarios &scenarios)
{
    const QString name = childScenario();
    for (const Scenario &scenario : scenarios) {
        if (name == QLatin1String(scenario.name))
            return scenario.run(argc, argv);
    }
    std::fprintf(stderr, "unknown scenario %s\n", qPrintable(name));
    return 2;
}

std::function<int(int argc, char *argv[])> drivingProgram(const window::Program &program,
                                                          window::AfterShow drive)
{
    // The program is captured by reference and must outlive the returned function; the drive is
    // moved in and kept.
    return [&program, drive = std::move(drive)](int argc, char *argv[]) {
        link::setFatalPresenter([](const QString &) {});
        return window::runProgram(argc, argv, program, drive);
    };
}

void readMessageBoxes(QApplication &app)
{
    // A modal box runs its own event loop, in which this timer still fires, so the box can be
    // accepted while the code that opened it waits.
    auto *reader = new QTimer(&app);
    QObject::connect(reader, &QTimer::timeout, &app, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            say(QStringLiteral("box: ") + shownText(*box));
            box->accept();
        }
    });
    reader->start(20);
}

int handlerReturned()
{
    say(QLatin1String(kHandlerReturned));
    return 3;
}

RunningChild::RunningChild(const char *scenario, const QList<QPair<QString, QString>> &environment)
    : m_process(std::make_unique<QProcess>())
{
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    childEnvironment.insert(QLatin1String(kScenarioVariable), QLatin1String(scenario));
    childEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Inserted last, so a test's own values replace inherited ones and even the platform set
    // above.
    for (const auto &[name, value] : environment)
        childEnvironment.insert(name, value);
    m_process->setProcessEnvironment(childEnvironment);
    m_process->start(QCoreApplication::applicationFilePath(), {});
}

RunningChild::~RunningChild()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished();
    }
}

bool RunningChild::waitForLine(const QString &line, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // Whole lines are compared, over everything read so far, so a line that came during an earlier
    // wait is found at once.
    while (!m_out.split(u'\n').contains(line)) {
        const int left = timeoutMs - int(elapsed.elapsed());
        // Each wait gets only the time left, so a child that keeps printing other lines cannot
        // stretch the timeout.
        if (left <= 0 || !m_process->waitForReadyRead(left))
            return false;
        m_out += QString::fromUtf8(m_process->readAllStandardOutput());
    }
    return true;
}

void RunningChild::send(const QString &line)
{
    m_process->write((line + u'\n').toUtf8());
    m_process->waitForBytesWritten();
}

ChildResult RunningChild::finish(int timeoutMs)
{
    if (!m_process->waitForFinished(timeoutMs)) {
        m_process->kill();
        m_process->waitForFinished();
    }
    // Adds the remainder to what waitForLine already took, so the result holds the child's whole
    // output.
    m_out += QString::fromUtf8(m_process->readAllStandardOutput());
    return {m_process->exitStatus(), m_process->exitCode(), m_out,
            QString::fromUtf8(m_process->readAllStandardError())};
}

ChildResult runChild(const char *scenario, const QList<QPair<QString, QString>> &environment,
                     int timeoutMs)
{
    return RunningChild(scenario, environment).finish(timeoutMs);
}

} // namespace kvt::test
