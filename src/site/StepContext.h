// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What every step of a site shares: the view it reports to, the site's files, the photos the
// last scan found (the held list), the options, the stop request, and the one place where a
// failure is logged and counted.

#include "imaging/OutputFormat.h"
#include "imaging/PhotoFacts.h"
#include "imaging/codec/ImageFormat.h"
#include "site/FactsCache.h"
#include "site/MemoryBudget.h"
#include "site/OutputRecord.h"
#include "site/SiteFiles.h"
#include "site/SiteView.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

/// How the steps are asked to work; all off by default.
struct SiteOptions {
    bool Refresh = false;                 ///< remake outputs whose record differs from the photo or the box
    bool RemakeEdited = false;            ///< remake outputs whose photo changed since they were made
    bool SharpThumbs = false;             ///< also write thumbnails at twice the box
    QList<int> WebSides;                  ///< also write web copies fitting each side, ascending; none when empty
    QList<OutputFormat::Kind> WebFormats; ///< also write every picture in these formats (WebP, AVIF)
    ImageFormats PhotoFormats;            ///< also read photos in these formats (HEIC/HEIF, WebP, AVIF)
    bool Captions = false;                ///< publish each photo's caption in captions.js
    bool TakenOrder = false;              ///< list the photos in the pages and orientations.js by taken date
    bool WebOnly = false;                 ///< the pages link web copies only, never the photos themselves
    int Workers = 1;                      ///< threads for the photo loops
    qint64 MemoryBytes = MemoryBudget::DefaultMiB << 20; ///< shared by the thumbnail step's workers
};

/// The photos of the last successful scan, in list order, and what belongs to each.
struct HeldList {
    QString Folder;                                ///< the folder they were scanned from
    QStringList Photos;                            ///< sorted names; empty = no list held
    QList<OutputRecord::PhotoIdentity> Identities; ///< each photo's identity at the scan
    QStringList ThumbNames;                        ///< each photo's thumbnail file name
    QList<bool> SharesPlain;                       ///< each photo shares its plain thumbnail name
    QHash<QString, QString> KeptThumbs;            ///< thumbs.js as last read or written
    bool IdentitiesFresh = false;                  ///< Identities were read by the scan of this step
    /// Each photo's thumbnail record as the thumbnail step just found or wrote it, while
    /// ThumbRecordsFresh: the orientation step right after it reads no photo whose record matches.
    QList<std::optional<OutputRecord::Record>> ThumbRecords;
    bool ThumbRecordsFresh = false;
    /// Each photo's caption file's identity at the scan (the default for none), each photo's
    /// facts as SiteFacts::Update last brought them, and the cache they come from.
    QList<OutputRecord::PhotoIdentity> SidecarIdentities;
    QList<PhotoFacts> Facts;
    FactsCache Cache;
    bool FactsLoaded = false;
    void Clear() { *this = HeldList(); }
};

class StepContext {
public:
    StepContext(SiteView& view, QString templateFolder, Disk& disk);

    SiteView& View;
    SiteFiles Files;
    const QString TemplateFolder;
    SiteOptions Options;
    HeldList Held;
    std::atomic<bool> StopRequested = false;
    bool StopLogged = false;

    /// Logs "<indent>FAILED to <action> <subject>[: <reason>]" and counts one failure.
    void LogFailure(const QString& indent, const QString& action, const QString& subject,
                    const QString& reason = QString());
    /// Logs a line that is a failure of its own (a failed scan) and counts it.
    void LogFailureLine(const QString& line);
    int FailureCount() const { return m_failures; }

    /// Logs what a replaced file's attributes lost, when anything ("  kept mode but not group x of path").
    void LogKeptNote(const QString& note, const QString& path);
    /// Logs each temporary file of an interrupted write that was removed from the area.
    void RemoveLeftovers(SiteFiles::Area area);
    /// Logs where a photo loop stopped; true when it did.
    bool LogStopped(qsizetype done, qsizetype total);
    /// Empties the step message and the counter.
    void ClearProgress();
    /// The full path of a file of the site, as log lines name it.
    QString PathOf(const QString& shownPath) const;

private:
    int m_failures = 0;
};

/// The indent of the lines that belong to one photo or one file of a step.
inline const QString SubLine = QStringLiteral("  ");
