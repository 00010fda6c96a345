#include "app/frmMain.h"

#include "dialogs/CCmnDlg.h"
#include "platform/FileDrops.h"
#include "platform/MessageBox.h"
#include "platform/SettingsNames.h"
#include "platform/SettingsStore.h"
#include "platform/Twips.h"
#include "platform/WindowFit.h"
#include "site/SiteRules.h"
#include "ui_frmMain.h"
#include "util/fso.h"
#include <QActionGroup>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <QThread>

#include <optional>

namespace {
// The client size the controls were laid out for; the list and log follow the window from it.
constexpr QSize DesignedSize(580, 420);
// How many of a step's reports one pass of the event loop shows, so it never stalls.
constexpr qsizetype ChangesPerPass = 200;
} // namespace

frmMain::frmMain(QWidget* parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::frmMain>()),
      m_updater(m_stepView, SiteUpdater::DefaultTemplateFolder())
{
    m_ui->setupUi(this);
    // The controls were laid out for an 8-point interface font.
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);
    m_ui->txtFolder->setAcceptDrops(true);
    m_ui->txtFolder->installEventFilter(this);
    connect(m_ui->cmdDlg, &QPushButton::clicked, this, &frmMain::cmdDlg_Click);
    connect(m_ui->cmdScan, &QPushButton::clicked, this, &frmMain::cmdScan_Click);
    connect(m_ui->cmdGenThumbs, &QPushButton::clicked, this, &frmMain::cmdGenThumbs_Click);
    connect(m_ui->cmdOrient, &QPushButton::clicked, this, &frmMain::cmdOrient_Click);
    connect(m_ui->cmdFiles, &QPushButton::clicked, this, &frmMain::cmdFiles_Click);
    connect(m_ui->cmdRunAll, &QPushButton::clicked, this, &frmMain::cmdRunAll_Click);
    connect(m_ui->txtFolder, &QLineEdit::returnPressed, this, &frmMain::cmdScan_Click);
    connect(m_ui->cmdStop, &QPushButton::clicked, this, &frmMain::cmdStop_Click);
    connect(&m_stepView, &QueuedView::ChangesPending, this, &frmMain::ApplyStepChanges, Qt::QueuedConnection);
    m_ui->prgStep->hide();
    m_ui->cmdStop->hide();
    // One text line per photo: the list lays out thousands without measuring each.
    m_ui->lstFiles->setUniformItemSizes(true);
    WindowFit::KeepFrameLines(m_ui->lstFiles);
    WindowFit::KeepFrameLines(m_ui->txtLog);
    CreateSiteMenu();
    WindowFit::FitToScreen(this, DesignedWindowSize(), MinimumWindowSize());
    Form_Load();
}

void frmMain::CreateSiteMenu()
{
    QMenu* site = menuBar()->addMenu(QStringLiteral("&Site"));
    m_refreshAction = site->addAction(QStringLiteral("&Remake Outdated Thumbnails"));
    m_refreshAction->setCheckable(true);
    m_refreshAction->setToolTip(QStringLiteral("Generate Missing Thumbs also remakes a thumbnail older than its "
                                               "photo or of another size than the box gives"));
    connect(m_refreshAction, &QAction::toggled, this, [this](bool on) { m_updater.SetRefresh(on); });
    m_sharpAction = site->addAction(QStringLiteral("&Sharp Thumbnails for Dense Screens (2x)"));
    m_sharpAction->setCheckable(true);
    m_sharpAction->setToolTip(QStringLiteral("Generate Missing Thumbs also writes each thumbnail at twice the box"));
    connect(m_sharpAction, &QAction::toggled, this, [this](bool on) { m_updater.SetSharpThumbs(on); });
    CreateWebCopyMenu(site->addMenu(QStringLiteral("&Web Copies for the Slideshow")));
    site->addSeparator();
    connect(site->addAction(QStringLiteral("Remove &Thumbnails Without a Photo...")), &QAction::triggered, this,
            &frmMain::mnuPrune_Click);
}

void frmMain::CreateWebCopyMenu(QMenu* menu)
{
    auto* sizes = new QActionGroup(menu);
    for (const int side : {0, 1024, 1600, 2048, 3072, 4096}) {
        QAction* action = menu->addAction(side == 0 ? QStringLiteral("&None") : QStringLiteral("%1 px").arg(side));
        action->setCheckable(true);
        action->setData(side);
        action->setChecked(side == 0);
        sizes->addAction(action);
        connect(action, &QAction::toggled, this, [this, side](bool on) {
            if (on)
                m_updater.SetWebSide(side);
        });
        m_webActions << action;
    }
}

int frmMain::WebSide() const
{
    for (const QAction* action : m_webActions)
        if (action->isChecked())
            return action->data().toInt();
    return 0;
}

QSize frmMain::DesignedWindowSize() const
{
    return DesignedSize + QSize(0, menuBar()->sizeHint().height());
}

// The log keeps at least the height its scroll bar needs for its arrows and slider.
int frmMain::MinimumLogHeight() const
{
    return m_ui->txtLog->verticalScrollBar()->sizeHint().height() + 2 * m_ui->txtLog->frameWidth();
}

// Narrower, the controls at the right edge are cut off; lower, the log at its least height is.
QSize frmMain::MinimumWindowSize() const
{
    return QSize(m_ui->cmdRunAll->geometry().right() + 1,
                 menuBar()->sizeHint().height() + m_ui->txtLog->y() + MinimumLogHeight());
}

frmMain::~frmMain()
{
    // A window destroyed during a step (the program quitting) stops it cleanly first.
    if (!m_stepThread)
        return;
    m_updater.RequestStop();
    // A step waiting for the window's answer (prune's question) gets "no" meanwhile.
    while (!m_stepThread->wait(20))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    delete m_stepThread;
}

void frmMain::Form_Load()
{
    m_ui->txtW->setText(QStringLiteral("200"));
    m_ui->txtH->setText(QStringLiteral("200"));
    LoadSettings();
}

void frmMain::Form_Unload()
{
    SaveSettings();
    m_updater.ShutdownImaging();
}

void frmMain::LoadSettings()
{
    using namespace SettingsNames;
    const auto setting = [](const QString& key, const QString& otherwise) {
        return SettingsStore::GetSetting(MainApplication, MainSection, key, otherwise);
    };
    m_ui->txtFolder->setText(setting(FolderKey, QString()));
    m_ui->txtW->setText(setting(ThumbWidthKey, m_ui->txtW->text()));
    m_ui->txtH->setText(setting(ThumbHeightKey, m_ui->txtH->text()));
    m_refreshAction->setChecked(setting(RefreshKey, QStringLiteral("0")) == u"1");
    m_sharpAction->setChecked(setting(SharpThumbsKey, QStringLiteral("0")) == u"1");
    const QString webSide = setting(WebSideKey, QStringLiteral("0"));
    for (QAction* action : m_webActions)
        if (action->data().toString() == webSide)
            action->setChecked(true);
}

void frmMain::SaveSettings() const
{
    using namespace SettingsNames;
    SettingsStore::SaveSetting(MainApplication, MainSection, FolderKey, m_ui->txtFolder->text());
    SettingsStore::SaveSetting(MainApplication, MainSection, ThumbWidthKey, m_ui->txtW->text());
    SettingsStore::SaveSetting(MainApplication, MainSection, ThumbHeightKey, m_ui->txtH->text());
    SettingsStore::SaveSetting(MainApplication, MainSection, RefreshKey,
                               m_refreshAction->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    SettingsStore::SaveSetting(MainApplication, MainSection, SharpThumbsKey,
                               m_sharpAction->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    SettingsStore::SaveSetting(MainApplication, MainSection, WebSideKey, QString::number(WebSide()));
}

void frmMain::closeEvent(QCloseEvent* event)
{
    if (m_stepThread) {
        // The window closes once the step has stopped cleanly, if the user wants that.
        event->ignore();
        if (m_closeAfterStep ||
            MessageBox::Show(this, QStringLiteral("A step is still running. Stop it and close Quillfen?"),
                             QStringLiteral("Quillfen"), MessageBox::Icon::Question,
                             MessageBox::Buttons::YesNo) != MessageBox::Answer::Yes)
            return;
        if (m_stepThread) {
            m_closeAfterStep = true;
            cmdStop_Click();
            return;
        }
        event->accept(); // the step ended while the question was open
    }
    Form_Unload();
    QMainWindow::closeEvent(event);
}

void frmMain::SetStepControlsEnabled(bool enabled)
{
    // The folder and box texts and the Site menu's option a step read stay what it works on
    // until it ends, and no other step starts inside it.
    const QList<QWidget*> controls = {m_ui->cmdDlg,   m_ui->cmdScan,   m_ui->cmdGenThumbs, m_ui->cmdOrient,
                                      m_ui->cmdFiles, m_ui->cmdRunAll, m_ui->txtFolder,    m_ui->txtW,
                                      m_ui->txtH,     menuBar()};
    for (QWidget* control : controls)
        control->setEnabled(enabled);
}

void frmMain::RunStep(std::function<void()> step)
{
    if (m_stepThread)
        return;
    // The step reads the boxes as they are now; they stay locked until it ends.
    m_stepView.SetTexts(FolderText(), ThumbWidthText(), ThumbHeightText());
    m_updater.ClearStop();
    SetStepControlsEnabled(false);
    m_ui->prgStep->setRange(0, 0); // busy until the step counts its photos
    m_ui->prgStep->show();
    m_ui->cmdStop->setEnabled(true);
    m_ui->cmdStop->show();
    m_stepThread = QThread::create(std::move(step));
    connect(m_stepThread, &QThread::finished, this, &frmMain::StepThreadFinished);
    m_stepThread->start();
}

void frmMain::StepThreadFinished()
{
    m_stepThread->wait();
    delete m_stepThread;
    m_stepThread = nullptr;
    QList<ViewChange> changes;
    while (m_stepView.TakeChanges(ChangesPerPass, changes)) {
    }
    ApplyChanges(changes);
    m_ui->prgStep->hide();
    m_ui->cmdStop->hide();
    SetStepControlsEnabled(true);
    emit StepEnded();
    if (m_closeAfterStep)
        close();
}

void frmMain::ApplyStepChanges()
{
    QList<ViewChange> changes;
    const bool more = m_stepView.TakeChanges(ChangesPerPass, changes);
    ApplyChanges(changes);
    if (more)
        QMetaObject::invokeMethod(this, &frmMain::ApplyStepChanges, Qt::QueuedConnection);
}

void frmMain::ApplyChanges(const QList<ViewChange>& changes)
{
    // One pass shows the batch's end state: its log lines in one insertion, its list lines
    // in one, and the last value of each label, the caption and the bar.
    QStringList logLines, listLines;
    QList<qsizetype> failedPhotos;
    bool clearList = false;
    std::optional<ViewChange> last[ViewChange::Progress + 1];
    for (const ViewChange& change : changes) {
        if (change.What == ViewChange::Log)
            logLines << change.Text;
        else if (change.What == ViewChange::ListLine)
            listLines << change.Text;
        else if (change.What == ViewChange::ClearList)
            clearList = true, listLines.clear(), failedPhotos.clear();
        else if (change.What == ViewChange::PhotoFailed)
            failedPhotos << change.Done;
        else
            last[change.What] = change;
    }
    if (clearList)
        ClearList();
    if (!listLines.isEmpty())
        m_ui->lstFiles->addItems(listLines);
    if (!logLines.isEmpty())
        AppendLogLines(logLines);
    for (const qsizetype index : failedPhotos)
        SetPhotoFailed(index);
    for (const std::optional<ViewChange>& change : last)
        if (change)
            ApplyChange(*change);
}

void frmMain::ApplyChange(const ViewChange& change)
{
    switch (change.What) {
    case ViewChange::FolderText: SetFolderText(change.Text); break;
    case ViewChange::ClearList: ClearList(); break;
    case ViewChange::ListLine: AddListLine(change.Text); break;
    case ViewChange::Log: AppendLog(change.Text); break;
    case ViewChange::Message: SetProgressMessage(change.Text); break;
    case ViewChange::Count: SetProgressCount(change.Text); break;
    case ViewChange::Caption: SetCaption(change.Text); break;
    case ViewChange::Progress: SetProgressDone(change.Done, change.Total); break;
    case ViewChange::PhotoFailed: SetPhotoFailed(change.Done); break;
    }
}

void frmMain::cmdStop_Click()
{
    m_updater.RequestStop();
    m_ui->cmdStop->setEnabled(false); // stopping: the photos in flight finish first
}

void frmMain::cmdDlg_Click()
{
    // One dialog object for the whole run: it remembers the last folder until it goes.
    if (!m_commonDialogs)
        m_commonDialogs = std::make_unique<CCmnDlg>();
    // A cancelled browse returns no folder and leaves the box as the user had it.
    const QString chosen = m_commonDialogs->FolderDialog2();
    if (!chosen.isEmpty())
        m_ui->txtFolder->setText(chosen);
}

void frmMain::cmdScan_Click()
{
    RunStep([this] { m_updater.ScanFolder(); });
}

void frmMain::cmdGenThumbs_Click()
{
    RunStep([this] { m_updater.GenerateMissingThumbs(); });
}

void frmMain::cmdOrient_Click()
{
    RunStep([this] { m_updater.UpdateOrientations(); });
}

void frmMain::cmdFiles_Click()
{
    RunStep([this] { m_updater.UpdateFilesArrays(); });
}

void frmMain::cmdRunAll_Click()
{
    RunStep([this] { m_updater.RunAll(); });
}

void frmMain::mnuPrune_Click()
{
    RunStep(
        [this] { m_updater.PruneThumbs([this](const QStringList& names) { return ConfirmPruneFromStep(names); }); });
}

bool frmMain::ConfirmPruneFromStep(const QStringList& names)
{
    bool yes = false;
    QMetaObject::invokeMethod(
        this, [&] { yes = !m_updater.StopRequested() && ConfirmPrune(names); }, Qt::BlockingQueuedConnection);
    return yes;
}

bool frmMain::ConfirmPrune(const QStringList& names)
{
    constexpr int Shown = 15;
    QString text =
        QStringLiteral("Remove %1 thumbnail(s) whose photo is gone from the thumbs folder?\n").arg(names.size());
    for (const QString& name : names.mid(0, Shown))
        text += QStringLiteral("\n") + SiteRules::LogSafe(name);
    if (names.size() > Shown)
        text += QStringLiteral("\n... and %1 more").arg(names.size() - Shown);
    return MessageBox::Show(this, text, QStringLiteral("Quillfen"), MessageBox::Icon::Question,
                            MessageBox::Buttons::YesNo) == MessageBox::Answer::Yes;
}

void frmMain::txtFolder_OLEDragDrop(const QList<QUrl>& urls)
{
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    const QString path = urls.first().toLocalFile();
    if (fso::FolderExists(path)) {
        m_ui->txtFolder->setText(path);
        return;
    }
    MessageBox::Show(this, QStringLiteral("Drop the site folder itself, not a file."), QStringLiteral("Quillfen"),
                     MessageBox::Icon::Exclamation, MessageBox::Buttons::Ok);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->txtFolder &&
        FileDrops::FilterFileDrop(event, [this](const QMimeData* data) { txtFolder_OLEDragDrop(data->urls()); }))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    const QSize change = size() - DesignedWindowSize();
    const int width = Twips::ToPixels(8400) + change.width();
    m_ui->lstFiles->resize(width, m_ui->lstFiles->height());
    const int height = Twips::ToPixels(2415) + change.height();
    const QPoint logAt = m_ui->txtLog->mapTo(this, QPoint(0, 0));
    const qreal ratio = devicePixelRatioF();
    m_ui->txtLog->resize(WindowFit::LineClearLength(logAt.x(), width, ratio),
                         std::max(MinimumLogHeight(), WindowFit::LineClearLength(logAt.y(), height, ratio)));
}

QString frmMain::FolderText() const
{
    return m_ui->txtFolder->text();
}

void frmMain::SetFolderText(const QString& text)
{
    m_ui->txtFolder->setText(text);
}

QString frmMain::ThumbWidthText() const
{
    return m_ui->txtW->text();
}

QString frmMain::ThumbHeightText() const
{
    return m_ui->txtH->text();
}

void frmMain::ClearList()
{
    m_ui->lstFiles->clear();
}

void frmMain::AddListLine(const QString& line)
{
    m_ui->lstFiles->addItem(line);
}

void frmMain::AppendLog(const QString& message)
{
    AppendLogLines({message});
}

void frmMain::AppendLogLines(const QStringList& lines)
{
    // One line per message; the caret goes to the end so the newest line shows.
    QPlainTextEdit* log = m_ui->txtLog;
    log->moveCursor(QTextCursor::End);
    log->insertPlainText(lines.join(u'\n') + QStringLiteral("\n"));
    log->moveCursor(QTextCursor::End);
    log->verticalScrollBar()->setValue(log->verticalScrollBar()->maximum());
}

void frmMain::SetProgressMessage(const QString& text)
{
    m_ui->lblMsg->setText(text);
}

void frmMain::SetProgressCount(const QString& text)
{
    m_ui->lblPercent->setText(text);
}

void frmMain::SetCaption(const QString& text)
{
    setWindowTitle(text);
}

void frmMain::SetProgressDone(qsizetype done, qsizetype total)
{
    // setValue repaints the bar at once; with its updates held it only schedules a paint,
    // which the event loop merges with the others.
    m_ui->prgStep->setUpdatesEnabled(false);
    m_ui->prgStep->setRange(0, int(total));
    m_ui->prgStep->setValue(int(done));
    m_ui->prgStep->setUpdatesEnabled(true);
}

void frmMain::Yield()
{
    QCoreApplication::processEvents();
}
