// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Runs a piece of a test in a forked child under conditions that bind even root: a file-size
// limit, or the rights of the unprivileged user "nobody".

#include <QString>
#include <functional>

/// Runs work in a child that may write files of at most maxBytes (larger writes fail with
/// EFBIG); true when work returned true there.
bool RunUnderFileSizeLimit(long maxBytes, const std::function<bool()>& work);

/// True when this process may switch to the unprivileged user (it runs as root).
bool CanRunAsUnprivilegedUser();

/// Runs work in a child as the user and group "nobody" without supplementary groups; true
/// when work returned true there. Needs CanRunAsUnprivilegedUser().
bool RunAsUnprivilegedUser(const std::function<bool()>& work);

/// Drops this process to "nobody" (for a QProcess child modifier); exits with 127 when it cannot.
void DropToUnprivilegedUser();

/// A folder for files that "nobody" must reach: the temporary folder when its path is open to
/// "nobody", else the system's /tmp. Needs CanRunAsUnprivilegedUser().
QString TempRootForAnyUser();
