// SPDX-License-Identifier: GPL-2.0-or-later
// The Explorer windows' folder list.

#include "folder_browser/ExplorerPaths.h"

#include "util/fso.h"

namespace ExplorerPaths {

// Reduces the source's shell windows to distinct folder paths. A window must pass the host test
// and have a document, and an empty path is dropped. Trimming comes before the duplicate test, so
// "/a/b/" and "/A/b" make one entry, in the spelling met first.
QStringList GetOpenExplorerPaths(const ShellWindowSource& source)
{
    QStringList list;
    const auto windows = source.Windows();
    if (!windows)
        return list;
    for (const ShellWindow& window : *windows) {
        if (!IsExplorerWindow(window) || !window.HasDocument)
            continue;
        const QString path = GetViewFolderPath(window);
        if (!path.isEmpty())
            AddUniquePath(list, TrimTrailingBackslashes(path));
    }
    return list;
}

bool IsExplorerWindow(const ShellWindow& window)
{
    // The "/" makes the file name match from its start: "/x/myexplorer.exe" fails, as does a
    // missing name, read as "".
    return window.FullName.value_or(QString()).toLower().contains(QStringLiteral("/explorer.exe"));
}

QString GetViewFolderPath(const ShellWindow& window)
{
    QString path = window.FolderPath.value_or(QString());
    if (path.startsWith(QStringLiteral("::")))
        return {};
    return path;
}

QString TrimTrailingBackslashes(const QString& path)
{
    return fso::StripTrailingSlashes(path);
}

void AddUniquePath(QStringList& list, const QString& path)
{
    if (!list.contains(path, Qt::CaseInsensitive))
        list.append(path);
}

} // namespace ExplorerPaths
