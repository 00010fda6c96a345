#pragma once
// Folder-name completion for the folder browser's path box. Its popup opens above the box,
// never over the Find box and the buttons below it, and closes once the text names a folder.

#include <QCompleter>

class QAbstractItemView;
class QLineEdit;

class FolderCompleter : public QCompleter {
    Q_OBJECT

public:
    /// Completes folder names in box, which owns the completer from then on.
    explicit FolderCompleter(QLineEdit* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CloseOnFolder(const QString& text);
    void PlaceAboveBox();

    QLineEdit* m_box;
    QAbstractItemView* m_popup = nullptr; ///< the completer's own popup
};
