// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The program's text prompt (New Folder's name) behind a seam, so that tests answer it
// without a person.

#include <QString>
#include <optional>

class QWidget;

namespace InputBox {

/// What a prompt asked: kept for tests.
struct Request {
    QString Prompt;
    QString Caption;
    QString DefaultText;
};

/// Shows a modal prompt (or takes the answer a test queued); "" when cancelled. A null owner
/// means the active window.
QString Show(QWidget* owner, const QString& prompt, const QString& caption, const QString& defaultText = {});

/// Tests: the next Show returns answer at once instead of showing a prompt.
void SetNextAnswer(const QString& answer);

/// Tests: the request of the last Show, if any, then forgets it.
std::optional<Request> TakeLastRequest();

} // namespace InputBox
