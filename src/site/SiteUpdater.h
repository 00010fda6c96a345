// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The site maintenance steps behind the main window's buttons and the command line: scan,
// thumbnails, orientations.js, the pages' FILES blocks, prune and Run All. The updater holds
// what the steps share (the scanned list, the options, the failure count, the stop request)
// and owns the imaging set-up the steps need; each step lives in a file of its own.

#include "site/SiteView.h"
#include "site/StepContext.h"
#include "util/Disk.h"

#include <QString>
#include <QStringList>

#include <functional>

class SiteUpdater {
public:
    /// templateFolder holds index.html and slideshow.html for seeding missing pages; every
    /// file of the site goes through disk.
    SiteUpdater(SiteView& view, QString templateFolder, Disk& disk = Disk::Real());
    /// Stops the imaging layer, as ShutdownImaging does.
    ~SiteUpdater();
    SiteUpdater(const SiteUpdater&) = delete;
    SiteUpdater& operator=(const SiteUpdater&) = delete;

    /// How many worker threads the thumbnail and orientation steps use (at least one);
    /// the machine's cores unless set.
    void SetWorkerCount(int workers);
    int WorkerCount() const { return m_context.Options.Workers; }
    /// The memory, in MiB, that the thumbnail step's workers share (at least 1); unless set,
    /// QUILLFEN_MEMORY_MIB when that is a whole number from 1, else MemoryBudget::DefaultMiB.
    void SetMemoryBudget(qint64 mib);
    qint64 MemoryBudgetMiB() const { return m_context.Options.MemoryBytes >> 20; }

    /// Asks the running step to stop after the photos in flight; safe from any thread.
    void RequestStop() { m_context.StopRequested = true; }
    bool StopRequested() const { return m_context.StopRequested; }
    /// Forgets an earlier stop, before the next steps start.
    void ClearStop();
    /// True when a stop was asked for, in which case the step named stepCaption does not
    /// start; logs where the run stopped unless a step already did.
    bool StopBefore(const QString& stepCaption);

    /// Stops the EXIF layer if a step started it; the window calls this as it closes.
    void ShutdownImaging();

    /// <exe folder>/templates, or <exe folder>/../share/quillfen/templates when installed.
    static QString DefaultTemplateFolder();
    /// The folder text as a folder: read as fso::ExpandTypedPath reads typed text (a leading
    /// "~/", blanks around a pasted path), then trailing "/"s dropped (never the root's).
    static QString ResolveFolderText(const QString& text);

    /// Refresh: the thumbnail step also remakes files whose record differs from their photo
    /// or the box, and files without a record. Off by default.
    void SetRefresh(bool refresh) { m_context.Options.Refresh = refresh; }
    /// The thumbnail step also remakes files whose photo changed since they were made (what
    /// watching a folder wants), without remaking those of another box.
    void SetRemakeEdited(bool remake) { m_context.Options.RemakeEdited = remake; }
    /// Hidpi: the thumbnail step also writes each thumbnail at twice the box, in thumbs/2x/.
    void SetSharpThumbs(bool sharp) { m_context.Options.SharpThumbs = sharp; }
    /// Web copies: the thumbnail step also writes web/<photo>.jpg fitting side x side,
    /// upright, at quality 85; 0 (the default) writes none.
    void SetWebSide(int side) { SetWebSides(side > 0 ? QList<int>{side} : QList<int>()); }
    /// Web copies of several sides, for screens of every size: the largest as web/<photo>.jpg,
    /// each other as web/<photo>.<side>w.jpg.
    void SetWebSides(QList<int> sides);
    /// Further formats: the thumbnail step also writes every thumbnail, 2x thumbnail and web copy
    /// as WebP and AVIF, as asked (SiteRules::WebFormats), from the same decode; none by default.
    void SetWebFormats(QList<OutputFormat::Kind> formats);
    /// Further photo formats: the scan also lists .heic/.heif, .webp and .avif photos, as asked
    /// (SiteRules::PhotoFormats), and the steps read them; none by default. A HEIC/HEIF photo
    /// always gets a web copy (SiteRules::HeifWebSide without web copies asked for).
    void SetPhotoFormats(ImageFormats formats);
    const ImageFormats& PhotoFormats() const { return m_context.Options.PhotoFormats; }
    /// Captions: the thumbnail step publishes each photo's caption (its NAME.txt, else its
    /// metadata's) in captions.js, for the pages' tiles, slideshow and alt text. Off by default.
    void SetCaptions(bool captions) { m_context.Options.Captions = captions; }
    /// Taken-date order: the pages and orientations.js list the photos by the time they were
    /// taken, those without one after, by name; the list and the log keep name order. Off by default.
    void SetTakenOrder(bool taken) { m_context.Options.TakenOrder = taken; }
    /// Web copies only: with web copies, the pages never link a photo itself. Off by default.
    void SetWebOnly(bool webOnly) { m_context.Options.WebOnly = webOnly; }

    /// Lists the images of the site folder, marks missing thumbnails, logs the counts.
    bool ScanFolder();
    /// Writes each listed image's missing files (with refresh, the outdated ones too).
    void GenerateMissingThumbs();
    /// Rewrites orientations.js from each image's EXIF orientation.
    void UpdateOrientations();
    /// Seeds missing pages and rewrites the FILES block of both pages.
    void UpdateFilesArrays();
    /// A fresh scan, then the three writing steps; says how many failures there were.
    void RunAll();

    /// Asked with the files prune found, before any goes: true removes them.
    using PruneConfirm = std::function<bool(const QStringList& names)>;
    /// Finds the thumbnails, 2x thumbnails and web copies whose photo is gone, then removes
    /// them when confirm agrees; otherwise it logs what would go and removes nothing.
    void PruneThumbs(const PruneConfirm& confirm);
    /// Removes the named files of prune's list ("NAME", "2x/NAME", "web/NAME"); how many went.
    int RemoveThumbs(const QStringList& names);

    const QStringList& ImageFiles() const { return m_context.Held.Photos; }
    /// The thumbnail file name of each held photo, in list order.
    const QStringList& ThumbNames() const { return m_context.Held.ThumbNames; }
    /// The folder the held list was scanned from.
    const QString& ScannedFolder() const { return m_context.Held.Folder; }
    qsizetype ImageCount() const { return m_context.Held.Photos.size(); }
    /// How many failures the steps of this updater have met: a failed scan, a photo that
    /// failed, a page or script not read, written or seeded, markers not found.
    int FailureCount() const { return m_context.FailureCount(); }

private:
    StepContext m_context;
};
