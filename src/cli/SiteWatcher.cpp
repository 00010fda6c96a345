// SPDX-License-Identifier: GPL-2.0-or-later
// SiteWatcher: the folder's watch (or the watch above it while it is gone), the settle timer
// and the photo snapshots that decide whether a change is ours, still going on, or ready for
// a run.

#include "cli/SiteWatcher.h"

#include "site/SiteRules.h"
#include "util/Disk.h"
#include "util/fso.h"

#include <QFileInfo>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Every change of an entry of the folder, and the folder itself going.
constexpr std::uint32_t FolderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE |
                                     IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// A folder above the missing one: something named in it, or it going too.
constexpr std::uint32_t AboveMask = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t PhotoMask = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// The watched folder is no longer at its path (or no longer watched).
constexpr std::uint32_t WatchEnded = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

int SettleMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("QUILLFEN_WATCH_SETTLE_MS", &ok);
    return ok && ms > 0 ? ms : SiteWatcher::DefaultSettleMs;
}

// The folder itself when it is there, else the nearest folder above it that is.
QString NearestFolder(const QString& folder)
{
    QString path = fso::StripTrailingSlashes(folder);
    while (!fso::FolderExists(path)) {
        const QString above = QFileInfo(path).path();
        if (above == path)
            break;
        path = above;
    }
    return path;
}
} // namespace

SiteWatcher::SiteWatcher(SiteUpdater& updater, SiteView& view, QString folder, std::function<void()> runSteps)
    : m_updater(updater), m_view(view), m_folder(std::move(folder)), m_runSteps(std::move(runSteps)),
      m_events([this](const FolderEvents::Event& event) { OnEvent(event); })
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs());
    connect(&m_settle, &QTimer::timeout, this, &SiteWatcher::OnSettleTimeout);
    if (qgetenv("QUILLFEN_WATCH_SETTLE_MS") == "manual") {
        m_manualClock = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        connect(m_manualClock.get(), &QSocketNotifier::activated, this, &SiteWatcher::OnManualTick);
    }
    m_stopPoll.setInterval(100);
    connect(&m_stopPoll, &QTimer::timeout, this, [this] {
        if (m_updater.StopRequested())
            m_loop.quit();
    });
}

SiteWatcher::Snapshot SiteWatcher::TakeSnapshot() const
{
    Snapshot photos;
    for (const QString& name : fso::ListFolder(m_folder, QStringLiteral(".*"))) {
        struct stat info {};
        if (SiteRules::IsImageFile(name, m_updater.PhotoFormats()) &&
            ::stat(fso::EncodePath(fso::JoinPath(m_folder, name)).constData(), &info) == 0)
            photos.insert(name, {info.st_size, Disk::MtimeNs(info)});
    }
    return photos;
}

bool SiteWatcher::Arm()
{
    m_events.Clear();
    m_photoWatches.clear();
    for (;;) {
        const QString target = NearestFolder(m_folder);
        m_folderThere = target == fso::StripTrailingSlashes(m_folder);
        Status added;
        m_target = m_events.Add(target, m_folderThere ? FolderMask : AboveMask, &added);
        if (m_target < 0)
            return Fail(target, added.Text());
        // A folder made or removed between the look and the watch sends no event: look again.
        if (NearestFolder(m_folder) == target)
            break;
        m_events.Clear();
    }
    WatchLinkedPhotos();
    return true;
}

void SiteWatcher::WatchLinkedPhotos()
{
    for (const int watch : std::as_const(m_photoWatches))
        m_events.Remove(watch);
    m_photoWatches.clear();
    for (auto photo = m_lastRun.keyBegin(); m_folderThere && photo != m_lastRun.keyEnd(); ++photo) {
        const QString path = fso::JoinPath(m_folder, *photo);
        struct stat info {};
        if (::lstat(fso::EncodePath(path).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            continue;
        if (const int watch = m_events.Add(path, PhotoMask); watch >= 0)
            m_photoWatches << watch;
    }
}

void SiteWatcher::OnEvent(const FolderEvents::Event& event)
{
    if (event.Mask & IN_Q_OVERFLOW) { // events were lost: look at everything again
        StartSettle();
        Rearm(false);
    } else if (event.Watch != m_target || (m_folderThere && !(event.Mask & WatchEnded))) {
        StartSettle(); // a photo, or another entry of the folder, changed
    } else {
        Rearm(m_folderThere);
    }
}

void SiteWatcher::Rearm(bool folderWent)
{
    if (folderWent)
        LogGone();
    const bool wasThere = m_folderThere && !folderWent;
    if (!Arm())
        return;
    if (wasThere && !m_folderThere)
        LogGone();
    if (m_folderThere && !wasThere) {
        m_view.AppendLog(QStringLiteral("Folder back: ") + SiteRules::LogSafe(m_folder));
        m_lastRun.clear(); // what it holds now is new to us: the next settle runs on it
        m_settling.clear();
        StartSettle();
    }
}

void SiteWatcher::LogGone()
{
    StopSettle();
    m_view.AppendLog(QStringLiteral("Folder gone: ") + SiteRules::LogSafe(m_folder) +
                     QStringLiteral(" (waiting for it to come back)"));
}

bool SiteWatcher::Fail(const QString& path, const QString& reason)
{
    m_view.AppendLog(QStringLiteral("FAILED to watch ") + SiteRules::LogSafe(path) + QStringLiteral(": ") +
                     SiteRules::LogSafe(reason));
    m_failed = true;
    m_loop.quit();
    return false;
}

void SiteWatcher::RunOnce()
{
    if (++m_runs > 1)
        m_view.AppendLog(QStringLiteral("----- Photos changed: run %1 -----").arg(m_runs));
    // The photos as the run starts: one that changes while it runs starts the next run.
    m_lastRun = m_settling = TakeSnapshot();
    m_runSteps();
    WatchLinkedPhotos();
}

void SiteWatcher::StartSettle()
{
    if (m_manualClock)
        m_settlePending = true;
    else
        m_settle.start();
}

void SiteWatcher::StopSettle()
{
    m_settlePending = false;
    m_settle.stop();
}

void SiteWatcher::OnManualTick()
{
    char line[256];
    const ssize_t got = ::read(STDIN_FILENO, line, sizeof line);
    if (got <= 0) { // the clock's feeder went: no more settles
        m_manualClock->setEnabled(false);
        return;
    }
    for (ssize_t i = 0; i < got; ++i)
        if (line[i] == '\n' && m_settlePending) {
            m_settlePending = false;
            OnSettleTimeout();
        }
}

void SiteWatcher::OnSettleTimeout()
{
    if (!m_folderThere || m_updater.StopRequested())
        return;
    if (!fso::FolderExists(m_folder)) { // going as the photos went: no run, wait for it instead
        Rearm(true);
        return;
    }
    const Snapshot now = TakeSnapshot();
    if (now == m_lastRun)
        return; // only our own files changed, or the photos came back as they were
    if (now != m_settling) {
        m_settling = now; // still changing (a copy under way): look again after another settle
        StartSettle();
        return;
    }
    RunOnce();
}

bool SiteWatcher::Run()
{
    if (!fso::FolderExists(m_folder)) {
        m_runSteps(); // their scan logs "Folder not found" and counts it
        return false;
    }
    // The watch is set before the first run, so a photo that changes during it is seen.
    if (!Arm())
        return false;
    RunOnce();
    if (!m_updater.StopRequested() && !m_failed) {
        m_view.AppendLog(QStringLiteral("Watching ") + SiteRules::LogSafe(m_folder) +
                         QStringLiteral(" for changed photos (Ctrl+C stops)."));
        m_stopPoll.start();
        m_loop.exec();
    }
    m_view.AppendLog(QStringLiteral("Watch ended."));
    return !m_failed;
}
