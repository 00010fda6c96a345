// SPDX-License-Identifier: GPL-2.0-or-later
// The real open, save and folder dialogs (QFileDialog) behind the FileDialog seam.

#include "platform/FileDialog.h"

#include "platform/DialogSeam.h"

#include <QApplication>
#include <QFileDialog>

namespace FileDialog {
namespace {
DialogSeam<Request, Answer> seam;

QFileDialog::FileMode FileModeFor(const Request& request)
{
    if (request.DialogKind == Kind::Folder)
        return QFileDialog::Directory;
    if (request.MultiSelect)
        return QFileDialog::ExistingFiles;
    if (request.FileMustExist)
        return QFileDialog::ExistingFile;
    return QFileDialog::AnyFile;
}

// One pair as a name filter: the display text as shown, the patterns in Qt's form.
QString NameFilter(const QString& display, const QString& pattern)
{
    QStringList patterns = pattern.split(u';', Qt::SkipEmptyParts);
    for (QString& one : patterns)
        if (one.trimmed() == u"*.*")
            one = QStringLiteral("*");
    return display + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

// One pair of a filter list.
struct FilterPair {
    QString Display;
    QString Pattern;
};

// The filter list's pairs in order; as in the system's list, an empty display text ends it.
QList<FilterPair> Pairs(const QString& filterList)
{
    const QStringList parts = filterList.split(QChar(0));
    QList<FilterPair> pairs;
    for (qsizetype i = 0; i + 1 < parts.size() && !parts[i].isEmpty(); i += 2)
        pairs << FilterPair{parts[i], parts[i + 1]};
    return pairs;
}

// The pair the user left selected, counted from 1; 0 when none matches. The dialog hides the
// patterns, so it may give a pair's display text rather than its whole name filter.
int SelectedPair(const QFileDialog& dialog, const Request& request)
{
    const QString selected = dialog.selectedNameFilter();
    const QStringList filters = dialog.nameFilters();
    const QList<FilterPair> pairs = Pairs(request.Filter);
    for (qsizetype i = 0; i < filters.size() && i < pairs.size(); ++i)
        if (selected == filters[i] || selected.simplified() == pairs[i].Display.simplified())
            return int(i) + 1;
    return 0;
}

void ApplyFilters(QFileDialog& dialog, const Request& request)
{
    const QStringList filters = NameFilters(request.Filter);
    if (filters.isEmpty())
        return;
    dialog.setNameFilters(filters);
    if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.FilterIndex - 1]);
}

void Configure(QFileDialog& dialog, const Request& request)
{
    // The caller asks its own overwrite question; the filters show their display texts only.
    dialog.setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(FileModeFor(request));
    if (request.DialogKind == Kind::Folder) {
        dialog.setOption(QFileDialog::ShowDirsOnly);
        return;
    }
    dialog.setAcceptMode(request.DialogKind == Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    ApplyFilters(dialog, request);
    dialog.setDefaultSuffix(request.DefaultExt);
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
}
} // namespace

Answer Show(QWidget* owner, const Request& request)
{
    if (const auto answer = seam.Intercept(request))
        return *answer;
    QFileDialog dialog(owner ? owner : QApplication::activeWindow(), request.Title, request.InitialDir);
    Configure(dialog, request);
    if (dialog.exec() != QDialog::Accepted)
        return Answer{false, {}, request.FilterIndex};
    return Answer{true, dialog.selectedFiles(), SelectedPair(dialog, request)};
}

void SetNextAnswer(const Answer& answer)
{
    seam.SetNext(answer);
}

std::optional<Request> TakeLastRequest()
{
    return seam.TakeLast();
}

QStringList NameFilters(const QString& filterList)
{
    QStringList filters;
    for (const FilterPair& pair : Pairs(filterList))
        filters << NameFilter(pair.Display, pair.Pattern);
    return filters;
}

} // namespace FileDialog
