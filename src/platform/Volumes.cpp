// SPDX-License-Identifier: GPL-2.0-or-later
// Mounted volumes from QStorageInfo.

#include "platform/Volumes.h"

#include <QFileInfo>
#include <QStorageInfo>

namespace Volumes {
namespace {
// Lists the mounted volumes and finds which root a path lies under, by comparing text alone. While
// testRoots is not empty, it replaces the system's list.
QStringList testRoots;

bool IsUnder(const QString& path, const QString& root)
{
    // The general rule would look for "//" here, which ordinary absolute paths do not start with.
    if (root == u"/")
        return path.startsWith(u'/');
    // The added slash keeps components whole: "/mnt/usb" holds "/mnt/usb/a" but not "/mnt/usb2".
    return path == root || path.startsWith(root + u'/');
}
} // namespace

QStringList MountedRoots()
{
    if (!testRoots.isEmpty())
        return testRoots;
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir())
            roots << volume.rootPath();
    roots.sort();
    roots.removeDuplicates();
    return roots;
}

QString VolumeRootOf(const QString& path, const QStringList& roots)
{
    QString best;
    for (const QString& root : roots)
        if (IsUnder(path, root) && root.size() > best.size())
            best = root;
    return best;
}

void SetRootsForTests(const QStringList& roots)
{
    testRoots = roots;
}

} // namespace Volumes
