// SPDX-License-Identifier: GPL-2.0-or-later
// Reads quillfen-cli's arguments into CliOptions, with the usage it prints on a mistake.

#include "cli/CliOptions.h"

#include "site/SiteRules.h"

#include <QCommandLineParser>
#include <QThread>

#include <optional>

namespace {
// Turns the argument list into a CliParse holding either filled-in options or an outcome with the
// text to print. ParseCliArguments registers the options, has QCommandLineParser split the
// arguments and answers help and version before it checks anything else. ReadSteps and then
// ReadSettings fill one shared CliOptions, the latter with the help of ReadWebSettings and
// ReadPageSettings. Each reader returns an empty string to go on or a message to stop; the first
// message ends the reading and goes to UsageError, which drops whatever was filled in by then.
const QStringList KnownSteps = {"scan", "thumbs", "orientations", "files", "all", "prune"};

// The parser's options, kept together so reading them finds each by the same object.
struct OptionSet {
    QCommandLineOption Width{QStringLiteral("width"), QStringLiteral("Thumbnail box width (default 200)."),
                             QStringLiteral("TEXT"), QStringLiteral("200")};
    QCommandLineOption Height{QStringLiteral("height"), QStringLiteral("Thumbnail box height (default 200)."),
                              QStringLiteral("TEXT"), QStringLiteral("200")};
    QCommandLineOption Refresh{QStringLiteral("refresh"),
                               QStringLiteral("Also remake thumbnails older than their photo or of another size "
                                              "than the box gives.")};
    QCommandLineOption DryRun{QStringLiteral("dry-run"),
                              QStringLiteral("With prune only: print the thumbnails it would remove, remove nothing.")};
    // The thread count goes into both the help text and the default value, so what the help states
    // is what a run without --jobs uses. That default passes through WorkerCount like typed text.
    QCommandLineOption Jobs{QStringLiteral("jobs"),
                            QStringLiteral("Worker threads for thumbnails and orientations, 1 to 1024 "
                                           "(default: the machine's cores, %1).")
                                .arg(QThread::idealThreadCount()),
                            QStringLiteral("N"), QString::number(QThread::idealThreadCount())};
    QCommandLineOption Hidpi{QStringLiteral("hidpi"),
                             QStringLiteral("Also write each thumbnail at twice the box (thumbs/2x/...).")};
    // Has no default value, so ReadWebSettings asks isSet first; an absent --web means no web
    // copies rather than a bad size.
    QCommandLineOption Web{QStringLiteral("web"),
                           QStringLiteral("Also write web/<photo>.jpg fitting SIZE x SIZE (1 to 10000), upright, "
                                          "for the slideshow; several sizes (1024,2048) let each screen load "
                                          "the copy nearest its size."),
                           QStringLiteral("SIZE")};
    QCommandLineOption WebFormats{QStringLiteral("web-formats"),
                                  QStringLiteral("Also write every thumbnail, 2x thumbnail and web copy as WebP, AVIF "
                                                 "or both (webp,avif), which the pages offer before the JPEG."),
                                  QStringLiteral("LIST")};
    QCommandLineOption Formats{QStringLiteral("formats"),
                               QStringLiteral("Also take HEIC/HEIF, WebP or AVIF photos (any of heic,webp,avif); "
                                              "a HEIC photo always gets a web copy, which the pages show."),
                               QStringLiteral("LIST")};
    // The 128 stands in the help text only and is not given to the parser as a default. Without
    // --memory, ReadSettings leaves MemoryMiB as CliOptions initialised it, so the two must be
    // kept in step.
    QCommandLineOption Memory{QStringLiteral("memory"),
                              QStringLiteral("The memory all workers may hold at once for their photos, in MiB "
                                             "(1 to 1000000; default 128)."),
                              QStringLiteral("MiB")};
    QCommandLineOption Captions{QStringLiteral("captions"),
                                QStringLiteral("Publish each photo's caption (from NAME.txt beside it, else its XMP, "
                                               "EXIF or IPTC description) in captions.js for the pages.")};
    QCommandLineOption Order{QStringLiteral("order"),
                             QStringLiteral("The order the pages list the photos in: name (default) or taken "
                                            "(the date each was taken, those without one after)."),
                             QStringLiteral("ORDER"), QStringLiteral("name")};
    QCommandLineOption WebOnly{QStringLiteral("web-only"),
                               QStringLiteral("With web copies, the pages link the web copies only, never the "
                                              "photos themselves (whose metadata may tell where they were taken).")};
    QCommandLineOption Watch{QStringLiteral("watch"),
                             QStringLiteral("Run the steps, then again a second after each change of the "
                                            "folder's photos settles, until SIGINT or SIGTERM.")};
};

void Describe(QCommandLineParser& parser, const OptionSet& options)
{
    parser.setApplicationDescription(QStringLiteral("Updates the thumbnails, orientations.js and the FILES blocks "
                                                    "of a photo site folder."));
    parser.addHelpOption();
    parser.addVersionOption();
    // An option added to OptionSet must be listed here too, otherwise the parser rejects it on the
    // command line as unknown.
    parser.addOptions({options.Width, options.Height, options.Refresh, options.DryRun, options.Jobs, options.Hidpi,
                       options.Web, options.WebFormats, options.Formats, options.Memory, options.Watch,
                       options.Captions, options.Order, options.WebOnly});
    parser.addPositionalArgument(QStringLiteral("SITE_FOLDER"), QStringLiteral("The folder that holds the site."));
    // Positional arguments are declared for the help text only; the parser does not enforce them,
    // which is why ReadSteps checks for the folder and the step names itself.
    parser.addPositionalArgument(QStringLiteral("STEP"),
                                 QStringLiteral("scan, thumbs, orientations, files, all or prune (default: all)."),
                                 QStringLiteral("[STEP ...]"));
}

// Starts from a fresh CliParse, so no half-read options travel with the error. The parser must
// have been through Describe, since its help text follows the message.
CliParse UsageError(const QCommandLineParser& parser, const QString& message)
{
    CliParse parse;
    parse.Result = CliParse::Outcome::UsageError;
    parse.Text = QStringLiteral("quillfen-cli: %1\n\n%2").arg(message, parser.helpText());
    return parse;
}

// A worker count: a whole number from 1 to 1024; 0 when the text is not one.
int WorkerCount(const QString& text)
{
    bool ok = false;
    const int count = text.toInt(&ok);
    // Zero can serve as the failure value because it lies outside the accepted range: "8" gives 8,
    // while "0", "1025" and "4x" all give 0.
    return ok && count >= 1 && count <= 1024 ? count : 0;
}

// The folder and the steps; "" when they are fine, else the usage error's message.
QString ReadSteps(const QCommandLineParser& parser, const OptionSet& set, CliOptions& options)
{
    options.Steps = parser.positionalArguments();
    if (options.Steps.isEmpty())
        return QStringLiteral("missing SITE_FOLDER");
    // Takes the folder off the front so that only steps remain: "site scan files" leaves Folder
    // "site" and Steps scan, files, in the order typed.
    options.Folder = options.Steps.takeFirst();
    // The comparison is exact and case-sensitive, so "Scan" is refused. Repeated steps are kept.
    for (const QString& step : options.Steps)
        if (!KnownSteps.contains(step))
            return QStringLiteral("unknown step '%1'").arg(step);
    // Must come before the --dry-run test. With no step given the list holds "all", so prune
    // counts 0 against a size of 1 and --dry-run is refused; an empty list would compare 0 with 0
    // and let it through.
    if (options.Steps.isEmpty())
        options.Steps << QStringLiteral("all");
    options.DryRun = parser.isSet(set.DryRun);
    // True as soon as one step is not prune: "prune scan" counts 1 of 2 and fails, "prune prune"
    // counts 2 of 2 and passes.
    if (options.DryRun && options.Steps.count(QStringLiteral("prune")) != options.Steps.size())
        return QStringLiteral("--dry-run goes with the prune step only");
    return {};
}

// The web copies' sides and the further formats; "" when they are fine, else the usage error's message.
QString ReadWebSettings(const QCommandLineParser& parser, const OptionSet& set, CliOptions& options)
{
    // An empty optional means the text could not be read, while an optional holding an empty list
    // means --web was not given. The two must stay distinct, as only the first is an error.
    const std::optional<QList<int>> webSides =
        parser.isSet(set.Web) ? SiteRules::WebSides(parser.value(set.Web)) : std::optional<QList<int>>(QList<int>());
    if (!webSides)
        return QStringLiteral("--web SIZE must be a whole number from 1 to 10000 (or several, separated by commas)");
    options.WebSides = *webSides;
    const QString formats = parser.value(set.WebFormats);
    const auto webFormats = parser.isSet(set.WebFormats)
                                ? SiteRules::WebFormats(formats)
                                : std::optional<QList<OutputFormat::Kind>>(QList<OutputFormat::Kind>());
    if (!webFormats)
        return QStringLiteral("--web-formats takes webp, avif or webp,avif, not '%1'").arg(formats);
    options.WebFormats = *webFormats;
    const QString photoText = parser.value(set.Formats);
    // Without --formats a default ImageFormats is used, which still counts as a value in the test
    // below; only text that PhotoFormats refuses leads to the message.
    const auto photoFormats = parser.isSet(set.Formats) ? SiteRules::PhotoFormats(photoText) : ImageFormats();
    if (!photoFormats)
        return QStringLiteral("--formats takes any of heic, webp and avif (heic,webp,avif), not '%1'").arg(photoText);
    options.PhotoFormats = *photoFormats;
    return {};
}

// What the pages publish: captions, order, web copies only; "" when fine, else the usage error's message.
QString ReadPageSettings(const QCommandLineParser& parser, const OptionSet& set, CliOptions& options)
{
    options.Captions = parser.isSet(set.Captions);
    options.WebOnly = parser.isSet(set.WebOnly);
    const QString order = parser.value(set.Order);
    // An absent --order yields the option's default "name", so it needs no isSet test. The match
    // is exact: "Taken" is an error.
    if (order != u"name" && order != u"taken")
        return QStringLiteral("--order takes name or taken, not '%1'").arg(order);
    options.TakenOrder = order == u"taken";
    return {};
}

// The sizes, workers and switches; "" when they are fine, else the usage error's message.
QString ReadSettings(const QCommandLineParser& parser, const OptionSet& set, CliOptions& options)
{
    options.Workers = WorkerCount(parser.value(set.Jobs));
    if (options.Workers == 0)
        return QStringLiteral("--jobs takes a whole number from 1 to 1024, not '%1'").arg(parser.value(set.Jobs));
    // Keeps the first message found: a bad --jobs is reported before a bad --web, and that before
    // a bad --memory or --order.
    if (QString error = ReadWebSettings(parser, set, options); !error.isEmpty())
        return error;
    // The isSet guard is needed because the option has no default: its value would be an empty
    // string, which toLongLong fails on, making every run without --memory an error.
    if (parser.isSet(set.Memory)) {
        bool ok = false;
        options.MemoryMiB = parser.value(set.Memory).toLongLong(&ok);
        if (!ok || options.MemoryMiB < 1 || options.MemoryMiB > 1'000'000)
            return QStringLiteral("--memory takes a whole number of MiB from 1 to 1000000, not '%1'")
                .arg(parser.value(set.Memory));
    }
    // The box sizes are passed on as typed, with no check here, so a mistake in them is not a
    // usage error at this stage.
    options.WidthText = parser.value(set.Width);
    options.HeightText = parser.value(set.Height);
    options.Refresh = parser.isSet(set.Refresh);
    options.SharpThumbs = parser.isSet(set.Hidpi);
    options.Watch = parser.isSet(set.Watch);
    return ReadPageSettings(parser, set, options);
}
} // namespace

CliParse ParseCliArguments(const QStringList& arguments)
{
    const OptionSet set;
    QCommandLineParser parser;
    Describe(parser, set);
    // Uses parse rather than process, which would print and exit by itself; here the caller gets
    // the outcome instead. The first element of the arguments is taken as the program name and
    // skipped.
    if (!parser.parse(arguments))
        return UsageError(parser, parser.errorText());
    CliParse parse;
    // --help-all is offered by the parser's help option too; there are no further options to show.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        // Answered before ReadSteps, so --help works without a folder. It also wins when --version
        // is given as well.
        parse.Result = CliParse::Outcome::Help;
        parse.Text = parser.helpText();
        return parse;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        parse.Result = CliParse::Outcome::Version;
        parse.Text = QStringLiteral("quillfen-cli %1\n").arg(QStringLiteral(QUILLFEN_VERSION));
        return parse;
    }
    QString error = ReadSteps(parser, set, parse.Options);
    // Settings are read only once the folder and steps are fine, so a missing folder is reported
    // ahead of a bad option value.
    if (error.isEmpty())
        error = ReadSettings(parser, set, parse.Options);
    // On success Result is not assigned here; it keeps the value a new CliParse starts with.
    return error.isEmpty() ? parse : UsageError(parser, error);
}
