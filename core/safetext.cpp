/*
 * Rebuilds a text one code point at a time, writing those of certain Unicode categories as
 * hexadecimal escapes and copying the rest. safeLines() splits at line feeds before escaping and
 * joins afterwards, since safeText() would turn a line feed into \x0a.
 */
#include "core/safetext.h"

#include <QStringList>

namespace kvt::core {

namespace {

bool needsEscape(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString safeText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A pair of surrogates is one character; a half on its own is shown as what it is.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // Joined before the category is looked up, as each half alone is of the surrogate
            // category and would be escaped.
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (!needsEscape(c)) {
            out += QString::fromUcs4(&c, 1);
        } else if (c < 0x100) {
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        } else if (c < 0x10000) {
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        } else {
            // Invisible characters beyond the 16-bit range need eight digits: U+E0001 becomes
            // \U000e0001.
            out += QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
        }
    }
    return out;
}

QString safeLines(QStringView text)
{
    QStringList lines;
    for (const QStringView line : text.split(u'\n'))
        lines << safeText(line);
    return lines.join(u'\n');
}

} // namespace kvt::core
