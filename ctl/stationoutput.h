#pragma once

#include <QByteArray>
#include <QString>

namespace kvt::ctl {

// Standard output and error for the station's commands. Standard output is kvtctl's one
// Output (ctl/output.h): every write checked, false when it could not be written.
bool writeOut(const QString &text);
bool writeOutLine(const QString &line);
void writeErrLine(const QString &line); // prefixed "kvtctl: "

// The whole of a file, replaced; false with the reason when it cannot be written.
bool writeFile(const QString &path, const QByteArray &bytes, QString *error);

bool stdoutIsTerminal();

} // namespace kvt::ctl
