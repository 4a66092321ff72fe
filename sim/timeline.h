#pragma once

#include "sim/lineoptions.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace kvt::sim {

class SimulatedLine;

// The changes of a line in time (LineOptions' unplugs, silentAt and alarmAt), each made when its
// time from the start comes, in the event loop of the line.
class Timeline : public QObject {
    Q_OBJECT
public:
    Timeline(SimulatedLine &line, const LineOptions &options, QObject *parent = nullptr);

Q_SIGNALS:
    void unplugged(std::chrono::milliseconds away);
    void pluggedIn();
    // The line could not be offered again (its port was taken meanwhile): the sentence.
    void plugInFailed(const QString &why);

private:
    void at(std::chrono::milliseconds when, const std::function<void()> &change);

    SimulatedLine &m_line;
};

} // namespace kvt::sim
