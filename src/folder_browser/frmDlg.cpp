// SPDX-License-Identifier: GPL-2.0-or-later
// The folder browser window and its handlers.

#include "folder_browser/frmDlg.h"

#include "folder_browser/ExplorerPaths.h"
#include "folder_browser/FolderCompleter.h"
#include "folder_browser/FolderPaths.h"
#include "folder_browser/NavigationHistory.h"
#include "platform/FileDrops.h"
#include "platform/InputBox.h"
#include "platform/MessageBox.h"
#include "platform/SettingsNames.h"
#include "platform/SettingsStore.h"
#include "platform/SpecialFolders.h"
#include "platform/Twips.h"
#include "platform/Volumes.h"
#include "platform/WindowFit.h"
#include "ui_frmDlg.h"
#include "util/fso.h"

#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QStyle>

#include <cerrno>
#include <sys/stat.h>

using namespace FolderPaths;
using namespace NavigationHistory;
using SpecialFolders::GetSpecialFolderPath;

namespace {
// Runs a modal window for choosing a folder and keeps its own state between runs. BrowseForFolder
// builds the window, sets the start folder, waits in exec and returns ResultPath, which
// Command1_Click fills and a cancel empties. The path box is the hub: its text moves the folder
// list through Text1_Change, and Dir1_Change writes the list's folder back, records it in History
// and aligns the volume list. Values that are already equal are not set again, which ends that
// circle.
const QString ProgramTitle = QStringLiteral("Quillfen");
const QString NoExplorerWindows = QStringLiteral("(No open Explorer windows)");

// The layout is stated for the window's outer size: its client area plus the frame it was
// designed with.
constexpr QSize DesignFrame(8, 30);
// The smallest client size at which Form_Resize keeps the buttons clear of the find box and
// the path row below the links.
constexpr QSize MinimumSize(436, 186);
using Twips::FromPixels;
using Twips::ToPixels;

// A width or height that would be negative is skipped, as the window cannot take it.
void SetWidth(QWidget* widget, int twips)
{
    if (twips >= 0)
        widget->resize(ToPixels(twips), widget->height());
}

void SetHeight(QWidget* widget, int twips)
{
    if (twips >= 0)
        widget->resize(widget->width(), ToPixels(twips));
}

void SetLeft(QWidget* widget, int twips)
{
    // Unlike a size, a negative position is accepted: the widget then lies partly outside its
    // parent.
    widget->move(ToPixels(twips), widget->y());
}

void SetTop(QWidget* widget, int twips)
{
    widget->move(widget->x(), ToPixels(twips));
}

// A menu shows "&" as a mnemonic marker unless it is doubled.
QString MenuText(const QString& caption)
{
    return QString(caption).replace(u'&', QStringLiteral("&&"));
}

bool IsEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// The key's character code as the find box sees it; 0 for a key that types nothing.
int KeyAsciiOf(const QKeyEvent* key)
{
    // Escape and both Enter keys get fixed codes whatever text the event carries; Shift or an
    // arrow key has no text and gives 0.
    if (key->key() == Qt::Key_Escape)
        return 27;
    if (IsEnter(key))
        return 13;
    return key->text().isEmpty() ? 0 : key->text().at(0).unicode();
}
} // namespace

frmDlg::frmDlg(QObject* parent) : QObject(parent), m_shellWindows(std::make_unique<SystemShellWindows>()) {}

frmDlg::~frmDlg() = default;

frmDlg& frmDlg::Instance()
{
    // Made at the first call and kept until the program ends, so History and the recent folders
    // outlive each window.
    static frmDlg instance;
    return instance;
}

void frmDlg::MoveMouseCursor(int x, int Y, QWidget* hWnd)
{
    // With a widget, x and Y count from its top left corner; with null they are screen
    // coordinates.
    QCursor::setPos(hWnd ? hWnd->mapToGlobal(QPoint(x, Y)) : QPoint(x, Y));
}

QString frmDlg::BrowseForFolder(const QString& initDir, int specialFolder, QWidget* owner)
{
    // Cleared first, so a run that ends without a choice returns "" and not the folder of the run
    // before.
    ResultPath.clear();
    Load(owner);
    // Load has already put the Desktop in the box, so it remains the start when no candidate below
    // exists.
    ChooseStartFolder(initDir, specialFolder);
    m_window->exec();
    QString result = ResultPath;
    AddToRecentList(ResultPath);
    // Command1_Click only hides the window, so after a choice Form_Unload runs from here; after
    // Command2 or the close box Unload has already run and returns at once.
    Unload();
    // The controls and menus go with the window; the object's state stays.
    m_ui.reset();
    // m_ui is null by now, which keeps eventFilter away from controls that are being destroyed.
    m_window.reset();
    return result;
}

void frmDlg::ChooseStartFolder(const QString& initDir, int specialFolder)
{
    const QString parent = GetParentFolder(initDir);
    const QString grandparent = GetParentFolder(parent);
    // A special folder goes before initDir. Otherwise the search climbs at most two levels: for
    // "/a/b/c" with only "/a" left, the box gets "/a".
    if (specialFolder != -1)
        SetPathBox(GetSpecialFolderPath(specialFolder));
    else if (IsExistingFolder(initDir))
        SetPathBox(initDir);
    else if (IsExistingFile(initDir) || IsExistingFolder(parent))
        SetPathBox(parent);
    else if (IsExistingFolder(grandparent))
        SetPathBox(grandparent);
}

bool frmDlg::AnyRecentsVisible() const
{
    return m_recents.AnyVisible();
}

void frmDlg::LoadRecents()
{
    // The default reads as four empty fields in the comma form, so a first run starts with all
    // slots empty.
    m_recents.Load(SettingsStore::GetSetting(SettingsNames::RecentsApplication, SettingsNames::Section,
                                             SettingsNames::RecentsKey, QStringLiteral(",,,")));
}

void frmDlg::AddToRecentList(const QString& folder)
{
    if (folder.isEmpty())
        return;
    m_recents.Add(folder);
    saveRecentsList();
}

void frmDlg::saveRecentsList()
{
    SettingsStore::SaveSetting(SettingsNames::RecentsApplication, SettingsNames::Section, SettingsNames::RecentsKey,
                               m_recents.StoredText());
}

QString frmDlg::AbbreviatedPathForDisplay(const QString& FullPath)
{
    return RecentFolders::AbbreviatedPathForDisplay(FullPath);
}

QStringList frmDlg::GetOpenExplorerPaths() const
{
    return ExplorerPaths::GetOpenExplorerPaths(*m_shellWindows);
}

void frmDlg::ShowExplorerPathMenu()
{
    if (!m_mnuExplorer)
        return;
    const QStringList paths = GetOpenExplorerPaths();
    m_mnuExplorer->clear();
    // With no window to offer, the menu shows one disabled line instead of opening empty.
    const QStringList captions = paths.isEmpty() ? QStringList{NoExplorerWindows} : paths;
    for (int index = 0; index < captions.size(); ++index) {
        QAction* item = m_mnuExplorer->addAction(MenuText(captions[index]));
        // The data keeps the plain path for the click handler; the visible text has its "&"
        // doubled and would not name the folder.
        item->setData(captions[index]);
        item->setEnabled(!paths.isEmpty());
        connect(item, &QAction::triggered, this, [this, index] { mnuExplorerItem_Click(index); });
    }
    m_mnuExplorer->exec(QCursor::pos());
}

void frmDlg::SetShellWindowSource(std::unique_ptr<ShellWindowSource> source)
{
    // Takes ownership and destroys the source used before. It must not be null, as
    // GetOpenExplorerPaths dereferences it without a test.
    m_shellWindows = std::move(source);
}

QDialog* frmDlg::Window() const
{
    return m_window.get();
}

void frmDlg::Load(QWidget* owner)
{
    m_window = std::make_unique<QDialog>(owner);
    m_ui = std::make_unique<Ui::frmDlg>();
    m_ui->setupUi(m_window.get());
    m_unloaded = false;
    m_mnuPopup = new QMenu(m_window.get());
    m_mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    m_mnuExplorer = new QMenu(m_window.get());
    m_mnuExplorer->setObjectName(QStringLiteral("mnuExplorer"));
    DecorateControls();
    // The lists are placed before the handlers are wired, so this adds nothing to History.
    // Form_Load comes last because it relies on them: the Desktop it puts in the box reaches the
    // list through Text1_Change.
    PlaceListsQuietly();
    WireHandlers();
    Form_Load();
}

void frmDlg::Unload()
{
    if (!m_window || m_unloaded)
        return;
    // Set before the work below, so a second call for the same window, even one made meanwhile,
    // neither saves nor hides again.
    m_unloaded = true;
    Form_Unload();
    m_window->hide();
}

void frmDlg::DecorateControls()
{
    QStyle* style = m_window->style();
    m_window->setWindowIcon(style->standardIcon(QStyle::SP_DirOpenIcon));
    m_ui->Command3->setIcon(style->standardIcon(QStyle::SP_ArrowBack));
    m_ui->Command4->setIcon(style->standardIcon(QStyle::SP_FileDialogToParent));
    m_ui->cmdNewFolder->setIcon(style->standardIcon(QStyle::SP_FileDialogNewFolder));
    m_ui->cmdHistory->setIcon(style->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_ui->Text1->setAcceptDrops(true);
    WindowFit::KeepFrameLines(m_ui->Dir1);
    AddShortcuts();
    // The links were sized for a smaller font than the platform's: they grow to their text.
    for (QLabel* link : {m_ui->lblDesktop, m_ui->imgMyDocs, m_ui->lblExplorerWnds})
        link->resize(qMax(link->width(), link->sizeHint().width()), link->height());
    // The size must be final before the centring below, which subtracts half of it: a 600 x 400
    // window on a free area of 1920 x 1040 lands at 660, 320.
    WindowFit::FitToScreen(m_window.get(), m_window->size(), MinimumSize);
    const QRect screen = m_window->screen()->availableGeometry();
    m_window->move(screen.center() - m_window->rect().center());
}

// Keys for the toolbar and the links, named in their tool tips; the labels' underlined letters
// take their boxes and Enter anywhere but the path box, the find box and the list is Select.
void frmDlg::AddShortcuts()
{
    Ui::frmDlg& ui = *m_ui;
    const QList<std::pair<QToolButton*, QKeySequence>> tools = {{ui.Command3, QKeySequence(Qt::ALT | Qt::Key_Left)},
                                                                {ui.Command4, QKeySequence(Qt::ALT | Qt::Key_Up)},
                                                                {ui.cmdNewFolder, QKeySequence(Qt::Key_F7)},
                                                                {ui.cmdHistory, QKeySequence(Qt::ALT | Qt::Key_H)}};
    for (const auto& [button, keys] : tools)
        button->setShortcut(keys);
    const QList<std::pair<QLabel*, QKeySequence>> links = {{ui.lblDesktop, QKeySequence(Qt::ALT | Qt::Key_D)},
                                                           {ui.imgMyDocs, QKeySequence(Qt::ALT | Qt::Key_O)},
                                                           {ui.lblExplorerWnds, QKeySequence(Qt::ALT | Qt::Key_X)}};
    for (const auto& [label, keys] : links) {
        label->setToolTip(keys.toString(QKeySequence::NativeText));
        QLabel* const link = label; // a lambda captures a variable, not a structured binding
        // A label has no shortcut of its own, so the window carries one for it and deletes it when
        // it goes.
        connect(new QShortcut(keys, m_window.get()), &QShortcut::activated, this, [this, link] { ClickLink(link); });
    }
}

// Where the lists stand before the handlers are wired: the working folder and its volume.
void frmDlg::PlaceListsQuietly()
{
    m_ui->Dir1->SetPath(QDir::currentPath());
    const QStringList roots = Volumes::MountedRoots();
    m_ui->Drive1->addItems(roots);
    // When no listed root holds the folder, indexOf gives -1 and the box shows no volume.
    m_ui->Drive1->setCurrentIndex(int(roots.indexOf(Volumes::VolumeRootOf(m_ui->Dir1->Path(), roots))));
}

void frmDlg::WireHandlers()
{
    Ui::frmDlg& ui = *m_ui;
    connect(ui.Command1, &QPushButton::clicked, this, &frmDlg::Command1_Click);
    connect(ui.Command2, &QPushButton::clicked, this, &frmDlg::Command2_Click);
    connect(ui.Command3, &QToolButton::clicked, this, &frmDlg::Command3_Click);
    connect(ui.Command4, &QToolButton::clicked, this, &frmDlg::Command4_Click);
    connect(ui.cmdNewFolder, &QToolButton::clicked, this, &frmDlg::cmdNewFolder_Click);
    connect(ui.cmdHistory, &QToolButton::clicked, this, &frmDlg::cmdHistory_Click);
    connect(ui.Drive1, &QComboBox::currentIndexChanged, this, &frmDlg::Drive1_Change);
    connect(ui.Dir1, &DirListBox::Change, this, &frmDlg::Dir1_Change);
    connect(ui.Text1, &QLineEdit::textChanged, this, &frmDlg::Text1_Change);
    // These need a filter because what matters has no signal here: the window's resize and close,
    // drops and Enter in the path box, keys in the find box, clicks on labels.
    for (QObject* watched : {static_cast<QObject*>(m_window.get()), static_cast<QObject*>(ui.Text1),
                             static_cast<QObject*>(ui.txtFind), static_cast<QObject*>(ui.lblDesktop),
                             static_cast<QObject*>(ui.imgMyDocs), static_cast<QObject*>(ui.lblExplorerWnds)})
        watched->installEventFilter(this);
}

void frmDlg::Form_Load()
{
    LoadRecents();
    SetPathBox(GetSpecialFolderPath(SpecialFolders::Desktop));
    EnableFolderCompletion();
    // Must follow LoadRecents, which makes slot 0 visible when its folder exists. The latest
    // folder is thus kept and stored but not offered in the menu.
    m_recents.SetVisible(0, false);
}

void frmDlg::EnableFolderCompletion()
{
    // No pointer is kept: the completer is a child of the box and goes with it.
    new FolderCompleter(m_ui->Text1);
}

void frmDlg::Form_Resize()
{
    Ui::frmDlg& ui = *m_ui;
    // The offsets below are in twips and count from the outer size, so the frame is added first: a
    // client area of 436 x 186 pixels counts as 444 x 216.
    const int W = FromPixels(m_window->width() + DesignFrame.width());
    const int H = FromPixels(m_window->height() + DesignFrame.height());
    SetWidth(ui.Frame1, W - 150);
    // Reads the width Frame1 was given just above, so the two lines cannot change places.
    SetLeft(ui.Frame2, FromPixels(ui.Frame1->width()) - FromPixels(ui.Frame2->width()) - 200);
    SetTop(ui.Frame1, H - FromPixels(ui.Frame1->height()) - 600);
    SetLeft(ui.Frame3, W - FromPixels(ui.Frame3->width()) - 200);
    // This height is 600 twips less than Frame1's top, so list and buttons move together as the
    // window's height changes.
    SetHeight(ui.Dir1, H - FromPixels(ui.Frame1->height()) - 1200);
    SetWidth(ui.Dir1, W - FromPixels(ui.Dir1->x()) - 350);
    ui.Dir1->resize(WindowFit::LineClearLength(ui.Dir1->x(), ui.Dir1->width(), m_window->devicePixelRatioF()),
                    ui.Dir1->height());
    // The path box copies the list's width, so it has to wait until LineClearLength has settled
    // it.
    SetWidth(ui.Text1, FromPixels(ui.Dir1->width()));
    SetWidth(ui.Drive1, W - FromPixels(ui.Dir1->x()) - FromPixels(ui.Frame3->width()) - 400);
}

void frmDlg::Form_Unload()
{
    saveRecentsList();
}

void frmDlg::Command1_Click()
{
    if (!Loaded())
        return;
    // The result is the box's text, not the list's folder. Hiding the window ends exec, and
    // BrowseForFolder does the rest.
    ResultPath = m_ui->Text1->text();
    m_window->hide();
}

void frmDlg::Command2_Click()
{
    if (!Loaded())
        return;
    ResultPath.clear();
    Unload();
}

void frmDlg::Drive1_Change()
{
    if (!Loaded())
        return;
    // Set while SyncDriveListToPath selects a volume; going on would throw the list back to that
    // volume's root.
    if (SyncingDrive)
        return;
    // A volume that cannot be opened leaves the folder list where it was.
    m_ui->Dir1->SetPath(m_ui->Drive1->currentText());
}

void frmDlg::Dir1_Change()
{
    if (!Loaded())
        return;
    SetPathBox(m_ui->Dir1->Path());
    // The folder just reached is recorded, not the one left, so the last entry is normally the
    // current folder and Command3_Click has to skip it.
    PushHistory(History, m_ui->Text1->text());
    SyncDriveListToPath();
}

void frmDlg::SyncDriveListToPath()
{
    SyncingDrive = true;
    QStringList roots;
    for (int index = 0; index < m_ui->Drive1->count(); ++index)
        roots << m_ui->Drive1->itemText(index);
    const int match = int(roots.indexOf(Volumes::VolumeRootOf(m_ui->Text1->text(), roots)));
    // Without a matching root the selection stays as it was.
    if (match >= 0 && match != m_ui->Drive1->currentIndex())
        m_ui->Drive1->setCurrentIndex(match);
    SyncingDrive = false;
}

void frmDlg::Text1_Change()
{
    if (!Loaded())
        return;
    const QString text = m_ui->Text1->text();
    const QString single = QString(text).replace(QStringLiteral("//"), QStringLiteral("/"));
    if (single != text) {
        // One pass may leave a pair behind: "/a///b" becomes "/a//b" here and "/a/b" in the next
        // run.
        SetPathBox(single); // runs this handler again for the new text
        return;
    }
    // Typing "/a/" while the list shows "/a" leaves the box alone: SetPath finds the same folder
    // and emits nothing, so the slash stays for the next name.
    if (!IsExistingFolder(text))
        FollowTypedPath(text);
    else if (text != m_ui->Dir1->Path())
        m_ui->Dir1->SetPath(text);
}

// A path as people type or paste it: blanks around it, "~" for the home folder. The box takes
// the folder's path, unless only blanks at the end differ: they may begin the next name being
// typed, so then only the list moves.
void frmDlg::FollowTypedPath(const QString& text)
{
    const QString meant = fso::ExpandTypedPath(text);
    if (meant == text || !IsExistingFolder(meant))
        return;
    // "/a/b " starts with its meaning "/a/b", so the blank stays; " /a/b" and "~" do not, and the
    // box is rewritten.
    if (!text.startsWith(meant))
        SetPathBox(meant);
    else if (meant != m_ui->Dir1->Path())
        m_ui->Dir1->SetPath(meant);
}

void frmDlg::SetPathBox(const QString& text)
{
    // Setting even an equal text would move the cursor to the end and clear the undo history.
    if (m_ui->Text1->text() != text)
        m_ui->Text1->setText(text);
}

void frmDlg::Text1_OLEDragDrop(const QMimeData* data)
{
    const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
    // Only the first dropped item counts. One that is not a local file gives "", which fails both
    // tests below and leaves the box unchanged.
    const QString first = urls.isEmpty() ? QString() : urls.first().toLocalFile();
    if (IsExistingFile(first))
        SetPathBox(GetParentFolder(first));
    if (IsExistingFolder(first))
        SetPathBox(first);
}

void frmDlg::lblDesktop_Click()
{
    if (!Loaded())
        return;
    // Goes to the list first; Dir1_Change then fills the box. A folder that does not exist changes
    // nothing.
    m_ui->Dir1->SetPath(GetSpecialFolderPath(SpecialFolders::Desktop));
}

void frmDlg::imgMyDocs_Click()
{
    if (!Loaded())
        return;
    m_ui->Dir1->SetPath(GetSpecialFolderPath(SpecialFolders::Personal));
}

void frmDlg::Command3_Click()
{
    if (!Loaded())
        return;
    QString entry;
    // With History "/a", "/b" and "/b" in the box, "/b" is dropped and "/a" goes into the box. The
    // list's move records "/a" again, so the next Back drops it, gets "" from the empty history
    // and stays.
    do
        entry = PopHistory(History);
    while (!entry.isEmpty() && entry == m_ui->Text1->text());
    if (!entry.isEmpty())
        SetPathBox(entry);
}

void frmDlg::Command4_Click()
{
    if (!Loaded())
        return;
    const QString parent = GetParentFolder(m_ui->Text1->text());
    // The root and a bare name have no parent, so the box keeps its text.
    if (!parent.isEmpty())
        SetPathBox(parent);
}

void frmDlg::cmdNewFolder_Click()
{
    if (!Loaded())
        return;
    const QString folder = m_ui->Dir1->Path();
    const QString name =
        InputBox::Show(m_window.get(), QStringLiteral("Create new folder in: \n\n") + folder, ProgramTitle);
    if (name.isEmpty())
        return;
    const QString path = fso::JoinPath(folder, name);
    // Its own mkdir rather than fso::CreateFolder: a folder that is already there is a failure here.
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0) {
        // errno is read straight after the failed mkdir, before another call can overwrite it.
        const QString reason = fso::ErrorText(errno);
        MessageBox::Show(m_window.get(), reason, ProgramTitle, MessageBox::Icon::None, MessageBox::Buttons::Ok);
        return;
    }
    // Text1_Change finds the new folder and moves the list into it.
    SetPathBox(path);
}

void frmDlg::cmdHistory_Click()
{
    if (!Loaded())
        return;
    if (!AnyRecentsVisible())
        return;
    m_mnuPopup->clear();
    for (int index = 0; index < RecentFolders::SlotCount; ++index) {
        if (!m_recents.Slot(index).Visible)
            continue;
        QAction* item = m_mnuPopup->addAction(MenuText(m_recents.Slot(index).Caption));
        // The slot number is captured, not the place in the menu, so skipped slots do not shift
        // the choice.
        connect(item, &QAction::triggered, this, [this, index] { mnuRecent_Click(index); });
    }
    m_mnuPopup->exec(QCursor::pos());
}

void frmDlg::mnuRecent_Click(int Index)
{
    if (!Loaded() || Index < 0 || Index >= RecentFolders::SlotCount)
        return;
    SetPathBox(m_recents.Slot(Index).Tag);
}

void frmDlg::txtFind_KeyPress(int& KeyAscii)
{
    QLineEdit* find = m_ui->txtFind;
    // KeyAscii also carries the answer: set to 0, it tells FilterFindKey to swallow the key.
    if (KeyAscii == 27) {
        find->clear();
        KeyAscii = 0;
        LastFindIndex = -1;
        LastFindText.clear();
        return;
    }
    // A key arrives before the box has taken its character. Typing "do" stores "d" at the "o", so
    // Enter finds a different text and searches from the top; a second Enter goes on from the last
    // hit.
    if (LastFindText.isEmpty() || LastFindText != find->text()) {
        LastFindIndex = -1;
        LastFindText = find->text();
    }
    if (KeyAscii != 13)
        return;
    LastFindIndex = FindListItem(m_ui->Dir1, LastFindIndex, find->text());
    // After a miss the selection stays, and the stored -1 makes the next Enter start at the top.
    if (LastFindIndex != -1)
        m_ui->Dir1->setCurrentRow(LastFindIndex);
    KeyAscii = 0;
}

int frmDlg::FindListItem(const QListWidget* list, int start, const QString& text)
{
    const int count = list->count();
    const auto matches = [&](int index) { return GetListItemText(list, index).contains(text, Qt::CaseInsensitive); };
    // From start 2 in five rows the order is 3, 4, 0, 1, 2: start comes last, so a single hit is
    // found again. A start of -1 covers all rows in this loop, and one past the end of a refilled
    // list leaves them to the next. An empty text matches every row.
    for (int index = start + 1; index < count; ++index)
        if (matches(index))
            return index;
    for (int index = 0; index <= start && index < count; ++index)
        if (matches(index))
            return index;
    return -1;
}

QString frmDlg::GetListItemText(const QListWidget* list, int index)
{
    return list->item(index)->text();
}

void frmDlg::lblExplorerWnds_Click()
{
    if (!Loaded())
        return;
    ShowExplorerPathMenu();
}

void frmDlg::mnuExplorerItem_Click(int Index)
{
    if (!Loaded() || Index < 0)
        return;
    const QList<QAction*> items = m_mnuExplorer->actions();
    const QString caption = Index < items.size() ? items[Index]->data().toString() : QString();
    // A leading "(" marks the line shown when there are no windows, which is not a path.
    if (caption.isEmpty() || caption.startsWith(u'('))
        return;
    SetPathBox(caption);
}

bool frmDlg::eventFilter(QObject* watched, QEvent* event)
{
    // BrowseForFolder drops m_ui before the window, whose destruction can still send events
    // through here.
    if (!m_ui)
        return false;
    if (watched == m_window.get())
        return FilterWindowEvent(event);
    if (watched == m_ui->Text1)
        return FilterPathBoxDrag(event);
    if (watched == m_ui->txtFind)
        return FilterFindKey(event);
    return FilterLinkClick(watched, event);
}

bool frmDlg::FilterWindowEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize)
        Form_Resize();
    if (event->type() == QEvent::Close) {
        // The close box cancels.
        ResultPath.clear();
        Unload();
    }
    // The event goes on to the window, so the close box still closes it.
    return false;
}

bool frmDlg::FilterPathBoxDrag(QEvent* event)
{
    if (event->type() == QEvent::KeyPress && IsEnter(static_cast<QKeyEvent*>(event))) {
        Text1_Enter();
        return true; // Enter in the path box goes to the folder; it does not Select
    }
    return FileDrops::FilterFileDrop(event, [this](const QMimeData* data) { Text1_OLEDragDrop(data); });
}

// The folder typed (with "~" and blanks read as FollowTypedPath reads them) becomes the list's
// folder, and the box shows it in the list's form.
void frmDlg::Text1_Enter()
{
    const QString meant = fso::ExpandTypedPath(m_ui->Text1->text());
    // SetPath is also true for the folder already shown, so "/a/" in the box becomes "/a" even
    // when the list does not move.
    if (IsExistingFolder(meant) && m_ui->Dir1->SetPath(meant))
        SetPathBox(m_ui->Dir1->Path());
}

bool frmDlg::FilterFindKey(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    int KeyAscii = KeyAsciiOf(static_cast<QKeyEvent*>(event));
    if (KeyAscii == 0)
        return false;
    txtFind_KeyPress(KeyAscii);
    // Keys that type nothing left above, so 0 here means handled. Escape and Enter thus stay in
    // the find box and do not reach the dialog, where they would cancel or press a button.
    return KeyAscii == 0;
}

bool frmDlg::FilterLinkClick(QObject* watched, QEvent* event)
{
    const bool clicked =
        event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    const bool pressed = key && (key->key() == Qt::Key_Space || IsEnter(key));
    if (clicked || pressed)
        ClickLink(watched);
    // A handled key stops here, so Enter on a link does not also press the dialog's default
    // button; a mouse release still goes on to the label.
    return pressed;
}

void frmDlg::ClickLink(QObject* watched)
{
    // Mouse, keys and the window's shortcuts meet here, so a link acts the same however it is
    // used.
    if (watched == m_ui->lblDesktop)
        lblDesktop_Click();
    else if (watched == m_ui->imgMyDocs)
        imgMyDocs_Click();
    else if (watched == m_ui->lblExplorerWnds)
        lblExplorerWnds_Click();
}
