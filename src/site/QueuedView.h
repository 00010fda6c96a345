// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The view a step sees while it runs on a thread of its own: the box texts as they were when
// the step started, and every change for the real view kept in a queue that the view's
// thread drains. ChangesPending is emitted once whenever the queue stops being empty.

#include "site/SiteView.h"

#include <QList>
#include <QMutex>
#include <QObject>

#include <deque>

/// One call the step made on its view.
struct ViewChange {
    enum Kind { FolderText, ClearList, ListLine, Log, Message, Count, Caption, Progress, PhotoFailed } What;
    QString Text;
    qsizetype Done = 0, Total = 0; // for Progress; Done is the photo's index for PhotoFailed
};

class QueuedView : public QObject, public SiteView {
    Q_OBJECT

public:
    /// The box texts the next step reads; set on the view's thread before the step starts.
    void SetTexts(const QString& folder, const QString& width, const QString& height);

    /// Moves up to most changes, oldest first, into changes; true when more are waiting.
    bool TakeChanges(qsizetype most, QList<ViewChange>& changes);

    // SiteView, called on the step's thread
    QString FolderText() const override;
    void SetFolderText(const QString& text) override;
    QString ThumbWidthText() const override;
    QString ThumbHeightText() const override;
    void ClearList() override;
    void AddListLine(const QString& line) override;
    void AppendLog(const QString& message) override;
    void SetProgressMessage(const QString& text) override;
    void SetProgressCount(const QString& text) override;
    void SetCaption(const QString& text) override;
    void SetProgressDone(qsizetype done, qsizetype total) override;
    void SetPhotoFailed(qsizetype index) override;
    void Yield() override {}

signals:
    /// The queue has changes again; connect it queued to the view's thread.
    void ChangesPending();

private:
    void Push(ViewChange change);

    mutable QMutex m_mutex;
    QString m_folder, m_width, m_height;
    std::deque<ViewChange> m_changes;
    bool m_announced = false; // ChangesPending sent and the queue not yet emptied
};
