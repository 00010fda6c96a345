// SPDX-License-Identifier: GPL-2.0-or-later
// This platform's shell-window source.

#include "platform/ShellWindows.h"

std::optional<QList<ShellWindow>> SystemShellWindows::Windows() const
{
    return std::nullopt;
}
