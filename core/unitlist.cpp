/*
 * Splits the text at commas and reads each item as a range, a single number being a range of one.
 * Syntax, limits and direction are checked before a range is expanded, so the loop never runs past
 * kMaxUnitId. The first problem ends the reading with an error and no partial list.
 */
#include "core/unitlist.h"

#include <QSet>

namespace kvt::core {

namespace {

// Digits only, no sign: a value out of range is reported as such, however long its text.
bool readId(QStringView text, int *value)
{
    if (text.isEmpty())
        return false;
    // Text of more than 4 digits counts as one above the limit without being converted, so no
    // length can overflow. Leading zeros count as digits: "0004" is 4, "00004" is out of range.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    *value = text.size() > 4 ? kMaxUnitId + 1 : text.toInt();
    return true;
}

} // namespace

Parsed<QList<int>> parseUnitList(const QString &text)
{
    const auto fail = [](const QString &why) {
        return Parsed<QList<int>>{{}, why};
    };
    if (text.trimmed().isEmpty())
        return fail(QStringLiteral("no unit I.D. given"));
    QList<int> units;
    QSet<int> seen;
    for (const QString &item : text.split(u',')) {
        const QString part = item.trimmed();
        // Only the first dash splits: "1-2-3" leaves "2-3" as the upper end, which readId()
        // refuses, and "-4" has an empty lower end.
        const qsizetype dash = part.indexOf(u'-');
        const QStringView firstText = QStringView(part).left(dash >= 0 ? dash : part.size());
        const QStringView lastText =
            dash >= 0 ? QStringView(part).mid(dash + 1) : QStringView(part);
        int first = 0;
        int last = 0;
        if (!readId(firstText.trimmed(), &first) || !readId(lastText.trimmed(), &last))
            return fail(QStringLiteral("\"%1\" is no unit I.D. nor a range such as 1-4").arg(part));
        if (first < 1 || last < 1 || first > kMaxUnitId || last > kMaxUnitId)
            return fail(QStringLiteral("\"%1\" is no unit I.D. from 1 to %2 nor a range such as "
                                       "1-4")
                            .arg(part)
                            .arg(kMaxUnitId));
        if (last < first)
            return fail(QStringLiteral("the range \"%1\" runs backwards").arg(part));
        for (int unit = first; unit <= last; ++unit) {
            // Overlapping ranges are caught here too: "1-4,3" fails at 3.
            if (seen.contains(unit))
                return fail(QStringLiteral("unit %1 is named twice").arg(unit));
            seen.insert(unit);
            units.append(unit);
        }
    }
    return {units, {}};
}

} // namespace kvt::core
