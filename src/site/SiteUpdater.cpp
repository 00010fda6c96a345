// SPDX-License-Identifier: GPL-2.0-or-later
// SiteUpdater: the imaging set-up, the stop request, and Run All over the step files.

#include "site/SiteUpdater.h"

#include "imaging/Img.h"
#include "imaging/modExif.h"
#include "site/OrientationsStep.h"
#include "site/PagesStep.h"
#include "site/PhotoOutputs.h"
#include "site/PruneStep.h"
#include "site/ScanStep.h"
#include "site/SiteRules.h"
#include "site/ThumbnailStep.h"
#include "util/fso.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <algorithm>

// Keeps one StepContext for its whole life and hands it to the step functions, so the held list,
// options and failure count left by one call are there for the next. The setters here tidy their
// values before storing them, since the steps read the options as they stand. The single-step
// methods drop the cached folder listings and run one step, while RunAll drops them once and runs
// four in order, asking StopBefore ahead of each. A stop request outlives a run, so ClearStop must
// come before the next.
SiteUpdater::SiteUpdater(SiteView& view, QString templateFolder, Disk& disk)
    : m_context(view, std::move(templateFolder), disk)
{
    m_context.Options.Workers = std::max(1, QThread::idealThreadCount());
    bool given = false;
    // Text that is not a number leaves given false, and 0 or less fails the second test, so both
    // fall back to DefaultMiB.
    const qint64 mib = qEnvironmentVariable("QUILLFEN_MEMORY_MIB").toLongLong(&given);
    SetMemoryBudget(given && mib >= 1 ? mib : MemoryBudget::DefaultMiB);
    MemoryBudget::ReturnFreedBlocks();
    Img::JpegQuality = PhotoOutputs::ThumbQuality;
}

SiteUpdater::~SiteUpdater()
{
    ShutdownImaging();
}

void SiteUpdater::SetWorkerCount(int workers)
{
    m_context.Options.Workers = std::max(1, workers);
}

void SiteUpdater::SetWebSides(QList<int> sides)
{
    std::sort(sides.begin(), sides.end());
    // unique drops only equal neighbours, so the sort comes first: 1600, 0, 800, 1600 becomes 0,
    // 800, 1600, then 800, 1600 once sides of 0 or less go. ThumbnailStep takes sides.last() as
    // the largest, so the order must stay ascending.
    sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
    sides.removeIf([](int side) { return side <= 0; });
    m_context.Options.WebSides = sides;
}

void SiteUpdater::SetWebFormats(QList<OutputFormat::Kind> formats)
{
    // JPEG is always written; each further format once, in one order.
    formats.removeAll(OutputFormat::Kind::Jpeg);
    std::sort(formats.begin(), formats.end());
    formats.erase(std::unique(formats.begin(), formats.end()), formats.end());
    m_context.Options.WebFormats = formats;
}

void SiteUpdater::SetPhotoFormats(ImageFormats formats)
{
    // JPEG and PNG are always read; each further format once, in one order.
    formats.removeIf([](ImageFormat format) { return SiteRules::PhotoFormatWord(format).isEmpty(); });
    std::sort(formats.begin(), formats.end());
    formats.erase(std::unique(formats.begin(), formats.end()), formats.end());
    m_context.Options.PhotoFormats = formats;
}

void SiteUpdater::SetMemoryBudget(qint64 mib)
{
    // Held below a million MiB, so the bytes never overflow.
    m_context.Options.MemoryBytes = std::clamp<qint64>(mib, 1, 1'000'000) << 20;
}

void SiteUpdater::ClearStop()
{
    // Both flags go together: a StopLogged left true would keep StopBefore silent at the next
    // stop.
    m_context.StopRequested = false;
    m_context.StopLogged = false;
}

bool SiteUpdater::StopBefore(const QString& stepCaption)
{
    if (!m_context.StopRequested)
        return false;
    // LogStopped sets the flag when a photo loop ends early, so a run stopped after 12 of 40
    // photos gets that one line and no second one naming the next step.
    if (!m_context.StopLogged)
        m_context.View.AppendLog(QStringLiteral("Stopped before ") + stepCaption + u'.');
    m_context.StopLogged = true;
    return true;
}

void SiteUpdater::ShutdownImaging()
{
    modExif::ShutdownGdiPlus();
}

QString SiteUpdater::DefaultTemplateFolder()
{
    const QString exeFolder = QCoreApplication::applicationDirPath();
    QString beside = fso::JoinPath(exeFolder, QStringLiteral("templates"));
    if (fso::FolderExists(beside))
        return beside;
    // Returned without checking that it exists; cleanPath folds the "..", so /usr/bin gives
    // /usr/share/quillfen/templates.
    return QDir::cleanPath(exeFolder + QStringLiteral("/../share/quillfen/templates"));
}

QString SiteUpdater::ResolveFolderText(const QString& text)
{
    return fso::StripTrailingSlashes(fso::ExpandTypedPath(text));
}

// Each call below is one run: it lists each folder afresh, once.
bool SiteUpdater::ScanFolder()
{
    m_context.Files.ForgetListings();
    const bool scanned = ScanStep::Run(m_context);
    m_context.Held.IdentitiesFresh = false; // a later step is a run of its own: it reads them again
    return scanned;
}

void SiteUpdater::GenerateMissingThumbs()
{
    m_context.Files.ForgetListings();
    ThumbnailStep::Run(m_context);
}

void SiteUpdater::UpdateOrientations()
{
    m_context.Files.ForgetListings();
    OrientationsStep::Run(m_context);
}

void SiteUpdater::UpdateFilesArrays()
{
    m_context.Files.ForgetListings();
    PagesStep::Run(m_context);
}

void SiteUpdater::PruneThumbs(const PruneConfirm& confirm)
{
    m_context.Files.ForgetListings();
    PruneStep::Run(m_context, confirm);
}

int SiteUpdater::RemoveThumbs(const QStringList& names)
{
    m_context.Files.ForgetListings();
    return PruneStep::Remove(m_context, names);
}

void SiteUpdater::RunAll()
{
    // The count covers the updater's whole life, so only the difference belongs to this run: 3
    // before and 5 after reports 2.
    const int failuresBefore = m_context.FailureCount();
    m_context.Files.ForgetListings(); // the four steps share one run's listings
    if (StopBefore(QStringLiteral("Scan")) || !ScanStep::Run(m_context))
        return;
    if (StopBefore(QStringLiteral("Generate Missing Thumbs")))
        return;
    // Must precede the orientation step, which reads no photo whose thumbnail record, as found or
    // written here, matches.
    ThumbnailStep::Run(m_context);
    if (StopBefore(QStringLiteral("Update orientations.js")))
        return;
    OrientationsStep::Run(m_context);
    if (StopBefore(QStringLiteral("Update FILES Arrays")))
        return;
    PagesStep::Run(m_context);
    if (const int failures = m_context.FailureCount() - failuresBefore; failures > 0)
        m_context.View.AppendLog(QStringLiteral("%1 failure(s) above.").arg(failures));
    m_context.View.AppendLog(QStringLiteral("----- Run All complete -----"));
}
