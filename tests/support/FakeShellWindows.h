// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A shell-window source for tests: it hands out a list that the test owns and may change
// between calls.

#include "platform/ShellWindows.h"

#include <QStringList>
#include <memory>

class FakeShellWindows : public ShellWindowSource {
public:
    using List = std::optional<QList<ShellWindow>>;

    explicit FakeShellWindows(std::shared_ptr<List> windows) : m_windows(std::move(windows)) {}
    explicit FakeShellWindows(List windows) : m_windows(std::make_shared<List>(std::move(windows))) {}

    std::optional<QList<ShellWindow>> Windows() const override { return *m_windows; }

    /// A file-manager window showing folder (nullopt: a folder that cannot be read).
    static ShellWindow Explorer(const std::optional<QString>& folder)
    {
        return ShellWindow{QStringLiteral("C:/Windows/explorer.exe"), true, folder};
    }

    /// One file-manager window for each folder.
    static QList<ShellWindow> Explorers(const QStringList& folders)
    {
        QList<ShellWindow> windows;
        for (const QString& folder : folders)
            windows << Explorer(folder);
        return windows;
    }

private:
    std::shared_ptr<List> m_windows;
};
