// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The folder browser's folder list: the current folder's ancestors from the root down, the
// folder itself, then its subfolders. A single click (or Enter) opens an entry.

#include <QListWidget>

class DirListBox : public QListWidget {
    Q_OBJECT

public:
    explicit DirListBox(QWidget* parent = nullptr);

    /// The folder shown, in the list's own form: absolute, clean, no trailing "/" but the root's.
    QString Path() const { return m_path; }

    /// Moves to path (relative paths from the working folder); false, and no change, when it is
    /// not an existing folder. Emits Change when the folder shown changes.
    bool SetPath(const QString& path);

    /// The folder an entry stands for.
    static QString EntryPath(const QListWidgetItem* item);

signals:
    /// The list moved to another folder.
    void Change();

protected:
    /// The second press of a double click would open a second folder: it is swallowed.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    /// A list that has the keyboard shows it with a frame in the highlight colour.
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Refill();
    void AddEntry(const QString& name, const QString& path, int depth, bool open);
    void OpenEntry(QListWidgetItem* item);

    QString m_path;
};
