// SPDX-License-Identifier: GPL-2.0-or-later
// SiteScripts: building each script from the held list, and replacing it only when it is ours
// and its bytes change.

#include "site/SiteScripts.h"

#include "site/ScanStep.h"
#include "site/SiteRules.h"
#include "util/fso.h"

using SiteRules::LogSafe;

namespace SiteScripts {

namespace {
const QString ThumbsScript = QStringLiteral("thumbs.js");
const QString ExtrasScript = QStringLiteral("extras.js");
const QString CaptionsScript = QStringLiteral("captions.js");

enum class Written { Unchanged, Created, Replaced, Refused };

// Reads the script as it is (nullopt when missing) into old; false when it cannot be used, as
// logged and counted.
bool ReadOld(StepContext& context, const QString& name, std::optional<QByteArray>* old)
{
    if (const Status read = context.Files.ReadScript(name, ScanStep::MaxThumbsScriptBytes, old); !read) {
        context.LogFailure(QString(), QStringLiteral("write"), context.PathOf(name), read.Text());
        return false;
    }
    return true;
}

// Replaces the script, which ReadOld found as old, with text + CR LF unless those bytes are
// there already or the file is not one we generated; a refusal or failure is logged and counted.
// needed: the script says something the pages need; without it the thumbnail step makes none.
Written ReplaceScript(StepContext& context, const QString& name, const QByteArray& text, bool needed, Scope scope,
                      const std::optional<QByteArray>& old)
{
    const QString path = context.PathOf(name);
    if ((old && (scope == Scope::Missing || *old == text + "\r\n")) || (!old && !needed && scope == Scope::Changed))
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
    return old ? Written::Replaced : Written::Created;
}

// True when only a missing script is to be made and the script is there: nothing to build.
bool NothingToMake(Scope scope, const std::optional<QByteArray>& old)
{
    return scope == Scope::Missing && old.has_value();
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
// True when the photo's thumbnail or its largest web copy is there in the format.
bool HasInFormat(const StepContext& context, qsizetype i, OutputFormat::Kind format)
{
    const HeldList& held = context.Held;
    return context.Files.HasRegularFile(SiteFiles::Area::Thumbs, SiteRules::InFormat(held.ThumbNames[i], format)) ||
           context.Files.HasRegularFile(SiteFiles::Area::Web,
                                        SiteRules::InFormat(SiteRules::WebCopyName(held.Photos[i]), format));
}

// The part of extras.js its log line tells of: all before the sizes.
QByteArray ExtrasFlags(const QByteArray& script)
{
    return script.left(script.indexOf("// sizes:"));
}

// Each held photo's size as shown, where it is known and the pages can name the photo.
QList<SiteRules::PhotoSize> PublishedSizes(const HeldList& held)
{
    QList<SiteRules::PhotoSize> sizes;
    for (qsizetype i = 0; i < held.Photos.size() && i < held.Facts.size(); ++i)
        if (held.Facts[i].Width > 0 && held.Facts[i].Height > 0 && !fso::HasUndecodableBytes(held.Photos[i]))
            sizes.append({held.Photos[i], held.Facts[i].Width, held.Facts[i].Height});
    return sizes;
}

void LogExtrasScript(StepContext& context, bool sharp, bool web, const QList<OutputFormat::Kind>& formats)
{
    QString line = QStringLiteral("extras.js updated - 2x thumbnails: %1, web copies: %2")
                       .arg(sharp ? "yes" : "no", web ? "yes" : "no");
    if (!formats.isEmpty())
        line += QStringLiteral(", also as: ") + OutputFormat::DisplayNames(formats);
    context.View.AppendLog(line + u'.');
}
} // namespace

void UpdateThumbsScript(StepContext& context, Scope scope)
{
    // Every photo that shares its plain name is listed, so the next scan knows who has it.
    HeldList& held = context.Held;
    const QList<bool>& shares = held.SharesPlain;
    QList<SiteRules::DistinctThumb> listed;
    QHash<QString, QString> kept;
    for (qsizetype i = 0; i < held.Photos.size(); ++i) {
        if (shares[i] || !SiteRules::IsPlainThumbName(held.Photos[i], held.ThumbNames[i])) {
            listed.append({held.Photos[i], held.ThumbNames[i]});
            kept.insert(held.Photos[i], held.ThumbNames[i]);
        }
    }
    std::optional<QByteArray> old;
    if (!ReadOld(context, ThumbsScript, &old))
        return;
    const Written written =
        NothingToMake(scope, old)
            ? Written::Unchanged
            : ReplaceScript(context, ThumbsScript, SiteRules::BuildThumbsScript(listed), !listed.isEmpty(), scope, old);
    if (written != Written::Refused)
        held.KeptThumbs = kept;
    // A new script that lists nothing is the pages' quiet default, not news for the log.
    if (written == Written::Replaced || (written == Written::Created && !listed.isEmpty()))
        LogThumbsScript(context, listed);
}

void UpdateExtrasScript(StepContext& context, Scope scope)
{
    // Without --hidpi no 2x thumbnail is published, whatever thumbs/2x holds; a further format
    // only while it is asked for and some photo's thumbnail or web copy is in it.
    const HeldList& held = context.Held;
    std::optional<QByteArray> old;
    if (!ReadOld(context, ExtrasScript, &old) || NothingToMake(scope, old))
        return;
    bool sharp = false, web = false;
    QList<OutputFormat::Kind> formats;
    (void)context.Files.OpenArea(SiteFiles::Area::Web, false);
    const bool anyToLookFor = (context.Options.SharpThumbs && context.Files.AreaOpen(SiteFiles::Area::Sharp)) ||
                              context.Files.AreaOpen(SiteFiles::Area::Web) || !context.Options.WebFormats.isEmpty();
    for (qsizetype i = 0; anyToLookFor && i < held.Photos.size(); ++i) {
        sharp = sharp || (context.Options.SharpThumbs &&
                          context.Files.HasRegularFile(SiteFiles::Area::Sharp, held.ThumbNames[i]));
        // A HEIC photo's own copy stands in for it alone: it makes no site of web copies.
        const bool ownCopyOnly = context.Options.WebSides.isEmpty() && SiteRules::IsHeifName(held.Photos[i]);
        web = web || (!ownCopyOnly && context.Files.AreaOpen(SiteFiles::Area::Web) &&
                      context.Files.HasRegularFile(SiteFiles::Area::Web, SiteRules::WebCopyName(held.Photos[i])));
        for (const OutputFormat::Kind format : context.Options.WebFormats)
            if (!formats.contains(format) && HasInFormat(context, i, format))
                formats << format;
        if (sharp && web && formats.size() == context.Options.WebFormats.size())
            break;
    }
    const QList<int> sides = web ? context.Options.WebSides : QList<int>();
    const QList<SiteRules::PhotoSize> sizes = PublishedSizes(held);
    const bool flagged = sharp || web || !formats.isEmpty();
    const QByteArray text =
        SiteRules::BuildExtrasScript(sharp, web, sides, formats, web && context.Options.WebOnly, sizes);
    // Sizes alone make no new script (the pages step makes a missing one) and are no news for the log.
    const Written written = ReplaceScript(context, ExtrasScript, text, flagged, scope, old);
    if ((written == Written::Replaced && ExtrasFlags(*old) != ExtrasFlags(text + "\r\n")) ||
        (written == Written::Created && flagged))
        LogExtrasScript(context, sharp, web, formats);
}

void UpdateCaptionsScript(StepContext& context, Scope scope)
{
    const HeldList& held = context.Held;
    std::optional<QByteArray> old;
    if (!ReadOld(context, CaptionsScript, &old) || NothingToMake(scope, old))
        return;
    QList<SiteRules::CaptionedPhoto> captioned;
    for (qsizetype i = 0; context.Options.Captions && i < held.Photos.size() && i < held.Facts.size(); ++i)
        if (!held.Facts[i].Caption.isEmpty() && !fso::HasUndecodableBytes(held.Photos[i]))
            captioned.append({held.Photos[i], held.Facts[i].Caption});
    const Written written = ReplaceScript(context, CaptionsScript, SiteRules::BuildCaptionsScript(captioned),
                                          !captioned.isEmpty(), scope, old);
    if (written == Written::Replaced || (written == Written::Created && !captioned.isEmpty()))
        context.View.AppendLog(
            QStringLiteral("captions.js updated - %1 photo(s) with a caption.").arg(captioned.size()));
}

} // namespace SiteScripts
