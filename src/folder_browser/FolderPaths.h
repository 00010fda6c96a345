// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Path tests and the parent-folder rule that the folder browser and the common dialogs share.
// Paths use "/"; the root "/" keeps its slash.

#include <QString>

namespace FolderPaths {

/// True when path names an existing folder; false for "".
bool IsExistingFolder(const QString& path);

/// True when path names an existing file (not a folder); false for "" and for a path ending in "/".
bool IsExistingFile(const QString& path);

/// The folder that holds path's last component: "/a/b/c" and "/a/b/c/" give "/a/b", "/a" gives
/// "/", "/" and a bare name give "".
QString GetParentFolder(const QString& path);

} // namespace FolderPaths
