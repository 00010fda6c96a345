#pragma once
// A throw-away site for the step tests: a site folder, a template folder, a recording view
// and the updater working on them, plus whole-file byte helpers.

#include "RecordingView.h"
#include "site/SiteUpdater.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct Site {
    QTemporaryDir root;
    QString folder = root.filePath("site");
    QString templates = root.filePath("templates");
    RecordingView view;
    SiteUpdater updater{view, templates};

    /// A site folder holding the named files, each with the content "x".
    explicit Site(const QStringList& files = {})
    {
        QDir().mkpath(folder);
        QDir().mkpath(templates);
        for (const QString& name : files)
            WriteBytes(Path(name), "x");
        view.folder = folder;
    }
    QString Path(const QString& name) const { return folder + "/" + name; }
};
