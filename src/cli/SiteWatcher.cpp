// SiteWatcher: the folder and photo watches, the settle timer and the photo snapshots that
// decide whether a change is ours, still going on, or ready for a run.

#include "cli/SiteWatcher.h"

#include "site/SiteRules.h"
#include "util/fso.h"

#include <QEventLoop>

#include <sys/stat.h>

namespace {
int SettleMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("QUILLFEN_WATCH_SETTLE_MS", &ok);
    return ok && ms > 0 ? ms : SiteWatcher::DefaultSettleMs;
}
} // namespace

SiteWatcher::SiteWatcher(SiteUpdater& updater, SiteView& view, QString folder, std::function<void()> runSteps)
    : m_updater(updater), m_view(view), m_folder(std::move(folder)), m_runSteps(std::move(runSteps))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs());
    auto restart = [this] { m_settle.start(); };
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, restart);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, restart);
    connect(&m_settle, &QTimer::timeout, this, &SiteWatcher::OnSettleTimeout);
    m_stopPoll.setInterval(100);
}

SiteWatcher::Snapshot SiteWatcher::TakeSnapshot() const
{
    Snapshot photos;
    for (const QString& name : fso::ListFolder(m_folder, QStringLiteral(".*"))) {
        struct stat info {};
        if (SiteRules::IsImageFile(name) &&
            ::stat(fso::EncodePath(fso::JoinPath(m_folder, name)).constData(), &info) == 0)
            photos.insert(name, {info.st_size, info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec});
    }
    return photos;
}

void SiteWatcher::WatchPhotos()
{
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (m_watcher.directories().isEmpty())
        m_watcher.addPath(m_folder);
    QStringList paths;
    for (const QString& name : m_lastRun.keys())
        paths << fso::JoinPath(m_folder, name);
    if (!paths.isEmpty())
        m_watcher.addPaths(paths);
}

void SiteWatcher::RunOnce()
{
    if (++m_runs > 1)
        m_view.AppendLog(QStringLiteral("----- Photos changed: run %1 -----").arg(m_runs));
    m_runSteps();
    m_lastRun = m_settling = TakeSnapshot();
    WatchPhotos();
}

void SiteWatcher::OnSettleTimeout()
{
    const Snapshot now = TakeSnapshot();
    if (now == m_lastRun)
        return; // only our own files changed, or the photos came back as they were
    if (now != m_settling) {
        m_settling = now; // still changing (a copy under way): look again after another settle
        m_settle.start();
        return;
    }
    RunOnce();
}

void SiteWatcher::Run()
{
    RunOnce();
    m_view.AppendLog(QStringLiteral("Watching ") + SiteRules::LogSafe(m_folder) +
                     QStringLiteral(" for changed photos (Ctrl+C stops)."));
    QEventLoop loop;
    connect(&m_stopPoll, &QTimer::timeout, &loop, [this, &loop] {
        if (m_updater.StopRequested())
            loop.quit();
    });
    m_stopPoll.start();
    loop.exec();
}
