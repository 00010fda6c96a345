#include "site/SiteUpdater.h"

#include "imaging/Img.h"
#include "imaging/LoadedPicture.h"
#include "imaging/Renditions.h"
#include "imaging/modExif.h"
#include "site/OrderedPool.h"
#include "site/PhotoOutputs.h"
#include "site/SiteRules.h"
#include "util/fso.h"
#include "util/modUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using SiteRules::LogSafe;

namespace {
const QStringList PageNames = {QStringLiteral("index.html"), QStringLiteral("slideshow.html")};
const QString SubLine = QStringLiteral("  ");
const QString ThumbsScript = QStringLiteral("thumbs.js");
const QString ExtrasScript = QStringLiteral("extras.js");

bool IsRegularFile(const QString& path)
{
    struct stat info {};
    return ::lstat(fso::EncodePath(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsAbsent(const QString& path)
{
    struct stat info {};
    return ::lstat(fso::EncodePath(path).constData(), &info) != 0 && errno == ENOENT;
}

// A name of prune's list as the site holds it: thumbnails are in thumbs/, web copies come as web/NAME.
QString PruneShownPath(const QString& name)
{
    return name.startsWith(u"web/") ? name : QStringLiteral("thumbs/") + name;
}

bool IsPlainFolder(const QString& path)
{
    struct stat info {};
    return ::lstat(fso::EncodePath(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// True when the file at newer was last changed after the one at older (links followed).
bool ChangedAfter(const QString& newer, const QString& older)
{
    struct stat a {
    }, b{};
    if (::stat(fso::EncodePath(newer).constData(), &a) != 0 || ::stat(fso::EncodePath(older).constData(), &b) != 0)
        return false;
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// The thumbnail of another box or older than its photo; an unreadable photo keeps its thumbnail.
// An upright copy's sides are swapped when the photo lies on its side.
bool IsOutdated(const QString& photo, const QString& thumb, QSize box, bool upright)
{
    if (ChangedAfter(photo, thumb))
        return true;
    const auto source = LoadedPicture::OpenFile(photo);
    if (!source)
        return false;
    const auto current = LoadedPicture::OpenFile(thumb);
    Img::Size wanted = Img::FitInBox(source->Width(), source->Height(), box.width(), box.height());
    if (upright && Renditions::SwapsSides(modExif::GetExifOrientation(photo)))
        std::swap(wanted.Width, wanted.Height);
    return !current || current->Width() != wanted.Width || current->Height() != wanted.Height;
}
} // namespace

SiteUpdater::SiteUpdater(SiteView& view, QString templateFolder)
    : m_view(view), m_templateFolder(std::move(templateFolder)), m_workers(QThread::idealThreadCount())
{
    static_assert(ThumbQuality == PhotoOutputs::ThumbQuality);
    Img::JpegQuality = ThumbQuality;
}

SiteUpdater::~SiteUpdater()
{
    ShutdownImaging();
}

void SiteUpdater::SetWorkerCount(int workers)
{
    m_workers = std::max(1, workers);
}

void SiteUpdater::ClearStop()
{
    m_stopRequested = false;
    m_stopLogged = false;
}

bool SiteUpdater::StopBefore(const QString& stepCaption)
{
    if (!m_stopRequested)
        return false;
    if (!m_stopLogged)
        m_view.AppendLog(QStringLiteral("Stopped before ") + stepCaption + u'.');
    m_stopLogged = true;
    return true;
}

bool SiteUpdater::LogStopped(qsizetype done, qsizetype total)
{
    if (!m_stopRequested || done == total)
        return false;
    m_view.AppendLog(QStringLiteral("Stopped after %1 of %2 photos.").arg(done).arg(total));
    m_stopLogged = true;
    return true;
}

void SiteUpdater::ShutdownImaging()
{
    modExif::ShutdownGdiPlus();
}

QString SiteUpdater::DefaultTemplateFolder()
{
    const QString exeFolder = QCoreApplication::applicationDirPath();
    const QString beside = fso::JoinPath(exeFolder, QStringLiteral("templates"));
    if (fso::FolderExists(beside))
        return beside;
    return QDir::cleanPath(exeFolder + QStringLiteral("/../share/quillfen/templates"));
}

bool SiteUpdater::ThumbExists(const QString& folder, const QString& imageName)
{
    return fso::FileExists(SiteRules::ThumbPath(folder, imageName));
}

QString SiteUpdater::StripTrailingBackslash(const QString& path)
{
    return fso::StripTrailingSlash(path);
}

QString SiteUpdater::ResolveFolderText(const QString& text)
{
    return StripTrailingBackslash(fso::ExpandTypedPath(text));
}

bool SiteUpdater::ScanFolder()
{
    m_view.ClearList();
    const QString folder = ResolveFolderText(m_view.FolderText());
    m_view.SetFolderText(folder);
    m_imageFiles.clear();
    m_thumbNames.clear();
    m_folder.clear();
    if (!fso::FolderExists(folder))
        return FailScan(QStringLiteral("Folder not found: ") + LogSafe(folder));
    QStringList images;
    for (const QString& name : fso::ListFolder(folder, QStringLiteral(".*")))
        if (SiteRules::IsImageFile(name))
            images << name;
    if (images.isEmpty())
        return FailScan(QStringLiteral("No image files found directly in ") + LogSafe(folder));
    modUtil::SortStrings(images);
    m_imageFiles = images;
    m_folder = folder;
    m_keptThumbs = SiteRules::ReadThumbsScript(modUtil::ReadTextFile(fso::JoinPath(folder, ThumbsScript)).value_or(""));
    m_thumbNames = SiteRules::ThumbNames(images, m_keptThumbs);
    const int missing = ShowList();
    m_view.AppendLog(QStringLiteral("%1 image(s) found, %2 missing thumb(s).").arg(images.size()).arg(missing));
    return true;
}

int SiteUpdater::ShowList()
{
    m_view.ClearList();
    const QString thumbs = fso::JoinPath(ThumbsFolder(), QString());
    int missing = 0;
    for (qsizetype i = 0; i < m_imageFiles.size(); ++i) {
        const bool hasThumb = fso::FileExists(thumbs + m_thumbNames[i]);
        missing += hasThumb ? 0 : 1;
        const QString line = LogSafe(m_imageFiles[i]);
        m_view.AddListLine(hasThumb ? line : line + QStringLiteral("   [NO THUMB]"));
    }
    return missing;
}

QString SiteUpdater::ThumbsFolder() const
{
    return fso::JoinPath(m_folder, QStringLiteral("thumbs"));
}

QString SiteUpdater::WebFolder() const
{
    return fso::JoinPath(m_folder, QStringLiteral("web"));
}

bool SiteUpdater::FailScan(const QString& line)
{
    m_view.AppendLog(line);
    ++m_failures;
    return false;
}

void SiteUpdater::LogFailure(const QString& indent, const QString& action, const QString& subject,
                             const QString& reason)
{
    QString line = indent + QStringLiteral("FAILED to ") + action + u' ' + LogSafe(subject);
    if (!reason.isEmpty())
        line += QStringLiteral(": ") + LogSafe(reason);
    m_view.AppendLog(line);
    ++m_failures;
}

bool SiteUpdater::EnsureImageList()
{
    // The held list belongs to the folder it was scanned from: other folder text scans afresh.
    if (!m_imageFiles.isEmpty() && ResolveFolderText(m_view.FolderText()) == m_folder)
        return true;
    return ScanFolder();
}

void SiteUpdater::ClearProgress()
{
    m_view.SetProgressMessage(QString());
    m_view.SetProgressCount(QString());
}

QByteArray SiteUpdater::BuildFilesBlock() const
{
    QStringList names = m_imageFiles;
    names.removeIf(fso::HasUndecodableBytes);
    return SiteRules::BuildFilesBlock(names);
}

void SiteUpdater::LogUnpublishableNames()
{
    // A page cannot address a file whose name is not valid UTF-8, so it stays out of them.
    for (const QString& name : m_imageFiles)
        if (fso::HasUndecodableBytes(name))
            LogFailure(SubLine, QStringLiteral("list"), name + QStringLiteral(" in the pages"),
                       QStringLiteral("its name is not valid UTF-8; rename it"));
}

void SiteUpdater::LogKeptNote(const QString& note, const QString& path)
{
    if (!note.isEmpty())
        m_view.AppendLog(SubLine + note + QStringLiteral(" of ") + LogSafe(path));
}

void SiteUpdater::SeedPageFromTemplate(const QString& pagePath, const QString& templatePath, const QString& pageName)
{
    if (fso::PathExists(pagePath)) // a dangling link is seeded through to its target
        return;
    if (!fso::FileExists(templatePath)) {
        m_view.AppendLog(QStringLiteral("No ") + pageName + QStringLiteral(" in site folder and no template at ") +
                         LogSafe(templatePath) + QStringLiteral(" - skipping."));
        return;
    }
    QString why;
    const auto bytes = modUtil::ReadTextFile(templatePath, &why);
    if (!bytes || !fso::WriteFileAtomically(pagePath, *bytes, &why)) {
        LogFailure(QString(), QStringLiteral("seed"), pageName + QStringLiteral(" from template"), why);
        return;
    }
    m_view.AppendLog(QStringLiteral("Seeded ") + pageName + QStringLiteral(" from template."));
}

SiteUpdater::ReplaceResult SiteUpdater::ReplaceFilesBlock(const QString& pagePath, const QByteArray& block)
{
    if (!fso::PathExists(pagePath)) {
        m_view.AppendLog(LogSafe(pagePath) + QStringLiteral(" not found."));
        return ReplaceResult::MarkersMissing;
    }
    QString why;
    const auto page = modUtil::ReadTextFile(pagePath, &why);
    if (!page) {
        LogFailure(QString(), QStringLiteral("read"), pagePath, why);
        return ReplaceResult::Failed;
    }
    const auto updated = SiteRules::SpliceFilesBlock(*page, block);
    if (!updated)
        return ReplaceResult::MarkersMissing;
    // A page whose block is already current is left alone, times and all.
    if (*updated == *page)
        return ReplaceResult::Updated;
    QString keptNote;
    if (!fso::WriteFileAtomically(pagePath, *updated, &why, &keptNote)) {
        LogFailure(QString(), QStringLiteral("write"), pagePath, why);
        return ReplaceResult::Failed;
    }
    LogKeptNote(keptNote, pagePath);
    return ReplaceResult::Updated;
}

PhotoOutputs::Request SiteUpdater::PhotoRequest(const ThumbJob& job, QSize box) const
{
    PhotoOutputs::Request request{fso::JoinPath(m_folder, job.Photo), QString(), QString(), QString(), box, m_webSide};
    if (job.Thumb)
        request.Thumb = fso::JoinPath(ThumbsFolder(), job.ThumbName);
    if (job.Sharp)
        request.Sharp = fso::JoinPath(ThumbsFolder(), SiteRules::SharpThumbName(job.ThumbName));
    if (job.Web)
        request.Web = fso::JoinPath(WebFolder(), SiteRules::WebCopyName(job.Photo));
    return request;
}

QString SiteUpdater::MakingLine(const ThumbJob& job)
{
    QStringList extras;
    if (job.Sharp)
        extras << QStringLiteral("2x thumb");
    if (job.Web)
        extras << QStringLiteral("web copy");
    if (!job.Thumb)
        return QStringLiteral("Making ") + extras.join(QStringLiteral(", ")) + QStringLiteral(" for: ") +
               LogSafe(job.Photo);
    const QString line = QStringLiteral("Making thumb for: ") + LogSafe(job.ThumbName.mid(7).chopped(4));
    return extras.isEmpty() ? line : line + QStringLiteral(" (and ") + extras.join(QStringLiteral(", ")) + u')';
}

void SiteUpdater::EnsureFolder(const QString& path)
{
    QString why;
    if (!fso::FolderExists(path) && !fso::CreateFolder(path, &why))
        LogFailure(QString(), QStringLiteral("create"), path, why);
    fso::RemoveStaleTemporaryFiles(path);
}

std::optional<QSize> SiteUpdater::ReadThumbBox()
{
    const QString widthText = m_view.ThumbWidthText(), heightText = m_view.ThumbHeightText();
    const auto width = SiteRules::ThumbBoxSide(widthText), height = SiteRules::ThumbBoxSide(heightText);
    if (width && height)
        return QSize(*width, *height);
    QStringList wrong;
    if (!width)
        wrong << QStringLiteral("Thumb W \"%1\"").arg(widthText);
    if (!height)
        wrong << QStringLiteral("H \"%1\"").arg(heightText);
    const QString must =
        wrong.size() == 1 ? QStringLiteral(" must be a whole number") : QStringLiteral(" must be whole numbers");
    LogFailure(QString(), QStringLiteral("make thumbnails"),
               QStringLiteral("- ") + wrong.join(QStringLiteral(" and ")) + must +
                   QStringLiteral(" from 1 to 10,000."));
    return std::nullopt;
}

bool SiteUpdater::NeedsThumb(qsizetype index, QSize box, const QList<bool>& shares, bool* remake) const
{
    const QString& photo = m_imageFiles[index];
    const QString thumb = fso::JoinPath(ThumbsFolder(), m_thumbNames[index]);
    *remake = fso::FileExists(thumb);
    // A shared plain name that thumbs.js does not give this photo may hold another photo's picture.
    const bool ownerUnsure = shares[index] && m_thumbNames[index] == SiteRules::PlainThumbName(photo) &&
                             m_keptThumbs.value(photo) != m_thumbNames[index];
    return !*remake || ownerUnsure || (m_refresh && IsOutdated(fso::JoinPath(m_folder, photo), thumb, box, false));
}

bool SiteUpdater::NeedsExtra(const QString& photo, const QString& file, QSize box, bool upright) const
{
    return !fso::FileExists(file) || (m_refresh && IsOutdated(photo, file, box, upright));
}

QList<SiteUpdater::ThumbJob> SiteUpdater::PlanThumbs(QSize box) const
{
    const QList<bool> shares = SiteRules::SharesPlainName(m_imageFiles);
    QList<ThumbJob> jobs;
    for (qsizetype i = 0; i < m_imageFiles.size(); ++i) {
        ThumbJob job{m_imageFiles[i], m_thumbNames[i], false};
        job.Thumb = NeedsThumb(i, box, shares, &job.Remake);
        // A thumbnail made now takes its 2x along, from the same decode.
        const QString photo = fso::JoinPath(m_folder, m_imageFiles[i]);
        const QString sharp = fso::JoinPath(ThumbsFolder(), SiteRules::SharpThumbName(m_thumbNames[i]));
        const QString web = fso::JoinPath(WebFolder(), SiteRules::WebCopyName(m_imageFiles[i]));
        job.Sharp = m_sharpThumbs && (job.Thumb || NeedsExtra(photo, sharp, box * 2, false));
        job.Web = m_webSide > 0 && NeedsExtra(photo, web, QSize(m_webSide, m_webSide), true);
        if (job.Thumb || job.Sharp || job.Web)
            jobs.append(job);
    }
    return jobs;
}

void SiteUpdater::UpdateThumbsScript()
{
    // Every photo that shares its plain name is listed, so the next scan knows who has it.
    const QList<bool> shares = SiteRules::SharesPlainName(m_imageFiles);
    QList<SiteRules::DistinctThumb> listed;
    QHash<QString, QString> kept;
    for (qsizetype i = 0; i < m_imageFiles.size(); ++i) {
        if (shares[i] || m_thumbNames[i] != SiteRules::PlainThumbName(m_imageFiles[i])) {
            listed.append({m_imageFiles[i], m_thumbNames[i]});
            kept.insert(m_imageFiles[i], m_thumbNames[i]);
        }
    }
    const QString path = fso::JoinPath(m_folder, ThumbsScript);
    if (listed.isEmpty() && !fso::FileExists(path))
        return;
    const QByteArray script = SiteRules::BuildThumbsScript(listed);
    if (modUtil::ReadTextFile(path) == script + "\r\n") {
        m_keptThumbs = kept;
        return;
    }
    QString why, keptNote;
    if (!modUtil::WriteTextFile(path, script, &why, &keptNote)) {
        LogFailure(QString(), QStringLiteral("write"), path, why);
        return;
    }
    LogKeptNote(keptNote, path);
    m_keptThumbs = kept;
    LogThumbsScript(listed);
}

void SiteUpdater::LogThumbsScript(const QList<SiteRules::DistinctThumb>& listed)
{
    QStringList lines;
    for (const SiteRules::DistinctThumb& thumb : listed)
        if (thumb.Thumb != SiteRules::PlainThumbName(thumb.Photo))
            lines << SubLine + LogSafe(thumb.Photo) + QStringLiteral(" -> thumbs/") + LogSafe(thumb.Thumb);
    m_view.AppendLog(
        QStringLiteral("thumbs.js updated - %1 photo(s) with a thumbnail name of their own.").arg(lines.size()));
    for (const QString& line : lines)
        m_view.AppendLog(line);
}

void SiteUpdater::CommitThumb(const ThumbJob& job, const PhotoOutputs::Outcome& outcome, ThumbCounts& counts,
                              qsizetype total)
{
    m_view.AppendLog(MakingLine(job));
    if (outcome.Result == PhotoOutputs::Outcome::LoadFailed)
        LogFailure(SubLine, QStringLiteral("load"), job.Photo);
    else if (outcome.Result == PhotoOutputs::Outcome::WriteFailed)
        LogFailure(SubLine, QStringLiteral("write thumb for"), job.Photo, outcome.Reason);
    (outcome.Result == PhotoOutputs::Outcome::Made ? counts.Made : counts.Failed) += 1;
    m_view.SetProgressCount(QStringLiteral("%1/%2").arg(counts.Made + counts.Failed).arg(total));
    m_view.SetCaption(QStringLiteral("Made: %1 Fails: %2 Total: %3").arg(counts.Made).arg(counts.Failed).arg(total));
    m_view.Yield();
}

void SiteUpdater::LogThumbSummary(const ThumbCounts& counts)
{
    if (counts.Made == 0 && counts.Failed == 0)
        m_view.AppendLog(QStringLiteral("No missing thumbnails - nothing to generate."));
    else if (counts.Failed > 0)
        m_view.AppendLog(QStringLiteral("%1 thumbnail(s) generated, %2 failed.").arg(counts.Made).arg(counts.Failed));
    else
        m_view.AppendLog(QStringLiteral("%1 thumbnail(s) generated.").arg(counts.Made));
}

void SiteUpdater::UpdateExtrasScript()
{
    bool sharp = false, web = false;
    for (qsizetype i = 0; i < m_imageFiles.size() && !(sharp && web); ++i) {
        sharp = sharp || fso::FileExists(fso::JoinPath(ThumbsFolder(), SiteRules::SharpThumbName(m_thumbNames[i])));
        web = web || fso::FileExists(fso::JoinPath(WebFolder(), SiteRules::WebCopyName(m_imageFiles[i])));
    }
    const QString path = fso::JoinPath(m_folder, ExtrasScript);
    if (!sharp && !web && !fso::FileExists(path))
        return;
    const QByteArray script = SiteRules::BuildExtrasScript(sharp, web);
    if (modUtil::ReadTextFile(path) == script + "\r\n")
        return;
    QString why;
    if (!modUtil::WriteTextFile(path, script, &why))
        LogFailure(QString(), QStringLiteral("write"), path, why);
    else
        m_view.AppendLog(QStringLiteral("extras.js updated - 2x thumbnails: %1, web copies: %2.")
                             .arg(sharp ? "yes" : "no", web ? "yes" : "no"));
}

void SiteUpdater::GenerateMissingThumbs()
{
    if (!EnsureImageList())
        return;
    const std::optional<QSize> box = ReadThumbBox();
    if (!box)
        return;
    const qsizetype total = m_imageFiles.size();
    EnsureFolder(ThumbsFolder());
    if (m_webSide > 0)
        EnsureFolder(WebFolder());
    const QList<ThumbJob> jobs = PlanThumbs(*box); // before thumbs.js records who has which name
    UpdateThumbsScript();
    const QString thumbs = ThumbsFolder();
    modExif::InitGdiPlus(); // here, before the workers decode
    // Workers make the thumbnails; this thread logs, counts and shows them in list order.
    auto work = [&](qsizetype i) { return PhotoOutputs::Write(PhotoRequest(jobs[i], *box)); };
    ThumbCounts counts;
    auto commit = [&](qsizetype i, const PhotoOutputs::Outcome& outcome) {
        CommitThumb(jobs[i], outcome, counts, total);
        m_view.SetProgressDone(i + 1, jobs.size());
    };
    const qsizetype done = OrderedPool(m_workers).Run(jobs.size(), work, commit, m_stopRequested);
    ClearProgress();
    // The thumbnails' data went to disk as each was written; their folder entries go now.
    QString why;
    if (counts.Made > 0 && !fso::SyncFileSystem(thumbs, &why))
        LogFailure(QString(), QStringLiteral("flush"), thumbs, why);
    UpdateExtrasScript();
    ShowList();
    if (!LogStopped(done, jobs.size()))
        LogThumbSummary(counts);
}

std::optional<QStringList> SiteUpdater::FindThumbsWithoutPhoto()
{
    // Always a fresh scan: a photo added since the last one must keep its thumbnail.
    if (!ScanFolder())
        return std::nullopt;
    const QString thumbs = ThumbsFolder();
    if (IsAbsent(thumbs))
        return QStringList();
    if (!IsPlainFolder(thumbs)) {
        LogFailure(QString(), QStringLiteral("prune"), thumbs, QStringLiteral("not a folder of this site"));
        return std::nullopt;
    }
    QSet<QString> kept(m_thumbNames.begin(), m_thumbNames.end());
    for (const QString& name : m_thumbNames)
        kept.insert(SiteRules::SharpThumbName(name));
    QStringList orphans;
    for (const QString& name : fso::ListFolder(thumbs, QStringLiteral(".*")))
        if (SiteRules::IsThumbName(name) && !kept.contains(name) && IsRegularFile(fso::JoinPath(thumbs, name)))
            orphans << name;
    modUtil::SortStrings(orphans);
    const std::optional<QStringList> webOrphans = FindWebCopiesWithoutPhoto();
    if (!webOrphans)
        return std::nullopt;
    return orphans + *webOrphans;
}

std::optional<QStringList> SiteUpdater::FindWebCopiesWithoutPhoto()
{
    const QString web = WebFolder();
    if (IsAbsent(web))
        return QStringList();
    if (!IsPlainFolder(web)) {
        LogFailure(QString(), QStringLiteral("prune"), web, QStringLiteral("not a folder of this site"));
        return std::nullopt;
    }
    QSet<QString> kept;
    for (const QString& photo : m_imageFiles)
        kept.insert(SiteRules::WebCopyName(photo));
    QStringList orphans;
    for (const QString& name : fso::ListFolder(web, QStringLiteral(".*")))
        if (SiteRules::IsWebCopyName(name) && !kept.contains(name) && IsRegularFile(fso::JoinPath(web, name)))
            orphans << QStringLiteral("web/") + name;
    modUtil::SortStrings(orphans);
    return orphans;
}

int SiteUpdater::OpenPruneFolder(const QString& path)
{
    const int folder = ::open(fso::EncodePath(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        LogFailure(QString(), QStringLiteral("prune"), path, fso::ErrorText(errno));
    return folder;
}

int SiteUpdater::RemoveThumbs(const QStringList& names)
{
    // Through each folder itself, never a link put in its place, and only regular files in it.
    // A thumbnail's name has no "/"; a web copy comes as "web/NAME".
    const bool anyWebCopy =
        std::any_of(names.begin(), names.end(), [](const QString& n) { return n.startsWith(u"web/"); });
    const int thumbs = OpenPruneFolder(ThumbsFolder());
    const int web = anyWebCopy && thumbs >= 0 ? OpenPruneFolder(WebFolder()) : -1;
    int removed = 0;
    if (thumbs >= 0 && (web >= 0 || !anyWebCopy))
        for (const QString& name : names) {
            const bool webCopy = name.startsWith(u"web/");
            removed += RemoveThumb(webCopy ? web : thumbs, webCopy ? name.mid(4) : name, PruneShownPath(name)) ? 1 : 0;
        }
    for (const int folder : {thumbs, web})
        if (folder >= 0)
            ::close(folder);
    return removed;
}

bool SiteUpdater::RemoveThumb(int folder, const QString& name, const QString& shown)
{
    const QByteArray entry = fso::EncodePath(name);
    struct stat info {};
    if (::fstatat(folder, entry.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
        LogFailure(SubLine, QStringLiteral("remove"), shown, QStringLiteral("no longer a thumbnail file"));
        return false;
    }
    if (::unlinkat(folder, entry.constData(), 0) != 0) {
        LogFailure(SubLine, QStringLiteral("remove"), shown, fso::ErrorText(errno));
        return false;
    }
    m_view.AppendLog(QStringLiteral("Removed ") + LogSafe(shown));
    return true;
}

void SiteUpdater::PruneThumbs(const PruneConfirm& confirm)
{
    const std::optional<QStringList> orphans = FindThumbsWithoutPhoto();
    if (!orphans)
        return;
    if (orphans->isEmpty()) {
        m_view.AppendLog(QStringLiteral("No thumbnails without a photo."));
        return;
    }
    if (!confirm(*orphans)) {
        for (const QString& name : *orphans)
            m_view.AppendLog(QStringLiteral("Would remove ") + LogSafe(PruneShownPath(name)));
        m_view.AppendLog(QStringLiteral("%1 thumbnail(s) without a photo would be removed.").arg(orphans->size()));
        return;
    }
    m_view.AppendLog(QStringLiteral("%1 thumbnail(s) without a photo removed.").arg(RemoveThumbs(*orphans)));
}

void SiteUpdater::UpdateOrientations()
{
    if (!EnsureImageList())
        return;
    const QString folder = m_folder;
    const QStringList images = m_imageFiles;
    modExif::InitGdiPlus(); // here, before the workers read
    QList<SiteRules::OrientedPhoto> photos;
    int rotated = 0;
    auto work = [&](qsizetype i) { return modExif::GetExifOrientation(fso::JoinPath(folder, images[i])); };
    auto commit = [&](qsizetype i, std::int16_t value) {
        photos.append({images[i], SiteRules::OrientationFromExif(value)});
        rotated += SiteRules::NeedsRotation(photos.last().Value) ? 1 : 0;
        m_view.SetProgressDone(i + 1, images.size());
        if (i % 10 == 0) {
            m_view.SetProgressMessage(QStringLiteral("Reading EXIF..."));
            m_view.SetProgressCount(QStringLiteral("%1/%2").arg(i + 1).arg(images.size()));
            m_view.Yield();
        }
    };
    const qsizetype done = OrderedPool(m_workers).Run(images.size(), work, commit, m_stopRequested);
    if (done < images.size()) { // a stopped run writes nothing
        ClearProgress();
        LogStopped(done, images.size());
        return;
    }
    const QString path = fso::JoinPath(folder, QStringLiteral("orientations.js"));
    QString why, keptNote;
    fso::RemoveStaleTemporaryFiles(folder);
    const bool written = modUtil::WriteTextFile(path, SiteRules::BuildOrientationsScript(photos), &why, &keptNote);
    ClearProgress();
    if (!written) {
        LogFailure(QString(), QStringLiteral("write"), path, why);
        return;
    }
    LogKeptNote(keptNote, path);
    m_view.AppendLog(
        QStringLiteral("orientations.js updated - %1 of %2 need rotation.").arg(rotated).arg(images.size()));
}

void SiteUpdater::UpdateFilesArrays()
{
    if (!EnsureImageList())
        return;
    const QByteArray block = BuildFilesBlock();
    const QString folder = m_folder;
    LogUnpublishableNames();
    fso::RemoveStaleTemporaryFiles(folder);
    for (const QString& page : PageNames)
        SeedPageFromTemplate(fso::JoinPath(folder, page), fso::JoinPath(m_templateFolder, page), page);
    for (const QString& page : PageNames) {
        switch (ReplaceFilesBlock(fso::JoinPath(folder, page), block)) {
        case ReplaceResult::Updated: m_view.AppendLog(page + QStringLiteral(" FILES array updated.")); break;
        case ReplaceResult::MarkersMissing:
            LogFailure(QString(), QStringLiteral("update"),
                       page + QStringLiteral(" - FILES:BEGIN/END markers not found. See README."));
            break;
        case ReplaceResult::Failed: break;
        }
    }
}

void SiteUpdater::RunAll()
{
    if (StopBefore(QStringLiteral("Scan")) || !ScanFolder())
        return;
    if (StopBefore(QStringLiteral("Generate Missing Thumbs")))
        return;
    GenerateMissingThumbs();
    if (StopBefore(QStringLiteral("Update orientations.js")))
        return;
    UpdateOrientations();
    if (StopBefore(QStringLiteral("Update FILES Arrays")))
        return;
    UpdateFilesArrays();
    m_view.AppendLog(QStringLiteral("----- Run All complete -----"));
}
