// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// SIGINT and SIGTERM ask the running site step to stop cleanly. The handler only writes the
// signal's number to a pipe; a watcher thread reads it and asks the updater to stop. A second
// signal of either kind ends the program at once.

#include "site/SiteUpdater.h"

#include <atomic>
#include <thread>

class SignalStop {
public:
    /// Installs the handlers for SIGINT and SIGTERM and starts the watcher.
    explicit SignalStop(SiteUpdater& updater);
    /// Stops the watcher and puts the default handlers back.
    ~SignalStop();
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;

    /// The signal that asked for the stop; 0 when none came.
    int Signal() const { return m_signal; }

private:
    void Watch();

    SiteUpdater& m_updater;
    std::atomic<int> m_signal = 0;
    std::thread m_watcher;
};
