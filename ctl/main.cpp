// kvtctl: the KVT unit on the command line.
#include "core/version.h"
#include "ctl/program.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    // Must exist before arguments() is called, and stays alive until runKvtctl returns.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvtctl"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kvt::kVersion));
    QStringList arguments = QCoreApplication::arguments();
    // The first entry is the program name, not an option.
    arguments.removeFirst();
    return kvt::ctl::runKvtctl(arguments);
}
