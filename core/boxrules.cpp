/*
 * Works out the next text of a box from its present one; numbers are read through boxNumber, so an
 * empty or non-numeric text counts as 0 rather than failing.
 */
#include "core/boxrules.h"

#include "core/boxnumbers.h"

#include <QRegularExpression>

namespace kvt::core {

QString NextChannelText(const QString &boxText)
{
    const QString next = QStringLiteral("00") + wholeNumberText(boxNumber(boxText) + 1);
    return next == QStringLiteral("009") ? QStringLiteral("000") : next;
}

QString NextUnitText(const QString &unitsText, const QString &currentText)
{
    // With "3" units, current "2" gives "3" and current "3" gives "1".
    const double units = boxNumber(unitsText);
    const double current = boxNumber(currentText);
    return units > current ? wholeNumberText(current + 1) : QStringLiteral("1");
}

QString toggledFlagText(const QString &flagText)
{
    if (flagText == QStringLiteral("Off"))
        return QStringLiteral("On");
    if (flagText == QStringLiteral("On"))
        return QStringLiteral("Off");
    return flagText;
}

QString oneLineText(const QString &pasted)
{
    // With no line end indexOf gives -1, and left(-1) keeps the whole text.
    QString line = pasted.left(pasted.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]"))));
    line.remove(QChar(0x02));
    return line;
}

} // namespace kvt::core
