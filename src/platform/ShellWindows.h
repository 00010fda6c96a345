// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The list of open file-manager windows and the folders they show, behind an interface:
// this platform has no such list, and tests fill one of their own.

#include <QList>
#include <QString>
#include <optional>

/// One open shell window, as far as its properties could be read.
struct ShellWindow {
    std::optional<QString> FullName;   ///< path of the program hosting the window; nullopt when unreadable
    bool HasDocument = true;           ///< false when the window's view cannot be read
    std::optional<QString> FolderPath; ///< path of the folder the view shows; nullopt when unreadable
};

/// Where the open shell windows come from.
class ShellWindowSource {
public:
    virtual ~ShellWindowSource() = default;
    /// The open windows in the shell's order; nullopt when there is no shell to ask.
    virtual std::optional<QList<ShellWindow>> Windows() const = 0;
};

/// This platform's source: there is no shell that lists its windows, so it has none.
class SystemShellWindows : public ShellWindowSource {
public:
    /// Always nullopt.
    std::optional<QList<ShellWindow>> Windows() const override;
};
