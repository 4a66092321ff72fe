#include "tests/support/childprocess.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <cstdio>

namespace kvt::test {

namespace {

constexpr char kScenarioVariable[] = "KVT_TEST_CHILD";

} // namespace

bool isChildRun()
{
    return qEnvironmentVariableIsSet(kScenarioVariable);
}

QString childScenario()
{
    return qEnvironmentVariable(kScenarioVariable);
}

ChildResult runChild(const QString &scenario, const QList<QPair<QString, QString>> &environment,
                     int timeoutMs)
{
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    childEnvironment.insert(QLatin1String(kScenarioVariable), scenario);
    childEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto &[name, value] : environment)
        childEnvironment.insert(name, value);

    QProcess child;
    child.setProcessEnvironment(childEnvironment);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished();
    }
    return {child.exitStatus(), child.exitCode(),
            QString::fromLocal8Bit(child.readAllStandardOutput()),
            QString::fromLocal8Bit(child.readAllStandardError())};
}

int handlerReturned()
{
    std::printf("%s\n", kHandlerReturned);
    std::fflush(stdout);
    return 3;
}

} // namespace kvt::test
