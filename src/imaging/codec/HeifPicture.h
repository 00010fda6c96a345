// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A HEIC/HEIF or AVIF photograph decoded with libheif, read through the photo's source (never
// a path). libheif applies the container's rotation, mirror and crop, so the picture comes out
// upright; it gives the whole frame at once, which is then averaged into the targets.

#include "imaging/LoadedPicture.h"

#include <memory>

class PhotoSource;
struct heif_context;
struct heif_image_handle;

class HeifPicture : public LoadedPicture {
public:
    /// Takes the photo's source and reads its boxes; null when it holds no primary picture
    /// libheif decodes, or one beyond the decoder limits. A file whose data was cut off opens,
    /// and its draw fails as one that ends early.
    static std::unique_ptr<HeifPicture> FromSource(std::unique_ptr<PhotoSource> photo);
    /// The same for reading the picture's size and metadata only: libheif reads at most
    /// readBytes of the file (what lies beyond is as if cut off), and its draw fails.
    static std::unique_ptr<HeifPicture> ForMetadata(std::unique_ptr<PhotoSource> photo, qint64 readBytes);
    ~HeifPicture() override;
    HeifPicture(const HeifPicture&) = delete;
    HeifPicture& operator=(const HeifPicture&) = delete;

    /// The size as shown, after the container's rotation and crop.
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    /// Decodes the primary picture and averages it into the targets; false (and why) on
    /// damaged or missing data.
    bool DrawScaledAll(const std::vector<PixelTarget>& targets) override;
    /// The whole decoded frame (these decoders cannot scale while decoding), libheif's planes
    /// and the coded data it holds.
    std::int64_t DecodeBytes(int widest, int tallest) const override;
    /// The primary picture's first metadata block of item type ("Exif", "mime") and, when not
    /// empty, content type ("application/rdf+xml"), as libheif stores it; empty when there is
    /// none, it is larger than maxBytes, or its data cannot be read.
    QByteArray MetadataBlock(const char* itemType, const char* contentType, qint64 maxBytes) const;

    /// Where libheif reads the photo; public for the reader's callbacks.
    struct Input {
        const PhotoSource* Photo = nullptr;
        qint64 At = 0;
        qint64 Allowance = 0;    ///< bytes that may still be read
        bool EndedEarly = false; ///< a read went past the end of the file
    };

private:
    HeifPicture(std::unique_ptr<PhotoSource> photo, qint64 readBytes, bool drawable);
    bool Open();
    QByteArray ReadIccProfile() const;

    std::unique_ptr<PhotoSource> m_photo;
    Input m_input;
    heif_context* m_context = nullptr;
    heif_image_handle* m_handle = nullptr;
    int m_width = 0;
    int m_height = 0;
    bool m_alpha = false;
    bool m_endsEarly = false; // the boxes place data past the end of the file
    bool m_drawable = true;   // false when opened for the metadata alone
};
