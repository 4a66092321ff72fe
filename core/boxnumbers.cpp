#include "core/boxnumbers.h"

#include "core/bytenotation.h"
#include "core/porterror.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <variant>

namespace kvt::core {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

qsizetype skipDigits(const QString &text, qsizetype i)
{
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The port text as a message quotes it: control characters shown as <STX>, <CR>, <LF> or
// their hex value (<1B>) rather than sent to a terminal, and a long text cut short, with its
// length, so that the message stays readable.
QString quoted(const QString &text)
{
    constexpr qsizetype kShown = 32;
    const QString shown = visibleText(QStringView(text).left(kShown));
    if (text.size() <= kShown)
        return u'"' + shown + u'"';
    return QStringLiteral("\"%1\u2026\" (%2 characters)").arg(shown).arg(text.size());
}

// The port number of a text, or the port error it is for the port operations.
std::variant<qint16, PortError> readPortNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    if (i < trimmed.size() && (trimmed[i] == u'+' || trimmed[i] == u'-'))
        ++i;
    if (i == trimmed.size() || skipDigits(trimmed, i) != trimmed.size())
        return PortError(PortError::Kind::NotANumber,
                         QStringLiteral("The port %1 is not a whole number.").arg(quoted(text)));
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<qint16>::min() ||
        value > std::numeric_limits<qint16>::max())
        return PortError(
            PortError::Kind::OutOfRange,
            QStringLiteral("The port %1 is out of range: a port number is from 1 to %2.")
                .arg(quoted(text))
                .arg(std::numeric_limits<qint16>::max()));
    return static_cast<qint16>(value);
}

} // namespace

double boxNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const qsizetype intStart = i;
    i = skipDigits(text, i);
    qsizetype digits = i - intStart;
    if (i < text.size() && text[i] == u'.') {
        const qsizetype fracStart = i + 1;
        const qsizetype fracEnd = skipDigits(text, fracStart);
        digits += fracEnd - fracStart;
        if (digits > 0)
            i = fracEnd;
    }
    if (digits == 0)
        return 0.0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype e = i + 1;
        if (e < text.size() && (text[e] == u'+' || text[e] == u'-'))
            ++e;
        const qsizetype expEnd = skipDigits(text, e);
        if (expEnd > e)
            i = expEnd;
    }
    // The slice is a well-formed number, so toDouble can only refuse one that does not fit a
    // double, and it still gives the nearest value then: the infinity of its sign beyond the
    // largest double, and 0 below the smallest ("1e-400" is 0, not an infinity).
    bool fits = false;
    return QStringView(text).sliced(start, i - start).toDouble(&fits);
}

QString wholeNumberText(double value)
{
    constexpr double exactLimit = 9007199254740992.0; // 2^53: every whole double below is exact
    if (value == 0.0)
        return QStringLiteral("0"); // also for -0.0
    if (std::trunc(value) == value && std::fabs(value) < exactLimit)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

Parsed<qint16> parsePortNumber(const QString &text)
{
    const std::variant<qint16, PortError> read = readPortNumber(text);
    if (const PortError *error = std::get_if<PortError>(&read))
        return {{}, error->message()};
    return {std::get<qint16>(read), {}};
}

qint16 portNumber(const QString &text)
{
    std::variant<qint16, PortError> read = readPortNumber(text);
    if (PortError *error = std::get_if<PortError>(&read))
        throw std::move(*error);
    return std::get<qint16>(read);
}

} // namespace kvt::core
