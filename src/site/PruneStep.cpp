// SPDX-License-Identifier: GPL-2.0-or-later
// PruneStep: one orphan finder for every folder of outputs, and removal through the site's
// files, never through a link.

#include "site/PruneStep.h"

#include "site/ScanStep.h"
#include "site/SiteRules.h"
#include "util/modUtil.h"

#include <QSet>

using SiteRules::LogSafe;
using Area = SiteFiles::Area;

namespace PruneStep {

namespace {
// A folder of outputs: how its files are named in prune's list.
struct OutputFolder {
    Area Where;
    QString ListPrefix; // "", "2x/" or "web/"
};

const OutputFolder Folders[] = {
    {Area::Thumbs, QString()}, {Area::Sharp, QStringLiteral("2x/")}, {Area::Web, QStringLiteral("web/")}};

// True for a name we give the folder's files (web copies: of photos of the formats the site reads).
bool IsOurName(const StepContext& context, const OutputFolder& folder, const QString& name)
{
    return folder.Where == Area::Web ? SiteRules::IsWebCopyName(name, context.Options.PhotoFormats)
                                     : SiteRules::IsThumbName(name);
}

// The names the current photos give their files in the folder, in every format we write.
QSet<QString> CurrentNames(const HeldList& held, Area where, const QList<int>& webSides)
{
    QStringList jpegs;
    for (qsizetype i = 0; i < held.Photos.size(); ++i) {
        if (where != Area::Web) {
            jpegs << held.ThumbNames[i];
            continue;
        }
        jpegs << SiteRules::WebCopyName(held.Photos[i]);
        for (const int side : webSides)
            jpegs << SiteRules::WebCopyName(held.Photos[i], side, webSides.last());
    }
    QSet<QString> names;
    for (const QString& jpeg : jpegs)
        for (const OutputFormat::Kind format : OutputFormat::AllKinds)
            names.insert(SiteRules::InFormat(jpeg, format));
    return names;
}

// True when the file belongs to no current photo: by its record when it has one.
bool IsOrphan(const StepContext& context, const OutputFolder& folder, const QString& name, const QSet<QString>& current)
{
    if (!IsOurName(context, folder, name) || current.contains(name))
        return false;
    const SiteFiles::Output file = context.Files.ReadOutput(folder.Where, name);
    return !(file.Record && context.Held.Photos.contains(file.Record->Photo));
}

// The folder's orphans, sorted; a folder that cannot be opened as a plain folder is logged.
QStringList OrphansIn(StepContext& context, const OutputFolder& folder)
{
    const Status opened = context.Files.OpenArea(folder.Where, false);
    QStringList names, orphans;
    if (!opened && opened.Error() != ENOENT && opened.Error() != EBADF)
        context.LogFailure(QString(), QStringLiteral("prune"), context.PathOf(SiteFiles::AreaPath(folder.Where)),
                           opened.Text());
    if (!opened || !context.Files.ListOutputs(folder.Where, &names))
        return {};
    const QSet<QString> current = CurrentNames(context.Held, folder.Where, context.Options.WebSides);
    for (const QString& name : names)
        if (IsOrphan(context, folder, name, current))
            orphans << folder.ListPrefix + name;
    modUtil::SortStrings(orphans);
    return orphans;
}

// The folder and the file name of one entry of prune's list.
std::pair<Area, QString> Locate(const QString& listed)
{
    for (const OutputFolder& folder : Folders)
        if (!folder.ListPrefix.isEmpty() && listed.startsWith(folder.ListPrefix))
            return {folder.Where, listed.mid(folder.ListPrefix.size())};
    return {Area::Thumbs, listed};
}

QString Shown(const QString& listed)
{
    const auto [where, name] = Locate(listed);
    return SiteFiles::ShownPath(where, name);
}
} // namespace

std::optional<QStringList> FindOrphans(StepContext& context)
{
    // Always a fresh scan: a photo added since the last one must keep its files.
    if (!ScanStep::Run(context))
        return std::nullopt;
    QStringList orphans;
    for (const OutputFolder& folder : Folders)
        orphans << OrphansIn(context, folder);
    return orphans;
}

int Remove(StepContext& context, const QStringList& names)
{
    // Through each folder itself, never a link put in its place, and only regular files in it.
    QSet<Area> refused;
    int removed = 0;
    for (const QString& listed : names) {
        const auto [where, name] = Locate(listed);
        if (refused.contains(where))
            continue;
        if (const Status opened = context.Files.OpenArea(where, false); !opened) {
            context.LogFailure(QString(), QStringLiteral("prune"), context.PathOf(SiteFiles::AreaPath(where)),
                               opened.Text());
            refused.insert(where);
            continue;
        }
        if (const Status gone = context.Files.RemoveOutput(where, name); !gone) {
            const bool notAFile =
                gone.Error() == ENOENT || gone.Error() == ELOOP || gone.Error() == EISDIR || gone.Error() == 0;
            context.LogFailure(SubLine, QStringLiteral("remove"), Shown(listed),
                               notAFile ? QStringLiteral("no longer a thumbnail file") : gone.Text());
            continue;
        }
        context.View.AppendLog(QStringLiteral("Removed ") + LogSafe(Shown(listed)));
        ++removed;
    }
    return removed;
}

void Run(StepContext& context, const std::function<bool(const QStringList& names)>& confirm)
{
    const std::optional<QStringList> orphans = FindOrphans(context);
    if (!orphans)
        return;
    if (orphans->isEmpty()) {
        context.View.AppendLog(QStringLiteral("No thumbnails without a photo."));
        return;
    }
    if (!confirm(*orphans)) {
        for (const QString& name : *orphans)
            context.View.AppendLog(QStringLiteral("Would remove ") + LogSafe(Shown(name)));
        context.View.AppendLog(
            QStringLiteral("%1 thumbnail(s) without a photo would be removed.").arg(orphans->size()));
        return;
    }
    context.View.AppendLog(QStringLiteral("%1 thumbnail(s) without a photo removed.").arg(Remove(context, *orphans)));
}

} // namespace PruneStep
