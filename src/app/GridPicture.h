// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The picture the main window's grid shows for one photo: its thumbnail from thumbs/, or the
// photo itself decoded small when the thumbnail is missing, turned as the site's pages turn
// it. Called on worker threads; touches nothing shared.

#include "imaging/codec/ImageFormat.h"

#include <QImage>
#include <QSize>
#include <QString>

namespace GridPicture {

/// The thumbnail thumbs/thumbName of folder fitted in box; a null image when it is missing,
/// is a link or anything but a regular file, or is no picture.
QImage ReadThumbnail(const QString& folder, const QString& thumbName, QSize box);

/// The photo decoded small enough to fit box (JPEG, PNG, and the further formats the site
/// reads); a null image when it cannot be decoded.
QImage DecodePhoto(const QString& folder, const QString& photo, QSize box, const ImageFormats& further = {});

/// The picture turned as the pages turn a thumbnail of that EXIF orientation (3, 6 and 8).
QImage TurnedAsThePages(const QImage& picture, int orientation);

/// The grid's picture of one photo: the thumbnail, else the photo, turned as the pages turn it.
QImage Load(const QString& folder, const QString& photo, const QString& thumbName, QSize box,
            const ImageFormats& further = {});

} // namespace GridPicture
