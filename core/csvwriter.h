#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kvt::core {

// The CSV every record of the programs is written in (RFC 4180): fields separated by commas, a
// field that holds a comma, a quote, a CR or an LF quoted and its quotes doubled, and each
// record ended by CR LF.
QString csvField(const QString &text);
// The fields of one record joined, without its line end.
QString csvRecord(const QStringList &fields);
// One record as it goes into a file: UTF-8, ended by CR LF.
QByteArray csvLine(const QStringList &fields);
// A text from outside (a serial, a name) as the cell of a CSV that people open in a spreadsheet:
// one that begins with =, +, -, @, a tab or a CR would be taken for a formula and run there
// (=HYPERLINK(...), +cmd|...), so it gets a leading ', which the spreadsheet shows as text.
QString spreadsheetText(const QString &text);

} // namespace kvt::core
