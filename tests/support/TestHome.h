// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A throw-away home folder for a test: HOME and XDG_CONFIG_HOME point into it, so the
// Desktop, Documents and the settings files are the test's own, never the user's.

#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestHome {
public:
    TestHome()
    {
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", Path(QStringLiteral(".config")).toLocal8Bit());
        MakeFolder(QStringLiteral(".config"));
        MakeFolder(QStringLiteral("Desktop"));
        MakeFolder(QStringLiteral("Documents"));
    }

    /// The home folder itself.
    QString Root() const { return m_dir.path(); }

    /// The path of relative inside the home folder.
    QString Path(const QString& relative) const { return m_dir.path() + u'/' + relative; }

    QString Desktop() const { return Path(QStringLiteral("Desktop")); }
    QString Documents() const { return Path(QStringLiteral("Documents")); }

    /// Makes the folder (and its parents) and returns its path.
    QString MakeFolder(const QString& relative) const
    {
        const QString path = Path(relative);
        if (!QDir().mkpath(path))
            qFatal("cannot make %s", qPrintable(path));
        return path;
    }

    /// Makes an empty file and returns its path.
    QString MakeFile(const QString& relative) const
    {
        const QString path = Path(relative);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot make %s", qPrintable(path));
        return path;
    }

    /// The text the settings store holds for the folder browser's key, or "<none>".
    static QString Stored(const QString& application, const QString& key)
    {
        return SettingsStore::GetSetting(application, QStringLiteral("frmDlg"), key, QStringLiteral("<none>"));
    }

private:
    QTemporaryDir m_dir;
};
