// SPDX-License-Identifier: GPL-2.0-or-later
// Folder-name completion for the path box.

#include "folder_browser/FolderCompleter.h"

#include "util/fso.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QScreen>

FolderCompleter::FolderCompleter(QLineEdit* box, Placement placement)
    : QCompleter(box), m_box(box), m_placement(placement)
{
    auto* folders = new QFileSystemModel(this);
    folders->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
    folders->setRootPath(QStringLiteral("/"));
    setModel(folders);
    box->setCompleter(this);
    m_popup = popup(); // made now: asking for it while filtering its events would make it again
    connect(box, &QLineEdit::textChanged, this, &FolderCompleter::CloseOnFolder);
}

bool FolderCompleter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_popup && m_placement == Placement::AboveBox &&
        (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize))
        PlaceAboveBox();
    return QCompleter::eventFilter(watched, event);
}

// The box opens the popup after its text has changed, so the popup is closed once that is done.
void FolderCompleter::CloseOnFolder(const QString& text)
{
    if (fso::FolderExists(text))
        QMetaObject::invokeMethod(m_popup, &QWidget::hide, Qt::QueuedConnection);
}

// Where the completer puts the popup (below the box) it would cover the Find box and the
// buttons: it goes above the box instead, as high as the screen allows.
void FolderCompleter::PlaceAboveBox()
{
    QWidget* list = m_popup;
    const QPoint boxTop = m_box->mapToGlobal(QPoint(0, 0));
    const int room = boxTop.y() - m_box->screen()->availableGeometry().top();
    const int height = qMin(list->height(), room);
    const QRect above(boxTop.x(), boxTop.y() - height, list->width(), height);
    if (list->geometry() != above)
        list->setGeometry(above);
}
