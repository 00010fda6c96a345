// SPDX-License-Identifier: GPL-2.0-or-later
// The common-dialog class.

#include "dialogs/CCmnDlg.h"

#include "folder_browser/FolderPaths.h"
#include "folder_browser/frmDlg.h"
#include "platform/ColorDialog.h"
#include "platform/MessageBox.h"
#include "platform/SettingsNames.h"
#include "platform/SettingsStore.h"
#include "platform/SpecialFolders.h"
#include "util/fso.h"

namespace {
// Shows file, folder and colour dialogs and carries the last used folder between them in
// m_lastDir. A start folder given by the caller replaces m_lastDir even if the dialog is then
// cancelled, and an accepted path updates it. OpenDialog and SaveDialog share m_request, which
// FillRequest prepares and RunFileDialog shows, while OpenMulti and FolderDialog build their own.
// The path dialogs return an empty result when nothing was chosen.
constexpr int CustomFilter = 5;

// A filter pair: its display text and its pattern, each ended by a NUL.
QString Pair(const QString& display, const QString& pattern)
{
    return display + QChar(0) + pattern + QChar(0);
}

const QString AllFiles = Pair(QStringLiteral("All Files (*.*)"), QStringLiteral("*.*"));
} // namespace

// The two arrays run in parallel: m_filter picks a filter and its default extension by the same
// index, so 1 gives "*.htm*" and "html". The last slot stays empty until SetCustomFilter fills it.
CCmnDlg::CCmnDlg()
    : m_filters{Pair(QStringLiteral("Text Files (*.txt)"), QStringLiteral("*.txt")) + AllFiles,
                Pair(QStringLiteral("Html Files (*.htm*)"), QStringLiteral("*.htm*")) + AllFiles,
                Pair(QStringLiteral("Exe Files (*.exe)"), QStringLiteral("*.exe")) + AllFiles,
                Pair(QStringLiteral("Zip Files (*.zip)"), QStringLiteral("*.zip")) + AllFiles,
                AllFiles,
                QString()},
      m_defaultExtensions{QStringLiteral("txt"), QStringLiteral("html"), QStringLiteral("exe"),
                          QStringLiteral("zip"), QStringLiteral("bin"),  QString()}
{
    const QString desktop = GetSpecialFolderPath(SpecialFolders::Desktop);
    m_lastDir = SettingsStore::GetSetting(SettingsNames::LastDirApplication, SettingsNames::Section,
                                          SettingsNames::LastDirKey, desktop);
}

CCmnDlg::~CCmnDlg()
{
    // The folder is written only here, so of two live objects the one destroyed last decides what
    // is stored.
    SettingsStore::SaveSetting(SettingsNames::LastDirApplication, SettingsNames::Section, SettingsNames::LastDirKey,
                               m_lastDir);
}

void CCmnDlg::Filter(int value)
{
    // An index out of range selects the custom slot, so -1 gives 5.
    m_filter = value >= 0 && value < FilterCount ? value : CustomFilter;
}

// Selects the custom slot as well as filling it, so the next file dialog uses it without a call to
// Filter.
void CCmnDlg::SetCustomFilter(const QString& displayText, const QString& wildCardExtMatch)
{
    QString filter = Pair(QStringLiteral("____"), QStringLiteral("___")) + AllFiles;
    // The four underscores must be replaced first, because the search for three would also match
    // inside them.
    filter.replace(QStringLiteral("____"), displayText);
    filter.replace(QStringLiteral("___"), wildCardExtMatch);
    m_filters[CustomFilter] = filter;
    // Every asterisk goes and the dot stays: "*.htm*" becomes ".htm".
    m_defaultExtensions[CustomFilter] = QString(wildCardExtMatch).remove(u'*');
    m_filter = CustomFilter;
}

QString CCmnDlg::OpenDialog(const QString& initDir, const QString& title)
{
    TakeInitDir(initDir);
    FillRequest(FileDialog::Kind::Open, title);
    QString result = RunFileDialog();
    if (!result.isEmpty())
        m_lastDir = GetParentFolder(result);
    return result;
}

QStringList CCmnDlg::OpenMulti(const QString& initDir, const QString& title)
{
    TakeInitDir(initDir);
    // Built locally, so m_request keeps its values for the next open or save dialog.
    FileDialog::Request request{FileDialog::Kind::Open, title, m_lastDir, m_filters[m_filter], 0, {}, {}, true, true};
    const FileDialog::Answer answer = FileDialog::Show(nullptr, request);
    if (!answer.Accepted || answer.Files.isEmpty())
        return {};
    // The dialog gives full paths: files in the root read "/a", not the root and a name joined again.
    // One chosen file leaves its own folder as the last directory, several their folder's parent.
    const QString& first = answer.Files.first();
    // With "/a/b/c.txt" alone, firstPart is that path and m_lastDir becomes "/a/b". With
    // "/a/b/d.txt" chosen too, firstPart is "/a/b" and m_lastDir becomes "/a".
    const QString firstPart = answer.Files.size() == 1 ? first : GetParentFolder(first);
    if (!firstPart.isEmpty())
        m_lastDir = GetParentFolder(firstPart);
    return answer.Files;
}

QString CCmnDlg::SaveDialog(const QString& defaultFileName, const QString& initDir, const QString& title)
{
    // A given initDir wins over a folder in defaultFileName, and a bare file name leaves m_lastDir
    // as it was.
    if (!initDir.isEmpty())
        m_lastDir = initDir;
    else if (defaultFileName.contains(u'/'))
        m_lastDir = GetParentFolder(defaultFileName);
    FillRequest(FileDialog::Kind::Save, title);
    // These fields are set after FillRequest because it clears FileName. It does not touch
    // DefaultExt, so this value also stays for a later OpenDialog.
    m_request.DefaultExt = m_defaultExtensions[m_filter];
    m_request.FileName = defaultFileName;
    QString result = RunFileDialog();
    if (!result.isEmpty() && FileAlreadyExists(result)) {
        const auto answer = MessageBox::Show(
            nullptr, QStringLiteral("File Already Exists\n\nAre you sure you wish to overwrite existing file?"),
            QStringLiteral("Confirm Overwrite"), MessageBox::Icon::Exclamation, MessageBox::Buttons::YesNo);
        // Declining looks like a cancel to the caller, and the folder of the refused file is not
        // remembered.
        if (answer != MessageBox::Answer::Yes)
            result.clear();
    }
    if (!result.isEmpty())
        m_lastDir = GetParentFolder(result);
    return result;
}

int CCmnDlg::ColorDialog()
{
    const ::ColorDialog::Answer answer = ::ColorDialog::Show(nullptr);
    if (!answer.Accepted)
        return -1;
    // Red takes the low byte, then green, then blue: 255, 128, 0 gives 255 + 32768 = 33023. Packed
    // colours are never negative, so -1 can only mean that no colour was accepted.
    return answer.Color.red() | answer.Color.green() << 8 | answer.Color.blue() << 16;
}

QString CCmnDlg::FolderDialog()
{
    FileDialog::Request request;
    request.DialogKind = FileDialog::Kind::Folder;
    // Starts at the desktop whatever m_lastDir holds, yet a chosen folder still becomes m_lastDir
    // for the other dialogs.
    request.InitialDir = GetSpecialFolderPath(SpecialFolders::Desktop);
    const FileDialog::Answer answer = FileDialog::Show(nullptr, request);
    QString path = answer.Accepted ? answer.Files.value(0) : QString();
    if (!path.isEmpty())
        m_lastDir = path;
    return path;
}

// Unlike FolderDialog, this starts at initDir or, when that is empty, at the last folder. The
// chosen folder itself is remembered, not its parent.
QString CCmnDlg::FolderDialog2(const QString& initDir)
{
    TakeInitDir(initDir);
    QString result = frmDlg::Instance().BrowseForFolder(m_lastDir, -1, nullptr);
    if (!result.isEmpty())
        m_lastDir = result;
    return result;
}

void CCmnDlg::TakeInitDir(const QString& initDir)
{
    if (!initDir.isEmpty())
        m_lastDir = initDir;
}

// Refills the fields an open or save dialog sets; the filter index and default extension
// stay as the last dialog left them.
void CCmnDlg::FillRequest(FileDialog::Kind kind, const QString& title)
{
    m_request.DialogKind = kind;
    m_request.Title = title;
    m_request.InitialDir = m_lastDir;
    m_request.Filter = m_filters[m_filter];
    m_request.FileName.clear();
    m_request.MultiSelect = false;
    m_request.FileMustExist = false;
}

QString CCmnDlg::RunFileDialog()
{
    const FileDialog::Answer answer = FileDialog::Show(nullptr, m_request);
    // Stored even after a cancel. FillRequest leaves it alone, so the next open or save dialog
    // receives it.
    m_request.FilterIndex = answer.FilterIndex;
    // The path comes whole, not in a padded buffer: nothing is trimmed, so a name ending in a space stays.
    return answer.Accepted ? answer.Files.value(0) : QString();
}

bool CCmnDlg::FileAlreadyExists(const QString& path) const
{
    return fso::FileExists(path);
}

QString CCmnDlg::GetParentFolder(const QString& path)
{
    return FolderPaths::GetParentFolder(path);
}

QString CCmnDlg::GetSpecialFolderPath(int csidl)
{
    return SpecialFolders::GetSpecialFolderPath(csidl);
}
