// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The command line's face of the site steps: log lines to standard output, progress as
// one updating line on standard error when that is a terminal.

#include "site/SiteView.h"

class CliView : public SiteView {
public:
    CliView(QString folder, QString widthText, QString heightText);
    /// Clears a progress line still on the terminal.
    ~CliView() override;

    QString FolderText() const override { return m_folder; }
    void SetFolderText(const QString& text) override { m_folder = text; }
    QString ThumbWidthText() const override { return m_width; }
    QString ThumbHeightText() const override { return m_height; }
    void ClearList() override {}
    void AddListLine(const QString&) override {}
    bool ShowsList() const override { return false; }
    void AppendLog(const QString& message) override;
    void SetProgressMessage(const QString& text) override;
    void SetProgressCount(const QString& text) override;
    void SetCaption(const QString& text) override;
    void Yield() override {}

private:
    void ShowProgress();
    void ClearProgressLine();

    QString m_folder, m_width, m_height;
    QString m_message, m_count, m_caption;
    bool m_progressShown = false;
    const bool m_stderrIsTerminal;
};
