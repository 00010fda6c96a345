// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The main window: the site folder box, the thumbnail box, the five step buttons, the
// image list (as text lines or as a grid of the photos' thumbnails) and the log. The steps
// themselves live in SiteUpdater and run on a thread of their own, so the window stays
// responsive; a progress bar and a Stop button show while a step runs.

#include "site/QueuedView.h"
#include "site/SiteUpdater.h"
#include "site/SiteView.h"

#include <QAction>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QUrl>
#include <functional>
#include <memory>

class CCmnDlg;
class PhotoGridModel;
class QListView;
class QThread;

namespace Ui {
class frmMain;
}

class frmMain : public QMainWindow, public SiteView {
    Q_OBJECT

public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    /// True from a step button's press until that step has ended and the window shows it all.
    bool StepRunning() const { return m_stepThread != nullptr; }

    /// Takes the first dropped item if it is a folder; warns otherwise.
    void txtFolder_OLEDragDrop(const QList<QUrl>& urls);

    // SiteView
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
    void Yield() override;

    /// The list shown: the designed text lines, or a grid of the photos' thumbnails.
    enum class ListView { Lines, Thumbnails };
    void ShowListAs(ListView view);
    /// The grid's rows: the list lines, each with its photo's picture and failed mark.
    PhotoGridModel& GridModel() const { return *m_gridModel; }

public slots:
    void cmdDlg_Click();
    void cmdScan_Click();
    void cmdGenThumbs_Click();
    void cmdOrient_Click();
    void cmdFiles_Click();
    void cmdRunAll_Click();
    /// Finds the thumbnails whose photo is gone and removes them once the user agrees.
    void mnuPrune_Click();
    void cmdStop_Click();
    /// Opens index.html of the folder box's site in the desktop's browser.
    void mnuOpenIndex_Click();
    /// Opens the folder box's site folder in the desktop's file manager.
    void mnuOpenFolder_Click();
    /// Shows the quillfen manual page.
    void mnuManual_Click();
    void mnuAbout_Click();

signals:
    /// The running step has ended and the window shows everything it reported.
    void StepEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();
    /// The Site menu: browse, the pages, the options (kept in the settings), prune and Quit.
    void CreateSiteMenu();
    /// The View menu: the list as lines or as thumbnails.
    void CreateViewMenu();
    /// The Help menu: the manual page and About.
    void CreateHelpMenu();
    /// The grid view in the list's place, over the grid model.
    void CreateGrid();
    /// Mnemonics for the labels and buttons, the labels' boxes, and the folder box's completion.
    void SetUpKeyboard();
    /// Writes each setting to the settings store as soon as it changes.
    void SaveSettingsOnChange();
    /// Enables the Site menu's page commands when the folder box's site has its index page.
    void UpdatePageActions();
    /// The folder box's text as a folder ("~/" and blanks read as typed paths are).
    QString TypedFolder() const;
    /// The caption goes back to the program's name when the folder box names another site.
    void txtFolder_Change();
    /// The web copy sizes of the Site menu, one checked at a time.
    void CreateWebCopyMenu(QMenu* menu);
    /// The web copy side the menu has checked; 0 for none.
    int WebSide() const;
    /// The further formats of the Site menu, WebP and AVIF, each on or off.
    void CreateFormatMenu(QMenu* menu);
    /// The further photo formats of the Site menu, HEIC/HEIF, WebP and AVIF, each on or off.
    void CreatePhotoFormatMenu(QMenu* menu);
    /// The Site menu's options of what the pages publish: captions, taken-date order, web copies only.
    void CreatePageOptions(QMenu* site);
    /// Reads and keeps the site folder, the thumbnail box and the refresh option.
    void LoadSettings();
    /// Asks before prune removes names (thumbnails, and web copies as "web/NAME"); yes removes them.
    bool ConfirmPrune(const QStringList& names);
    /// ConfirmPrune asked from the step's thread: the window's thread shows the question.
    bool ConfirmPruneFromStep(const QStringList& names);
    /// The window size whose client area below the menu is the designed one.
    QSize DesignedWindowSize() const;
    int MinimumLogHeight() const;
    /// The smallest window at which no control is cut off or overlaps another.
    QSize MinimumWindowSize() const;
    /// Runs one step on its own thread, the step controls disabled until it ends.
    void RunStep(std::function<void()> step);
    /// Enables or disables what a step reads or what would start another step.
    void SetStepControlsEnabled(bool enabled);
    /// Shows what the running step reported since the last call, a bounded batch at a time.
    void ApplyStepChanges();
    void ApplyChanges(const QList<ViewChange>& changes);
    void ApplyChange(const ViewChange& change);
    void AppendLogLines(const QStringList& lines);
    void StepThreadFinished();
    /// Places the controls for the window's size: the folder box and the step buttons widen,
    /// what stands at the right edge stays there, the list (or grid) and the log grow.
    void PlaceControls();
    void PlaceListAndLog(QSize change);
    /// A control's place at the designed window size.
    QRect DesignedPlace(QWidget* control) const { return m_designed.value(control); }

    std::unique_ptr<Ui::frmMain> m_ui;
    QueuedView m_stepView; // what the step thread sees of this window
    SiteUpdater m_updater;
    QThread* m_stepThread = nullptr;
    bool m_closeAfterStep = false;
    std::unique_ptr<CCmnDlg> m_commonDialogs; // made on the first press of "..."
    QAction* m_refreshAction = nullptr;
    QAction* m_sharpAction = nullptr;
    QList<QAction*> m_webActions;         // None, then the web copy sizes; their data is the side
    QList<QAction*> m_formatActions;      // WebP, AVIF; their data is the format's word
    QList<QAction*> m_photoFormatActions; // HEIC/HEIF, WebP, AVIF photos; their data is the --formats word
    QAction* m_captionsAction = nullptr;
    QAction* m_takenOrderAction = nullptr;
    QAction* m_webOnlyAction = nullptr;
    QMenu* m_siteMenu = nullptr;
    QAction* m_openIndexAction = nullptr;
    QAction* m_openFolderAction = nullptr;
    QAction* m_quitAction = nullptr;
    QAction* m_linesAction = nullptr;
    QAction* m_thumbnailsAction = nullptr;
    PhotoGridModel* m_gridModel = nullptr;
    QListView* m_grid = nullptr;
    QHash<QWidget*, QRect> m_designed; // each control's place at the designed window size
    QString m_stepFolder;              // the folder the last step was started on
    QPointer<QWidget> m_focusBeforeStep, m_focusWhileLocked;
};
