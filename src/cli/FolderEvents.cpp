// SPDX-License-Identifier: GPL-2.0-or-later
// FolderEvents: one inotify descriptor, read whenever the event loop sees it readable.

#include "cli/FolderEvents.h"

#include "util/fso.h"

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

FolderEvents::FolderEvents(Handler onEvent)
    : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_initError(m_fd < 0 ? errno : 0), m_onEvent(std::move(onEvent))
{
    if (m_fd < 0)
        return; // every Add fails and says why
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &FolderEvents::ReadEvents);
}

FolderEvents::~FolderEvents()
{
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

int FolderEvents::Add(const QString& path, std::uint32_t mask, Status* status)
{
    const int watch = m_fd < 0 ? -1 : ::inotify_add_watch(m_fd, fso::EncodePath(path).constData(), mask);
    if (watch < 0 && status)
        *status = Status::FromErrno(m_fd < 0 ? m_initError : errno);
    if (watch >= 0)
        m_watches.insert(watch);
    return watch;
}

void FolderEvents::Remove(int watch)
{
    if (m_watches.remove(watch))
        ::inotify_rm_watch(m_fd, watch);
}

void FolderEvents::Clear()
{
    for (const int watch : std::as_const(m_watches))
        ::inotify_rm_watch(m_fd, watch);
    m_watches.clear();
}

void FolderEvents::ReadEvents()
{
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t size = ::read(m_fd, buffer, sizeof buffer);
        if (size <= 0)
            return; // drained (EAGAIN), or nothing more to read
        for (ssize_t at = 0; at < size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            // An overflow belongs to no watch; a removed watch's late events are dropped.
            if (event->wd == -1 || m_watches.contains(event->wd))
                m_onEvent({event->wd, event->mask});
        }
    }
}
