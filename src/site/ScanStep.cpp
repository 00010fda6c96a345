// SPDX-License-Identifier: GPL-2.0-or-later
// ScanStep: listing the folder through the site's files, the designed sort, and the thumbnail
// names kept from thumbs.js, where only plain names of the photo's own are believed.

#include "site/ScanStep.h"

#include "site/SiteFacts.h"
#include "site/SiteRules.h"
#include "site/SiteUpdater.h"

#include <QSet>

#include <algorithm>
#include <future>

using SiteRules::LogSafe;

namespace ScanStep {

namespace {
const QString ThumbsScript = QStringLiteral("thumbs.js");

bool FailScan(StepContext& context, const QString& line)
{
    context.LogFailureLine(line);
    return false;
}

// The thumbnail names thumbs.js keeps; each entry it holds that cannot be believed is logged once.
QHash<QString, QString> ReadKeptThumbs(StepContext& context)
{
    std::optional<QByteArray> script;
    const Status read = context.Files.ReadScript(ThumbsScript, MaxThumbsScriptBytes, &script);
    if (!read)
        context.View.AppendLog(QStringLiteral("thumbs.js not read: ") + LogSafe(read.Text()));
    if (!script)
        return {};
    const SiteRules::KeptThumbs kept = SiteRules::ReadThumbsScript(*script);
    for (const QString& dropped : kept.Dropped)
        context.View.AppendLog(QStringLiteral("thumbs.js entry left out: ") + LogSafe(dropped));
    return kept.Names;
}

// The regular files of thumbs/, from one listing, in the order the file system lists them.
QStringList ListedThumbs(const StepContext& context)
{
    QStringList listed;
    (void)context.Files.ListOutputs(SiteFiles::Area::Thumbs, &listed);
    return listed;
}

// True when the held list holds the photo (it is sorted as the design sorts).
bool Holds(const HeldList& held, const QString& photo)
{
    return std::binary_search(held.Photos.cbegin(), held.Photos.cend(), photo);
}

// The thumbnail names the records in thumbs/ give their photos, for the files whose owner the
// plain rule does not tell: names other than the plain name of a photo that shares it with none.
QHash<QString, QString> RecordedThumbNames(const StepContext& context, const QStringList& thumbs,
                                           const QHash<QStringView, int>& baseCounts)
{
    const HeldList& held = context.Held;
    QHash<QString, QString> recorded;
    for (const QString& file : thumbs) {
        const std::optional<QStringView> base = SiteRules::PlainThumbBase(file);
        if ((base && baseCounts.value(*base) == 1) || !SiteRules::IsThumbName(file))
            continue;
        const SiteFiles::Output output = context.Files.ReadOutput(SiteFiles::Area::Thumbs, file);
        const auto& record = output.Record;
        // A photo's own plain name is its by the rule already, as long as it comes first.
        if (record && record->Kind == OutputRecord::Role::Thumb && Holds(held, record->Photo) &&
            file != SiteRules::PlainThumbName(record->Photo) && SiteRules::IsOwnThumbName(record->Photo, file))
            recorded.insert(record->Photo, file);
    }
    return recorded;
}

// The names thumbs.js keeps, overruled by what the files' own records say.
QHash<QString, QString> KeptThumbNames(StepContext& context, const QStringList& thumbs,
                                       const QHash<QStringView, int>& baseCounts)
{
    QHash<QString, QString> kept = ReadKeptThumbs(context);
    const QHash<QString, QString> recorded = RecordedThumbNames(context, thumbs, baseCounts);
    const QSet<QString> claimed(recorded.cbegin(), recorded.cend());
    kept.removeIf([&](const auto& entry) { return claimed.contains(entry.value()); });
    kept.insert(recorded);
    return kept;
}

// Fills the view's list, marking the photos whose thumbnail is not among thumbs; how many those are.
int ShowListed(StepContext& context, const QStringList& listed)
{
    QSet<QStringView> thumbs;
    thumbs.reserve(listed.size());
    for (const QString& thumb : listed)
        thumbs.insert(thumb);
    context.View.ClearList();
    const bool shown = context.View.ShowsList();
    int missing = 0;
    for (qsizetype i = 0; i < context.Held.Photos.size(); ++i) {
        const bool hasThumb = thumbs.contains(context.Held.ThumbNames[i]);
        missing += hasThumb ? 0 : 1;
        if (!shown)
            continue;
        const QString line = LogSafe(context.Held.Photos[i]);
        context.View.AddListLine(hasThumb ? line : line + QStringLiteral("   [NO THUMB]"));
    }
    return missing;
}

// How many UTF-16 code units every photo's name starts with alike.
qsizetype SharedPrefix(const QList<SiteFiles::Photo>& photos)
{
    const QString& first = photos.first().Name;
    qsizetype shared = first.size();
    for (const SiteFiles::Photo& photo : photos) {
        const QChar *a = first.constData(), *b = photo.Name.constData();
        shared = std::mismatch(a, a + std::min(shared, photo.Name.size()), b).first - a;
    }
    return shared;
}

// Eight code units of the name from `from` on, as two numbers that order as they do (a name that
// ends there pads with zeros, which no name holds, so it comes first as in the full order).
std::pair<quint64, quint64> HeadOf(const QString& name, qsizetype from)
{
    const auto four = [&name](qsizetype at) {
        quint64 units = 0;
        for (qsizetype i = at; i < at + 4; ++i)
            units = (units << 16) | (i < name.size() ? name[i].unicode() : 0u);
        return units;
    };
    return {four(from), four(from + 4)};
}

// The photos sorted by name as the design sorts them (UTF-16 code units as unsigned numbers),
// identities (and their caption files') alongside. Past the prefix all names share, eight code units in two numbers
// decide most comparisons; only names alike there are compared whole. The names are moved into the held list.
void HoldSorted(StepContext& context, QList<SiteFiles::Photo>& photos, const QList<SiteFiles::Photo>& sidecars)
{
    // By the caption file's name without ".txt", viewed in sidecars: a photo is looked up by its
    // name without its extension, so no name is built for it.
    QHash<QStringView, OutputRecord::PhotoIdentity> sidecarOf;
    for (const SiteFiles::Photo& sidecar : sidecars)
        sidecarOf.insert(QStringView(sidecar.Name).chopped(4), sidecar.Identity);
    const qsizetype shared = SharedPrefix(photos);
    std::vector<std::pair<std::pair<quint64, quint64>, qsizetype>> keys;
    keys.reserve(std::size_t(photos.size()));
    for (qsizetype i = 0; i < photos.size(); ++i)
        keys.emplace_back(HeadOf(photos[i].Name, shared), i);
    // Names in one folder differ, so the order is total and needs no stable sort (nor its buffer).
    std::sort(keys.begin(), keys.end(), [&photos](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : photos[a.second].Name < photos[b.second].Name;
    });
    context.Held.Photos.reserve(photos.size());
    context.Held.Identities.reserve(photos.size());
    context.Held.SidecarIdentities.reserve(photos.size());
    for (const auto& key : keys) {
        SiteFiles::Photo& photo = photos[key.second];
        context.Held.Identities << photo.Identity;
        context.Held.SidecarIdentities << (sidecarOf.isEmpty() ? OutputRecord::PhotoIdentity()
                                                               : sidecarOf.value(SiteFacts::SidecarStem(photo.Name)));
        context.Held.Photos << std::move(photo.Name);
    }
}
} // namespace

bool Run(StepContext& context)
{
    context.View.ClearList();
    const QString folder = SiteUpdater::ResolveFolderText(context.View.FolderText());
    context.View.SetFolderText(folder);
    context.Held.Clear();
    const Status opened = folder.isEmpty() ? Status::FromErrno(ENOENT) : context.Files.Open(folder);
    if (!opened && (opened.Error() == ENOENT || opened.Error() == ENOTDIR))
        return FailScan(context, QStringLiteral("Folder not found: ") + LogSafe(folder));
    if (!opened)
        return FailScan(context, QStringLiteral("FAILED to open ") + LogSafe(folder) + QStringLiteral(": ") +
                                     LogSafe(opened.Text()));
    // With workers, thumbs/ (its index and its listing) and the facts cache are read on a thread
    // of their own while the workers stat the photos; with one, here afterwards.
    std::future<QStringList> thumbsRead =
        std::async(context.Options.Workers > 1 ? std::launch::async : std::launch::deferred, [&context] {
            (void)context.Files.OpenArea(SiteFiles::Area::Thumbs, false); // none yet: every photo is missing one
            SiteFacts::LoadCache(context);
            return ListedThumbs(context);
        });
    QList<SiteFiles::Photo> photos, sidecars;
    const auto isPhoto = [&](const QString& name) {
        return SiteRules::IsImageFile(name, context.Options.PhotoFormats);
    };
    const Status listed =
        context.Files.ListPhotos(isPhoto, &photos, context.Options.Workers, SiteFacts::IsSidecarName, &sidecars);
    const QStringList thumbs = thumbsRead.get();
    if (!listed)
        return FailScan(context, QStringLiteral("FAILED to read ") + LogSafe(folder) + QStringLiteral(": ") +
                                     LogSafe(listed.Text()));
    if (photos.isEmpty())
        return FailScan(context, QStringLiteral("No image files found directly in ") + LogSafe(folder));
    HoldSorted(context, photos, sidecars);
    const QHash<QStringView, int> baseCounts = SiteRules::BaseNameCounts(context.Held.Photos);
    context.Held.SharesPlain = SiteRules::SharesPlainName(context.Held.Photos, baseCounts);
    context.Held.Folder = folder;
    context.Held.IdentitiesFresh = true;
    context.Held.KeptThumbs = KeptThumbNames(context, thumbs, baseCounts);
    context.Held.ThumbNames =
        SiteRules::ThumbNames(context.Held.Photos, context.Held.KeptThumbs, context.Held.SharesPlain);
    const int missing = ShowListed(context, thumbs);
    context.View.AppendLog(
        QStringLiteral("%1 image(s) found, %2 missing thumb(s).").arg(context.Held.Photos.size()).arg(missing));
    SiteFacts::Update(context);
    SiteFacts::LogGpsPhotos(context);
    return true;
}

bool EnsureScanned(StepContext& context)
{
    // The held list belongs to the folder it was scanned from: other folder text scans afresh.
    if (!context.Held.Photos.isEmpty() &&
        SiteUpdater::ResolveFolderText(context.View.FolderText()) == context.Held.Folder)
        return true;
    return Run(context);
}

bool RefreshIdentities(StepContext& context)
{
    HeldList& held = context.Held;
    const bool reread = !held.IdentitiesFresh;
    if (reread)
        for (qsizetype i = 0; i < held.Photos.size(); ++i)
            if (!context.Files.StatPhoto(held.Photos[i], &held.Identities[i]))
                held.Identities[i] = {};
    held.IdentitiesFresh = false; // the next step reads them again
    return reread;
}

void ShowList(StepContext& context)
{
    // One listing of thumbs/ tells every photo's regular file, with no stat of each.
    if (context.View.ShowsList())
        ShowListed(context, ListedThumbs(context));
}

} // namespace ScanStep
