#pragma once
// The site maintenance steps behind the main window's buttons and the command line:
// scan, thumbnails, orientations.js, the pages' FILES blocks, and Run All. The updater owns
// the imaging set-up the steps need and counts every failure where it happens.

#include "site/PhotoOutputs.h"
#include "site/SiteRules.h"
#include "site/SiteView.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

class SiteUpdater {
public:
    /// templateFolder holds index.html and slideshow.html for seeding missing pages.
    SiteUpdater(SiteView& view, QString templateFolder);
    /// Stops the imaging layer, as ShutdownImaging does.
    ~SiteUpdater();
    SiteUpdater(const SiteUpdater&) = delete;
    SiteUpdater& operator=(const SiteUpdater&) = delete;

    /// The JPEG quality every thumbnail is written with.
    static constexpr int ThumbQuality = 75;

    /// How many worker threads the thumbnail and orientation steps use (at least one);
    /// the machine's cores unless set.
    void SetWorkerCount(int workers);
    int WorkerCount() const { return m_workers; }

    /// Asks the running step to stop after the photos in flight; safe from any thread.
    void RequestStop() { m_stopRequested = true; }
    bool StopRequested() const { return m_stopRequested; }
    /// Forgets an earlier stop, before the next steps start.
    void ClearStop();
    /// True when a stop was asked for, in which case the step named stepCaption does not
    /// start; logs where the run stopped unless a step already did.
    bool StopBefore(const QString& stepCaption);

    /// Stops the EXIF layer if a step started it; the window calls this as it closes.
    void ShutdownImaging();

    /// <exe folder>/templates, or <exe folder>/../share/quillfen/templates when installed.
    static QString DefaultTemplateFolder();

    /// Lists the images of the site folder, marks missing thumbnails, logs the counts.
    bool ScanFolder();
    /// Writes a thumbnail for every listed image that has none (or, with refresh, an outdated one).
    void GenerateMissingThumbs();
    /// Refresh: the thumbnail step also remakes thumbnails older than their photo or of
    /// another size than the box gives. Off by default.
    void SetRefresh(bool refresh) { m_refresh = refresh; }
    /// Hidpi: the thumbnail step also writes each thumbnail at twice the box (<name>@2x.jpg).
    void SetSharpThumbs(bool sharp) { m_sharpThumbs = sharp; }
    /// Web copies: the thumbnail step also writes web/<photo>.jpg fitting side x side,
    /// upright, at quality 85; 0 (the default) writes none.
    void SetWebSide(int side) { m_webSide = side; }
    /// Remake edited: outputs whose recorded photo identity differs from the photo are remade.
    void SetRemakeEdited(bool remake) { m_remakeEdited = remake; }

    /// A photo of the held list that needs a thumbnail now, and the file it gets.
    struct ThumbJob {
        QString Photo;      ///< the photo's name
        QString ThumbName;  ///< the thumbnail's file name in thumbs/
        bool Remake;        ///< true when an outdated thumbnail is replaced
        bool Thumb = true;  ///< the thumbnail itself is written
        bool Sharp = false; ///< its 2x thumbnail is written
        bool Web = false;   ///< its web copy is written
    };
    /// The one place that decides which photos of the held list get a thumbnail written
    /// for the box, and which file each gets.
    QList<ThumbJob> PlanThumbs(QSize box) const;

    /// Scans afresh and lists the thumbnails in thumbs/ (1x and 2x) that no photo maps to (names
    /// only), then the web copies no photo maps to ("web/NAME"); nullopt, logged, when there is
    /// no list or thumbs/ or web/ is not a plain folder.
    std::optional<QStringList> FindThumbsWithoutPhoto();
    /// Removes the named thumbnails of thumbs/ (and "web/NAME" copies), each only while it is a
    /// regular file; how many went.
    int RemoveThumbs(const QStringList& names);
    /// Asked with the thumbnails prune found, before any goes: true removes them.
    using PruneConfirm = std::function<bool(const QStringList& names)>;
    /// FindThumbsWithoutPhoto, then removes them when confirm agrees; otherwise it logs
    /// what would go and removes nothing.
    void PruneThumbs(const PruneConfirm& confirm);

    /// The folder text as a folder: read as fso::ExpandTypedPath reads typed text (a leading
    /// "~/", blanks around a pasted path), then one trailing "/" dropped.
    static QString ResolveFolderText(const QString& text);
    /// Rewrites orientations.js from each image's EXIF orientation.
    void UpdateOrientations();
    /// Seeds missing pages and rewrites the FILES block of both pages.
    void UpdateFilesArrays();
    /// A fresh scan, then the three writing steps.
    void RunAll();

    /// True when the photo's thumbnail by the plain rule exists.
    static bool ThumbExists(const QString& folder, const QString& imageName);
    /// Drops one trailing "/", but never turns the root "/" into "".
    static QString StripTrailingBackslash(const QString& path);

    /// The generated block for the held image list, marker to marker; names that are not
    /// valid UTF-8 are left out.
    QByteArray BuildFilesBlock() const;
    /// Copies the template to a missing page and logs it.
    void SeedPageFromTemplate(const QString& pagePath, const QString& templatePath, const QString& pageName);

    enum class ReplaceResult { Updated, MarkersMissing, Failed };
    /// Replaces the first marker span of the page with block; Failed has been logged and counted.
    ReplaceResult ReplaceFilesBlock(const QString& pagePath, const QByteArray& block);

    const QStringList& ImageFiles() const { return m_imageFiles; }
    /// The thumbnail file name of each held photo, in list order.
    const QStringList& ThumbNames() const { return m_thumbNames; }
    /// The folder the held list was scanned from.
    const QString& ScannedFolder() const { return m_folder; }
    qsizetype ImageCount() const { return m_imageFiles.size(); }
    /// How many failures the steps of this updater have met: a failed scan, a photo that
    /// failed, a page or script not read, written or seeded, markers not found.
    int FailureCount() const { return m_failures; }

private:
    bool EnsureImageList();
    /// Logs why the scan found no list and counts it; returns false.
    bool FailScan(const QString& line);
    /// Logs "<indent>FAILED to <action> <subject>[: <reason>]" and counts one failure.
    void LogFailure(const QString& indent, const QString& action, const QString& subject,
                    const QString& reason = QString());
    void ClearProgress();
    /// Fills the view's list from the held list, marking photos without a thumbnail; the missing count.
    int ShowList();
    /// The box of Thumb W x H; nullopt, logged and counted, when a side is not 1 to 10,000.
    std::optional<QSize> ReadThumbBox();
    /// Writes thumbs.js when a photo has a distinct thumbnail name or the file is there already.
    void UpdateThumbsScript();
    /// Logs that thumbs.js changed and which photos have a name of their own.
    void LogThumbsScript(const QList<SiteRules::DistinctThumb>& listed);
    QString ThumbsFolder() const;
    /// Removes one regular file of an opened folder (thumbs or web), shown as shown; logs either way.
    bool RemoveThumb(int folder, const QString& name, const QString& shown);
    /// Opens a folder prune removes from, never through a link; -1, logged and counted, when it cannot.
    int OpenPruneFolder(const QString& path);
    bool NeedsThumb(qsizetype index, QSize box, const QList<bool>& shares, bool* remake) const;
    /// Logs and counts each held photo whose name the pages cannot hold.
    void LogUnpublishableNames();
    /// Logs what a replaced file's attributes lost, when anything ("  kept mode but not group x of path").
    void LogKeptNote(const QString& note, const QString& path);
    QString WebFolder() const;
    /// True when a 2x thumbnail or web copy is missing or, with refresh, outdated.
    bool NeedsExtra(const QString& photo, const QString& file, QSize box, bool upright) const;
    /// Creates a folder of the site when it is missing; a failure is logged and counted.
    void EnsureFolder(const QString& path);
    /// The log line that starts one photo's work.
    static QString MakingLine(const ThumbJob& job);
    /// Writes extras.js when the site holds 2x thumbnails or web copies, or the file is there.
    void UpdateExtrasScript();
    /// The web copies in web/ whose photo is gone, as "web/NAME"; nullopt, logged, when web
    /// is not a plain folder.
    std::optional<QStringList> FindWebCopiesWithoutPhoto();
    struct ThumbCounts {
        int Made = 0, Failed = 0;
    };
    /// What a worker writes for one job: the files of the photo the job wants.
    PhotoOutputs::Request PhotoRequest(const ThumbJob& job, QSize box) const;
    /// Logs, counts and shows one tried photo of the thumbnail step, in list order.
    void CommitThumb(const ThumbJob& job, const PhotoOutputs::Outcome& outcome, ThumbCounts& counts, qsizetype total);
    /// Logs the summary line of the thumbnail step.
    void LogThumbSummary(const ThumbCounts& counts);
    /// Logs where a photo loop stopped; true when it did.
    bool LogStopped(qsizetype done, qsizetype total);

    SiteView& m_view;
    QString m_templateFolder;
    QStringList m_imageFiles;             // sorted names of the last successful scan; empty = none held
    QStringList m_thumbNames;             // the thumbnail file name of each of m_imageFiles
    QString m_folder;                     // the folder m_imageFiles was scanned from
    QHash<QString, QString> m_keptThumbs; // thumbs.js as last read or written: photo -> thumbnail
    bool m_refresh = false;
    bool m_remakeEdited = false;
    bool m_sharpThumbs = false;
    int m_webSide = 0;
    int m_failures = 0;
    int m_workers;
    std::atomic<bool> m_stopRequested = false;
    bool m_stopLogged = false;
};
