/*
 * Supplies the header names and the row values of a count reply's log columns; both run through
 * all counts first, then all alarms, and must keep the same order.
 */
#include "link/countcolumns.h"

#include "core/bytenotation.h"
#include "core/countreply.h"

using namespace Qt::StringLiterals;

namespace kvt::link {

QStringList countHeader()
{
    QStringList header;
    for (int k = 1; k <= core::kChannels; ++k)
        header.append(u"count %1"_s.arg(k));
    for (int k = 1; k <= core::kChannels; ++k)
        header.append(u"alarm %1"_s.arg(k));
    return header;
}

QStringList countColumns(const LogRow &row)
{
    const QString reply = core::lineText(row.bytes);
    // A sent frame or any other reply gives an empty list, which ExchangeLog::record pads to blank
    // fields.
    if (row.direction != LogRow::Direction::Read || !core::isCountReply(reply))
        return {};
    QStringList columns;
    for (int k = 1; k <= core::kChannels; ++k)
        columns.append(core::channelCount(reply, k));
    for (int k = 1; k <= core::kChannels; ++k)
        columns.append(core::channelAlarm(reply, k) ? u"1"_s : u"0"_s);
    return columns;
}

} // namespace kvt::link
