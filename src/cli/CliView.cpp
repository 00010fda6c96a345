// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/CliView.h"

#include <QFile>
#include <cstdio>
#include <unistd.h>

// Each progress setter stores its own part and has ShowProgress redraw the joined line. AppendLog
// erases that line before it writes, since both streams may share one terminal. Progress then
// stays hidden until the next setter call.
CliView::CliView(QString folder, QString widthText, QString heightText)
    : m_folder(std::move(folder)), m_width(std::move(widthText)), m_height(std::move(heightText)),
      m_stderrIsTerminal(::isatty(STDERR_FILENO) == 1)
{
}

CliView::~CliView()
{
    ClearProgressLine();
}

void CliView::ClearProgressLine()
{
    if (!m_progressShown)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_progressShown = false;
}

void CliView::AppendLog(const QString& message)
{
    ClearProgressLine();
    const QByteArray line = message.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

void CliView::SetProgressMessage(const QString& text)
{
    m_message = text;
    ShowProgress();
}

void CliView::SetProgressCount(const QString& text)
{
    m_count = text;
    ShowProgress();
}

void CliView::SetCaption(const QString& text)
{
    m_caption = text;
    ShowProgress();
}

void CliView::ShowProgress()
{
    if (!m_stderrIsTerminal)
        return;
    // Simplifying closes the gaps of empty parts and removes line breaks, which would leave text
    // on a row that "\r" cannot return to: "Thumbs", "" and "a.jpg" give "Thumbs a.jpg".
    const QString line = QStringList{m_message, m_count, m_caption}.join(u' ').simplified();
    std::fprintf(stderr, "\r\033[K%s", line.toUtf8().constData());
    std::fflush(stderr);
    m_progressShown = !line.isEmpty();
}
