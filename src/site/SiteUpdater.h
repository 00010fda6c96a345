#pragma once
// The site maintenance steps behind the main window's buttons and the command line:
// scan, thumbnails, orientations.js, the pages' FILES blocks, and Run All. The updater owns
// the imaging set-up the steps need and counts every failure where it happens.

#include "site/SiteView.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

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

    /// Stops the EXIF layer if a step started it; the window calls this as it closes.
    void ShutdownImaging();

    /// <exe folder>/templates, or <exe folder>/../share/quillfen/templates when installed.
    static QString DefaultTemplateFolder();

    /// Lists the images of the site folder, marks missing thumbnails, logs the counts.
    bool ScanFolder();
    /// Writes a thumbnail for every listed image that has none.
    void GenerateMissingThumbs();
    /// Rewrites orientations.js from each image's EXIF orientation.
    void UpdateOrientations();
    /// Seeds missing pages and rewrites the FILES block of both pages.
    void UpdateFilesArrays();
    /// A fresh scan, then the three writing steps.
    void RunAll();

    static bool ThumbExists(const QString& folder, const QString& imageName);
    /// Drops one trailing "/", but never turns the root "/" into "".
    static QString StripTrailingBackslash(const QString& path);

    /// The generated block for the held image list, marker to marker.
    QByteArray BuildFilesBlock() const;
    /// Copies the template to a missing page and logs it.
    void SeedPageFromTemplate(const QString& pagePath, const QString& templatePath, const QString& pageName);

    enum class ReplaceResult { Updated, MarkersMissing, Failed };
    /// Replaces the first marker span of the page with block; Failed has been logged and counted.
    ReplaceResult ReplaceFilesBlock(const QString& pagePath, const QByteArray& block);

    const QStringList& ImageFiles() const { return m_imageFiles; }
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
    /// Creates the site's thumbs folder when it is missing; a failure is logged and counted.
    void EnsureThumbsFolder(const QString& folder);
    /// Loads, scales and writes one thumbnail; logs, counts and returns false on failure.
    bool MakeThumb(const QString& folder, const QString& imageName, int width, int height);

    SiteView& m_view;
    QString m_templateFolder;
    QStringList m_imageFiles; // sorted names of the last successful scan; empty = none held
    int m_failures = 0;
};
