// SPDX-License-Identifier: GPL-2.0-or-later
// ThumbnailStep: the plan by records, the worker pool, and the log, list and counters kept in
// list order on the step's thread.

#include "site/ThumbnailStep.h"

#include "imaging/modExif.h"
#include "site/OrderedPool.h"
#include "site/ScanStep.h"
#include "site/SiteFacts.h"
#include "site/SiteRules.h"
#include "site/SiteScripts.h"

using OutputRecord::Role;
using SiteRules::LogSafe;

namespace ThumbnailStep {

namespace {
struct Counts {
    int Made = 0, Failed = 0;           // photos, as the caption counts them
    qsizetype Abandoned = 0;            // photos a stop ended before anything was written
    int Thumbs = 0, Sharp = 0, Web = 0; // JPEG files written
    int Webp = 0, Avif = 0;             // files written in the further formats
    int Written() const { return Thumbs + Sharp + Web + Webp + Avif; }
};

// What a file at a wanted name must say to stand for the photo now.
struct Expected {
    QString Photo;
    OutputRecord::PhotoIdentity Identity;
    Role Kind;
    QSize Box;
    bool DesignedMeaning; // a file without a record there is taken to be this photo's
};

// Whether the file must be made now, given what lies at its name.
bool MustMake(const SiteFiles::Output& file, const Expected& expected, const SiteOptions& options)
{
    switch (file.State) {
    case SiteFiles::Output::Missing:
    case SiteFiles::Output::Torn:
    case SiteFiles::Output::NotRegular: return true; // a link there is refused, and the log says so
    case SiteFiles::Output::Unrecorded: return options.Refresh || !expected.DesignedMeaning;
    case SiteFiles::Output::Recorded: break;
    }
    const OutputRecord::Record& record = *file.Record;
    if (record.Photo != expected.Photo || record.Kind != expected.Kind)
        return true; // another photo's or another role's picture is never adopted
    const bool edited = record.Identity != expected.Identity;
    const bool otherBox = record.BoxWidth != expected.Box.width() || record.BoxHeight != expected.Box.height();
    return (options.Refresh && (edited || otherBox)) || (options.RemakeEdited && edited);
}

bool PlainNameUnsure(const StepContext& context, qsizetype i, const QList<bool>& shares)
{
    // A shared plain name that thumbs.js does not give this photo may hold another photo's picture.
    const HeldList& held = context.Held;
    return shares[i] && held.ThumbNames[i] == SiteRules::PlainThumbName(held.Photos[i]) &&
           held.KeptThumbs.value(held.Photos[i]) != held.ThumbNames[i];
}

bool Needs(const StepContext& context, const SiteFiles::Output& file, const PhotoOutputs::Wanted& wanted, qsizetype i,
           bool designed)
{
    const Expected expected{context.Held.Photos[i], context.Held.Identities[i], wanted.Kind, wanted.Box, designed};
    return MustMake(file, expected, context.Options);
}

bool Needs(const StepContext& context, const PhotoOutputs::Wanted& wanted, qsizetype i, bool designed)
{
    return Needs(context, context.Files.ReadOutput(wanted.Area, wanted.Name), wanted, i, designed);
}

QString RoleName(Role kind)
{
    switch (kind) {
    case Role::Thumb: return QStringLiteral("thumb");
    case Role::Sharp: return QStringLiteral("2x thumb");
    case Role::Web: return QStringLiteral("web copy");
    }
    return {};
}

// " in JPEG, WebP, AVIF": the formats of the files, when any but JPEG is among them; else "".
QString FormatsNote(const std::vector<PhotoOutputs::Wanted>& files)
{
    QList<OutputFormat::Kind> formats;
    for (const PhotoOutputs::Wanted& file : files)
        if (!formats.contains(file.Format))
            formats << file.Format;
    if (formats == QList{OutputFormat::Kind::Jpeg})
        return {};
    std::sort(formats.begin(), formats.end());
    return QStringLiteral(" in ") + OutputFormat::DisplayNames(formats);
}

// "Making thumb for: a (and 2x thumb, web copy)", or "Making web copy for: a", and the formats.
QString MakingLine(const StepContext& context, const Job& job)
{
    QStringList roles;
    for (const PhotoOutputs::Wanted& file : job.Request.Files)
        if (!roles.contains(RoleName(file.Kind)))
            roles << RoleName(file.Kind);
    const QString base = LogSafe(context.Held.ThumbNames[job.Index].mid(7).chopped(4));
    const QString in = FormatsNote(job.Request.Files);
    if (roles.first() != RoleName(Role::Thumb))
        return QStringLiteral("Making ") + roles.join(QStringLiteral(", ")) + QStringLiteral(" for: ") + base + in;
    roles.removeFirst();
    const QString line = QStringLiteral("Making thumb for: ") + base;
    return (roles.isEmpty() ? line : line + QStringLiteral(" (and ") + roles.join(QStringLiteral(", ")) + u')') + in;
}

QString WriteAction(const PhotoOutputs::Wanted& file)
{
    const QString format =
        file.Format == OutputFormat::Kind::Jpeg ? QString() : OutputFormat::DisplayName(file.Format) + u' ';
    return QStringLiteral("write ") + format + RoleName(file.Kind) + QStringLiteral(" for");
}

void CountWritten(const PhotoOutputs::Wanted& file, Counts& counts)
{
    switch (file.Format) {
    case OutputFormat::Kind::Webp: ++counts.Webp; return;
    case OutputFormat::Kind::Avif: ++counts.Avif; return;
    case OutputFormat::Kind::Jpeg: break;
    }
    ++(file.Kind == Role::Thumb ? counts.Thumbs : file.Kind == Role::Sharp ? counts.Sharp : counts.Web);
}

// Logs, counts and shows one tried photo, in list order.
void Commit(StepContext& context, const Job& job, const PhotoOutputs::Outcome& outcome, Counts& counts)
{
    if (outcome.Stopped) { // as if never started: the stop line tells how many were done
        ++counts.Abandoned;
        return;
    }
    const QString& photo = context.Held.Photos[job.Index];
    context.View.AppendLog(MakingLine(context, job));
    if (!outcome.Loaded)
        context.LogFailure(SubLine, QStringLiteral("load"), photo, outcome.LoadFailure);
    for (std::size_t i = 0; i < outcome.WriteFailures.size(); ++i) {
        if (!outcome.WriteFailures[i].isEmpty())
            context.LogFailure(SubLine, WriteAction(job.Request.Files[i]), photo, outcome.WriteFailures[i]);
        else
            CountWritten(job.Request.Files[i], counts);
    }
    if (job.Thumb && outcome.Loaded && outcome.WriteFailures.front().isEmpty())
        context.Held.ThumbRecords[job.Index] = OutputRecord::Record{photo,
                                                                    outcome.Identity,
                                                                    outcome.Orientation,
                                                                    Role::Thumb,
                                                                    job.Request.Files.front().Box.width(),
                                                                    job.Request.Files.front().Box.height()};
    ++(outcome.AllMade() ? counts.Made : counts.Failed);
    if (!outcome.AllMade())
        context.View.SetPhotoFailed(job.Index);
    const qsizetype total = context.Held.Photos.size(), tried = counts.Made + counts.Failed;
    context.View.SetProgressCount(QStringLiteral("%1/%2").arg(tried).arg(total));
    context.View.SetProgressDone(tried, total);
    context.View.SetCaption(
        QStringLiteral("Made: %1 Fails: %2 Total: %3").arg(counts.Made).arg(counts.Failed).arg(total));
    context.View.Yield();
}

void LogSummary(StepContext& context, const Counts& counts, qsizetype jobs)
{
    if (jobs == 0) {
        context.View.AppendLog(QStringLiteral("No missing thumbnails - nothing to generate."));
        return;
    }
    if (counts.Failed > 0)
        context.View.AppendLog(
            QStringLiteral("%1 thumbnail(s) generated, %2 failed.").arg(counts.Thumbs).arg(counts.Failed));
    else
        context.View.AppendLog(QStringLiteral("%1 thumbnail(s) generated.").arg(counts.Thumbs));
    if (counts.Sharp > 0 || counts.Web > 0)
        context.View.AppendLog(
            QStringLiteral("%1 2x thumb(s) and %2 web copy(ies) written.").arg(counts.Sharp).arg(counts.Web));
    QStringList further;
    for (const auto& [count, format] :
         {std::pair{counts.Webp, OutputFormat::Kind::Webp}, {counts.Avif, OutputFormat::Kind::Avif}})
        if (count > 0)
            further << QStringLiteral("%1 %2").arg(count).arg(OutputFormat::DisplayName(format));
    if (!further.isEmpty())
        context.View.AppendLog(further.join(QStringLiteral(" and ")) + QStringLiteral(" file(s) written."));
}

// Opens the folder of an area, making it when missing; a failure is one line for the whole step.
bool OpenArea(StepContext& context, SiteFiles::Area area)
{
    const Status opened = context.Files.OpenArea(area, true);
    if (!opened)
        context.LogFailure(QString(), opened.Error() == ELOOP ? QStringLiteral("write") : QStringLiteral("create"),
                           context.PathOf(SiteFiles::AreaPath(area)), opened.Text());
    else
        context.RemoveLeftovers(area);
    return bool(opened);
}

// The outputs' data and names go to disk all at once; then the indexes of a step that ran to its
// end note them (after a stop the folder holds only the thumbnails logged).
void Flush(StepContext& context, bool wrote)
{
    const bool noteIndexes = context.Held.ThumbRecordsFresh && context.Files.IndexesChanged();
    if (!wrote && !noteIndexes)
        return;
    const Status synced = context.Files.SyncAll();
    if (!synced)
        context.LogFailure(QString(), QStringLiteral("flush"), context.PathOf(QStringLiteral("thumbs")), synced.Text());
    else if (noteIndexes)
        context.Files.SaveIndexes();
}

// Adds the JPEG to the job when jpegWanted, and the same file in each further format the site
// asks for when it must be made. We always record those, so one without a record is not ours.
void AddInEachFormat(const StepContext& context, Job& job, const PhotoOutputs::Wanted& jpeg, bool jpegWanted)
{
    if (jpegWanted)
        job.Request.Files.push_back(jpeg);
    for (const OutputFormat::Kind format : context.Options.WebFormats) {
        PhotoOutputs::Wanted file = jpeg;
        file.Format = format;
        file.Name = SiteRules::InFormat(jpeg.Name, format);
        if (Needs(context, file, job.Index, false))
            job.Request.Files.push_back(file);
    }
}

// The sides of the photo's web copies: those asked for; for a HEIC/HEIF photo, which browsers
// cannot show, one at HeifWebSide when none are.
QList<int> WebSidesOf(const StepContext& context, const QString& photo)
{
    const QList<int>& asked = context.Options.WebSides;
    return asked.isEmpty() && SiteRules::IsHeifName(photo) ? QList<int>{SiteRules::HeifWebSide} : asked;
}

PhotoOutputs::Wanted WantedFile(Role kind, const QString& name, QSize box)
{
    switch (kind) {
    case Role::Thumb: return {kind, SiteFiles::Area::Thumbs, name, box};
    case Role::Sharp: return {kind, SiteFiles::Area::Sharp, name, box * 2};
    case Role::Web: return {kind, SiteFiles::Area::Web, name, box};
    }
    return {};
}
} // namespace

std::optional<QSize> ReadThumbBox(StepContext& context)
{
    const QString widthText = context.View.ThumbWidthText(), heightText = context.View.ThumbHeightText();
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
    context.LogFailure(QString(), QStringLiteral("make thumbnails"),
                       QStringLiteral("- ") + wrong.join(QStringLiteral(" and ")) + must +
                           QStringLiteral(" from 1 to 10,000."));
    return std::nullopt;
}

QList<Job> Plan(const StepContext& context, QSize box, QList<std::optional<OutputRecord::Record>>* thumbRecords)
{
    const HeldList& held = context.Held;
    const SiteFiles& files = context.Files;
    const QList<bool>& shares = held.SharesPlain;
    // Every photo has a thumbnail name: the workers look at them all at once.
    const std::vector<SiteFiles::Output> thumbFiles =
        files.ReadOutputs(SiteFiles::Area::Thumbs, held.ThumbNames, context.Options.Workers);
    QList<Job> jobs;
    if (thumbRecords)
        thumbRecords->reserve(held.Photos.size());
    for (qsizetype i = 0; i < held.Photos.size(); ++i) {
        Job job{i, false, {held.Photos[i], {}}};
        const auto thumb = WantedFile(Role::Thumb, held.ThumbNames[i], box);
        const SiteFiles::Output& thumbFile = thumbFiles[std::size_t(i)];
        job.Thumb = Needs(context, thumbFile, thumb, i, !PlainNameUnsure(context, i, shares));
        if (thumbRecords)
            thumbRecords->append(thumbFile.Record);
        AddInEachFormat(context, job, thumb, job.Thumb);
        // A thumbnail made now takes its 2x along, from the same decode.
        const auto sharp = WantedFile(Role::Sharp, held.ThumbNames[i], box);
        if (files.AreaOpen(SiteFiles::Area::Sharp))
            AddInEachFormat(context, job, sharp, job.Thumb || Needs(context, sharp, i, true));
        const QList<int> sides = WebSidesOf(context, held.Photos[i]);
        for (const int side : files.AreaOpen(SiteFiles::Area::Web) ? sides : QList<int>()) {
            const QString name = SiteRules::WebCopyName(held.Photos[i], side, sides.last());
            const auto web = WantedFile(Role::Web, name, QSize(side, side));
            AddInEachFormat(context, job, web, Needs(context, web, i, true));
        }
        if (!job.Request.Files.empty())
            jobs.append(job);
    }
    return jobs;
}

void Run(StepContext& context)
{
    context.Held.ThumbRecordsFresh = false;
    if (!ScanStep::EnsureScanned(context))
        return;
    const std::optional<QSize> box = ReadThumbBox(context);
    if (!box || !OpenArea(context, SiteFiles::Area::Thumbs))
        return;
    if (context.Options.SharpThumbs)
        OpenArea(context, SiteFiles::Area::Sharp);
    if (!context.Options.WebSides.isEmpty() ||
        std::any_of(context.Held.Photos.cbegin(), context.Held.Photos.cend(), SiteRules::IsHeifName))
        OpenArea(context, SiteFiles::Area::Web);
    if (ScanStep::RefreshIdentities(context))
        SiteFacts::Update(context); // captions and sizes of photos changed since the scan
    context.Held.ThumbRecords.clear();
    // Before thumbs.js records who has which name.
    const QList<Job> jobs = Plan(context, *box, &context.Held.ThumbRecords);
    SiteScripts::UpdateThumbsScript(context);
    modExif::InitGdiPlus(); // here, before the workers decode
    // Workers make the files; this thread logs, counts and shows them in list order.
    MemoryBudget budget(context.Options.MemoryBytes);
    const PhotoOutputs::Shared shared{&budget, &context.StopRequested, context.Options.PhotoFormats};
    auto work = [&](qsizetype i) { return PhotoOutputs::Write(context.Files, jobs[i].Request, shared); };
    Counts counts;
    auto commit = [&](qsizetype i, const PhotoOutputs::Outcome& outcome) { Commit(context, jobs[i], outcome, counts); };
    const qsizetype done =
        OrderedPool(context.Options.Workers).Run(jobs.size(), work, commit, context.StopRequested) - counts.Abandoned;
    context.ClearProgress();
    context.Held.ThumbRecordsFresh = done == jobs.size();
    // A photo a stop ended between its files may have named some of them: flush those too.
    Flush(context, counts.Written() > 0 || counts.Abandoned > 0);
    SiteScripts::UpdateExtrasScript(context);
    SiteScripts::UpdateCaptionsScript(context);
    ScanStep::ShowList(context);
    if (!context.LogStopped(done, jobs.size()))
        LogSummary(context, counts, jobs.size());
}

} // namespace ThumbnailStep
