/*
 * Lays out the rows that the benchmark's sections have gathered as one aligned text table on
 * stdout, and turns raw seconds, kilobytes and fractions into the strings those rows hold. Since
 * the cells are finished text, the column widths are known only after a pass over all rows, so
 * print measures first and writes second. The helpers are plain formatters that share no state.
 */
#include "bench/benchtable.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace kvt::bench {

void BenchTable::print(const QString &title) const
{
    // The order of columns here, in cells and in the right-alignment test below must agree; the
    // verdict column has no heading.
    const std::array<QString, 8> header = {QStringLiteral("measure"),
                                           QStringLiteral("median"),
                                           QStringLiteral("p99 / max"),
                                           QStringLiteral("floor / baseline"),
                                           QStringLiteral("ratio"),
                                           QStringLiteral("target"),
                                           QString(),
                                           QStringLiteral("note")};
    std::array<qsizetype, 8> width{};
    const auto cells = [](const Row &row) {
        return std::array<QString, 8>{row.measure, row.median, row.spread,  row.reference,
                                      row.ratio,   row.target, row.verdict, row.note};
    };
    // Each width starts at its heading and grows to the longest cell: "median" is 6 characters, so
    // a cell of "90.4 ms" makes it 7.
    for (qsizetype i = 0; i < 8; ++i)
        width[i] = header[i].size();
    for (const Row &row : m_rows) {
        const auto line = cells(row);
        for (qsizetype i = 0; i < 8; ++i)
            width[i] = std::max(width[i], line[i].size());
    }
    const auto printLine = [&](const std::array<QString, 8> &line) {
        QString text;
        for (qsizetype i = 0; i < 8; ++i) {
            // Numbers line up on the right, words on the left.
            const bool right = i >= 1 && i <= 4;
            text += right ? line[i].rightJustified(width[i]) : line[i].leftJustified(width[i]);
            text += QStringLiteral("  ");
        }
        // An empty note would otherwise leave its padding at the end of the line.
        while (text.endsWith(u' '))
            text.chop(1);
        std::printf("%s\n", text.toUtf8().constData());
    };
    std::printf("\n%s\n\n", title.toUtf8().constData());
    printLine(header);
    for (const Row &row : m_rows)
        printLine(cells(row));
    std::fflush(stdout);
}

QString ms(double seconds, int decimals)
{
    return QString::number(seconds * 1000.0, 'f', decimals) + QStringLiteral(" ms");
}

QString percent(double fraction, int decimals)
{
    return QString::number(fraction * 100.0, 'f', decimals) + QStringLiteral(" %");
}

QString mb(double kilobytes)
{
    // Divides by 1024, so 51200 becomes "50.0 MB".
    return QString::number(kilobytes / 1024.0, 'f', 1) + QStringLiteral(" MB");
}

QString times(double ratio)
{
    return QString::number(ratio, 'f', 2);
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("MISSED");
}

} // namespace kvt::bench
