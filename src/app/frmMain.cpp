#include "app/frmMain.h"

#include "dialogs/CCmnDlg.h"
#include "platform/FileDrops.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "ui_frmMain.h"
#include "util/fso.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QScrollBar>

namespace {
// The client size the controls were laid out for; the list and log grow beyond it.
constexpr QSize DesignedSize(580, 420);
} // namespace

frmMain::frmMain(QWidget* parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::frmMain>()), m_updater(*this, SiteUpdater::DefaultTemplateFolder())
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
    resize(DesignedSize);
    Form_Load();
}

frmMain::~frmMain() = default;

void frmMain::Form_Load()
{
    m_ui->txtW->setText(QStringLiteral("200"));
    m_ui->txtH->setText(QStringLiteral("200"));
}

void frmMain::Form_Unload()
{
    m_updater.ShutdownImaging();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    QMainWindow::closeEvent(event);
}

template <typename Step> void frmMain::RunStep(Step step)
{
    // The folder and box texts a step read stay what it works on until it ends.
    const QList<QWidget*> controls = {m_ui->cmdDlg,    m_ui->cmdScan,  m_ui->cmdGenThumbs,
                                      m_ui->cmdOrient, m_ui->cmdFiles, m_ui->cmdRunAll,
                                      m_ui->txtFolder, m_ui->txtW,     m_ui->txtH};
    for (QWidget* control : controls)
        control->setEnabled(false);
    step();
    for (QWidget* control : controls)
        control->setEnabled(true);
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
    const int grow = std::max(0, width() - DesignedSize.width());
    const int growDown = std::max(0, height() - DesignedSize.height());
    m_ui->lstFiles->resize(Twips::ToPixels(8400) + grow, m_ui->lstFiles->height());
    m_ui->txtLog->resize(Twips::ToPixels(8400) + grow, Twips::ToPixels(2415) + growDown);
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
    // One line per message; the caret goes to the end so the newest line shows.
    QPlainTextEdit* log = m_ui->txtLog;
    log->moveCursor(QTextCursor::End);
    log->insertPlainText(message + QStringLiteral("\n"));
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

void frmMain::Yield()
{
    QCoreApplication::processEvents();
}
