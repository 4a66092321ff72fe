/*
 * Compiles the station's pattern once, then holds each serial against it. A pattern that fails to
 * compile comes back with its error set, and a serial gets the text of the first check it fails:
 * empty, control character, pattern.
 */
#include "linescreen/serialcheck.h"

namespace kvt::linescreen {

core::Parsed<SerialPattern> parseSerialPattern(const QString &text)
{
    core::Parsed<SerialPattern> parsed;
    parsed.value.text = text;
    if (text.isEmpty())
        return parsed;
    // The anchors enclose the whole expression, alternatives included: with "KV|[0-9]{4}", 1234
    // matches but 12345 does not.
    parsed.value.whole = QRegularExpression(QRegularExpression::anchoredPattern(text));
    if (!parsed.value.whole.isValid())
        parsed.error = QStringLiteral("is no regular expression: %1 at offset %2")
                           .arg(parsed.value.whole.errorString())
                           .arg(parsed.value.whole.patternErrorOffset());
    return parsed;
}

QString serialRefusal(const QString &serial, const SerialPattern &pattern)
{
    if (serial.isEmpty())
        return QStringLiteral("no serial number was entered");
    // Format characters count too, such as the invisible U+200B. A tab is reported as U+0009,
    // padded to four digits.
    for (const QChar c : serial) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return QStringLiteral("the serial number holds a control character (U+%1)")
                .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
    }
    if (!pattern.text.isEmpty() && !pattern.whole.match(serial).hasMatch())
        return QStringLiteral("the serial number does not match this station's pattern %1")
            .arg(pattern.text);
    return {};
}

} // namespace kvt::linescreen
