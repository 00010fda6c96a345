// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The system's open, save and folder dialogs behind one seam: the caller builds a request,
// the seam shows QFileDialog (or hands back the answer a test queued).

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace FileDialog {

enum class Kind { Open, Save, Folder };

/// What the caller asks the dialog for.
struct Request {
    Kind DialogKind = Kind::Open;
    QString Title;
    QString InitialDir;
    QString Filter;      ///< pairs of display text and pattern, each followed by a NUL
    int FilterIndex = 0; ///< pair to start on, counted from 1; 0 starts on the first
    QString FileName;    ///< initial file name, possibly with a folder
    QString DefaultExt;  ///< appended to a typed name without an extension
    bool MultiSelect = false;
    bool FileMustExist = false;

    bool operator==(const Request&) const = default;
};

/// What the dialog gave back.
struct Answer {
    bool Accepted = false;
    QStringList Files;   ///< full paths, in the dialog's order
    int FilterIndex = 0; ///< the pair the user left selected, counted from 1
};

/// Shows the dialog modally (or takes the answer a test queued). A null owner means the
/// active window.
Answer Show(QWidget* owner, const Request& request);

/// Tests: the next Show returns answer at once instead of showing a dialog.
void SetNextAnswer(const Answer& answer);

/// Tests: the request of the last Show, if any, then forgets it.
std::optional<Request> TakeLastRequest();

/// The filter list's pairs as QFileDialog name filters, up to the first empty display text;
/// "*.*" stands for every file.
QStringList NameFilters(const QString& filterList);

} // namespace FileDialog
