// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The shell's special folders that the program asks for: the Desktop and Documents.

#include <QString>

namespace SpecialFolders {

constexpr int Desktop = 0;  ///< the user's Desktop folder
constexpr int Personal = 5; ///< the user's Documents folder

/// The file-system path of special folder csidl, or "" for a number without one. A Desktop or
/// Documents folder that does not exist gives the home folder.
QString GetSpecialFolderPath(int csidl);

} // namespace SpecialFolders
