#include "bench/virtualdisplay.h"

#include "tests/support/simulatorprocess.h"

#include <QStandardPaths>

namespace kvt::bench {

VirtualDisplay::VirtualDisplay()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        m_error = QStringLiteral("no Xvfb (package xvfb)");
        return;
    }
    // The server picks a free display and writes its number to standard output once it is
    // ready; it listens on its local socket only.
    m_server.start(xvfb,
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")});
    QByteArray out;
    while (!out.contains('\n') && m_server.waitForReadyRead(10000))
        out += m_server.readAllStandardOutput();
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (ok)
        m_name = QStringLiteral(":%1").arg(number);
    else
        m_error = QStringLiteral("Xvfb did not start: ") +
                  QString::fromLocal8Bit(m_server.readAllStandardError()).trimmed();
}

VirtualDisplay::~VirtualDisplay()
{
    test::endProcess(m_server);
}

} // namespace kvt::bench
