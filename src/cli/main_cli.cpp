// SPDX-License-Identifier: GPL-2.0-or-later
// quillfen-cli: runs the site steps on one folder, as the window's buttons would.

#include "cli/CliOptions.h"
#include "cli/CliView.h"
#include "cli/SignalStop.h"
#include "cli/SiteWatcher.h"
#include "site/SiteUpdater.h"
#include "util/fso.h"

#include <QCoreApplication>
#include <QMap>
#include <csignal>
#include <cstdio>

namespace {
// The button that runs a step, as a stop line names it.
QString StepCaption(const QString& step)
{
    static const QMap<QString, QString> captions = {{"scan", "Scan"},
                                                    {"thumbs", "Generate Missing Thumbs"},
                                                    {"orientations", "Update orientations.js"},
                                                    {"files", "Update FILES Arrays"},
                                                    {"all", "Run All"},
                                                    {"prune", "prune"}};
    return captions.value(step);
}

// The arguments as given: a folder name that is not valid UTF-8 keeps its bytes.
QStringList RawArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << fso::DecodeName(QByteArray(argv[i]));
    return arguments;
}

void RunStep(SiteUpdater& updater, const QString& step, bool dryRun)
{
    if (step == u"prune")
        updater.PruneThumbs([dryRun](const QStringList&) { return !dryRun; });
    else if (step == u"scan")
        updater.ScanFolder();
    else if (step == u"thumbs")
        updater.GenerateMissingThumbs();
    else if (step == u"orientations")
        updater.UpdateOrientations();
    else if (step == u"files")
        updater.UpdateFilesArrays();
    else
        updater.RunAll();
}

void RunSteps(SiteUpdater& updater, const CliOptions& options)
{
    for (const QString& step : options.Steps) {
        if (updater.StopBefore(StepCaption(step)))
            break;
        RunStep(updater, step, options.DryRun);
    }
}

// What a run holds (each photo's names, facts and records) goes back to the system with the
// process, which ends right after the run: freeing it piece by piece would only delay the exit.
// Pointed to from here, it stays reachable for leak checkers.
SiteUpdater* HeldToTheExit = nullptr;

// Runs the steps once, or keeps the site current with them; the exit status.
int Run(const CliOptions& options)
{
    CliView view(options.Folder, options.WidthText, options.HeightText);
    HeldToTheExit = new SiteUpdater(view, SiteUpdater::DefaultTemplateFolder());
    SiteUpdater& updater = *HeldToTheExit;
    updater.SetRefresh(options.Refresh);
    updater.SetSharpThumbs(options.SharpThumbs);
    updater.SetWebSides(options.WebSides);
    updater.SetWebFormats(options.WebFormats);
    updater.SetPhotoFormats(options.PhotoFormats);
    updater.SetCaptions(options.Captions);
    updater.SetTakenOrder(options.TakenOrder);
    updater.SetWebOnly(options.WebOnly);
    if (options.MemoryMiB > 0)
        updater.SetMemoryBudget(options.MemoryMiB);
    updater.SetWorkerCount(options.Workers);
    updater.SetRemakeEdited(options.Watch); // a photo edited while watched gets its outputs remade
    SignalStop signalStop(updater);
    bool watched = true;
    if (options.Watch)
        watched = SiteWatcher(updater, view, SiteUpdater::ResolveFolderText(options.Folder), [&] {
                      RunSteps(updater, options);
                  }).Run();
    else
        RunSteps(updater, options);
    // After a clean stop, the status a shell expects of a program ended by that signal.
    if (signalStop.Signal() != 0)
        return 128 + signalStop.Signal();
    return updater.FailureCount() > 0 || !watched ? 1 : 0;
}
} // namespace

int main(int argc, char** argv)
{
    // Over a file-size limit a write fails with EFBIG and is logged, instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillfen-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLFEN_VERSION));
    const CliParse parse = ParseCliArguments(RawArguments(argc, argv));
    if (parse.Result == CliParse::Outcome::Run)
        return Run(parse.Options);
    std::fputs(qUtf8Printable(parse.Text), parse.Result == CliParse::Outcome::UsageError ? stderr : stdout);
    return parse.ExitStatus();
}
