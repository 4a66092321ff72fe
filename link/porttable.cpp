/*
 * Turns a PortList into text for the user: a full table with one row per port, or a single
 * sentence that names a few ports and the command to start on one. Both work from the list as it
 * was gathered and probe no device themselves. Apart from the port number, a row's values pass
 * through cell(), which makes them fit for one table cell. A separate parser turns a COMn name
 * into its number for the code that builds the list.
 */
#include "link/portlist.h"

#include "core/safetext.h"

#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kvt::link {

namespace {

// A message names this many ports; --list-ports shows them all.
constexpr qsizetype kBriefPorts = 5;

QString orDash(const QString &text)
{
    return text.isEmpty() ? u"-"_s : text;
}

// A table cell holds one line, and shows a name from outside as safeText() does: a device may
// call itself anything, and a file may be named anything.
QString cell(const QString &text)
{
    return core::safeText(orDash(text));
}

} // namespace

std::optional<int> comNameNumber(const QString &name, Qt::CaseSensitivity prefixCase)
{
    if (!name.startsWith(u"COM", prefixCase))
        return std::nullopt;
    bool ok = false;
    const int number = name.sliced(3).toInt(&ok);
    // Comparing with the number written back leaves one spelling for each port: COM7 gives 7,
    // while COM07 and COM+7 parse as 7 but are refused. The upper bound is the largest value a
    // qint16 port number holds.
    if (!ok || number < 1 || number > 32767 || name.sliced(3) != QString::number(number))
        return std::nullopt;
    return number;
}

QString ListedPort::foundText() const
{
    if (found == Found::Alias)
        return u"alias %1 -> %2"_s.arg(QFileInfo(alias).fileName(), core::safeText(aliasTarget));
    if (found == Found::SystemName)
        return aliasTarget.isEmpty() ? u"system name"_s
                                     : u"system name -> %1"_s.arg(core::safeText(aliasTarget));
    // Reached only when the port is neither an alias nor a system name; without by-id names, the
    // fixed rule is what remains.
    if (!byIdNames.isEmpty())
        return u"by-id %1"_s.arg(core::safeText(byIdNames.join(u", "_s)));
    return u"fixed rule"_s;
}

QString ListedPort::usbText() const
{
    // Half an ID pair is not shown. Both halves are padded to four hex digits, so 0x403 and 0x6001
    // give 0403:6001.
    if (!vendorId || !productId)
        return {};
    return u"%1:%2"_s.arg(*vendorId, 4, 16, QLatin1Char('0'))
        .arg(*productId, 4, 16, QLatin1Char('0'));
}

QString portTable(const PortList &list)
{
    QString out;
    if (list.ports.isEmpty()) {
        out += u"No port number names a device now.\n"_s;
    } else {
        const QStringList header = {u"PORT"_s,        u"DEVICE"_s, u"FOUND AS"_s, u"STATE"_s,
                                    u"DESCRIPTION"_s, u"MAKER"_s,  u"SERIAL"_s,   u"USB"_s};
        // The header is a row like the others, so its titles count towards the column widths too.
        QList<QStringList> rows{header};
        for (const ListedPort &port : list.ports)
            rows.append({QString::number(port.number), cell(port.device), cell(port.foundText()),
                         cell(port.state), cell(port.description), cell(port.manufacturer),
                         cell(port.serialNumber), cell(port.usbText())});
        QList<qsizetype> widths(header.size(), 0);
        for (const QStringList &row : rows) {
            for (qsizetype i = 0; i < row.size(); ++i)
                widths[i] = std::max(widths[i], row[i].size());
        }
        for (const QStringList &row : rows) {
            QString line;
            // Two spaces part the columns: a widest cell of 4 characters gives a column of 6. The
            // last column is not padded, so lines carry no trailing blanks from it.
            for (qsizetype i = 0; i < row.size(); ++i)
                line += i + 1 < row.size() ? row[i].leftJustified(widths[i] + 2) : row[i];
            out += line + u'\n';
        }
    }
    // Notes follow even when the list has no ports.
    for (const QString &note : list.notes)
        out += note + u'\n';
    return out;
}

QString portsInBrief(const PortList &list, const QString &program)
{
    if (list.ports.isEmpty())
        return u"No port number names a device now: plug the adapter in, or see %1 --list-ports."_s
            .arg(program);
    const qsizetype named = std::min(kBriefPorts, list.ports.size());
    QStringList items;
    for (qsizetype i = 0; i < named; ++i) {
        const ListedPort &port = list.ports.at(i);
        QString detail = core::safeText(port.device);
        if (port.found == ListedPort::Found::Alias)
            detail += u", alias"_s;
        if (!port.description.isEmpty())
            detail += u", "_s + cell(port.description);
        if (port.state != u"free")
            detail += u", "_s + port.state;
        // The detail goes in last, so a percent sign in a device's text is not taken for a
        // placeholder.
        items.append(u"%1 (%2)"_s.arg(port.number).arg(detail));
    }
    if (const qsizetype more = list.ports.size() - named; more > 0)
        items.append(u"and %1 more (%2 --list-ports shows them all)"_s.arg(more).arg(program));
    // An alias or an adapter is most likely the port the user means; a free one first.
    const auto likely = [](const ListedPort &port) {
        return port.found == ListedPort::Found::Alias || port.number > 32;
    };
    // The first port stands in when none of those named is both likely and available. Ports beyond
    // the first five are not considered, so the example is one the message names.
    const ListedPort *example = &list.ports.first();
    for (qsizetype i = 0; i < named; ++i) {
        const ListedPort &port = list.ports.at(i);
        if (likely(port) && (port.state == u"free" || port.state.startsWith(u"offered"))) {
            example = &port;
            break;
        }
    }
    return u"Ports that exist now: %1. To start on one of them: %2 --port %3"_s.arg(
        items.join(u", "_s), program, QString::number(example->number));
}

} // namespace kvt::link
