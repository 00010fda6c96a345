// SPDX-License-Identifier: GPL-2.0-or-later
// QueuedView: the texts under a lock, and the change queue with its one-shot announcement.

#include "site/QueuedView.h"

#include <QMutexLocker>

// Lets a step read the box texts and report changes without touching the real view. Each setter
// becomes one ViewChange, appended by Push and taken out in the same order by TakeChanges. One
// mutex guards the texts, the queue and the announced flag, so both threads see them agree.
void QueuedView::SetTexts(const QString& folder, const QString& width, const QString& height)
{
    const QMutexLocker lock(&m_mutex);
    m_folder = folder;
    m_width = width;
    m_height = height;
}

bool QueuedView::TakeChanges(qsizetype most, QList<ViewChange>& changes)
{
    const QMutexLocker lock(&m_mutex);
    while (most-- > 0 && !m_changes.empty()) {
        changes.append(std::move(m_changes.front()));
        m_changes.pop_front();
    }
    // While changes remain the flag stays set and Push emits nothing, so a caller that gets true
    // must call again. With 5 queued and most 2, three calls return true, true, false.
    m_announced = !m_changes.empty();
    return m_announced;
}

void QueuedView::Push(ViewChange change)
{
    bool announce = false;
    {
        const QMutexLocker lock(&m_mutex);
        m_changes.push_back(std::move(change));
        announce = !m_announced;
        m_announced = true;
    }
    // Emitted after the lock is released, since a directly connected slot calling TakeChanges
    // would deadlock on this non-recursive mutex.
    if (announce)
        emit ChangesPending();
}

QString QueuedView::FolderText() const
{
    const QMutexLocker lock(&m_mutex);
    return m_folder;
}

void QueuedView::SetFolderText(const QString& text)
{
    {
        const QMutexLocker lock(&m_mutex);
        // Stored at once, so the step reads its own text back before the queue is drained.
        m_folder = text;
    }
    Push({ViewChange::FolderText, text});
}

QString QueuedView::ThumbWidthText() const
{
    const QMutexLocker lock(&m_mutex);
    return m_width;
}

QString QueuedView::ThumbHeightText() const
{
    const QMutexLocker lock(&m_mutex);
    return m_height;
}

void QueuedView::ClearList()
{
    Push({ViewChange::ClearList, QString()});
}

void QueuedView::AddListLine(const QString& line)
{
    Push({ViewChange::ListLine, line});
}

void QueuedView::AppendLog(const QString& message)
{
    Push({ViewChange::Log, message});
}

void QueuedView::SetProgressMessage(const QString& text)
{
    Push({ViewChange::Message, text});
}

void QueuedView::SetProgressCount(const QString& text)
{
    Push({ViewChange::Count, text});
}

void QueuedView::SetCaption(const QString& text)
{
    Push({ViewChange::Caption, text});
}

void QueuedView::SetProgressDone(qsizetype done, qsizetype total)
{
    Push({ViewChange::Progress, QString(), done, total});
}

void QueuedView::SetPhotoFailed(qsizetype index)
{
    Push({ViewChange::PhotoFailed, QString(), index, 0});
}
