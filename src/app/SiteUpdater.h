#pragma once
// The site maintenance steps behind the main window's buttons and the command line:
// scan, thumbnails, orientations.js, the pages' FILES blocks, and Run All.

#include "app/SiteView.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class SiteUpdater {
public:
    /// templateFolder holds index.html and slideshow.html for seeding missing pages.
    SiteUpdater(SiteView& view, QString templateFolder);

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

    /// True for names ending in .jpg, .jpeg or .png that are not our own thumbnails.
    static bool IsImageFile(const QString& name);
    /// The thumbnail path of an image: folder/thumbs/_thumb_<base name>.jpg.
    static QString ThumbPath(const QString& folder, const QString& imageName);
    static bool ThumbExists(const QString& folder, const QString& imageName);
    /// Drops one trailing "/", but never turns the root "/" into "".
    static QString StripTrailingBackslash(const QString& path);

    /// A thumbnail box text as a whole number of pixels; 0 when it is not a number.
    static int ThumbBoxSide(const QString& text);

    /// The generated block for the held image list, marker to marker.
    QByteArray BuildFilesBlock() const;
    /// Copies the template to a missing page and logs it.
    void SeedPageFromTemplate(const QString& pagePath, const QString& templatePath, const QString& pageName);

    enum class ReplaceResult { Updated, MarkersMissing, Failed };
    /// Replaces the first marker span of the page with block; Failed has been logged.
    ReplaceResult ReplaceFilesBlock(const QString& pagePath, const QByteArray& block);

    const QStringList& ImageFiles() const { return m_imageFiles; }
    qsizetype ImageCount() const { return m_imageFiles.size(); }
    /// True once any scan of this updater found no folder or no image.
    bool ScanFailed() const { return m_scanFailed; }

private:
    bool EnsureImageList();
    /// Logs why the scan found no list and remembers that a scan failed; returns false.
    bool FailScan(const QString& line);
    /// Logs "FAILED to <action> <path>: <why>" for a page or script that could not be read or written.
    void LogFileFailure(const QString& action, const QString& path, const QString& why);
    void ClearProgress();
    /// Loads, scales and writes one thumbnail; logs and returns false on failure.
    bool MakeThumb(const QString& folder, const QString& imageName, int width, int height);

    SiteView& m_view;
    QString m_templateFolder;
    QStringList m_imageFiles; // sorted names of the last successful scan; empty = none held
    bool m_scanFailed = false;
};
