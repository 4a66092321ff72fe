#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace kvt::test {

// The rows of a CSV text as RFC 4180 writes them (quoted fields may hold commas, doubled quotes
// and line ends), so that a test reads a log the way a spreadsheet does.
inline QList<QStringList> csvRows(const QByteArray &text)
{
    QList<QStringList> rows;
    QStringList row;
    QByteArray field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.append(QString::fromUtf8(field));
            field.clear();
        } else if (c == '\n') {
            if (field.endsWith('\r'))
                field.chop(1);
            row.append(QString::fromUtf8(field));
            rows.append(row);
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

} // namespace kvt::test
