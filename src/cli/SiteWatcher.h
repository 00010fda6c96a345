#pragma once
// Keeps a site current: runs its steps, then runs them again once the photos of the folder
// have changed and then stayed the same for the settle time. Only the photos count, so what
// the steps write themselves (thumbs/, web/, the pages and scripts) never starts another run,
// and a photo still being copied (its size or time still changing) waits for the next settle.

#include "site/SiteUpdater.h"

#include <QFileSystemWatcher>
#include <QMap>
#include <QObject>
#include <QTimer>

#include <functional>

class SiteWatcher : public QObject {
public:
    /// The settle time unless QUILLFEN_WATCH_SETTLE_MS sets another (tests use a short one).
    static constexpr int DefaultSettleMs = 1000;

    /// runSteps runs the chosen steps once on folder; view gets the watcher's own log lines.
    SiteWatcher(SiteUpdater& updater, SiteView& view, QString folder, std::function<void()> runSteps);
    /// Runs the steps, then watches and runs again after each settled change, until a stop
    /// is requested (SIGINT, SIGTERM).
    void Run();

private:
    struct PhotoState {
        qint64 Size, ModifiedNs;
        bool operator==(const PhotoState&) const = default;
    };
    using Snapshot = QMap<QString, PhotoState>;

    Snapshot TakeSnapshot() const;
    /// Watches the folder and every photo in it (an edit in place changes no folder entry).
    void WatchPhotos();
    void OnSettleTimeout();
    void RunOnce();

    SiteUpdater& m_updater;
    SiteView& m_view;
    QString m_folder;
    std::function<void()> m_runSteps;
    QFileSystemWatcher m_watcher;
    QTimer m_settle, m_stopPoll;
    Snapshot m_lastRun;  // the photos as the last run saw them
    Snapshot m_settling; // the photos at the last look while a change settles
    int m_runs = 0;
};
