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
    QString text = path;
    while (text.endsWith(u'/'))
        text.chop(1);
    QStringList parts = text.split(u'/');
    parts.last().clear();
    QString parent = parts.join(u'/');
    parent.replace(QStringLiteral("//"), QStringLiteral("/"));
    // Every folder but the root loses its trailing slash.
    if (parent.endsWith(u'/') && parent != u"/")
        parent.chop(1);
    return parent;
}

} // namespace FolderPaths
