/*
 * Links a test to the library preloaded into its child: environment() tells the child which
 * library, device and log file to use, and entries() reads that log back in the parent. note()
 * runs in the child and finds the same file through its environment.
 */
#include "tests/support/modemline.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace kvt::test {

namespace {

constexpr char kLogVariable[] = "KVT_MODEM_LOG";

QString logPath(const QTemporaryDir &dir)
{
    return dir.filePath(QStringLiteral("modem.log"));
}

} // namespace

ModemLine::ModemLine(const QString &device)
    : m_device(device)
{
}

QList<QPair<QString, QString>> ModemLine::environment() const
{
    // The log lies in m_dir, so this object must live until the child has ended and its entries
    // are read.
    return {{QStringLiteral("LD_PRELOAD"), QStringLiteral(KVT_MODEM_SHIM_PATH)},
            {QStringLiteral("KVT_MODEM_DEVICE"), m_device},
            {QLatin1String(kLogVariable), logPath(m_dir)},
            // An address-sanitized child would refuse a library loaded before its runtime.
            {QStringLiteral("ASAN_OPTIONS"),
             (qEnvironmentVariable("ASAN_OPTIONS") + u":verify_asan_link_order=0"_s)}};
}

QStringList ModemLine::entries() const
{
    QFile log(logPath(m_dir));
    // A log that cannot be opened, such as one not yet created, counts as no entries.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void ModemLine::note(const QString &line)
{
    QFile log(qEnvironmentVariable(kLogVariable));
    if (log.open(QIODevice::Append))
        log.write(line.toLatin1() + '\n');
}

QStringList rtsAndWrites(const QStringList &entries)
{
    QStringList kept;
    for (const QString &entry : entries) {
        if (entry.startsWith(u"dtr"))
            continue;
        // "write 22" becomes "write"; "drain" stays as it is.
        kept << (entry.startsWith(u"write ") ? QStringLiteral("write") : entry);
    }
    return kept;
}

} // namespace kvt::test
