// The box text rules on any text a user can type or paste: the value of a box text, the number
// written back, the strict port number, the channel selector's next text, the next unit of a
// scan and the auto scan toggle.
#include "core/boxnumbers.h"
#include "core/boxrules.h"
#include "core/porterror.h"
#include "tests/fuzz/fuzzinput.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>
#include <optional>

using kvt::fuzz::broken;
using namespace Qt::StringLiterals;

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool allDigits(QStringView text)
{
    for (const QChar c : text) {
        if (!isAsciiDigit(c))
            return false;
    }
    return !text.isEmpty();
}

// The port rule written out plainly: blanks around, an optional sign, decimal digits, a value
// in 16 bits. Empty when the text is no port number.
std::optional<int> referencePort(const QString &text)
{
    QStringView rest = QStringView(text).trimmed();
    bool negative = false;
    if (!rest.isEmpty() && (rest[0] == u'+' || rest[0] == u'-')) {
        negative = rest[0] == u'-';
        rest = rest.mid(1);
    }
    if (!allDigits(rest))
        return std::nullopt;
    long long value = 0;
    for (const QChar c : rest) {
        value = value * 10 + (c.unicode() - u'0');
        if (value > 32768)
            return 99999; // out of range, whatever the further digits
    }
    return int(negative ? -value : value);
}

// A plain decimal number and nothing else: what the C library reads the same way. (The fuzz
// targets never set a locale, so strtod reads a point as the decimal point.)
bool plainDecimal(const QString &text)
{
    static const QRegularExpression plain(
        u"^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"_s);
    return plain.match(text).hasMatch();
}

void checkBoxNumber(const QString &text)
{
    const double value = kvt::core::boxNumber(text);
    if (std::isnan(value))
        broken("BoxNumber is never NaN", text);
    // The nearest double, an infinity only beyond the largest and zero only below the smallest.
    if (plainDecimal(text) && value != std::strtod(text.toLatin1().constData(), nullptr))
        broken("a plain decimal number reads as the nearest double", text);
    // A run of digits, leading zeros or not, reads as its decimal value.
    if (allDigits(text) && text.size() <= 15) {
        if (value != double(text.toLongLong()))
            broken("a run of digits reads as its decimal value", text);
    }
    // A text that does not start with a number reads as 0.
    const QStringView start = QStringView(text).left(1);
    if (!start.isEmpty() && !isAsciiDigit(start[0]) && start[0] != u'+' && start[0] != u'-' &&
        start[0] != u'.' && start[0] != u' ' && start[0] != u'\t' && value != 0.0)
        broken("a text that does not start with a number reads as 0", text);

    if (std::isfinite(value)) {
        const QString written = kvt::core::wholeNumberText(value);
        if (kvt::core::boxNumber(written) != value)
            broken("a number written back reads as the same number", text);
        const bool whole = std::trunc(value) == value && std::fabs(value) < 9007199254740992.0;
        if (whole) {
            const QStringView digits = QStringView(written).mid(written.startsWith(u'-') ? 1 : 0);
            if (!allDigits(digits) || (digits.size() > 1 && digits[0] == u'0'))
                broken("a whole number is written as digits without leading zeros", text);
        }
    }
}

void checkPortNumber(const QString &text)
{
    const std::optional<int> expected = referencePort(text);
    try {
        const qint16 port = kvt::core::portNumber(text);
        if (!expected || *expected != port)
            broken("PortNumber accepts exactly the plain 16-bit numbers", text);
    } catch (const kvt::core::PortError &error) {
        using Kind = kvt::core::PortError::Kind;
        if (error.message().isEmpty())
            broken("a port error says what is wrong", text);
        if (!expected && error.kind() != Kind::NotANumber)
            broken("a text that is no number is NotANumber", text);
        if (expected &&
            (error.kind() != Kind::OutOfRange || (*expected >= -32768 && *expected <= 32767)))
            broken("a number is refused only when it does not fit 16 bits", text);
    }
}

void checkChannel(const QString &text)
{
    const QString next = kvt::core::NextChannelText(text);
    if (!next.startsWith(u"00") || next == u"009")
        broken("the channel box shows \"00\" and a number, never \"009\"", text);
    static const QString cycle[] = {u"000"_s, u"001"_s, u"002"_s, u"003"_s, u"004"_s,
                                    u"005"_s, u"006"_s, u"007"_s, u"008"_s};
    for (int i = 0; i < 9; ++i) {
        if (text == cycle[i] && next != cycle[(i + 1) % 9])
            broken("the normal cycle 000 to 008 and back", text);
    }
}

void checkUnits(const QString &units, const QString &current)
{
    const QString next = kvt::core::NextUnitText(units, current);
    if (next.isEmpty())
        broken("the next unit is never empty", units + u'|' + current);
    const double n = kvt::core::boxNumber(units);
    const double c = kvt::core::boxNumber(current);
    if (!(n > c) && next != u"1")
        broken("the scan comes back to unit 1 when the units are exhausted",
               units + u'|' + current);
}

void checkToggle(const QString &text)
{
    const QString toggled = kvt::core::toggledFlagText(text);
    const bool flag = text == u"Off" || text == u"On";
    if (flag ? toggled == text || kvt::core::toggledFlagText(toggled) != text : toggled != text)
        broken("the toggle swaps Off and On and leaves any other text alone", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const kvt::fuzz::FuzzInput input(data, size);
    const QString text = input.text();
    checkBoxNumber(text);
    checkPortNumber(text);
    checkChannel(text);
    checkToggle(text);
    const auto [units, current] = input.twoTexts();
    checkUnits(units, current);
    return 0;
}
