// SPDX-License-Identifier: GPL-2.0-or-later
// The real message box (QMessageBox) behind the MessageBox seam.

#include "platform/MessageBox.h"

#include "platform/DialogSeam.h"

#include <QApplication>
#include <QMessageBox>

namespace MessageBox {
namespace {
// Turns a request into a QMessageBox and its result back into an Answer. The seam sees each
// request first, and a queued answer ends Show before any widget is made.
DialogSeam<Request, Answer> seam;

QMessageBox::Icon ToQt(Icon icon)
{
    switch (icon) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // when a new icon is not handled.
    return QMessageBox::NoIcon;
}
} // namespace

Answer Show(QWidget* owner, const QString& text, const QString& caption, Icon icon, Buttons buttons)
{
    if (const auto answer = seam.Intercept(Request{text, caption, icon, buttons}))
        return *answer;
    const auto standard = buttons == Buttons::Ok ? QMessageBox::Ok : QMessageBox::Yes | QMessageBox::No;
    QMessageBox box(ToQt(icon), caption, text, standard, owner ? owner : QApplication::activeWindow());
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    // Any result but Yes or No lands here: an Ok box gives Ok, and a Yes/No box falls back to No,
    // so only Yes itself counts as consent.
    default: return buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    }
}

void SetNextAnswer(Answer answer)
{
    seam.SetNext(answer);
}

std::optional<Request> TakeLastRequest()
{
    return seam.TakeLast();
}

} // namespace MessageBox
