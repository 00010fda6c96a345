// quillfen-cli: runs the site steps on one folder, as the window's buttons would.

#include "cli/CliView.h"
#include "site/SiteUpdater.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>

namespace {
const QStringList KnownSteps = {"scan", "thumbs", "orientations", "files", "all", "prune"};

int UsageError(const QCommandLineParser& parser, const QString& message)
{
    std::fprintf(stderr, "quillfen-cli: %s\n\n%s", qUtf8Printable(message), qUtf8Printable(parser.helpText()));
    return 2;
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
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                    QStringLiteral("prune: print the thumbnails it would remove, remove nothing."));
    parser.addOptions({width, height, refresh, dryRun});
    parser.addPositionalArgument(QStringLiteral("SITE_FOLDER"), QStringLiteral("The folder that holds the site."));
    parser.addPositionalArgument(QStringLiteral("STEP"),
                                 QStringLiteral("scan, thumbs, orientations, files, all or prune (default: all)."),
                                 QStringLiteral("[STEP ...]"));

    if (!parser.parse(QCoreApplication::arguments()))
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

    CliView view(folder, parser.value(width), parser.value(height));
    SiteUpdater updater(view, SiteUpdater::DefaultTemplateFolder());
    updater.SetRefresh(parser.isSet(refresh));
    for (const QString& step : steps)
        RunStep(updater, step, parser.isSet(dryRun));
    return updater.FailureCount() > 0 ? 1 : 0;
}
