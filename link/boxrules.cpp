/*
 * Works out the next text of a channel, unit or flag box from the text it shows now, without
 * touching a widget.
 */
#include "boxrules.h"

#include "boxnumbers.h"

namespace kvt {

QString NextChannelText(const QString &boxText)
{
    const QString next = QStringLiteral("00") + WholeNumberText(BoxNumber(boxText) + 1);
    // A box at 8 makes "009", which wraps round to "000".
    return next == QStringLiteral("009") ? QStringLiteral("000") : next;
}

QString NextUnitText(const QString &unitsText, const QString &currentText)
{
    const double units = BoxNumber(unitsText);
    const double current = BoxNumber(currentText);
    // With 3 units, 2 is followed by "3", and 3 starts again at "1".
    return units > current ? WholeNumberText(current + 1) : QStringLiteral("1");
}

QString ToggledFlagText(const QString &flagText)
{
    if (flagText == QStringLiteral("Off"))
        return QStringLiteral("On");
    if (flagText == QStringLiteral("On"))
        return QStringLiteral("Off");
    return flagText;
}

} // namespace kvt
