// SPDX-License-Identifier: GPL-2.0-or-later
// The folder list.

#include "folder_browser/DirListBox.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {
// Turns one folder into rows, its ancestors, itself and its subfolders, and turns a click on a row
// into a move. Moves go through SetPath, which stores the normalised path, rebuilds the rows in
// Refill and emits Change last, so a listener finds path and rows already in step. Each row
// carries its full path and its depth as item data: OpenEntry reads the first, the delegate the
// second.
constexpr int PathRole = Qt::UserRole;
constexpr int DepthRole = Qt::UserRole + 1;
constexpr int IndentPerLevel = 12;

// Indents each entry by its depth below the root, so the ancestors read as a tree.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem shifted = option;
        // Only the left edge moves, so a deep entry loses width instead of running out on the
        // right: depth 3 starts 36 pixels in.
        shifted.rect.setLeft(option.rect.left() + index.data(DepthRole).toInt() * IndentPerLevel);
        QStyledItemDelegate::paint(painter, shifted, index);
    }
};
} // namespace

DirListBox::DirListBox(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new IndentDelegate(this));
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemClicked, this, &DirListBox::OpenEntry);
    connect(this, &QListWidget::itemActivated, this, &DirListBox::OpenEntry);
}

bool DirListBox::SetPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.isDir())
        return false;
    // Both sides of the comparison below need one form: "/a/b/../c/" becomes "/a/c". Symbolic
    // links are not resolved.
    const QString target = QDir::cleanPath(info.absoluteFilePath());
    // The folder already shown counts as success but emits nothing, which ends the round trip when
    // a Change handler leads back here.
    if (target == m_path)
        return true;
    m_path = target;
    Refill();
    emit Change();
    return true;
}

QString DirListBox::EntryPath(const QListWidgetItem* item)
{
    return item ? item->data(PathRole).toString() : QString();
}

void DirListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void DirListBox::Refill()
{
    clear();
    // "/a/b" gives the rows "/" at depth 0, "a" at 1 and "b" at 2; the root has no names and gives
    // one row.
    const QStringList names = m_path.split(u'/', Qt::SkipEmptyParts);
    QString path = QStringLiteral("/");
    AddEntry(path, path, 0, true);
    for (int depth = 0; depth < names.size(); ++depth) {
        path = QDir(path).filePath(names[depth]);
        AddEntry(names[depth], path, depth + 1, true);
    }
    // The last row so far is the folder itself; once the subfolders are added, count() - 1 would
    // select one of them.
    setCurrentRow(count() - 1);
    const QDir current(m_path);
    const auto filters = QDir::Dirs | QDir::NoDotAndDotDot;
    for (const QString& name : current.entryList(filters, QDir::Name | QDir::IgnoreCase))
        AddEntry(name, current.filePath(name), int(names.size()) + 1, false);
}

void DirListBox::AddEntry(const QString& name, const QString& path, int depth, bool open)
{
    // Giving the list as parent appends the item and hands over its ownership, so clear() deletes
    // it.
    auto* item = new QListWidgetItem(style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon),
                                     name, this);
    item->setData(PathRole, path);
    item->setData(DepthRole, depth);
}

void DirListBox::OpenEntry(QListWidgetItem* item)
{
    SetPath(EntryPath(item));
}

void DirListBox::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(viewport());
    // The pen is 2 pixels wide and centred on the rectangle's edge; the inset of 1 keeps the whole
    // line visible.
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
}

void DirListBox::focusInEvent(QFocusEvent* event)
{
    QListWidget::focusInEvent(event);
    viewport()->update();
}

void DirListBox::focusOutEvent(QFocusEvent* event)
{
    QListWidget::focusOutEvent(event);
    viewport()->update();
}
