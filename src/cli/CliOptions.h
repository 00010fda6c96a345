// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What quillfen-cli was asked to do, read from its arguments before anything runs: the steps
// and their settings, or help, the version or a usage error to print. Every check is made here,
// so a usage error prints nothing on standard output and changes nothing on disk.

#include "imaging/OutputFormat.h"
#include "imaging/codec/ImageFormat.h"

#include <QList>
#include <QString>
#include <QStringList>

/// The steps to run and how, as the arguments give them.
struct CliOptions {
    QString Folder;
    QStringList Steps; // in the order given; "all" when none was
    QString WidthText = QStringLiteral("200");
    QString HeightText = QStringLiteral("200");
    bool Refresh = false;
    bool DryRun = false; // prune lists what it would remove and removes nothing
    bool SharpThumbs = false;
    bool Watch = false;
    int Workers = 1;
    QList<int> WebSides;                  // ascending; none: no web copies
    QList<OutputFormat::Kind> WebFormats; // beside JPEG; none: JPEG alone
    ImageFormats PhotoFormats;            // photos read beside JPEG and PNG; none: those two alone
    qint64 MemoryMiB = 0;                 // 0: the core's own budget
    bool Captions = false;                // captions.js from NAME.txt files and the photos' metadata
    bool TakenOrder = false;              // --order taken: the pages list the photos by taken date
    bool WebOnly = false;                 // the pages link web copies only, never the photos
};

/// The arguments read: options to run, or a text to print and the status to exit with.
struct CliParse {
    enum class Outcome { Run, Help, Version, UsageError };
    Outcome Result = Outcome::Run;
    CliOptions Options;
    QString Text; // help or version for standard output; a usage error for standard error

    /// The exit status of an outcome that does not run: 0 for help and version, 2 for a usage error.
    int ExitStatus() const { return Result == Outcome::UsageError ? 2 : 0; }
};

/// Reads the arguments (the program's name first), with QCoreApplication already made.
CliParse ParseCliArguments(const QStringList& arguments);
