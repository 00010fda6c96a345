// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Folder-name completion for a path box (the folder browser's, the main window's folder box).
// Its popup opens above the box (in the browser, never over the Find box and the buttons below
// it) or below it, and closes once the text names a folder.

#include <QCompleter>

class QAbstractItemView;
class QLineEdit;

class FolderCompleter : public QCompleter {
    Q_OBJECT

public:
    enum class Placement { AboveBox, BelowBox };

    /// Completes folder names in box, which owns the completer from then on.
    explicit FolderCompleter(QLineEdit* box, Placement placement = Placement::AboveBox);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CloseOnFolder(const QString& text);
    void PlaceAboveBox();

    QLineEdit* m_box;
    Placement m_placement;
    QAbstractItemView* m_popup = nullptr; ///< the completer's own popup
};
