// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The photos of the main window's list as a Qt model for its grid view: one row per list
// line, with the line as its text and the photo's picture (its thumbnail, or the photo
// decoded small) loaded on a thread pool of its own when a view first asks for it. A photo
// whose last step failed carries a red FAILED mark on its picture.

#include "imaging/codec/ImageFormat.h"

#include <QAbstractListModel>
#include <QCache>
#include <QPixmap>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

#include <atomic>

class PhotoGridModel : public QAbstractListModel {
    Q_OBJECT

public:
    /// True for a photo whose last step failed.
    static constexpr int FailedRole = Qt::UserRole + 1;
    /// The picture loaded for the photo, without marks; a null pixmap while none is loaded.
    static constexpr int PictureRole = Qt::UserRole + 2;

    explicit PhotoGridModel(QObject* parent = nullptr);
    ~PhotoGridModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    /// Removes every row and forgets the pictures; the failed marks stay until ClearFailed.
    void Clear();
    /// Appends one row per list line.
    void AddLines(const QStringList& lines);
    /// Marks the photo of that row (counted from the first, also before it is added) as failed.
    void SetFailed(qsizetype row);
    /// Forgets every failed mark, as a new step begins.
    void ClearFailed();
    /// Where the rows' pictures come from: the site folder and, row by row, the photo and its
    /// thumbnail's name in thumbs/, and the further formats the site reads its photos in.
    /// Forgets the pictures loaded so far.
    void SetSources(const QString& folder, const QStringList& photos, const QStringList& thumbNames,
                    const ImageFormats& further = {});
    /// The box a picture is fitted in, in the view's pixels, and the screen's pixels per one of them.
    void SetPictureSize(QSize size, qreal ratio = 1);
    /// Drops the loads not yet started and waits for the running ones.
    void StopLoading();

signals:
    /// A picture has been loaded (or found missing) for the row.
    void PictureLoaded(int row);

private:
    void RequestPicture(int row) const;
    void TakePicture(int generation, int row, const QImage& picture);
    QPixmap InBox(const QImage& picture) const;
    QPixmap Marked(const QPixmap& picture) const;
    void ForgetPictures();

    QStringList m_lines;
    QSet<qsizetype> m_failed;
    QString m_folder;
    QStringList m_photos, m_thumbNames;
    ImageFormats m_further;
    QSize m_pictureSize{96, 96}; ///< in the screen's pixels
    qreal m_ratio = 1;
    QPixmap m_placeholder;
    mutable QCache<int, QPixmap> m_pictures{2000}; ///< the rows shown lately, at most this many
    mutable QSet<int> m_pending;                   ///< rows whose picture is being loaded
    std::atomic_int m_generation{0};               ///< changes when the rows or sources do
    mutable QThreadPool m_pool;
};
