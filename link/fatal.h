#pragma once

#include <QString>

#include <functional>

namespace kvt {

class PortError;

// The programs' one error path: the message goes to standard error and into a message box,
// and once the user has read it the program ends with a non-zero status. Nothing is resumed.
[[noreturn]] void Fatal(const PortError &error);

// Ends the program at once, from whatever depth of nested waits: no handler resumes and no
// further byte is written. The ports are closed first (SerialPort::closeAll).
[[noreturn]] void EndProgram(int status);

// Replaces the message box (standard error is always written). A test that drives a program
// in a child process uses it to see the message without a person to click OK.
void setFatalPresenter(std::function<void(const QString &message)> presenter);

} // namespace kvt
