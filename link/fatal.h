#pragma once

#include <QString>

#include <functional>

namespace kvt::core {
class PortError;
}

namespace kvt::link {

// The programs' one error path: the message goes to standard error and to the presenter (a
// window program shows it in a message box), and once the user has read it the program ends
// with a non-zero status. Nothing is resumed.
[[noreturn]] void fatal(const core::PortError &error);

// Whether fatal() is showing its message: the program ends as a failure, whatever ends it.
bool failing();

// Ends the program at once, from whatever depth of nested waits: no handler resumes and no
// further byte is written. The ports are closed first (SerialPort::closeAll).
[[noreturn]] void endProgram(int status);

// Shows the message to the user before the program ends; standard error is always written.
// Without a presenter the message goes to standard error only.
using FatalPresenter = std::function<void(const QString &message)>;
void setFatalPresenter(FatalPresenter presenter);
bool hasFatalPresenter();

// What the user can do about an error, said after its message on a line of its own (empty
// when there is nothing to add).
using FatalAdvice = std::function<QString(const core::PortError &error)>;
void setFatalAdvice(FatalAdvice advice);

} // namespace kvt::link
