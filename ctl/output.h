#pragma once

#include <QByteArray>
#include <QString>

namespace kvt::ctl {

// One of kvtctl's outputs: standard output or the --csv file. A write waits while a pipe, a
// FIFO or a pager is not read, since the reader may simply be slow, but gives way to the end
// signals at once; once an end signal has come, what is still to be written has a short bound,
// and is then given up. A write that fails is said once on standard error, and nothing more is
// written to that output. A reader of standard output that went away ends the run as SIGPIPE
// would (kvtctl scan | head).
class Output {
public:
    // `name` as a message names it: "standard output", "the CSV polls.csv".
    Output(int fd, const QString &name);

    // The bytes whole, or false.
    bool write(const QByteArray &bytes);
    bool writeLine(const QString &line) { return write((line + u'\n').toUtf8()); }

    // Whether a write failed or was given up (exit status 5): a reader of standard output that
    // went away is not, as it ends the run as SIGPIPE does.
    bool failed() const { return m_failed; }
    // Says on standard error how many writes were given up or could not be made, if any.
    void reportLost() const;

private:
    int m_fd;
    QString m_name;
    bool m_closed = false;
    bool m_failed = false;
    bool m_timedOut = false;
    qint64 m_lost = 0;
};

// Standard output, where every line of kvtctl goes.
Output &standardOutput();

// Lines for standard output (standardOutput(): every write checked, false when it could not be
// written) and for standard error, prefixed "kvtctl: ".
bool writeOut(const QString &text);
bool writeOutLine(const QString &line);
void writeErrLine(const QString &line);

} // namespace kvt::ctl
