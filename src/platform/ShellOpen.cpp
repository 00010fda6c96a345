// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop's opener (QDesktopServices) behind the ShellOpen seam.

#include "platform/ShellOpen.h"

#include "platform/DialogSeam.h"

#include <QDesktopServices>

namespace ShellOpen {
namespace {
DialogSeam<QUrl, bool> seam;
} // namespace

bool OpenUrl(const QUrl& url)
{
    if (const auto answer = seam.Intercept(url))
        return *answer;
    return QDesktopServices::openUrl(url);
}

void SetNextAnswer(bool answer)
{
    seam.SetNext(answer);
}

std::optional<QUrl> TakeLastRequest()
{
    return seam.TakeLast();
}

} // namespace ShellOpen
