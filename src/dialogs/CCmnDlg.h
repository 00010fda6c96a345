// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The common-dialog class: the system's open, save, colour and folder dialogs and the
// program's own folder browser, sharing a table of file-type filters, a table of default
// extensions and the last directory, which is read from the settings store when the object
// is made and written back when it goes.

#include "platform/FileDialog.h"

#include <QString>
#include <QStringList>
#include <array>

class CCmnDlg {
public:
    CCmnDlg();
    ~CCmnDlg();
    CCmnDlg(const CCmnDlg&) = delete;
    CCmnDlg& operator=(const CCmnDlg&) = delete;

    /// Selects the filter-table entry of the next file dialog: 0 to 5 as given, anything else 5.
    void Filter(int value);

    /// The current filter-table entry.
    int Filter() const { return m_filter; }

    /// Makes entry 5 offer displayText for wildCardExtMatch, then all files, and selects it.
    void SetCustomFilter(const QString& displayText, const QString& wildCardExtMatch = QStringLiteral("*.*"));

    /// Asks for one file to open; its full path, or "" when cancelled.
    QString OpenDialog(const QString& initDir = {}, const QString& title = QStringLiteral("Open File"));

    /// Asks for existing files to open; their full paths, empty when cancelled.
    QStringList OpenMulti(const QString& initDir = {}, const QString& title = QStringLiteral("Open File"));

    /// Asks for a file to save to, confirming an overwrite; the path, or "" when cancelled or declined.
    QString SaveDialog(const QString& defaultFileName = {}, const QString& initDir = {},
                       const QString& title = QStringLiteral("Save File"));

    /// Asks for a colour; red in the lowest byte, then green, then blue; -1 when cancelled.
    int ColorDialog();

    /// Asks the system's folder dialog, starting at the Desktop; the folder, or "" when cancelled.
    QString FolderDialog();

    /// Opens the folder browser at initDir, or at the last directory when initDir is "";
    /// the chosen folder (which becomes the last directory), or "" when cancelled.
    QString FolderDialog2(const QString& initDir = {});

private:
    void TakeInitDir(const QString& initDir);
    void FillRequest(FileDialog::Kind kind, const QString& title);
    QString RunFileDialog();
    bool FileAlreadyExists(const QString& path) const;
    static QString GetParentFolder(const QString& path);
    static QString GetSpecialFolderPath(int csidl);

    static constexpr int FilterCount = 6;
    std::array<QString, FilterCount> m_filters;
    std::array<QString, FilterCount> m_defaultExtensions;
    int m_filter = 4;
    QString m_lastDir;
    FileDialog::Request m_request; ///< kept between open and save dialogs, as the system leaves it
};
