#pragma once

#include "ports/portalias.h"
#include "ports/ptypair.h"
#include "tests/support/privateruntimedir.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace kvt::test {

// A pseudo-terminal offered as the given port numbers in the alias directory, as a unit's
// line would be: the slave end is the device a program opens, the master end the unit's.
// The aliases go before the pseudo-terminal does. Throws as PtyPair and PortAlias do.
class PtyPort {
public:
    explicit PtyPort(std::initializer_list<int> ports);
    explicit PtyPort(int port)
        : PtyPort({port})
    {
    }
    PtyPort(const PtyPort &) = delete;
    PtyPort &operator=(const PtyPort &) = delete;

    kvt::ports::PtyPair &pty() { return m_pty; }
    int masterFd() const { return m_pty.masterFd(); }
    const QString &slavePath() const { return m_pty.slavePath(); }
    // The alias of the first port given.
    const QString &aliasPath() const { return m_aliases.front()->path(); }

private:
    kvt::ports::PtyPair m_pty;
    std::vector<std::unique_ptr<kvt::ports::PortAlias>> m_aliases;
};

// What a test program of one unit line keeps for all its cases: a private alias directory,
// made with the test object so that nothing resolves a port before it, and the line, offered
// in initTestCase() where a failure is reported as the test's own.
class PortFixture {
public:
    void offer(std::initializer_list<int> ports) { m_line.emplace(ports); }
    PtyPort &line() { return *m_line; }
    kvt::ports::PtyPair &pty() { return m_line->pty(); }
    int masterFd() const { return m_line->masterFd(); }
    const QString &slavePath() const { return m_line->slavePath(); }

private:
    PrivateRuntimeDir m_runtime;
    std::optional<PtyPort> m_line;
};

} // namespace kvt::test
