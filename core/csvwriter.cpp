/*
 * Builds a CSV line in layers: csvField quotes one field, csvRecord joins the fields, csvLine
 * encodes the result; spreadsheetText stands apart and is called by none of these.
 */
#include "core/csvwriter.h"

namespace kvt::core {

QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    // replace works in place, hence the copy: a"b becomes "a""b".
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString csvRecord(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &field : fields)
        quoted << csvField(field);
    return quoted.join(u',');
}

QByteArray csvLine(const QStringList &fields)
{
    return csvRecord(fields).toUtf8() + "\r\n";
}

QString spreadsheetText(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Only the first character counts, so "a=b" passes unchanged.
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return u'\'' + text;
    default:
        return text;
    }
}

} // namespace kvt::core
