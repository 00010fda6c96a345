// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The folders shown in open file-manager windows, filtered for the folder browser's
// Explorer menu: only windows the Explorer shell hosts, no virtual folders, no trailing
// slashes, no two entries equal without regard to case.

#include "platform/ShellWindows.h"

#include <QStringList>

namespace ExplorerPaths {

/// The folder paths of source's Explorer windows in the source's order; empty when there is none.
QStringList GetOpenExplorerPaths(const ShellWindowSource& source);

/// True when the window's host program is the Explorer shell.
bool IsExplorerWindow(const ShellWindow& window);

/// The window's folder path; "" when it cannot be read or is a virtual folder ("::...").
QString GetViewFolderPath(const ShellWindow& window);

/// path without trailing slashes; the root "/" keeps its slash.
QString TrimTrailingBackslashes(const QString& path);

/// Appends path unless list already holds it without regard to case.
void AddUniquePath(QStringList& list, const QString& path);

} // namespace ExplorerPaths
