// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the photos of the mixed-formats page test into a folder: a phone's HEIC turned in its
// container, a WebP, an AVIF, JPEGs turned by EXIF and a PNG, each red in its upper half and
// blue in its lower half as it should be shown, with the captions and taken dates the test
// expects (the captions, dates and sizes are the test's own table, in mixed.test.mjs).
//
// make_mixed_photos FOLDER

#include "support/Metadata.h"
#include "support/ModernPhotos.h"
#include "support/Photos.h"

#include "imaging/modExif.h"

#include <QFile>

#include <png.h>
#include <turbojpeg.h>

#include <cstdio>

using namespace Fixtures;

namespace {
constexpr int Long = 240, Short = 160;

// Upright: red above, blue below, of a picture shown width x height.
Rgba Upright(int y, int height)
{
    return y < height / 2 ? Rgba{220, 30, 30} : Rgba{30, 30, 220};
}

// The stored pixels of a landscape picture that an EXIF or container orientation of 1, 3 or 6
// shows upright: 6 turns it a quarter clockwise (its left column on top), 3 half a turn.
PixelFn Stored(int orientation)
{
    return [orientation](int x, int y) {
        if (orientation == 6)
            return Upright(x, Long);
        return Upright(orientation == 3 ? Short - 1 - y : y, Short);
    };
}

void Taken(Exiv2::Image& image, const char* time)
{
    SetTaken(image, time, "+00:00");
}

bool Write(const QString& folder, const char* name, const QByteArray& bytes)
{
    QFile file(folder + '/' + QString::fromUtf8(name));
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray TurnedJpeg(int orientation, const char* taken)
{
    return WithMetadata(Jpeg(Long, Short, Stored(orientation), TJSAMP_444), [=](Exiv2::Image& image) {
        image.exifData()["Exif.Image.Orientation"] = std::uint16_t(orientation);
        if (*taken)
            Taken(image, taken);
    });
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_mixed_photos FOLDER\n", stderr);
        return 2;
    }
    modExif::InitGdiPlus();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const MetadataBlocks phone = BlocksOf([](Exiv2::Image& image) {
        SetExifCaption(image, "Harbour & boats at dusk");
        Taken(image, "2022:05:01 10:00:00");
        SetGps(image, "47/1 22/1 3000/100", "8/1 32/1 1200/100");
        image.exifData()["Exif.Image.Orientation"] = std::uint16_t(6); // already applied by the container
    });
    const MetadataBlocks still = BlocksOf([](Exiv2::Image& image) {
        SetXmpCaption(image, "Morning light");
        Taken(image, "2022:05:01 09:00:00");
    });
    const MetadataBlocks art = BlocksOf([](Exiv2::Image& image) { Taken(image, "2022:05:01 11:00:00"); });
    const bool written = Write(folder, "phone.heic", HeicWith(Long, Short, Stored(6), 6, phone)) &&
                         Write(folder, "still.webp", WebpWith(Long, Short, Stored(1), still)) &&
                         Write(folder, "art.avif", HeicWith(Long, Short, Stored(1), 1, art, true)) &&
                         Write(folder, "side.jpg", TurnedJpeg(6, "2022:05:01 08:00:00")) &&
                         Write(folder, "upside.jpg", TurnedJpeg(3, "")) &&
                         Write(folder, "plain.png", Png(Long, Short, Stored(1), {PNG_COLOR_TYPE_RGB, 8, false, {}}));
    if (!written)
        std::fputs("make_mixed_photos: a photo could not be made or written\n", stderr);
    return written ? 0 : 1;
}
