// SPDX-License-Identifier: GPL-2.0-or-later
// PhotoGridModel: rows, marks and pictures, loaded on demand and handed back to the model's
// thread in a queued call. A result of an earlier generation of rows is dropped.

#include "app/PhotoGridModel.h"

#include "app/GridPicture.h"

#include <QPainter>
#include <QThread>

PhotoGridModel::PhotoGridModel(QObject* parent) : QAbstractListModel(parent)
{
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
    SetPictureSize(m_pictureSize);
}

PhotoGridModel::~PhotoGridModel()
{
    StopLoading();
}

int PhotoGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant PhotoGridModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row >= m_lines.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_lines[row];
    if (role == FailedRole)
        return m_failed.contains(row);
    if (role != Qt::DecorationRole && role != PictureRole)
        return {};
    const QPixmap* picture = m_pictures.object(row);
    // A photo that failed to load is cached as a null pixmap, so its pointer is set and repaints
    // don't request it again.
    if (!picture)
        RequestPicture(row);
    if (role == PictureRole)
        return picture ? *picture : QPixmap();
    const QPixmap shown = picture && !picture->isNull() ? *picture : m_placeholder;
    return m_failed.contains(row) ? Marked(shown) : shown;
}

void PhotoGridModel::Clear()
{
    beginResetModel();
    m_lines.clear();
    ForgetPictures();
    endResetModel();
}

void PhotoGridModel::AddLines(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    // The last row is inclusive: 3 lines added to 10 give rows 10 to 12.
    beginInsertRows(QModelIndex(), int(m_lines.size()), int(m_lines.size() + lines.size() - 1));
    m_lines += lines;
    endInsertRows();
}

void PhotoGridModel::SetFailed(qsizetype row)
{
    // A row beyond the lines so far keeps its mark, which shows once AddLines() reaches it.
    m_failed.insert(row);
    if (row < m_lines.size())
        emit dataChanged(index(int(row)), index(int(row)));
}

void PhotoGridModel::ClearFailed()
{
    m_failed.clear();
    if (!m_lines.isEmpty())
        emit dataChanged(index(0), index(int(m_lines.size() - 1)));
}

void PhotoGridModel::SetSources(const QString& folder, const QStringList& photos, const QStringList& thumbNames,
                                const ImageFormats& further)
{
    m_folder = folder;
    m_further = further;
    m_photos = photos;
    m_thumbNames = thumbNames;
    // Must come before dataChanged, or the view would be served cached pictures of the old
    // sources.
    ForgetPictures();
    if (!m_lines.isEmpty())
        emit dataChanged(index(0), index(int(m_lines.size() - 1)));
}

void PhotoGridModel::SetPictureSize(QSize size, qreal ratio)
{
    m_ratio = ratio;
    // Kept in device pixels: 200 x 150 at ratio 2 gives 400 x 300.
    m_pictureSize = (QSizeF(size) * ratio).toSize();
    m_placeholder = QPixmap(m_pictureSize);
    m_placeholder.fill(QColor(0xe4, 0xe4, 0xe4));
    m_placeholder.setDevicePixelRatio(ratio);
    ForgetPictures();
}

void PhotoGridModel::StopLoading()
{
    // Raised before the wait, so a task that has not begun decoding returns early.
    ++m_generation;
    m_pool.clear();
    m_pool.waitForDone();
    m_pending.clear();
}

void PhotoGridModel::ForgetPictures()
{
    ++m_generation;
    m_pool.clear(); // loads not yet started are of the old rows
    m_pictures.clear();
    // A dropped load never reaches the remove() in TakePicture(), so without this its row would
    // stay pending and never load again.
    m_pending.clear();
}

// The pool's tasks never outlive the model (its destructor waits for them), so the queued
// call always reaches a living model; a late one of older rows is dropped there.
void PhotoGridModel::RequestPicture(int row) const
{
    if (m_pending.contains(row) || row >= m_photos.size() || row >= m_thumbNames.size())
        return;
    m_pending.insert(row);
    auto* self = const_cast<PhotoGridModel*>(this);
    const int generation = m_generation;
    // The task gets its own copies, so SetSources() can replace the lists while it decodes.
    m_pool.start([self, generation, row, folder = m_folder, photo = m_photos[row], thumb = m_thumbNames[row],
                  size = m_pictureSize, further = m_further] {
        if (self->m_generation != generation)
            return;
        const QImage picture = GridPicture::Load(folder, photo, thumb, size, further);
        QMetaObject::invokeMethod(
            self, [self, generation, row, picture] { self->TakePicture(generation, row, picture); },
            Qt::QueuedConnection);
    });
}

void PhotoGridModel::TakePicture(int generation, int row, const QImage& picture)
{
    // Tested before the remove(), since the same row may already be pending again under the new
    // generation.
    if (generation != m_generation)
        return;
    m_pending.remove(row);
    m_pictures.insert(row, new QPixmap(InBox(picture)));
    emit dataChanged(index(row), index(row), {Qt::DecorationRole, PictureRole});
    emit PictureLoaded(row);
}

// The picture centred in the picture box, so every cell lays out alike whatever its shape.
QPixmap PhotoGridModel::InBox(const QImage& picture) const
{
    if (picture.isNull())
        return {};
    QPixmap box(m_pictureSize);
    box.fill(Qt::transparent);
    QPainter painter(&box);
    // Drawn before the ratio is set, so offsets are device pixels: a 200 x 150 picture in a 200 x
    // 200 box starts at y 25.
    painter.drawImage((m_pictureSize.width() - picture.width()) / 2, (m_pictureSize.height() - picture.height()) / 2,
                      picture);
    painter.end();
    box.setDevicePixelRatio(m_ratio);
    return box;
}

// A red frame and a FAILED band across the picture's foot.
QPixmap PhotoGridModel::Marked(const QPixmap& picture) const
{
    // The painter detaches this copy, so the cached picture stays unmarked and ClearFailed() needs
    // no reload.
    QPixmap marked = picture;
    QPainter painter(&marked);
    // The painter works in logical units: 400 x 400 pixels at ratio 2 are 200 x 200 here.
    const QRect all(QPoint(0, 0), marked.deviceIndependentSize().toSize());
    painter.setPen(QPen(QColor(0xc0, 0x10, 0x10), 4));
    // Half the 4-wide pen falls outside its line, so an inset of 2 keeps the frame whole.
    painter.drawRect(all.adjusted(2, 2, -2, -2));
    const QRect band(0, all.height() - all.height() / 4, all.width(), all.height() / 4);
    painter.fillRect(band, QColor(0xc0, 0x10, 0x10));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    // A picture 200 high has a band of 50 and text of 33 pixels.
    font.setPixelSize(std::max(8, band.height() * 2 / 3));
    painter.setFont(font);
    painter.drawText(band, Qt::AlignCenter, QStringLiteral("FAILED"));
    return marked;
}
