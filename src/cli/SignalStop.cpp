// SPDX-License-Identifier: GPL-2.0-or-later
// SignalStop: the self-pipe, its handler and the watcher thread.

#include "cli/SignalStop.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// A signal's number travels from OnSignal through this pipe to Watch, which calls RequestStop on
// an ordinary thread, where code that is not async-signal-safe may run. The pipe is file-wide
// because a signal handler receives no object, so only one SignalStop may exist at a time.
int pipeFds[2] = {-1, -1};

// Async-signal-safe: one write of the signal's number.
void OnSignal(int signal)
{
    const char number = char(signal);
    (void)!::write(pipeFds[1], &number, 1);
}

void SetHandler(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}
} // namespace

SignalStop::SignalStop(SiteUpdater& updater) : m_updater(updater)
{
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return; // no pipe: the signals keep their default effect
    m_watcher = std::thread([this] { Watch(); });
    SetHandler(SIGINT, OnSignal);
    SetHandler(SIGTERM, OnSignal);
}

SignalStop::~SignalStop()
{
    if (!m_watcher.joinable())
        return;
    // The defaults return first, so no later signal writes to a closing pipe. Zero is no signal's
    // number and ends Watch, which must be joined before its descriptor closes.
    SetHandler(SIGINT, SIG_DFL);
    SetHandler(SIGTERM, SIG_DFL);
    const char quit = 0;
    (void)!::write(pipeFds[1], &quit, 1);
    m_watcher.join();
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

void SignalStop::Watch()
{
    char number = 0;
    while (::read(pipeFds[0], &number, 1) == 1 && number != 0) {
        if (m_signal != 0)
            continue;
        m_signal = number;
        m_updater.RequestStop();
        SetHandler(SIGINT, SIG_DFL);
        SetHandler(SIGTERM, SIG_DFL);
    }
}
