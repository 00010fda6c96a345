// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Keeps a site current: runs its steps, then runs them again once the photos of the folder
// have changed and then stayed the same for the settle time. Only the photos count, so what
// the steps write themselves (thumbs/, web/, the pages and scripts) never starts another run,
// and a photo still being copied (its size or time still changing) waits for the next settle.
// A folder that goes away (removed or renamed) is waited for from the nearest folder above it,
// and the runs resume when it is back.

#include "cli/FolderEvents.h"
#include "site/SiteUpdater.h"

#include <QEventLoop>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <memory>

class SiteWatcher : public QObject {
public:
    /// The settle time unless QUILLFEN_WATCH_SETTLE_MS sets another (tests use a short one).
    /// QUILLFEN_WATCH_SETTLE_MS=manual hands the clock to whoever feeds standard input: each
    /// line read there is the settle time running out, so a test decides when a change settled.
    static constexpr int DefaultSettleMs = 1000;

    /// runSteps runs the chosen steps once on folder; view gets the watcher's own log lines.
    SiteWatcher(SiteUpdater& updater, SiteView& view, QString folder, std::function<void()> runSteps);
    /// Runs the steps, then watches and runs again after each settled change, until a stop
    /// is requested (SIGINT, SIGTERM). False when there was nothing to watch: the folder was
    /// missing at the start (the steps' scan logged it) or a watch could not be set (logged).
    bool Run();

private:
    struct PhotoState {
        qint64 Size, ModifiedNs;
        bool operator==(const PhotoState&) const = default;
    };
    using Snapshot = QMap<QString, PhotoState>;

    Snapshot TakeSnapshot() const;
    /// Watches the folder when it is there, else the nearest folder above it for its return;
    /// false, logged, when the kernel refuses the watch.
    bool Arm();
    /// Watches the photos that are links: an edit of their target changes nothing in the folder.
    void WatchLinkedPhotos();
    void OnEvent(const FolderEvents::Event& event);
    /// Sets the watches again after the folder went or something changed above it; logs when
    /// the folder is gone and when it is back.
    void Rearm(bool folderWent);
    void LogGone();
    bool Fail(const QString& path, const QString& reason);
    void OnSettleTimeout();
    void RunOnce();
    /// Starts (again) the wait for a change to settle, on the timer or the manual clock.
    void StartSettle();
    void StopSettle();
    /// A line on standard input: the manual clock's settle time ran out.
    void OnManualTick();

    SiteUpdater& m_updater;
    SiteView& m_view;
    QString m_folder;
    std::function<void()> m_runSteps;
    FolderEvents m_events;
    int m_target = -1;          // the watch on the folder, or on the folder above that waits for it
    bool m_folderThere = false; // m_target watches the folder itself
    bool m_failed = false;      // a watch could not be set: the watch ends
    QList<int> m_photoWatches;
    QTimer m_settle, m_stopPoll;
    std::unique_ptr<QSocketNotifier> m_manualClock; // standard input, when it is the clock
    bool m_settlePending = false;                   // the manual clock's wait is running
    QEventLoop m_loop;
    Snapshot m_lastRun;  // the photos as the last run found them
    Snapshot m_settling; // the photos at the last look while a change settles
    int m_runs = 0;
};
