// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The mounted volumes that the folder browser's drive list offers, by their root paths.

#include <QString>
#include <QStringList>

namespace Volumes {

/// Root paths of the mounted, ready volumes, sorted, so "/" comes first.
QStringList MountedRoots();

/// The root in roots that is the longest leading part of path, component by component; "" when none is.
QString VolumeRootOf(const QString& path, const QStringList& roots);

/// Tests: MountedRoots returns roots from now on; an empty list brings back the real volumes.
void SetRootsForTests(const QStringList& roots);

} // namespace Volumes
