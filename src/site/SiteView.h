// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the site steps need from whoever shows them: the main window, the command line
// or a test's recording view.

#include <QString>

class SiteView {
public:
    virtual ~SiteView() = default;

    /// The site folder box.
    virtual QString FolderText() const = 0;
    virtual void SetFolderText(const QString& text) = 0;

    /// The thumbnail box texts (Thumb W and H).
    virtual QString ThumbWidthText() const = 0;
    virtual QString ThumbHeightText() const = 0;

    /// The list of images of the last scan.
    virtual void ClearList() = 0;
    virtual void AddListLine(const QString& line) = 0;
    /// False for a view that shows no list, so no line need be built for it.
    virtual bool ShowsList() const { return true; }

    /// One log line, exactly as built.
    virtual void AppendLog(const QString& message) = 0;

    /// The step message, the done/total counter and the window caption.
    virtual void SetProgressMessage(const QString& text) = 0;
    virtual void SetProgressCount(const QString& text) = 0;
    virtual void SetCaption(const QString& text) = 0;
    /// How far the running step is: done of total items (a progress bar); nothing by default.
    virtual void SetProgressDone(qsizetype done, qsizetype total)
    {
        (void)done;
        (void)total;
    }

    /// The photo at index of the list failed its last step (load or write); nothing by default.
    virtual void SetPhotoFailed(qsizetype index) { (void)index; }

    /// Lets the view repaint while a step works.
    virtual void Yield() = 0;
};
