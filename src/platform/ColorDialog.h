// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The system's colour dialog behind a seam, so that tests answer it without a person.

#include <QColor>
#include <optional>

class QWidget;

namespace ColorDialog {

/// A colour request carries nothing to choose: the dialog preselects no colour.
struct Request {};

/// What the dialog gave back.
struct Answer {
    bool Accepted = false;
    QColor Color;
};

/// Shows the dialog modally with a fresh custom-colour table (or takes the answer a test
/// queued). A null owner means the active window.
Answer Show(QWidget* owner);

/// Tests: the next Show returns answer at once instead of showing a dialog.
void SetNextAnswer(const Answer& answer);

/// Tests: the request of the last Show, if any, then forgets it.
std::optional<Request> TakeLastRequest();

} // namespace ColorDialog
