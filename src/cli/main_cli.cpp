// quillfen-cli: runs the site steps on one folder, as the window's buttons would.

#include "cli/CliView.h"
#include "cli/SignalStop.h"
#include "cli/SiteWatcher.h"
#include "site/SiteRules.h"
#include "site/SiteUpdater.h"
#include "util/fso.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <optional>

namespace {
const QStringList KnownSteps = {"scan", "thumbs", "orientations", "files", "all", "prune"};

int UsageError(const QCommandLineParser& parser, const QString& message)
{
    std::fprintf(stderr, "quillfen-cli: %s\n\n%s", qUtf8Printable(message), qUtf8Printable(parser.helpText()));
    return 2;
}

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

// A worker count: a whole number from 1 to 1024; 0 when the text is not one.
int WorkerCount(const QString& text)
{
    bool ok = false;
    const int count = text.toInt(&ok);
    return ok && count >= 1 && count <= 1024 ? count : 0;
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
} // namespace

int main(int argc, char** argv)
{
    // Over a file-size limit a write fails with EFBIG and is logged, instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillfen-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLFEN_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Updates the thumbnails, orientations.js and the FILES blocks "
                                                    "of a photo site folder."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Thumbnail box width (default 200)."),
                                   QStringLiteral("TEXT"), QStringLiteral("200"));
    const QCommandLineOption height(QStringLiteral("height"), QStringLiteral("Thumbnail box height (default 200)."),
                                    QStringLiteral("TEXT"), QStringLiteral("200"));
    const QCommandLineOption refresh(QStringLiteral("refresh"),
                                     QStringLiteral("Also remake thumbnails older than their photo or of another size "
                                                    "than the box gives."));
    const QCommandLineOption dryRun(
        QStringLiteral("dry-run"),
        QStringLiteral("With prune only: print the thumbnails it would remove, remove nothing."));

    const QCommandLineOption jobs(QStringLiteral("jobs"),
                                  QStringLiteral("Worker threads for thumbnails and orientations, 1 to 1024 "
                                                 "(default: the machine's cores, %1).")
                                      .arg(QThread::idealThreadCount()),
                                  QStringLiteral("N"), QString::number(QThread::idealThreadCount()));
    const QCommandLineOption hidpi(QStringLiteral("hidpi"),
                                   QStringLiteral("Also write each thumbnail at twice the box (thumbs/2x/...)."));
    const QCommandLineOption web(QStringLiteral("web"),
                                 QStringLiteral("Also write web/<photo>.jpg fitting SIZE x SIZE (1 to 10000), upright, "
                                                "for the slideshow; several sizes (1024,2048) let each screen load "
                                                "the copy nearest its size."),
                                 QStringLiteral("SIZE"));
    const QCommandLineOption watch(QStringLiteral("watch"),
                                   QStringLiteral("Run the steps, then again a second after each change of the "
                                                  "folder's photos settles, until SIGINT or SIGTERM."));
    parser.addOptions({width, height, refresh, dryRun, jobs, hidpi, web, watch});
    parser.addPositionalArgument(QStringLiteral("SITE_FOLDER"), QStringLiteral("The folder that holds the site."));
    parser.addPositionalArgument(QStringLiteral("STEP"),
                                 QStringLiteral("scan, thumbs, orientations, files, all or prune (default: all)."),
                                 QStringLiteral("[STEP ...]"));

    if (!parser.parse(RawArguments(argc, argv)))
        return UsageError(parser, parser.errorText());
    // --help-all is offered by the parser's help option too; there are no further options to show.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qUtf8Printable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("quillfen-cli %s\n", QUILLFEN_VERSION);
        return 0;
    }
    QStringList steps = parser.positionalArguments();
    if (steps.isEmpty())
        return UsageError(parser, QStringLiteral("missing SITE_FOLDER"));
    const QString folder = steps.takeFirst();
    for (const QString& step : steps)
        if (!KnownSteps.contains(step))
            return UsageError(parser, QStringLiteral("unknown step '%1'").arg(step));
    if (steps.isEmpty())
        steps << QStringLiteral("all");
    if (parser.isSet(dryRun) && steps.count(QStringLiteral("prune")) != steps.size())
        return UsageError(parser, QStringLiteral("--dry-run goes with the prune step only"));
    const int workers = WorkerCount(parser.value(jobs));
    if (workers == 0)
        return UsageError(
            parser, QStringLiteral("--jobs takes a whole number from 1 to 1024, not '%1'").arg(parser.value(jobs)));
    const std::optional<QList<int>> webSides =
        parser.isSet(web) ? SiteRules::WebSides(parser.value(web)) : std::optional<QList<int>>(QList<int>());
    if (!webSides)
        return UsageError(parser, QStringLiteral("--web SIZE must be a whole number from 1 to 10000 (or several, "
                                                 "separated by commas)"));

    CliView view(folder, parser.value(width), parser.value(height));
    SiteUpdater updater(view, SiteUpdater::DefaultTemplateFolder());
    updater.SetRefresh(parser.isSet(refresh));
    updater.SetSharpThumbs(parser.isSet(hidpi));
    updater.SetWebSides(*webSides);
    updater.SetWorkerCount(workers);
    SignalStop signalStop(updater);
    auto runSteps = [&] {
        for (const QString& step : steps) {
            if (updater.StopBefore(StepCaption(step)))
                break;
            RunStep(updater, step, parser.isSet(dryRun));
        }
    };
    bool watched = true;
    if (parser.isSet(watch)) {
        updater.SetRemakeEdited(true); // a photo edited while watched gets its outputs remade
        watched = SiteWatcher(updater, view, SiteUpdater::ResolveFolderText(folder), runSteps).Run();
    } else {
        runSteps();
    }
    // After a clean stop, the status a shell expects of a program ended by that signal.
    if (signalStop.Signal() != 0)
        return 128 + signalStop.Signal();
    return updater.FailureCount() > 0 || !watched ? 1 : 0;
}
