// SPDX-License-Identifier: GPL-2.0-or-later
// Forked children under a file-size limit or as the unprivileged user.

#include "support/ChildProcess.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr uid_t NobodyId = 65534;

// Forks, runs prepare and work in the child, and reports whether it exited with work's true.
bool RunInChild(const std::function<void()>& prepare, const std::function<bool()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        prepare();
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

bool RunUnderFileSizeLimit(long maxBytes, const std::function<bool()>& work)
{
    return RunInChild(
        [maxBytes] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(maxBytes), rlim_t(maxBytes)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        },
        work);
}

bool CanRunAsUnprivilegedUser()
{
    return ::geteuid() == 0;
}

bool RunAsUnprivilegedUser(const std::function<bool()>& work)
{
    return RunInChild(DropToUnprivilegedUser, work);
}

void DropToUnprivilegedUser()
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)
        ::_exit(127);
}

QString TempRootForAnyUser()
{
    const QByteArray temp = QFile::encodeName(QDir::tempPath());
    const bool open = RunAsUnprivilegedUser([&temp] { return ::access(temp.constData(), X_OK) == 0; });
    return open ? QDir::tempPath() : QStringLiteral("/tmp");
}
