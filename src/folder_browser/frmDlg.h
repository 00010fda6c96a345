// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The folder browser: the modal "Browse For Folder" window, with a drive list, a folder list
// and a path box kept in step, Back / Up / New Folder, ten recent folders, links to the
// Desktop, Documents and open Explorer windows, and a find box. One object lives for the run;
// each BrowseForFolder loads the window, shows it modally and unloads it, while the history,
// the find state and the recent slots stay with the object.

#include "folder_browser/RecentFolders.h"
#include "platform/ShellWindows.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QDialog;
class QListWidget;
class QMimeData;
class QWidget;

namespace Ui {
class frmDlg;
}

class frmDlg : public QObject {
    Q_OBJECT

public:
    explicit frmDlg(QObject* parent = nullptr);
    ~frmDlg() override;

    /// The one browser object of the run, made on first use.
    static frmDlg& Instance();

    /// Puts the mouse pointer at (x, Y) in hWnd's client coordinates, or on the screen when hWnd is null.
    void MoveMouseCursor(int x, int Y, QWidget* hWnd);

    /// Shows the browser modally, owned by owner, starting at specialFolder (-1: none) or near
    /// initDir; returns the path box's text on Select, "" on Cancel or when closed.
    QString BrowseForFolder(const QString& initDir, int specialFolder = -1, QWidget* owner = nullptr);

    /// True when the History popup has a folder to offer.
    bool AnyRecentsVisible() const;

    /// Fills the recent slots from the settings store.
    void LoadRecents();

    /// Puts folder first among the recent folders and saves them; nothing for "".
    void AddToRecentList(const QString& folder);

    /// Writes the recent slots to the settings store.
    void saveRecentsList();

    /// The History menu's caption for a folder: about 50 characters, "" without a "/".
    static QString AbbreviatedPathForDisplay(const QString& FullPath);

    /// The folders that open Explorer windows show, without duplicates.
    QStringList GetOpenExplorerPaths() const;

    /// Pops up the Explorer menu at the pointer and returns when it closes.
    void ShowExplorerPathMenu();

    /// Where GetOpenExplorerPaths finds the open windows (this platform's source has none).
    void SetShellWindowSource(std::unique_ptr<ShellWindowSource> source);

    /// The browser window while it is loaded, else null.
    QDialog* Window() const;

    /// The navigation history, oldest first.
    const QStringList& HistoryEntries() const { return History; }

    /// The recent-folder slots.
    const RecentFolders& Recents() const { return m_recents; }

public slots:
    // The handlers; each does nothing while the window is not loaded.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void cmdNewFolder_Click();
    void cmdHistory_Click();
    void mnuRecent_Click(int Index);
    void Drive1_Change();
    void Dir1_Change();
    void Text1_Change();
    void lblDesktop_Click();
    void imgMyDocs_Click();
    void lblExplorerWnds_Click();
    void mnuExplorerItem_Click(int Index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Loaded() const { return m_ui != nullptr; }
    void Load(QWidget* owner);
    void Unload();
    void Form_Load();
    void Form_Resize();
    void Form_Unload();
    void Text1_OLEDragDrop(const QMimeData* data);
    void txtFind_KeyPress(int& KeyAscii);

    void DecorateControls();
    void PlaceListsQuietly();
    void WireHandlers();
    void EnableFolderCompletion();
    void ChooseStartFolder(const QString& initDir, int specialFolder);
    void SyncDriveListToPath();
    void FollowTypedPath(const QString& text);
    void SetPathBox(const QString& text);
    bool FilterWindowEvent(QEvent* event);
    bool FilterPathBoxDrag(QEvent* event);
    bool FilterFindKey(QEvent* event);
    bool FilterLinkClick(QObject* watched, QEvent* event);
    /// A click on the link watched, by mouse, Space, Enter or its Alt key.
    void ClickLink(QObject* watched);
    void AddShortcuts();
    void Text1_Enter();
    static int FindListItem(const QListWidget* list, int start, const QString& text);
    static QString GetListItemText(const QListWidget* list, int index);

    std::unique_ptr<QDialog> m_window;
    std::unique_ptr<Ui::frmDlg> m_ui;
    QPointer<QMenu> m_mnuPopup;    ///< goes with the window
    QPointer<QMenu> m_mnuExplorer; ///< goes with the window
    bool m_unloaded = false;

    QString ResultPath;
    QStringList History;
    bool SyncingDrive = false;
    int LastFindIndex = -1;
    QString LastFindText;
    RecentFolders m_recents;
    std::unique_ptr<ShellWindowSource> m_shellWindows;
};
