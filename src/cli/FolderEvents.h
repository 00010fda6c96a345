// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The kernel's file system events (inotify) for the site watcher: watches are set by the
// path's own bytes, so a folder whose name is not valid UTF-8 is watched as it is, and the
// events are read as they come, through the event loop.

#include "util/Status.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QSocketNotifier>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class FolderEvents : public QObject {
public:
    struct Event {
        int Watch;          ///< the id Add gave
        std::uint32_t Mask; ///< IN_* bits
    };
    using Handler = std::function<void(const Event&)>;

    /// onEvent gets every event of every watch, in the order the kernel sends them.
    explicit FolderEvents(Handler onEvent);
    ~FolderEvents() override;
    FolderEvents(const FolderEvents&) = delete;
    FolderEvents& operator=(const FolderEvents&) = delete;

    /// Watches path (links followed) for the IN_* events of mask; the watch's id, or -1 and why.
    int Add(const QString& path, std::uint32_t mask, Status* status = nullptr);
    /// Ends one watch; its events still queued are not delivered.
    void Remove(int watch);
    /// Ends every watch.
    void Clear();

private:
    void ReadEvents();

    int m_fd;
    int m_initError; // why there is no descriptor, when there is none
    QSet<int> m_watches;
    std::unique_ptr<QSocketNotifier> m_notifier;
    Handler m_onEvent;
};
