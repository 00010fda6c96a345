#pragma once
// The main window: the site folder box, the thumbnail box, the five step buttons, the
// image list and the log. The steps themselves live in SiteUpdater.

#include "site/SiteUpdater.h"
#include "site/SiteView.h"

#include <QAction>
#include <QList>
#include <QMainWindow>
#include <QUrl>
#include <memory>

class CCmnDlg;

namespace Ui {
class frmMain;
}

class frmMain : public QMainWindow, public SiteView {
    Q_OBJECT

public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();
    /// The Site menu: the refresh option (kept in the settings) and prune.
    void CreateSiteMenu();
    /// Reads and keeps the site folder, the thumbnail box and the refresh option.
    void LoadSettings();
    void SaveSettings() const;
    /// Asks before prune removes names; yes removes them.
    bool ConfirmPrune(const QStringList& names);
    /// The window size whose client area below the menu is the designed one.
    QSize DesignedWindowSize() const;
    /// Runs one step with the step buttons disabled, so a click during a yield waits.
    template <typename Step> void RunStep(Step step);

    std::unique_ptr<Ui::frmMain> m_ui;
    SiteUpdater m_updater;
    std::unique_ptr<CCmnDlg> m_commonDialogs; // made on the first press of "..."
    QAction* m_refreshAction = nullptr;
};
