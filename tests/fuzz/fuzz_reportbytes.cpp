// A scan report's kept bytes as a database could hand them back, damaged in any way: the
// fuzzer's bytes are the payload, put in the envelope (magic, format, compressed) so that every
// input reaches the reader rather than stopping at the compression. Whatever is read must be a
// report that can be kept again, to the same bytes.
#include "report/scansummary.h"
#include "tests/fuzz/fuzzinput.h"
#include "watch/reportbytes.h"

#include <QtEndian>

using kvt::fuzz::broken;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const kvt::fuzz::FuzzInput input(data, size);
    QByteArray bytes("KVTW");
    const quint16 format = qToBigEndian(quint16(1));
    bytes.append(reinterpret_cast<const char *>(&format), sizeof format);
    bytes.append(qCompress(input.bytes(), 1));

    const kvt::core::Parsed<kvt::watch::ScanReport> read = kvt::watch::reportFromBytes(bytes);
    if (!read.ok())
        return 0;
    const kvt::watch::ScanReport &report = read.value;
    // What the page and the summary read of it.
    if (kvt::report::summaryLines(report).isEmpty())
        broken("a report read has a summary", QString::fromLatin1(input.bytes().toHex()));
    for (const kvt::watch::UnitStats &unit : report.stats.units()) {
        (void)unit.replyMedian();
        const std::vector<kvt::watch::TimeBuckets::Bucket> &stretches =
            report.buckets.unit(unit.unit);
        for (int i = 0; i < report.buckets.used(); ++i)
            (void)stretches.at(size_t(i)).replyMedian();
    }
    const QByteArray again = kvt::watch::reportBytes(report);
    const kvt::core::Parsed<kvt::watch::ScanReport> second = kvt::watch::reportFromBytes(again);
    if (!second.ok() || kvt::watch::reportBytes(second.value) != again)
        broken("a report read is kept again to the same bytes",
               QString::fromLatin1(input.bytes().toHex()));
    return 0;
}
