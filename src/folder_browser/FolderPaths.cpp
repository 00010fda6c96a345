// SPDX-License-Identifier: GPL-2.0-or-later
// Path tests and the parent-folder rule.

#include "folder_browser/FolderPaths.h"

#include "util/fso.h"

#include <QStringList>

namespace FolderPaths {

bool IsExistingFolder(const QString& path)
{
    return fso::FolderExists(path);
}

bool IsExistingFile(const QString& path)
{
    return !path.endsWith(u'/') && fso::FileExists(path);
}

QString GetParentFolder(const QString& path)
{
    const QString text = fso::StripTrailingSlashes(path);
    if (text == u"/")
        return {}; // the root has no parent
    QStringList parts = text.split(u'/');
    parts.last().clear();
    QString parent = parts.join(u'/');
    parent.replace(QStringLiteral("//"), QStringLiteral("/"));
    return fso::StripTrailingSlash(parent);
}

} // namespace FolderPaths
