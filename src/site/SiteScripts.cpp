// SiteScripts: building each script from the held list, and replacing it only when it is ours
// and its bytes change.

#include "site/SiteScripts.h"

#include "site/ScanStep.h"
#include "site/SiteRules.h"

using SiteRules::LogSafe;

namespace SiteScripts {

namespace {
const QString ThumbsScript = QStringLiteral("thumbs.js");
const QString ExtrasScript = QStringLiteral("extras.js");

enum class Written { Unchanged, Replaced, Refused };

// Replaces the script with text + CR LF unless those bytes are there already or the file is
// not one we generated; a refusal or failure is logged and counted.
Written ReplaceScript(StepContext& context, const QString& name, const QByteArray& text, bool onlyIfPresent)
{
    const QString path = context.PathOf(name);
    std::optional<QByteArray> old;
    if (const Status read = context.Files.ReadScript(name, ScanStep::MaxThumbsScriptBytes, &old); !read) {
        context.LogFailure(QString(), QStringLiteral("write"), path, read.Text());
        return Written::Refused;
    }
    if ((!old && onlyIfPresent) || (old && *old == text + "\r\n"))
        return Written::Unchanged;
    if (old && !SiteRules::IsGeneratedScript(*old)) {
        context.LogFailure(QString(), QStringLiteral("write"), path,
                           QStringLiteral("it was not written by Quillfen; rename it"));
        return Written::Refused;
    }
    QString keptNote;
    if (const Status written = context.Files.WriteScript(name, text + "\r\n", &keptNote); !written) {
        context.LogFailure(QString(), QStringLiteral("write"), path, written.Text());
        return Written::Refused;
    }
    context.LogKeptNote(keptNote, path);
    return Written::Replaced;
}

void LogThumbsScript(StepContext& context, const QList<SiteRules::DistinctThumb>& listed)
{
    QStringList lines;
    for (const SiteRules::DistinctThumb& thumb : listed)
        if (thumb.Thumb != SiteRules::PlainThumbName(thumb.Photo))
            lines << SubLine + LogSafe(thumb.Photo) + QStringLiteral(" -> thumbs/") + LogSafe(thumb.Thumb);
    context.View.AppendLog(
        QStringLiteral("thumbs.js updated - %1 photo(s) with a thumbnail name of their own.").arg(lines.size()));
    for (const QString& line : lines)
        context.View.AppendLog(line);
}
} // namespace

void UpdateThumbsScript(StepContext& context)
{
    // Every photo that shares its plain name is listed, so the next scan knows who has it.
    HeldList& held = context.Held;
    const QList<bool> shares = SiteRules::SharesPlainName(held.Photos);
    QList<SiteRules::DistinctThumb> listed;
    QHash<QString, QString> kept;
    for (qsizetype i = 0; i < held.Photos.size(); ++i) {
        if (shares[i] || held.ThumbNames[i] != SiteRules::PlainThumbName(held.Photos[i])) {
            listed.append({held.Photos[i], held.ThumbNames[i]});
            kept.insert(held.Photos[i], held.ThumbNames[i]);
        }
    }
    const Written written =
        ReplaceScript(context, ThumbsScript, SiteRules::BuildThumbsScript(listed), listed.isEmpty());
    if (written != Written::Refused)
        held.KeptThumbs = kept;
    if (written == Written::Replaced)
        LogThumbsScript(context, listed);
}

void UpdateExtrasScript(StepContext& context)
{
    // Without --hidpi no 2x thumbnail is published, whatever thumbs/2x holds.
    const HeldList& held = context.Held;
    bool sharp = false, web = false;
    (void)context.Files.OpenArea(SiteFiles::Area::Web, false);
    for (qsizetype i = 0; i < held.Photos.size() && !(sharp && web); ++i) {
        sharp = sharp || (context.Options.SharpThumbs &&
                          context.Files.HasRegularFile(SiteFiles::Area::Sharp, held.ThumbNames[i]));
        web = web || context.Files.HasRegularFile(SiteFiles::Area::Web, SiteRules::WebCopyName(held.Photos[i]));
    }
    const QByteArray script = SiteRules::BuildExtrasScript(sharp, web);
    if (ReplaceScript(context, ExtrasScript, script, !sharp && !web) == Written::Replaced)
        context.View.AppendLog(QStringLiteral("extras.js updated - 2x thumbnails: %1, web copies: %2.")
                                   .arg(sharp ? "yes" : "no", web ? "yes" : "no"));
}

} // namespace SiteScripts
