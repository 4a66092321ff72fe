/*
 * Starts a program with posix_spawn and reads its time and peak memory as it ends. The Qt lists
 * become byte arrays and then pointer arrays into them, so the byte arrays must stay alive until
 * the child is started. wait4 gives the end status and the usage together, for this child and not
 * summed with earlier ones.
 */
#include "bench/spawned.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace kvt::bench {

namespace {

// The texts as a null-ended array of C strings; they must outlive it.
std::vector<char *> cStrings(QByteArrayList &texts)
{
    std::vector<char *> strings;
    for (QByteArray &text : texts)
        strings.push_back(text.data());
    strings.push_back(nullptr);
    return strings;
}

} // namespace

Spawned spawnMeasured(const QStringList &arguments,
                      const std::optional<QByteArrayList> &environment, bool quiet)
{
    QByteArrayList texts;
    for (const QString &argument : arguments)
        texts << QFile::encodeName(argument);
    std::vector<char *> argv = cStrings(texts);
    QByteArrayList entries = environment.value_or(QByteArrayList());
    std::vector<char *> envp = cStrings(entries);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Spawned result;
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    // The program's path is used as given: posix_spawn, unlike posix_spawnp, does not search PATH.
    const int spawned = ::posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(),
                                      environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    result.peakKb = double(usage.ru_maxrss);
    // A program ended by a signal is not ok either, though its time and peak are filled in.
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

} // namespace kvt::bench
