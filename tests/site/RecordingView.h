// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A SiteView for tests: holds the box texts and keeps every call, in order.

#include "site/SiteView.h"

#include <QStringList>

class RecordingView : public SiteView {
public:
    QString folder;
    QString width = QStringLiteral("200");
    QString height = QStringLiteral("200");
    QStringList list;  ///< the image list lines
    QStringList log;   ///< the log lines
    QStringList calls; ///< every progress, caption and yield call, e.g. "count:1/3", "yield"
    QString message, count, caption;

    QString FolderText() const override { return folder; }
    void SetFolderText(const QString& text) override { folder = text; }
    QString ThumbWidthText() const override { return width; }
    QString ThumbHeightText() const override { return height; }
    void ClearList() override { list.clear(); }
    void AddListLine(const QString& line) override { list << line; }
    void AppendLog(const QString& line) override { log << line; }
    void SetProgressMessage(const QString& text) override
    {
        message = text;
        calls << "message:" + text;
    }
    void SetProgressCount(const QString& text) override
    {
        count = text;
        calls << "count:" + text;
    }
    void SetCaption(const QString& text) override
    {
        caption = text;
        calls << "caption:" + text;
    }
    void Yield() override { calls << QStringLiteral("yield"); }
};
