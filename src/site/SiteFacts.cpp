// SPDX-License-Identifier: GPL-2.0-or-later
// SiteFacts: the cache lookups, the reads of what it lacks on the workers, the caption files
// read through the site's files, the taken-date sort and the GPS line.

#include "site/SiteFacts.h"

#include "imaging/modExif.h"
#include "site/LookPool.h"
#include "site/OrderedPool.h"
#include "site/SiteRules.h"

#include <QStringDecoder>

#include <algorithm>
#include <numeric>
#include <vector>

using SiteRules::LogSafe;

namespace SiteFacts {

namespace {
// The caption a caption file gives: its text as UTF-8, cleaned; "" when it cannot be read, is
// a link, is larger than the bound or is not UTF-8.
QString SidecarCaption(const SiteFiles& files, const QString& name)
{
    std::optional<QByteArray> bytes;
    if (!files.ReadScript(name, MaxSidecarBytes, &bytes) || !bytes)
        return {};
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QByteArrayView text(*bytes);
    if (text.startsWith("\xEF\xBB\xBF")) // a byte-order mark, as some editors write
        text = text.sliced(3);
    const QString caption = utf8(text);
    return utf8.hasError() ? QString() : PhotoFacts::CleanCaption(caption);
}

PhotoFacts ReadFacts(const SiteFiles& files, const QString& photo, bool hasSidecar)
{
    PhotoFacts facts;
    int fd = -1;
    OutputRecord::PhotoIdentity identity;
    if (files.OpenPhoto(photo, &fd, &identity)) {
        facts = modExif::GetPhotoFacts(fd);
        files.CloseFile(fd);
    }
    if (hasSidecar)
        if (const QString caption = SidecarCaption(files, SidecarName(photo)); !caption.isEmpty())
            facts.Caption = caption;
    return facts;
}

void ShowProgress(StepContext& context, qsizetype done, qsizetype total)
{
    if (done % 10 != 0)
        return;
    context.View.SetProgressMessage(QStringLiteral("Reading captions and dates..."));
    context.View.SetProgressCount(QStringLiteral("%1/%2").arg(done).arg(total));
    context.View.Yield();
}
} // namespace

void LoadCache(StepContext& context)
{
    HeldList& held = context.Held;
    if (held.FactsLoaded)
        return;
    held.FactsLoaded = true;
    const int folder = context.Files.CacheFolder();
    const QByteArray name = context.Files.CacheName("facts");
    if (folder >= 0 && !name.isEmpty())
        held.Cache.Load(context.Files.UsedDisk(), folder, name);
}

QStringView SidecarStem(const QString& photo)
{
    const qsizetype dot = photo.lastIndexOf(u'.');
    return QStringView(photo).left(dot < 0 ? photo.size() : dot);
}

QString SidecarName(const QString& photo)
{
    return SidecarStem(photo).toString() + QStringLiteral(".txt");
}

bool IsSidecarName(const QString& name)
{
    return name.endsWith(QStringLiteral(".txt"));
}

void Update(StepContext& context)
{
    LoadCache(context);
    HeldList& held = context.Held;
    held.SidecarIdentities.resize(held.Photos.size());
    held.Facts.resize(held.Photos.size());
    // The cache is looked up on the workers; the photos it has no facts of are read below.
    std::vector<char> found(std::size_t(held.Photos.size()));
    const HeldList& looked = held; // read only, so no list is detached on a worker
    PhotoFacts* const facts = held.Facts.data();
    LookPool::ForEach(held.Photos.size(), context.Options.Workers, [&](qsizetype i) {
        const auto cached = looked.Cache.Find(looked.Photos[i], looked.Identities[i], looked.SidecarIdentities[i]);
        facts[i] = cached.value_or(PhotoFacts());
        found[std::size_t(i)] = cached ? 1 : 0;
    });
    QList<qsizetype> stale;
    qsizetype unknown = 0; // photos that could not be stat'd: neither found nor read
    for (qsizetype i = 0; i < held.Photos.size(); ++i) {
        if (!found[std::size_t(i)] && held.Identities[i] != OutputRecord::PhotoIdentity())
            stale.append(i);
        else if (!found[std::size_t(i)])
            ++unknown;
    }
    modExif::InitGdiPlus(); // here, before the workers read
    auto work = [&](qsizetype k) {
        const qsizetype i = stale[k];
        return ReadFacts(context.Files, held.Photos[i], held.SidecarIdentities[i] != OutputRecord::PhotoIdentity());
    };
    auto commit = [&](qsizetype k, const PhotoFacts& facts) {
        const qsizetype i = stale[k];
        held.Facts[i] = facts;
        held.Cache.Note(held.Photos[i], {held.Identities[i], held.SidecarIdentities[i], facts});
        ShowProgress(context, k + 1, stale.size());
    };
    const qsizetype done = OrderedPool(context.Options.Workers).Run(stale.size(), work, commit, context.StopRequested);
    if (stale.size() >= 10) // the progress was shown
        context.ClearProgress();
    // When every photo has its entry and there are no others, there is nothing to drop.
    if (done == stale.size() && (unknown > 0 || held.Cache.Count() != held.Photos.size()))
        held.Cache.KeepOnly(held.Photos);
    (void)held.Cache.Save(context.Files.UsedDisk()); // a cache: one not written makes the next run read more
}

QList<qsizetype> PublishedOrder(const StepContext& context)
{
    const HeldList& held = context.Held;
    QList<qsizetype> order(held.Photos.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    if (!context.Options.TakenOrder || held.Facts.size() != held.Photos.size())
        return order;
    // Stable, so photos of one time, and those without one, keep the list's name order.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const auto &ta = held.Facts[a].Taken, &tb = held.Facts[b].Taken;
        return ta && (!tb || *ta < *tb);
    });
    return order;
}

void LogGpsPhotos(StepContext& context)
{
    const HeldList& held = context.Held;
    QStringList names;
    for (qsizetype i = 0; i < held.Photos.size() && i < held.Facts.size(); ++i)
        if (held.Facts[i].HasGps)
            names << LogSafe(held.Photos[i]);
    if (names.isEmpty())
        return;
    const qsizetype more = names.size() - MaxGpsNames;
    QString line = QStringLiteral("%1 photo(s) carry a GPS position and are published with it: ").arg(names.size()) +
                   names.mid(0, MaxGpsNames).join(QStringLiteral(", "));
    if (more > 0)
        line += QStringLiteral(", and %1 more").arg(more);
    context.View.AppendLog(line);
}

} // namespace SiteFacts
