// SPDX-License-Identifier: GPL-2.0-or-later
// PagesStep: reading and seeding each page through the site's files (links only by the owner
// rule), the splice of the block, and one log line for each page's one outcome.

#include "site/PagesStep.h"

#include "site/ScanStep.h"
#include "site/SiteFacts.h"
#include "site/SiteRules.h"
#include "site/SiteScripts.h"
#include "util/fso.h"
#include "util/modUtil.h"

using SiteRules::LogSafe;

namespace PagesStep {

namespace {
const QStringList PageNames = {QStringLiteral("index.html"), QStringLiteral("slideshow.html")};

// A page as the update finds it: its bytes, or why there are none.
struct Page {
    enum { Read, NoTemplate, Failed } State = Failed;
    QByteArray Bytes;
};

// The page's bytes, seeded from its template when it is missing; a page that can be neither
// read nor seeded has been logged once, with the reason.
Page ReadOrSeed(StepContext& context, const QString& page)
{
    std::optional<QByteArray> bytes;
    if (const Status read = context.Files.ReadPage(page, &bytes); !read) {
        context.LogFailure(QString(), QStringLiteral("read"), context.PathOf(page), read.Text());
        return {};
    }
    if (bytes)
        return {Page::Read, *bytes};
    const QString templatePath = fso::JoinPath(context.TemplateFolder, page);
    if (!fso::FileExists(templatePath)) {
        context.View.AppendLog(QStringLiteral("No ") + page + QStringLiteral(" in site folder and no template at ") +
                               LogSafe(templatePath) + QStringLiteral(" - skipping."));
        return {Page::NoTemplate, {}};
    }
    QByteArray seed;
    Status written = modUtil::ReadTextFile(templatePath, &seed);
    if (written)
        written = context.Files.WritePage(page, seed, nullptr);
    if (!written) {
        context.LogFailure(QString(), QStringLiteral("seed"), page + QStringLiteral(" from template"), written.Text());
        return {};
    }
    context.View.AppendLog(QStringLiteral("Seeded ") + page + QStringLiteral(" from template."));
    return {Page::Read, seed};
}

void LogMarkersMissing(StepContext& context, const QString& page)
{
    context.LogFailure(QString(), QStringLiteral("update"),
                       page + QStringLiteral(" - FILES:BEGIN/END markers not found. See README."));
}

void UpdatePage(StepContext& context, const QString& page, const QByteArray& bytes, const QByteArray& block)
{
    const std::optional<SiteRules::BlockSpan> span = SiteRules::FilesBlockSpan(bytes);
    if (!span) {
        LogMarkersMissing(context, page);
        return;
    }
    QString keptNote;
    // A page whose block is already current is left alone, times and all: compared in place.
    if (QByteArrayView(bytes).sliced(span->Begin, span->End - span->Begin) != block) {
        const QByteArray updated = SiteRules::SpliceFilesBlock(bytes, block).value();
        if (const Status written = context.Files.WritePage(page, updated, &keptNote); !written) {
            context.LogFailure(QString(), QStringLiteral("write"), context.PathOf(page), written.Text());
            return;
        }
    }
    context.LogKeptNote(keptNote, context.PathOf(page));
    context.View.AppendLog(page + QStringLiteral(" FILES array updated."));
}

void LogUnpublishableNames(StepContext& context)
{
    // A page cannot address a file whose name is not valid UTF-8, so it stays out of them.
    for (const QString& name : context.Held.Photos)
        if (fso::HasUndecodableBytes(name))
            context.LogFailure(SubLine, QStringLiteral("list"), name + QStringLiteral(" in the pages"),
                               QStringLiteral("its name is not valid UTF-8; rename it"));
}
} // namespace

QByteArray BuildFilesBlock(const StepContext& context)
{
    QStringList names;
    for (const qsizetype i : SiteFacts::PublishedOrder(context))
        names << context.Held.Photos[i];
    names.removeIf(fso::HasUndecodableBytes);
    return SiteRules::BuildFilesBlock(names);
}

void Run(StepContext& context)
{
    if (!ScanStep::EnsureScanned(context))
        return;
    const QByteArray block = BuildFilesBlock(context);
    LogUnpublishableNames(context);
    context.RemoveLeftovers(SiteFiles::Area::Site);
    // The scripts the pages load are there whatever steps ran, so no page asks for a missing one.
    (void)context.Files.OpenArea(SiteFiles::Area::Thumbs, false);
    if (context.Options.SharpThumbs)
        (void)context.Files.OpenArea(SiteFiles::Area::Sharp, false);
    SiteScripts::UpdateThumbsScript(context, SiteScripts::Scope::Missing);
    SiteScripts::UpdateExtrasScript(context, SiteScripts::Scope::Missing);
    SiteScripts::UpdateCaptionsScript(context, SiteScripts::Scope::Missing);
    QList<Page> pages;
    for (const QString& page : PageNames)
        pages << ReadOrSeed(context, page);
    for (qsizetype i = 0; i < PageNames.size(); ++i) {
        if (pages[i].State == Page::Read)
            UpdatePage(context, PageNames[i], pages[i].Bytes, block);
        else if (pages[i].State == Page::NoTemplate) { // no page and nothing to seed it from
            context.View.AppendLog(LogSafe(context.PathOf(PageNames[i])) + QStringLiteral(" not found."));
            LogMarkersMissing(context, PageNames[i]);
        }
    }
}

} // namespace PagesStep
