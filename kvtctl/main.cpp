// kvtctl: the KVT unit on the command line.
#include "core/boundedwork.h"
#include "core/version.h"
#include "kvtctl/program.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvtctl"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kvt::kVersion));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const int status = kvt::kvtctl::runKvtctl(arguments);
    // A database's write given up on is still in its driver on a thread of its own: the program
    // ends here, its outputs written, rather than unload the driver under it.
    if (kvt::core::workGivenUp()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
