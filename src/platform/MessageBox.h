// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The program's message boxes behind one seam, so that tests answer them without a person.

#include <QString>
#include <optional>

class QWidget;

namespace MessageBox {

enum class Icon { None, Information, Exclamation, Critical, Question };
enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

/// What a box asked: kept for tests.
struct Request {
    QString Text;
    QString Caption;
    Icon IconKind = Icon::Information;
    Buttons ButtonSet = Buttons::Ok;
};

/// Shows a modal box (or takes the answer a test queued) and returns the button pressed; a
/// null owner means the active window.
Answer Show(QWidget* owner, const QString& text, const QString& caption, Icon icon, Buttons buttons);

/// Tests: the next Show returns answer at once instead of showing a box.
void SetNextAnswer(Answer answer);

/// Tests: the request of the last Show, if any, then forgets it.
std::optional<Request> TakeLastRequest();

} // namespace MessageBox
