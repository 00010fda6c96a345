// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/frmMain.h"

#include "app/PhotoGridModel.h"
#include "dialogs/CCmnDlg.h"
#include "folder_browser/FolderCompleter.h"
#include "imaging/modExif.h"
#include "platform/FileDrops.h"
#include "platform/MessageBox.h"
#include "platform/SettingsNames.h"
#include "platform/SettingsStore.h"
#include "platform/ShellOpen.h"
#include "platform/Twips.h"
#include "platform/WindowFit.h"
#include "site/SiteRules.h"
#include "ui_frmMain.h"
#include "util/fso.h"
#include <QActionGroup>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QListView>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>

#include <optional>

namespace {
// The client size the controls were laid out for; the list and log follow the window from it.
constexpr QSize DesignedSize(580, 420);
// How many of a step's reports one pass of the event loop shows, so it never stalls.
constexpr qsizetype ChangesPerPass = 200;
// The box a grid picture fits in, and the cell around it with two lines of its name below.
constexpr QSize GridPicture(96, 96);
// The cell leaves 124 - 96 = 28 pixels beside the picture and 136 - 96 = 40 pixels of height for
// the name, so a larger GridPicture needs a larger cell too.
constexpr QSize GridCell(124, 136);
// The caption while the folder box names another folder than the one the last step worked on;
// txtFolder_Change puts it back.
const QString ProgramTitle = QStringLiteral("Quillfen");

// The stored form of a checkable option. LoadSettings compares with exactly "1", so any other
// stored text reads as off.
QString OnOff(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Writes one key at once. The application and section are the ones LoadSettings reads, so the two
// must change together.
void SaveMainSetting(const QString& key, const QString& value)
{
    SettingsStore::SaveSetting(SettingsNames::MainApplication, SettingsNames::MainSection, key, value);
}

// The manual page beside an installed program, or in the build tree's packaging folder.
QString ManualPagePath()
{
    // Both candidates are relative to the program's own folder, and the first that exists wins. An
    // empty result makes mnuManual_Click report that there is no manual page.
    const QString bin = QCoreApplication::applicationDirPath();
    for (const QString& path : {bin + QStringLiteral("/../share/man/man1/quillfen.1.gz"),
                                bin + QStringLiteral("/../packaging/man/quillfen.1")})
        if (fso::FileExists(path))
            return path;
    return {};
}

// The words (their data) of the checked actions, as an option gives them: "webp,avif"; "" for none.
QString CheckedWords(const QList<QAction*>& actions)
{
    // The words come in the order of the actions given, not in the order they were checked, so the
    // same choice is always stored as the same text.
    QStringList words;
    for (const QAction* action : actions)
        if (action->isChecked())
            words << action->data().toString();
    return words.join(u',');
}
} // namespace

// The order of the set-up calls matters. The designed places are recorded before anything is
// moved, the grid exists before a resize can lay it out, and the menus exist before the window
// size is worked out from the menu bar's height and before LoadSettings checks their actions.
frmMain::frmMain(QWidget* parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::frmMain>()),
      m_updater(m_stepView, SiteUpdater::DefaultTemplateFolder())
{
    m_ui->setupUi(this);
    // The controls were laid out for an 8-point interface font.
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);
    // PlaceControls works from these recorded places. The grid is created later and so has no
    // entry here; it borrows the place of lstFiles.
    for (QWidget* control : centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        m_designed.insert(control, control->geometry());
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
    // Queued, so the changes are applied from the window's event loop whichever thread emits the
    // signal, and not inside the emitter's own call.
    connect(&m_stepView, &QueuedView::ChangesPending, this, &frmMain::ApplyStepChanges, Qt::QueuedConnection);
    m_ui->prgStep->hide();
    m_ui->cmdStop->hide();
    // One text line per photo: the list lays out thousands without measuring each.
    m_ui->lstFiles->setUniformItemSizes(true);
    WindowFit::KeepFrameLines(m_ui->lstFiles);
    WindowFit::KeepFrameLines(m_ui->txtLog);
    CreateGrid();
    CreateSiteMenu();
    CreateViewMenu();
    CreateHelpMenu();
    SetUpKeyboard();
    WindowFit::FitToScreen(this, DesignedWindowSize(), MinimumWindowSize());
    // Loading comes before SaveSettingsOnChange connects the saving. Otherwise the default "200"
    // that Form_Load puts in the size boxes could be saved over the stored sizes just before
    // LoadSettings reads them.
    Form_Load();
    SaveSettingsOnChange();
    // Connected after loading, so the folder text set by LoadSettings does not reach
    // txtFolder_Change; the call below sets the page actions once for it.
    connect(m_ui->txtFolder, &QLineEdit::textChanged, this, &frmMain::txtFolder_Change);
    UpdatePageActions();
}

void frmMain::CreateGrid()
{
    m_gridModel = new PhotoGridModel(this);
    m_grid = new QListView(centralWidget());
    m_grid->setObjectName(QStringLiteral("lvwThumbs"));
    m_grid->setModel(m_gridModel);
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setMovement(QListView::Static);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setUniformItemSizes(true);
    m_grid->setWordWrap(true);
    m_grid->setIconSize(GridPicture);
    m_grid->setGridSize(GridCell);
    m_grid->setTextElideMode(Qt::ElideMiddle);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setGeometry(m_ui->lstFiles->geometry());
    // An explicit hide keeps the grid from appearing together with its parent when the window is
    // first shown. It also makes isHidden() tell PlaceListAndLog that the line list is the chosen
    // view.
    m_grid->hide();
    WindowFit::KeepFrameLines(m_grid);
    m_gridModel->SetPictureSize(GridPicture, devicePixelRatioF());
}

void frmMain::SetUpKeyboard()
{
    // Alt + the underlined letter: the labels take their boxes, the buttons press.
    m_ui->lblFolder->setText(QStringLiteral("Site &folder:"));
    m_ui->lblFolder->setBuddy(m_ui->txtFolder);
    m_ui->lblW->setText(QStringLiteral("Thumb &W:"));
    m_ui->lblW->setBuddy(m_ui->txtW);
    m_ui->lblH->setBuddy(m_ui->txtH);
    m_ui->cmdScan->setText(QStringLiteral("S&can"));
    m_ui->cmdGenThumbs->setText(QStringLiteral("&Generate Missing Thumbs"));
    m_ui->cmdOrient->setText(QStringLiteral("Update &orientations.js"));
    m_ui->cmdFiles->setText(QStringLiteral("Update FILES &Arrays"));
    m_ui->cmdRunAll->setText(QStringLiteral("&Run All"));
    m_ui->cmdStop->setText(QStringLiteral("S&top"));
    m_ui->cmdDlg->setToolTip(QStringLiteral("Browse for the site folder (Ctrl+O)"));
    // The folder box completes folder names as the browser's path box does, its list below it.
    new FolderCompleter(m_ui->txtFolder, FolderCompleter::Placement::BelowBox);
    // Tab follows the layout: the folder row, the box row, the step buttons, the list, the log.
    const QList<QWidget*> order = {m_ui->txtFolder, m_ui->cmdDlg,  m_ui->txtW,         m_ui->txtH,
                                   m_ui->cmdRunAll, m_ui->cmdScan, m_ui->cmdGenThumbs, m_ui->cmdOrient,
                                   m_ui->cmdFiles,  m_ui->cmdStop, m_ui->lstFiles,     m_grid,
                                   m_ui->txtLog};
    // Each call places one widget right after the one before it, so the chain has to be built from
    // front to back. Both the list and the grid are in it, and Tab skips whichever is hidden.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Connects each option to its stored key. The signals also fire for changes made by the program,
// so a folder that the browser, a drop or a step puts in the box is saved just like a typed one.
void frmMain::SaveSettingsOnChange()
{
    using namespace SettingsNames;
    // One key at a time, each merged into the file as it now stands, so two windows keep each
    // other's changes.
    connect(m_ui->txtFolder, &QLineEdit::textChanged, this,
            [](const QString& text) { SaveMainSetting(FolderKey, text); });
    connect(m_ui->txtW, &QLineEdit::textChanged, this,
            [](const QString& text) { SaveMainSetting(ThumbWidthKey, text); });
    connect(m_ui->txtH, &QLineEdit::textChanged, this,
            [](const QString& text) { SaveMainSetting(ThumbHeightKey, text); });
    connect(m_refreshAction, &QAction::toggled, this, [](bool on) { SaveMainSetting(RefreshKey, OnOff(on)); });
    connect(m_sharpAction, &QAction::toggled, this, [](bool on) { SaveMainSetting(SharpThumbsKey, OnOff(on)); });
    for (QAction* action : m_webActions)
        connect(action, &QAction::toggled, this, [side = action->data().toInt()](bool on) {
            // Picking another size toggles two actions of the exclusive group. Going from 1024 to
            // 2048, the 1024 action reports off and is ignored, and the 2048 action reports on and
            // saves "2048".
            if (on)
                SaveMainSetting(WebSideKey, QString::number(side));
        });
    // All the formats share one key, so each toggle writes the whole list of checked words again
    // and not just the one that changed.
    for (QAction* action : m_formatActions)
        connect(action, &QAction::toggled, this,
                [this] { SaveMainSetting(WebFormatsKey, CheckedWords(m_formatActions)); });
    for (QAction* action : m_photoFormatActions)
        connect(action, &QAction::toggled, this,
                [this] { SaveMainSetting(PhotoFormatsKey, CheckedWords(m_photoFormatActions)); });
    connect(m_captionsAction, &QAction::toggled, this, [](bool on) { SaveMainSetting(CaptionsKey, OnOff(on)); });
    connect(m_takenOrderAction, &QAction::toggled, this,
            [](bool on) { SaveMainSetting(OrderKey, on ? QStringLiteral("taken") : QStringLiteral("name")); });
    connect(m_webOnlyAction, &QAction::toggled, this, [](bool on) { SaveMainSetting(WebOnlyKey, OnOff(on)); });
}

// Builds the Site menu and connects each option straight to the updater. SetStepControlsEnabled
// disables the entries during a step, which keeps the updater's options unchanged while the step's
// thread reads them.
void frmMain::CreateSiteMenu()
{
    QMenu* site = m_siteMenu = menuBar()->addMenu(QStringLiteral("&Site"));
    QAction* browse = site->addAction(QStringLiteral("&Browse for Site Folder..."));
    browse->setShortcut(QKeySequence::Open);
    connect(browse, &QAction::triggered, this, &frmMain::cmdDlg_Click);
    m_openIndexAction = site->addAction(QStringLiteral("Open &Index Page"));
    m_openIndexAction->setToolTip(QStringLiteral("Opens index.html in the desktop's web browser"));
    connect(m_openIndexAction, &QAction::triggered, this, &frmMain::mnuOpenIndex_Click);
    m_openFolderAction = site->addAction(QStringLiteral("Open Site &Folder"));
    m_openFolderAction->setToolTip(QStringLiteral("Opens the site folder in the desktop's file manager"));
    connect(m_openFolderAction, &QAction::triggered, this, &frmMain::mnuOpenFolder_Click);
    site->addSeparator();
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
    CreateFormatMenu(site->addMenu(QStringLiteral("Also in &Modern Formats")));
    CreatePhotoFormatMenu(site->addMenu(QStringLiteral("Also Take &Photos In")));
    CreatePageOptions(site);
    site->addSeparator();
    connect(site->addAction(QStringLiteral("Remove &Thumbnails Without a Photo...")), &QAction::triggered, this,
            &frmMain::mnuPrune_Click);
    site->addSeparator();
    QAction* quit = m_quitAction = site->addAction(QStringLiteral("&Quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Also the window's own, so Ctrl+Q works while a step holds the Site menu; closing asks then.
    addAction(quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

void frmMain::CreateViewMenu()
{
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    auto* kinds = new QActionGroup(view);
    m_linesAction = view->addAction(QStringLiteral("Photo &List"));
    m_thumbnailsAction = view->addAction(QStringLiteral("&Thumbnails"));
    m_linesAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    m_thumbnailsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    for (QAction* action : {m_linesAction, m_thumbnailsAction}) {
        action->setCheckable(true);
        kinds->addAction(action);
        addAction(action);
    }
    // Checked before the connection below is made, so building the menu neither lays out the
    // window nor writes the view setting.
    m_linesAction->setChecked(true);
    // The group is exclusive, so choosing either view toggles the thumbnails action, on or off.
    // Listening to this one action therefore covers both directions.
    connect(m_thumbnailsAction, &QAction::toggled, this,
            [this](bool on) { ShowListAs(on ? ListView::Thumbnails : ListView::Lines); });
}

void frmMain::CreateHelpMenu()
{
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* manual = help->addAction(QStringLiteral("Quillfen &Manual"));
    manual->setShortcut(QKeySequence::HelpContents);
    addAction(manual);
    connect(manual, &QAction::triggered, this, &frmMain::mnuManual_Click);
    connect(help->addAction(QStringLiteral("&About Quillfen")), &QAction::triggered, this, &frmMain::mnuAbout_Click);
}

// Swaps the list and the grid, which share one place in the window. When it is called from
// LoadSettings, checking the action below fires toggled and enters this method once more; the
// inner call finds the action already checked, so it goes no deeper.
void frmMain::ShowListAs(ListView view)
{
    const bool grid = view == ListView::Thumbnails;
    QWidget* shown = grid ? static_cast<QWidget*>(m_grid) : m_ui->lstFiles;
    QWidget* hidden = grid ? static_cast<QWidget*>(m_ui->lstFiles) : m_grid;
    // Read before the hide below, because hiding a widget that has the focus makes Qt move the
    // focus elsewhere.
    const bool hadFocus = hidden->hasFocus();
    (grid ? m_thumbnailsAction : m_linesAction)->setChecked(true);
    // Done before the grid is shown, because a visible view starts asking the model for pictures.
    if (grid)
        modExif::InitGdiPlus(); // the pictures' loads read EXIF orientations
    hidden->hide();
    shown->show();
    if (hadFocus)
        shown->setFocus();
    // The log's top depends on which of the two views is hidden, so the layout is worked out again
    // after the swap.
    PlaceControls();
    SaveMainSetting(SettingsNames::ListViewKey, grid ? QStringLiteral("thumbnails") : QStringLiteral("lines"));
}

// Fills the menu with one exclusive choice of size, where 0 stands for no web copies. Each action
// carries its size as data, which WebSide, LoadSettings and the saving code read back. "None" is
// checked before its signal is connected, so building the menu does not call the updater.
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

// The group allows one checked action at a time, so the first one found is the choice; 0 means
// none.
int frmMain::WebSide() const
{
    for (const QAction* action : m_webActions)
        if (action->isChecked())
            return action->data().toInt();
    return 0;
}

// Adds the page options to the Site menu itself. They start unchecked and are connected here,
// before LoadSettings runs, so a stored "1" reaches the updater through toggled.
void frmMain::CreatePageOptions(QMenu* site)
{
    const auto option = [site](const QString& text, const QString& tip) {
        QAction* action = site->addAction(text);
        action->setCheckable(true);
        action->setToolTip(tip);
        return action;
    };
    m_captionsAction = option(QStringLiteral("&Captions"), QStringLiteral("The pages show each photo's caption, from "
                                                                          "NAME.txt beside it or its own metadata"));
    m_takenOrderAction = option(QStringLiteral("Order by Taken &Date"),
                                QStringLiteral("The pages list the photos by the date they were taken"));
    m_webOnlyAction = option(QStringLiteral("Link Web Copies &Only"),
                             QStringLiteral("With web copies, the pages never link the photos themselves"));
    connect(m_captionsAction, &QAction::toggled, this, [this](bool on) { m_updater.SetCaptions(on); });
    connect(m_takenOrderAction, &QAction::toggled, this, [this](bool on) { m_updater.SetTakenOrder(on); });
    connect(m_webOnlyAction, &QAction::toggled, this, [this](bool on) { m_updater.SetWebOnly(on); });
}

void frmMain::CreateFormatMenu(QMenu* menu)
{
    for (const OutputFormat::Kind format : {OutputFormat::Kind::Webp, OutputFormat::Kind::Avif}) {
        QAction* action = menu->addAction(u'&' + OutputFormat::DisplayName(format));
        action->setCheckable(true);
        action->setData(OutputFormat::Word(format));
        action->setToolTip(QStringLiteral("Generate Missing Thumbs also writes every thumbnail and web copy as %1, "
                                          "which the pages offer before the JPEG")
                               .arg(OutputFormat::DisplayName(format)));
        // Each toggle hands the updater the full set of checked formats, not the single change.
        // The list is read when the signal fires, so it includes actions added after this one. If
        // the words cannot be turned into formats, an empty list is set.
        connect(action, &QAction::toggled, this, [this] {
            m_updater.SetWebFormats(
                SiteRules::WebFormats(CheckedWords(m_formatActions)).value_or(QList<OutputFormat::Kind>()));
        });
        m_formatActions << action;
    }
}

// Works as CreateFormatMenu does, but for the formats Scan accepts as photos. The ampersand in
// front of the name makes its first letter the menu key: H, W and A.
void frmMain::CreatePhotoFormatMenu(QMenu* menu)
{
    const QList<std::pair<ImageFormat, QString>> formats = {{ImageFormat::Heif, QStringLiteral("HEIC/HEIF")},
                                                            {ImageFormat::Webp, QStringLiteral("WebP")},
                                                            {ImageFormat::Avif, QStringLiteral("AVIF")}};
    for (const auto& [format, name] : formats) {
        QAction* action = menu->addAction(u'&' + name + QStringLiteral(" Photos"));
        action->setCheckable(true);
        action->setData(SiteRules::PhotoFormatWord(format));
        action->setToolTip(QStringLiteral("Scan also lists %1 photos; their thumbnails and web copies are JPEGs, "
                                          "and a HEIC photo always gets a web copy")
                               .arg(name));
        connect(action, &QAction::toggled, this, [this] {
            m_updater.SetPhotoFormats(
                SiteRules::PhotoFormats(CheckedWords(m_photoFormatActions)).value_or(ImageFormats()));
        });
        m_photoFormatActions << action;
    }
}

// At this size the central area is exactly DesignedSize. With a menu bar 22 pixels high, for
// example, the window is 580 by 442 and PlaceControls finds nothing to spread.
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
    // right() is the last pixel inside the button, so one is added to get a width. The button's
    // current place is read, which is why the constructor asks for this before PlaceControls has
    // moved the button to the right.
    return QSize(m_ui->cmdRunAll->geometry().right() + 1,
                 menuBar()->sizeHint().height() + m_ui->txtLog->y() + MinimumLogHeight());
}

// The step's function holds a pointer to this window and uses its updater, so its thread has to
// end before the members are destroyed.
frmMain::~frmMain()
{
    // A window destroyed during a step (the program quitting) stops it cleanly first.
    if (!m_stepThread)
        return;
    // Requested before waiting, because ConfirmPruneFromStep tests for a stop first and then
    // answers "no" without opening a message box.
    m_updater.RequestStop();
    // A step waiting for the window's answer (prune's question) gets "no" meanwhile.
    while (!m_stepThread->wait(20))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    delete m_stepThread;
}

// The sizes are set first because LoadSettings uses the boxes' own texts as its fallback. With no
// stored size, the box keeps 200.
void frmMain::Form_Load()
{
    m_ui->txtW->setText(QStringLiteral("200"));
    m_ui->txtH->setText(QStringLiteral("200"));
    LoadSettings();
}

// Called from closeEvent once no step is running, so the updater's imaging is not shut down under
// a step.
void frmMain::Form_Unload()
{
    // The settings were written as they changed; the grid's loads end before imaging stops.
    m_gridModel->StopLoading();
    m_updater.ShutdownImaging();
    modExif::ShutdownGdiPlus();
}

// Restores the options by setting the controls; the connections made in the Create methods pass
// them on to the updater. An action that already has the stored state emits nothing, so an option
// stored as "0" leaves the updater at its own starting value.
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
    // Compared as text. A stored size that none of the actions offers matches nothing, and "None"
    // stays checked.
    for (QAction* action : m_webActions)
        if (action->data().toString() == webSide)
            action->setChecked(true);
    const QStringList formats = setting(WebFormatsKey, QString()).split(u',');
    // Each action that changes sends the updater the set checked so far. With two stored formats
    // the first call carries one and the second carries both, so the updater ends with the full
    // choice.
    for (QAction* action : m_formatActions)
        action->setChecked(formats.contains(action->data().toString()));
    const QStringList photoFormats = setting(PhotoFormatsKey, QString()).split(u',');
    for (QAction* action : m_photoFormatActions)
        action->setChecked(photoFormats.contains(action->data().toString()));
    m_captionsAction->setChecked(setting(CaptionsKey, QStringLiteral("0")) == u"1");
    m_takenOrderAction->setChecked(setting(OrderKey, QStringLiteral("name")) == u"taken");
    m_webOnlyAction->setChecked(setting(WebOnlyKey, QStringLiteral("0")) == u"1");
    // Only the grid needs a call, since the window starts with the line list shown.
    if (setting(ListViewKey, QStringLiteral("lines")) == u"thumbnails")
        ShowListAs(ListView::Thumbnails);
}

// Closing during a step takes two rounds. The first event is ignored, and after a "yes" the step
// is asked to stop; StepThreadFinished then calls close() again, and that event finds no thread
// and goes through. A further attempt in between is ignored without a second question, because
// m_closeAfterStep is already set.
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
        // Tested again because events are still handled while the question is open, and
        // StepThreadFinished may have cleared the pointer by now. Waiting for a step that has
        // already ended would leave the window open.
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
    const QList<QWidget*> controls = {m_ui->cmdDlg,    m_ui->cmdScan,  m_ui->cmdGenThumbs,
                                      m_ui->cmdOrient, m_ui->cmdFiles, m_ui->cmdRunAll,
                                      m_ui->txtFolder, m_ui->txtW,     m_ui->txtH};
    for (QWidget* control : controls)
        control->setEnabled(enabled);
    // These are the menu's direct entries, submenus included. Disabling a submenu's entry keeps
    // its options out of reach, so the actions inside need no visit. Quit stays enabled so that a
    // running step can be ended by closing the window.
    for (QAction* command : m_siteMenu->actions())
        if (command != m_quitAction)
            command->setEnabled(enabled);
    // Has to come last. The loops above switch the two Open actions with the rest, and this sets
    // them again by whether the page exists. It also reads the folder box's enabled state, which
    // was set just before.
    UpdatePageActions();
}

// Runs one step on a thread of its own. A non-null m_stepThread marks a step as running, and a
// second request meanwhile is dropped. The function runs outside the window's thread, so it
// reports through m_stepView and must not touch the controls directly.
void frmMain::RunStep(std::function<void()> step)
{
    if (m_stepThread)
        return;
    // The step reads the boxes as they are now; they stay locked until it ends.
    m_stepView.SetTexts(FolderText(), ThumbWidthText(), ThumbHeightText());
    // Kept so that txtFolder_Change can tell later whether the box still names the folder this
    // step worked on.
    m_stepFolder = TypedFolder();
    m_updater.ClearStop();
    m_gridModel->ClearFailed();
    // Taken before the controls are locked, because disabling the focused box makes Qt move the
    // focus.
    m_focusBeforeStep = focusWidget();
    SetStepControlsEnabled(false);
    m_focusWhileLocked = focusWidget(); // where Qt moved the focus off a locked box
    m_ui->prgStep->setRange(0, 0);      // busy until the step counts its photos
    m_ui->prgStep->show();
    m_ui->cmdStop->setEnabled(true);
    m_ui->cmdStop->show();
    m_stepThread = QThread::create(std::move(step));
    // Connected before the thread starts, so even a step that ends at once is noticed.
    connect(m_stepThread, &QThread::finished, this, &frmMain::StepThreadFinished);
    m_stepThread->start();
}

void frmMain::StepThreadFinished()
{
    // finished is emitted shortly before the thread has really ended, and a QThread must not be
    // deleted while it still runs.
    m_stepThread->wait();
    delete m_stepThread;
    // Cleared before anything below runs, because closeEvent would otherwise take the close() at
    // the end for one made during a step and ignore it.
    m_stepThread = nullptr;
    QList<ViewChange> changes;
    // Takes everything the step left queued, so its last log lines and counts are shown before the
    // controls unlock and StepEnded is emitted.
    while (m_stepView.TakeChanges(ChangesPerPass, changes)) {
    }
    ApplyChanges(changes);
    m_ui->prgStep->hide();
    m_ui->cmdStop->hide();
    SetStepControlsEnabled(true);
    // The focus goes back to the box it was in (Enter in the folder box) unless the user moved it.
    if (m_focusBeforeStep && focusWidget() == m_focusWhileLocked)
        m_focusBeforeStep->setFocus();
    // The grid ties a row to a photo by position alone. If the updater holds 120 images and the
    // grid has 120 rows, the names are handed over; with 120 images but no rows the lists go in
    // empty, so no row can get another photo's picture. The updater is read here only after the
    // step's thread has ended.
    const bool listHeld = m_updater.ImageCount() == m_gridModel->rowCount();
    m_gridModel->SetSources(m_updater.ScannedFolder(), listHeld ? m_updater.ImageFiles() : QStringList(),
                            listHeld ? m_updater.ThumbNames() : QStringList(), m_updater.PhotoFormats());
    // Emitted before a pending close, so listeners hear of the step's end while the window is
    // still open.
    emit StepEnded();
    if (m_closeAfterStep)
        close();
}

void frmMain::ApplyStepChanges()
{
    QList<ViewChange> changes;
    const bool more = m_stepView.TakeChanges(ChangesPerPass, changes);
    ApplyChanges(changes);
    // Posts itself again instead of looping, so clicks and repaints get their turn between
    // batches. With 450 reports waiting, it shows 200, 200 and then 50.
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
    // One slot for each kind up to Progress, indexed by the kind's own value. A new kind has to be
    // at or below Progress, or have its own branch in the loop below as PhotoFailed has.
    std::optional<ViewChange> last[ViewChange::Progress + 1];
    // A clear also drops the lines gathered before it. For line A, a clear and then line B, the
    // result is one clear followed by B alone, the same end state as applying them one by one.
    for (const ViewChange& change : changes) {
        if (change.What == ViewChange::Log)
            logLines << change.Text;
        else if (change.What == ViewChange::ListLine)
            listLines << change.Text;
        else if (change.What == ViewChange::ClearList)
            clearList = true, listLines.clear(); // a failed mark stays: the held list is the same
        else if (change.What == ViewChange::PhotoFailed)
            failedPhotos << change.Done;
        else
            last[change.What] = change;
    }
    if (clearList)
        ClearList();
    // The list and the grid's model get the same lines in the same order, so a row number means
    // the same photo in both.
    if (!listLines.isEmpty()) {
        m_ui->lstFiles->addItems(listLines);
        m_gridModel->AddLines(listLines);
    }
    if (!logLines.isEmpty())
        AppendLogLines(logLines);
    for (const qsizetype index : failedPhotos)
        SetPhotoFailed(index);
    // These go in the order of the kinds' values, not the order they arrived in.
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
    // For this kind Done holds the photo's row, not a number of finished photos.
    case ViewChange::PhotoFailed: SetPhotoFailed(change.Done); break;
    }
}

// Only asks the step to stop. The controls stay locked until StepThreadFinished runs, and the next
// RunStep enables this button again.
void frmMain::cmdStop_Click()
{
    m_updater.RequestStop();
    m_ui->cmdStop->setEnabled(false); // stopping: the photos in flight finish first
}

void frmMain::cmdDlg_Click()
{
    if (StepRunning())
        return;
    // One dialog object for the whole run: it remembers the last folder until it goes.
    if (!m_commonDialogs)
        m_commonDialogs = std::make_unique<CCmnDlg>();
    // The browser starts at the folder box's folder when it names one, else where it was left.
    const QString typed = TypedFolder();
    // A cancelled browse returns no folder and leaves the box as the user had it.
    const QString chosen = m_commonDialogs->FolderDialog2(fso::FolderExists(typed) ? typed : QString());
    // Setting the text saves the folder and updates the page actions through textChanged, but
    // starts no scan.
    if (!chosen.isEmpty())
        m_ui->txtFolder->setText(chosen);
}

// Also runs on Enter in the folder box. The scan's result is not used here; what the user sees of
// it comes through the step's reports.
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

// The question is passed in as a function because PruneThumbs runs on the step's thread, where no
// message box may be opened.
void frmMain::mnuPrune_Click()
{
    RunStep(
        [this] { m_updater.PruneThumbs([this](const QStringList& names) { return ConfirmPruneFromStep(names); }); });
}

// Posts the question to the window's thread and blocks the step until it is answered, which is why
// the lambda can hold yes and names by reference. It must be called from the step's thread: called
// from the window's own, it would wait for itself. After a stop request the answer is "no" without
// asking.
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
    // Prune names a thumbnail by its name in thumbs/ and a web copy as "web/NAME".
    const qsizetype webCopies = names.filter(QRegularExpression(QStringLiteral("^web/"))).size();
    const qsizetype thumbnails = names.size() - webCopies;
    QStringList counts;
    // With 3 thumbnails and 1 web copy the question reads "Remove 3 thumbnail(s) and 1 web copy
    // whose photo is gone from the thumbs and web folders?". The second test keeps a count in the
    // sentence even when there are no names.
    if (thumbnails > 0 || webCopies == 0)
        counts << QStringLiteral("%1 thumbnail(s)").arg(thumbnails);
    if (webCopies > 0)
        counts << QStringLiteral("%1 web cop%2").arg(webCopies).arg(webCopies == 1 ? "y" : "ies");
    const QString from = webCopies == 0    ? QStringLiteral("the thumbs folder")
                         : thumbnails == 0 ? QStringLiteral("the web folder")
                                           : QStringLiteral("the thumbs and web folders");
    QString text =
        QStringLiteral("Remove %1 whose photo is gone from %2?\n").arg(counts.join(QStringLiteral(" and ")), from);
    // At most 15 names are listed, so the box stays a readable height. For 40 names, the line
    // after them says "... and 25 more".
    for (const QString& name : names.mid(0, Shown))
        text += QStringLiteral("\n") + SiteRules::LogSafe(name);
    if (names.size() > Shown)
        text += QStringLiteral("\n... and %1 more").arg(names.size() - Shown);
    return MessageBox::Show(this, text, QStringLiteral("Quillfen"), MessageBox::Icon::Question,
                            MessageBox::Buttons::YesNo) == MessageBox::Answer::Yes;
}

QString frmMain::TypedFolder() const
{
    return SiteUpdater::ResolveFolderText(m_ui->txtFolder->text());
}

// The folder box is disabled while a step runs, so its enabled state stands for "no step is
// running". Both actions follow the same test and need an index.html in the folder.
void frmMain::UpdatePageActions()
{
    const bool pages =
        m_ui->txtFolder->isEnabled() && fso::FileExists(fso::JoinPath(TypedFolder(), QStringLiteral("index.html")));
    m_openIndexAction->setEnabled(pages);
    m_openFolderAction->setEnabled(pages);
}

// Runs on every edit of the box, so the file test for the page actions is repeated with each typed
// character.
void frmMain::txtFolder_Change()
{
    UpdatePageActions();
    // The step's own normalising of the box keeps its caption; another site's folder does not.
    if (!StepRunning() && TypedFolder() != m_stepFolder)
        setWindowTitle(ProgramTitle);
}

void frmMain::mnuOpenIndex_Click()
{
    // fromLocalFile escapes the path, so a "#" or "?" in a folder's name stays part of the path
    // instead of cutting it short.
    ShellOpen::OpenUrl(QUrl::fromLocalFile(fso::JoinPath(TypedFolder(), QStringLiteral("index.html"))));
}

void frmMain::mnuOpenFolder_Click()
{
    ShellOpen::OpenUrl(QUrl::fromLocalFile(TypedFolder()));
}

void frmMain::mnuManual_Click()
{
    // man lays the page out as plain text when its output is not a terminal.
    QProcess man;
    const QString page = ManualPagePath();
    if (!page.isEmpty())
        man.start(QStringLiteral("man"), {QStringLiteral("-l"), page});
    // The page is tested first because man was started only when there is one. The window waits at
    // most 10 seconds; a man that cannot start, takes too long or reports an error leaves the text
    // empty, and the message below is shown.
    const bool done = !page.isEmpty() && man.waitForFinished(10000) && man.exitCode() == 0;
    const QString text = done ? QString::fromLocal8Bit(man.readAllStandardOutput()) : QString();
    if (text.isEmpty()) {
        MessageBox::Show(this, QStringLiteral("The quillfen manual page is not installed."), ProgramTitle,
                         MessageBox::Icon::Exclamation, MessageBox::Buttons::Ok);
        return;
    }
    // The dialog lives on the stack and exec() returns when it is closed, so its layout, text and
    // buttons, all its children, go with it.
    QDialog window(this);
    window.setObjectName(QStringLiteral("frmManual"));
    window.setWindowTitle(QStringLiteral("Quillfen Manual"));
    auto* layout = new QVBoxLayout(&window);
    auto* shown = new QPlainTextEdit(text, &window);
    shown->setReadOnly(true);
    shown->setLineWrapMode(QPlainTextEdit::NoWrap);
    // man lines its columns up with spaces, which holds only in a fixed-width font with unwrapped
    // lines.
    shown->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(shown);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &window);
    connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    window.resize(640, 480);
    window.exec();
}

void frmMain::mnuAbout_Click()
{
    MessageBox::Show(this,
                     QStringLiteral("Quillfen %1\n\nKeeps the thumbnails, orientations.js and the FILES block of "
                                    "a one-folder photo web site up to date.")
                         .arg(QStringLiteral(QUILLFEN_VERSION)),
                     QStringLiteral("About Quillfen"), MessageBox::Icon::Information, MessageBox::Buttons::Ok);
}

// Only the first dropped item counts. Something that is not a local file is ignored silently, a
// file gets the message, and a folder goes into the box, which also saves it.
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

// Returning true keeps the event from the line edit, which would otherwise insert the drop as
// text. Events the filter does not handle go on as usual.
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
    PlaceControls();
}

// Each place is worked out from the recorded design and the present window size, not from where
// the control is now, so repeated resizing adds up no error. The extra width is never negative: in
// a narrower window these controls keep their designed places.
void frmMain::PlaceControls()
{
    const QSize change = size() - DesignedWindowSize();
    const int extra = std::max(0, change.width());
    const auto shift = [&](QWidget* control) { control->move(DesignedPlace(control).topLeft() + QPoint(extra, 0)); };
    const auto widen = [&](QWidget* control) {
        control->resize(DesignedPlace(control).width() + extra, DesignedPlace(control).height());
    };
    widen(m_ui->txtFolder);
    widen(m_ui->lblMsg);
    widen(m_ui->prgStep);
    for (QWidget* control : QList<QWidget*>{m_ui->cmdDlg, m_ui->lblPercent, m_ui->cmdRunAll, m_ui->cmdStop})
        shift(control);
    // The four step buttons share the extra width, the last one ending at the right edge.
    const QList<QWidget*> row = {m_ui->cmdScan, m_ui->cmdGenThumbs, m_ui->cmdOrient, m_ui->cmdFiles};
    for (int i = 0; i < row.size(); ++i) {
        // Both edges come from the same running fraction, so the rounding leaves no gap and the
        // last edge takes the full extra. With 10 extra pixels, the left edges move by 0, 2, 5 and
        // 7 and the right edges by 2, 5, 7 and 10.
        const int left = extra * i / 4, right = extra * (i + 1) / 4;
        row[i]->setGeometry(DesignedPlace(row[i]).adjusted(left, 0, right, 0));
    }
    PlaceListAndLog(change);
}

// The list and the log widen with the window and the log takes the extra height; the grid
// takes the list's place and two thirds of the room down to the log's foot, the log the rest.
void frmMain::PlaceListAndLog(QSize change)
{
    const int width = Twips::ToPixels(8400) + change.width();
    const QRect list = DesignedPlace(m_ui->lstFiles);
    const QRect log = DesignedPlace(m_ui->txtLog);
    const int logBottom = log.bottom() + change.height();
    // The line list keeps its designed height; only the grid grows downwards.
    m_ui->lstFiles->resize(width, list.height());
    // Never lower than the list, nor so high that the log gets less than its least height.
    const int gap = log.top() - (list.top() + list.height());
    // The height that the grid and the log share, without the gap between them.
    const int span = logBottom - list.top() - gap;
    // With a least log height of 60 and a list height of 80, a span of 300 gives the grid 200,
    // while a span of 150 gives 90 instead of 100 so that the log keeps its 60. Where the two
    // limits conflict, the list's height wins.
    const int gridHeight = std::max(list.height(), std::min(span * 2 / 3, span - MinimumLogHeight()));
    const QPoint gridAt = m_ui->lstFiles->mapTo(this, QPoint(0, 0));
    m_grid->setGeometry(list.x(), list.y(), WindowFit::LineClearLength(gridAt.x(), width, devicePixelRatioF()),
                        WindowFit::LineClearLength(gridAt.y(), gridHeight, devicePixelRatioF()));
    // isHidden() tells which view was chosen even before the window is on screen, when isVisible()
    // would be false for both.
    const int logTop = !m_grid->isHidden() ? list.top() + gridHeight + gap : log.top();
    m_ui->txtLog->move(log.x(), logTop);
    // Mapped after the move above, so that it gives the log's new place in the window.
    const QPoint logAt = m_ui->txtLog->mapTo(this, QPoint(0, 0));
    const qreal ratio = devicePixelRatioF();
    // bottom() is the last pixel inside the log, hence the + 1 for a height. The least height is
    // applied after the rounding to clear lines, so rounding cannot take the log below it.
    m_ui->txtLog->resize(
        WindowFit::LineClearLength(logAt.x(), width, ratio),
        std::max(MinimumLogHeight(), WindowFit::LineClearLength(logAt.y(), logBottom - logTop + 1, ratio)));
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

// Empties the list and the grid together, because their rows must keep matching.
void frmMain::ClearList()
{
    m_ui->lstFiles->clear();
    m_gridModel->Clear();
}

void frmMain::AddListLine(const QString& line)
{
    m_ui->lstFiles->addItem(line);
    m_gridModel->AddLines({line});
}

void frmMain::AppendLog(const QString& message)
{
    AppendLogLines({message});
}

void frmMain::AppendLogLines(const QStringList& lines)
{
    // One line per message, added at the end whatever the user selected; the log follows the
    // newest line only while it is scrolled to its end, so it can be read back during a step.
    QPlainTextEdit* log = m_ui->txtLog;
    QScrollBar* bar = log->verticalScrollBar();
    // Both values are read before the insertion, which raises the bar's maximum; afterwards a log
    // at its end would no longer look like one.
    const bool following = bar->value() == bar->maximum();
    const int kept = bar->value();
    // A cursor of its own on the document inserts the text without moving the user's cursor or
    // selection.
    QTextCursor end(log->document());
    end.movePosition(QTextCursor::End);
    // The closing line break leaves an empty last line, so the next batch starts on a line of its
    // own.
    end.insertText(lines.join(u'\n') + QStringLiteral("\n"));
    bar->setValue(following ? bar->maximum() : kept);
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
    // A total of 0 gives the range 0 to 0, which Qt shows as a busy bar, just as RunStep sets it
    // at the start.
    m_ui->prgStep->setRange(0, int(total));
    m_ui->prgStep->setValue(int(done));
    m_ui->prgStep->setUpdatesEnabled(true);
}

// The index is the photo's row counted from 0. Only the grid's model is told, so the line list
// shows no mark.
void frmMain::SetPhotoFailed(qsizetype index)
{
    m_gridModel->SetFailed(index);
}

// Handles the waiting events inside the caller's own call, so a click or a close may run before it
// returns, and the caller must not rely on the window's state staying the same across it.
void frmMain::Yield()
{
    QCoreApplication::processEvents();
}
