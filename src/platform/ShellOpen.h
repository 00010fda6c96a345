// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Opening a page or a folder with the desktop's own browser or file manager, behind a seam so
// that tests see what would have opened without starting a program.

#include <QUrl>
#include <optional>

namespace ShellOpen {

/// Opens url with the desktop's program for it (or records it for a test); false when none opened it.
bool OpenUrl(const QUrl& url);

/// Tests: the next OpenUrl opens nothing and returns answer.
void SetNextAnswer(bool answer);

/// Tests: the url of the last OpenUrl, if any, then forgets it.
std::optional<QUrl> TakeLastRequest();

} // namespace ShellOpen
