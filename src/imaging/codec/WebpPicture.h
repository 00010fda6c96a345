// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A WebP photograph (lossy or lossless, still) decoded with libwebp's incremental decoder,
// fed from the photo's source piece by piece, so a stop is taken between pieces and a file cut
// short is told apart from a damaged one. libwebp gives the whole frame, which is then averaged
// into the targets. Our own WebP outputs are written and looked at by WebpFile.

#include "imaging/LoadedPicture.h"

#include <memory>

class PhotoSource;

class WebpPicture : public LoadedPicture {
public:
    /// Takes the photo's source and reads its header; null when it is no still WebP we decode
    /// (an animation, or a picture beyond the decoder limits).
    static std::unique_ptr<WebpPicture> FromSource(std::unique_ptr<PhotoSource> photo);
    ~WebpPicture() override;

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    /// Decodes from the start of the file into the targets; false (and why) on damaged or
    /// missing data.
    bool DrawScaledAll(const std::vector<PixelTarget>& targets) override;
    /// The whole decoded frame and the file's data, which the decoder keeps while it works.
    std::int64_t DecodeBytes(int widest, int tallest) const override;
    /// The payload of the file's first chunk named fourCc ("EXIF", "XMP "), found by a walk over
    /// the first RIFF chunk headers within the file; empty when there is none or it is larger than maxBytes.
    QByteArray Chunk(const char* fourCc, qint64 maxBytes) const;

private:
    WebpPicture(std::unique_ptr<PhotoSource> photo, int width, int height, bool alpha);
    /// The bytes of the file the decoder may read: at most the size its RIFF header gives.
    qint64 DataBytes() const;
    /// The ICCP chunk's payload, when the extended header says there is one; empty otherwise.
    QByteArray ReadIccProfile() const;

    std::unique_ptr<PhotoSource> m_photo;
    int m_width;
    int m_height;
    bool m_alpha;
};
