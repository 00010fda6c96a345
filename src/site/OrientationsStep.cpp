// OrientationsStep: each photo opened once through the site's files, its orientation read from
// that descriptor, and the script replaced only when its bytes change.

#include "site/OrientationsStep.h"

#include "imaging/modExif.h"
#include "site/OrderedPool.h"
#include "site/ScanStep.h"
#include "site/SiteRules.h"

namespace OrientationsStep {

namespace {
const QString ScriptName = QStringLiteral("orientations.js");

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
    modExif::InitGdiPlus(); // here, before the workers read
    QList<SiteRules::OrientedPhoto> oriented;
    int rotated = 0;
    auto work = [&](qsizetype i) { return ReadOrientation(context.Files, photos[i]); };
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
    const qsizetype done = OrderedPool(context.Options.Workers).Run(photos.size(), work, commit, context.StopRequested);
    if (done < photos.size()) { // a stopped run writes nothing
        context.ClearProgress();
        context.LogStopped(done, photos.size());
        return;
    }
    context.RemoveLeftovers(SiteFiles::Area::Site);
    const bool written = WriteScript(context, SiteRules::BuildOrientationsScript(oriented));
    context.ClearProgress();
    if (written)
        context.View.AppendLog(
            QStringLiteral("orientations.js updated - %1 of %2 need rotation.").arg(rotated).arg(photos.size()));
}

} // namespace OrientationsStep
