// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A throw-away site for the step tests: a site folder, a template folder, a recording view
// and the updater working on them.

#include "RecordingView.h"
#include "site/SiteUpdater.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

struct Site {
    QTemporaryDir root;
    QString folder = root.filePath("site");
    QString templates = root.filePath("templates");
    RecordingView view;
    SiteUpdater updater{view, templates};

    /// A site folder holding the named files, each with the content "x", in a new folder
    /// under tempRoot.
    explicit Site(const QStringList& files = {}, const QString& tempRoot = QDir::tempPath())
        : root(tempRoot + QStringLiteral("/site-XXXXXX"))
    {
        QDir().mkpath(folder);
        QDir().mkpath(templates);
        for (const QString& name : files)
            WriteBytes(Path(name), "x");
        view.folder = folder;
    }
    QString Path(const QString& name) const { return folder + "/" + name; }
};
