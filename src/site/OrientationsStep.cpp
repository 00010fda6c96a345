// SPDX-License-Identifier: GPL-2.0-or-later
// OrientationsStep: each photo's orientation from its thumbnail's record when the record's
// identity is the photo's, otherwise from the photo opened once; the script replaced only when
// its bytes change.

#include "site/OrientationsStep.h"

#include "imaging/modExif.h"
#include "site/OrderedPool.h"
#include "site/ScanStep.h"
#include "site/SiteFacts.h"
#include "site/SiteRules.h"

namespace OrientationsStep {

namespace {
const QString ScriptName = QStringLiteral("orientations.js");

// The orientation the record gives the photo as it is now; nullopt when it is not its record.
std::optional<std::int16_t> RecordedOrientation(const std::optional<OutputRecord::Record>& record, const QString& photo,
                                                const OutputRecord::PhotoIdentity& identity)
{
    if (record && record->Photo == photo && record->Identity == identity && identity != OutputRecord::PhotoIdentity())
        return std::int16_t(record->Orientation);
    return std::nullopt;
}

std::int16_t ReadOrientation(const SiteFiles& files, const QString& photo)
{
    int fd = -1;
    OutputRecord::PhotoIdentity identity;
    if (!files.OpenPhoto(photo, &fd, &identity))
        return 1;
    const std::int16_t value = modExif::GetExifOrientationFromDescriptor(fd);
    files.CloseFile(fd);
    return value;
}

// The photos in the order the pages list them.
QList<SiteRules::OrientedPhoto> PublishedOrder(const StepContext& context,
                                               const QList<SiteRules::OrientedPhoto>& photos)
{
    QList<SiteRules::OrientedPhoto> ordered;
    for (const qsizetype i : SiteFacts::PublishedOrder(context))
        ordered << photos[i];
    return ordered;
}

// Writes the script unless it holds these bytes already; false when it failed (logged).
bool WriteScript(StepContext& context, const QByteArray& script)
{
    const QString path = context.PathOf(ScriptName);
    std::optional<QByteArray> old;
    Status status = context.Files.ReadScript(ScriptName, std::max<qint64>(script.size() + 2, 1), &old);
    if (status && old && *old == script + "\r\n")
        return true;
    QString keptNote;
    if (status || status.Error() == EFBIG)
        status = context.Files.WriteScript(ScriptName, script + "\r\n", &keptNote);
    if (!status) {
        context.LogFailure(QString(), QStringLiteral("write"), path, status.Text());
        return false;
    }
    context.LogKeptNote(keptNote, path);
    return true;
}
} // namespace

void Run(StepContext& context)
{
    if (!ScanStep::EnsureScanned(context))
        return;
    const QStringList photos = context.Held.Photos;
    HeldList& held = context.Held;
    // Right after the thumbnail step its records are known; otherwise each is read here.
    const bool recordsKnown = held.ThumbRecordsFresh && held.ThumbRecords.size() == photos.size();
    held.ThumbRecordsFresh = false;
    if (!recordsKnown)
        ScanStep::RefreshIdentities(context);
    if (context.Options.TakenOrder)
        SiteFacts::Update(context);
    modExif::InitGdiPlus(); // here, before the workers read
    QList<SiteRules::OrientedPhoto> oriented;
    oriented.reserve(photos.size());
    int rotated = 0;
    auto commit = [&](qsizetype i, std::int16_t value) {
        oriented.append({photos[i], SiteRules::OrientationFromExif(value)});
        rotated += SiteRules::NeedsRotation(oriented.last().Value) ? 1 : 0;
        context.View.SetProgressDone(i + 1, photos.size());
        if (i % 10 == 0) {
            context.View.SetProgressMessage(QStringLiteral("Reading EXIF..."));
            context.View.SetProgressCount(QStringLiteral("%1/%2").arg(i + 1).arg(photos.size()));
            context.View.Yield();
        }
    };
    // The photos whose record answers need no worker: only the others go to the pool, and
    // each is committed in list order among the recorded ones.
    QList<std::optional<std::int16_t>> recorded(photos.size());
    QList<qsizetype> unread;
    for (qsizetype i = 0; i < photos.size(); ++i)
        if (!(recorded[i] = recordsKnown ? RecordedOrientation(held.ThumbRecords[i], photos[i], held.Identities[i])
                                         : std::nullopt))
            unread.append(i);
    qsizetype next = 0; // the first photo not yet committed
    auto commitRecordedUpTo = [&](qsizetype end) {
        for (; next < end && !context.StopRequested; ++next)
            commit(next, *recorded[next]);
    };
    auto work = [&](qsizetype k) {
        const qsizetype i = unread[k];
        const auto record =
            recordsKnown ? std::nullopt : context.Files.ReadOutput(SiteFiles::Area::Thumbs, held.ThumbNames[i]).Record;
        const auto fromRecord = RecordedOrientation(record, photos[i], held.Identities[i]);
        return fromRecord ? *fromRecord : ReadOrientation(context.Files, photos[i]);
    };
    auto commitRead = [&](qsizetype k, std::int16_t value) {
        commitRecordedUpTo(unread[k]);
        if (next == unread[k]) {
            commit(next, value);
            ++next;
        }
    };
    OrderedPool(context.Options.Workers).Run(unread.size(), work, commitRead, context.StopRequested);
    commitRecordedUpTo(photos.size());
    const qsizetype done = next;
    if (done < photos.size()) { // a stopped run writes nothing
        context.ClearProgress();
        context.LogStopped(done, photos.size());
        return;
    }
    context.RemoveLeftovers(SiteFiles::Area::Site);
    const bool written = WriteScript(context, SiteRules::BuildOrientationsScript(PublishedOrder(context, oriented)));
    context.ClearProgress();
    if (written)
        context.View.AppendLog(
            QStringLiteral("orientations.js updated - %1 of %2 need rotation.").arg(rotated).arg(photos.size()));
}

} // namespace OrientationsStep
