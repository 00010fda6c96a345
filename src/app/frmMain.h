#pragma once
// The main window: the site folder box, the thumbnail box, the five step buttons, the
// image list and the log. The steps themselves live in SiteUpdater and run on a thread of
// their own, so the window stays responsive; a progress bar and a Stop button show while
// a step runs.

#include "site/QueuedView.h"
#include "site/SiteUpdater.h"
#include "site/SiteView.h"

#include <QAction>
#include <QList>
#include <QMainWindow>
#include <QMenu>
#include <QUrl>
#include <functional>
#include <memory>

class CCmnDlg;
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
    void Yield() override;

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
    /// The Site menu: the refresh option (kept in the settings) and prune.
    void CreateSiteMenu();
    /// The web copy sizes of the Site menu, one checked at a time.
    void CreateWebCopyMenu(QMenu* menu);
    /// The web copy side the menu has checked; 0 for none.
    int WebSide() const;
    /// Reads and keeps the site folder, the thumbnail box and the refresh option.
    void LoadSettings();
    void SaveSettings() const;
    /// Asks before prune removes names; yes removes them.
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

    std::unique_ptr<Ui::frmMain> m_ui;
    QueuedView m_stepView; // what the step thread sees of this window
    SiteUpdater m_updater;
    QThread* m_stepThread = nullptr;
    bool m_closeAfterStep = false;
    std::unique_ptr<CCmnDlg> m_commonDialogs; // made on the first press of "..."
    QAction* m_refreshAction = nullptr;
    QAction* m_sharpAction = nullptr;
    QList<QAction*> m_webActions; // None, then the web copy sizes; their data is the side
};
