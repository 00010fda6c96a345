#include "platform/MessageBox.h"

#include <QMessageBox>

namespace MessageBox {
namespace {
std::optional<Answer> nextAnswer;
std::optional<Request> lastRequest;

QMessageBox::Icon ToQt(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}
} // namespace

Answer Show(QWidget* owner, const QString& text, const QString& caption, Icon icon, Buttons buttons)
{
    lastRequest = Request{text, caption, icon, buttons};
    if (nextAnswer) {
        const Answer answer = *nextAnswer;
        nextAnswer.reset();
        return answer;
    }
    const auto standard = buttons == Buttons::Ok ? QMessageBox::Ok : QMessageBox::Yes | QMessageBox::No;
    QMessageBox box(ToQt(icon), caption, text, standard, owner);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    }
}

void SetNextAnswer(Answer answer)
{
    nextAnswer = answer;
}

std::optional<Request> TakeLastRequest()
{
    auto request = lastRequest;
    lastRequest.reset();
    return request;
}

} // namespace MessageBox
