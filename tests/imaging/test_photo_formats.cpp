// SPDX-License-Identifier: GPL-2.0-or-later
// The further photo formats: HEIC/HEIF and AVIF through libheif, WebP through libwebp. Told
// apart by content and read only when asked; real files from libheif's and libwebp's sources
// decoded as their libraries' references show them; the container's rotation applied; colour
// profiles carried; stops; and damaged, cut short and oversized files refused cleanly.

#include "Fixtures.h"

#include "imaging/LoadedPicture.h"
#include "imaging/codec/HeifPicture.h"
#include "imaging/codec/ImageFormat.h"
#include "imaging/codec/PhotoSource.h"
#include "imaging/codec/WebpFile.h"
#include "support/ModernPhotos.h"

#include <libheif/heif.h>

#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using Fixtures::Rgba;

namespace {
const ImageFormats AllFurther{ImageFormat::Heif, ImageFormat::Webp, ImageFormat::Avif};
const Rgba Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255}, White{255, 255, 255}, Black{0, 0, 0};

// Red top left, green top right, blue bottom left, white bottom right.
Fixtures::PixelFn Quadrants(int width, int height)
{
    return [=](int x, int y) { return Fixtures::Quadrants(x, y, width, height); };
}

ImageFormat FormatOf(const QByteArray& bytes)
{
    return DetectImageFormat(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()));
}

// The picture drawn at full size (or into width x height), or an empty surface when it fails.
std::unique_ptr<cDIBSection> Drawn(LoadedPicture& picture, int width = 0, int height = 0)
{
    auto surface = std::make_unique<cDIBSection>();
    if (!surface->Create(width ? width : picture.Width(), height ? height : picture.Height()) ||
        !picture.DrawScaled(*surface->DibDC()))
        return nullptr;
    return surface;
}

// The pixels of a binary PPM (P6, 8-bit), top row first.
QList<Rgba> PpmPixels(const QByteArray& ppm, int* width, int* height)
{
    const QList<QByteArray> header = ppm.left(32).split('\n');
    const QList<QByteArray> size = header.value(1).split(' ');
    *width = size.value(0).toInt(), *height = size.value(1).toInt();
    const qsizetype start = header[0].size() + header[1].size() + header[2].size() + 3;
    QList<Rgba> pixels;
    for (qsizetype at = start; at + 2 < ppm.size(); at += 3)
        pixels << Rgba{quint8(ppm[at]), quint8(ppm[at + 1]), quint8(ppm[at + 2])};
    return pixels;
}

// The file's primary picture as libheif decodes it to RGBA (alpha 255 where it has none).
std::vector<std::uint8_t> LibheifRgba(const QByteArray& file, int* width, int* height)
{
    std::vector<std::uint8_t> rgba;
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    if (heif_context_read_from_memory_without_copy(context, file.constData(), std::size_t(file.size()), nullptr).code ==
            heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code ==
            heif_error_Ok) {
        *width = heif_image_get_width(image, heif_channel_interleaved);
        *height = heif_image_get_height(image, heif_channel_interleaved);
        int stride = 0;
        const std::uint8_t* rows = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < *height; ++y)
            rgba.insert(rgba.end(), rows + std::ptrdiff_t(y) * stride,
                        rows + std::ptrdiff_t(y) * stride + std::ptrdiff_t(*width) * 4);
    }
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
    return rgba;
}

// The bytes with the first "ispe" box's width and height replaced.
QByteArray WithIspe(QByteArray heif, quint32 width, quint32 height)
{
    const qsizetype at = heif.indexOf("ispe") + 8; // after the type, version and flags
    QByteArray size;
    Fixtures::Put32(size, true, width);
    Fixtures::Put32(size, true, height);
    return heif.replace(at, 8, size);
}
} // namespace

class TestPhotoFormats : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString Write(const QByteArray& bytes)
    {
        static int count = 0;
        QString path = m_dir.filePath(QStringLiteral("photo%1").arg(++count));
        WriteBytes(path, bytes);
        return path;
    }
    std::unique_ptr<LoadedPicture> Open(const QByteArray& bytes, const ImageFormats& further = AllFurther)
    {
        return LoadedPicture::OpenFile(Write(bytes), further);
    }

private slots:
    // By the first bytes: an ISO media file is HEIF only for the image brands, AVIF when an AV1
    // brand is among them (major or compatible), and a RIFF file WebP only with its form type.
    void formatByContent_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<ImageFormat>("format");
        auto ftyp = [](const QByteArray& major, const QByteArray& compatible) {
            QByteArray box;
            Fixtures::Put32(box, true, quint32(16 + compatible.size()));
            return box + "ftyp" + major + QByteArray(4, '\0') + compatible + QByteArray(16, '\0');
        };
        QTest::newRow("libheif's HEIC") << Fixtures::DataFile("colors-no-alpha.heic") << ImageFormat::Heif;
        QTest::newRow("libheif's AVIF") << Fixtures::DataFile("example.avif") << ImageFormat::Avif;
        QTest::newRow("libwebp's WebP") << Fixtures::DataFile("test.webp") << ImageFormat::Webp;
        QTest::newRow("JPEG") << Fixtures::Photo(8, 8) << ImageFormat::Jpeg;
        QTest::newRow("mif1 with heic") << ftyp("mif1", "heic") << ImageFormat::Heif;
        QTest::newRow("AV1 among the compatible") << ftyp("mif1", "miafavif") << ImageFormat::Avif;
        QTest::newRow("an MP4 video") << ftyp("isom", "iso2mp41") << ImageFormat::Unknown;
        QTest::newRow("a QuickTime movie") << ftyp("qt  ", "qt  ") << ImageFormat::Unknown;
        QTest::newRow("brand past the box") << ftyp("isom", "").replace(16, 4, "heic") << ImageFormat::Unknown;
        QTest::newRow("a WAVE sound") << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) << ImageFormat::Unknown;
        QTest::newRow("RIFF cut short") << QByteArray("RIFF\x24\0\0\0WEB") << ImageFormat::Unknown;
        QTest::newRow("empty") << QByteArray() << ImageFormat::Unknown;
    }
    void formatByContent()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(ImageFormat, format);
        QCOMPARE(FormatOf(bytes), format);
    }

    // A site that does not ask for a format never decodes it, whatever the file is named;
    // asked for one, the others stay closed.
    void onlyTheFormatsAskedForAreRead()
    {
        const QByteArray heic = Fixtures::DataFile("colors-no-alpha.heic"), webp = Fixtures::DataFile("test.webp"),
                         avif = Fixtures::DataFile("example.avif");
        for (const QByteArray& file : {heic, webp, avif})
            QVERIFY(!Open(file, {}));
        QVERIFY(Open(heic, {ImageFormat::Heif}));
        QVERIFY(!Open(avif, {ImageFormat::Heif}));
        QVERIFY(!Open(webp, {ImageFormat::Heif, ImageFormat::Avif}));
        QVERIFY(Open(webp, {ImageFormat::Webp}));
        QVERIFY(Open(avif, {ImageFormat::Avif}));
        QVERIFY(Open(Fixtures::Photo(8, 8), {})); // JPEG and PNG always
    }

    // libwebp's own test picture decodes exactly as libwebp's one-call decoder gives it, and
    // within a step of the reference its source keeps beside it (made by an older libwebp).
    void webpMatchesLibwebpsDecode()
    {
        int width = 0, height = 0;
        const QList<Rgba> reference = PpmPixels(Fixtures::DataFile("test_ref.ppm"), &width, &height);
        const Fixtures::Picture libwebp = Fixtures::DecodeWebp(Fixtures::DataFile("test.webp"));
        const auto picture = Open(Fixtures::DataFile("test.webp"));
        QVERIFY(picture);
        QCOMPARE(QSize(picture->Width(), picture->Height()), QSize(width, height));
        QCOMPARE(QSize(libwebp.Width, libwebp.Height), QSize(width, height));
        const auto surface = Drawn(*picture);
        QVERIFY(surface);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Rgba drawn = Fixtures::SurfacePixel(*surface, x, y);
                QCOMPARE(drawn, libwebp.At(x, y));
                QVERIFY(Fixtures::Near(drawn, reference[y * width + x], 1));
            }
    }

    // libheif's HEIC and AVIF files decode to the colours libheif itself gives them; the one
    // with transparency is composited over black, as PNGs are.
    void heifFilesMatchLibheifsDecode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("HEIC") << "colors-no-alpha.heic";
        QTest::newRow("HEIC with alpha") << "colors-with-alpha.heic";
        QTest::newRow("AVIF photo") << "example.avif";
    }
    void heifFilesMatchLibheifsDecode()
    {
        QFETCH(QString, name);
        const QByteArray file = Fixtures::DataFile(name);
        int width = 0, height = 0;
        const std::vector<std::uint8_t> reference = LibheifRgba(file, &width, &height);
        const auto picture = Open(file);
        QVERIFY(picture);
        QCOMPARE(QSize(picture->Width(), picture->Height()), QSize(width, height));
        const auto surface = Drawn(*picture);
        QVERIFY(surface);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = reference.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
                auto over = [&](int c) { return (p[c] * p[3] + 127) / 255; };
                QCOMPARE(Fixtures::SurfacePixel(*surface, x, y), (Rgba{over(0), over(1), over(2)}));
            }
    }

    // A phone stores the sensor's pixels and the turn in irot/imir boxes: libheif turns them,
    // so the picture comes out upright at its shown size, the red corner where it is seen.
    void theContainersTurnIsApplied_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QPoint>("redAt"); // in a 4 x 4 grid of the shown picture's corners
        QTest::newRow("as stored") << 1 << QSize(96, 64) << QPoint(0, 0);
        QTest::newRow("mirrored") << 2 << QSize(96, 64) << QPoint(3, 0);
        QTest::newRow("turned 180") << 3 << QSize(96, 64) << QPoint(3, 3);
        QTest::newRow("turned 90 clockwise") << 6 << QSize(64, 96) << QPoint(3, 0);
        QTest::newRow("turned 270 clockwise") << 8 << QSize(64, 96) << QPoint(0, 3);
        QTest::newRow("transposed") << 5 << QSize(64, 96) << QPoint(0, 0);
    }
    void theContainersTurnIsApplied()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, shown);
        QFETCH(QPoint, redAt);
        const auto picture = Open(Fixtures::Heic(96, 64, Quadrants(96, 64), orientation));
        QVERIFY(picture);
        QCOMPARE(QSize(picture->Width(), picture->Height()), shown);
        const auto surface = Drawn(*picture, shown.width() / 2, shown.height() / 2);
        QVERIFY(surface);
        const int x = redAt.x() ? surface->Width() - 4 : 3, y = redAt.y() ? surface->Height() - 4 : 3;
        const Rgba corner = Fixtures::SurfacePixel(*surface, x, y);
        QVERIFY2(Fixtures::Near(corner, Red, 24),
                 qPrintable(QString::number(corner.R) + u',' + QString::number(corner.G) + u',' +
                            QString::number(corner.B)));
    }

    // The colour profile comes along for the web copies, from either container.
    void colourProfilesAreCarried()
    {
        const QByteArray profile = QByteArray("ICC profile bytes, as a test holds them ").repeated(4);
        const auto heic = Open(Fixtures::Heic(32, 32, Fixtures::Plain(Green), 1, profile));
        QVERIFY(heic && Drawn(*heic));
        QCOMPARE(heic->IccProfile(), profile);
        cDIBSection source;
        QVERIFY(source.Create(32, 32));
        Fixtures::FillSurface(source, Fixtures::Plain(Blue));
        QString why;
        const auto webp = Open(WebpFile::Encode(source, 90, profile, QByteArray(), &why));
        QVERIFY(webp && Drawn(*webp));
        QCOMPARE(webp->IccProfile(), profile);
        const auto plain = Open(Fixtures::DataFile("test.webp"));
        QVERIFY(plain && Drawn(*plain));
        QVERIFY(plain->IccProfile().isEmpty());
    }

    // A 10-bit HEIC (an HDR phone's) is drawn in the 8 bits of the surfaces, its colours kept.
    void tenBitHeicIsDrawnInEightBits()
    {
        const auto picture = Open(Fixtures::Heic10Bit(32, 32, Fixtures::Plain({200, 100, 50})));
        QVERIFY(picture);
        const auto surface = Drawn(*picture, 8, 8);
        QVERIFY(surface);
        QVERIFY(Fixtures::Near(Fixtures::SurfacePixel(*surface, 4, 4), (Rgba{200, 100, 50}), 6));
    }

    // WebP with transparency (lossless here) is composited over black; AVIF made here decodes.
    void transparencyAndAvif()
    {
        const auto webp = Open(Fixtures::Webp(
            16, 16,
            [](int x, int) {
                return x < 8 ? Rgba{255, 255, 255, 0} : Rgba{200, 100, 50, 255};
            },
            true));
        QVERIFY(webp);
        const auto surface = Drawn(*webp);
        QVERIFY(surface);
        QCOMPARE(Fixtures::SurfacePixel(*surface, 2, 2), Black);
        QCOMPARE(Fixtures::SurfacePixel(*surface, 12, 2), (Rgba{200, 100, 50}));
        const auto avif = Open(Fixtures::Avif(64, 64, Quadrants(64, 64)));
        QVERIFY(avif);
        const auto quadrants = Drawn(*avif, 2, 2);
        QVERIFY(quadrants);
        for (const auto& [x, y, colour] : {std::tuple{0, 0, Red}, {1, 0, Green}, {0, 1, Blue}, {1, 1, White}})
            QVERIFY(Fixtures::Near(Fixtures::SurfacePixel(*quadrants, x, y), colour, 16));
    }

    // A set stop ends the draw and says so; down again, the same picture draws whole.
    void aStopEndsTheDraw_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("HEIC") << Fixtures::DataFile("colors-no-alpha.heic");
        QTest::newRow("WebP") << Fixtures::DataFile("test.webp");
    }
    void aStopEndsTheDraw()
    {
        QFETCH(QByteArray, bytes);
        const auto picture = Open(bytes);
        QVERIFY(picture);
        std::atomic<bool> stop = true;
        picture->SetStop(&stop);
        QVERIFY(!Drawn(*picture));
        QVERIFY(picture->Stopped());
        QCOMPARE(picture->FailureReason(), QStringLiteral("stopped"));
        stop = false;
        QVERIFY(Drawn(*picture));
        QVERIFY(!picture->Stopped());
    }

    // A file cut short in its picture data (still being copied) opens from its header and fails
    // its draw as one that ends early; nothing is drawn from part of it.
    void aFileCutShortEndsEarly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray heic = Fixtures::Heic(256, 192, [](int x, int y) {
            return Rgba{(x * 37 + y * 11) % 256, (x * 5 + y * 71) % 256, (x * y * 13 + 7) % 256};
        });
        const QByteArray webp = Fixtures::DataFile("test.webp"), avif = Fixtures::DataFile("example.avif");
        for (const int percent : {30, 70, 95}) {
            QTest::addRow("HEIC at %d%%", percent) << heic.left(heic.size() * percent / 100);
            QTest::addRow("WebP at %d%%", percent) << webp.left(webp.size() * percent / 100);
            QTest::addRow("AVIF at %d%%", percent) << avif.left(avif.size() * percent / 100);
        }
    }
    void aFileCutShortEndsEarly()
    {
        QFETCH(QByteArray, bytes);
        const auto picture = Open(bytes);
        QVERIFY(picture);
        QVERIFY(!Drawn(*picture, std::min(picture->Width(), 16), std::min(picture->Height(), 16)));
        QCOMPARE(picture->FailureReason(), QStringLiteral("the file ends early"));
    }

    // Opened for its metadata within fewer bytes than the file holds, a HEIC still gives its
    // size and nothing is drawn; its Exif item only when it lies within them. A read refused
    // there never ends the program (libheif asserts on a read it was told would succeed).
    void metadataOpenIsBounded_data()
    {
        QTest::addColumn<bool>("whole"); // the file may be read whole, else 8 KiB of it
        QTest::addColumn<bool>("exif");
        QTest::newRow("the whole file") << true << true;
        QTest::newRow("its boxes alone") << false << false;
    }
    void metadataOpenIsBounded()
    {
        QFETCH(bool, whole);
        QByteArray value;
        Fixtures::Put16(value, false, 6);
        const Fixtures::MetadataBlocks exif{Fixtures::TiffWithEntry(false, 0x0112, 3, 1, value), {}};
        const QByteArray heic = Fixtures::HeicWith(
            256, 192,
            [](int x, int y) {
                return Rgba{(x * 37 + y * 11) % 256, (x * 5 + y * 71) % 256, (x * y * 13 + 7) % 256};
            },
            6, exif);
        constexpr qint64 boxBytes = 8 << 10;
        QVERIFY(heic.size() > 4 * boxBytes);
        const qint64 readBytes = whole ? heic.size() * qint64(2) : boxBytes;
        const auto picture = HeifPicture::ForMetadata(std::make_unique<PhotoSource>(heic), readBytes);
        QVERIFY(picture);
        QCOMPARE(QList<int>({picture->Width(), picture->Height()}), QList<int>({192, 256}));
        QTEST(picture->MetadataBlock("Exif", "", 1 << 20) == QByteArray(4, '\0') + exif.Exif, "exif");
        QVERIFY(!Drawn(*picture, 16, 16));
    }

    // Damaged and hostile files fail cleanly: sizes beyond the limits are refused before
    // anything of their size is held; garbage after a true header fails to decode.
    void hostileFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("opens");
        const QByteArray heic = Fixtures::DataFile("colors-no-alpha.heic");
        QTest::newRow("HEIC of 20000 x 20000") << WithIspe(heic, 20000, 20000) << false;
        QTest::newRow("HEIC 40000 wide") << WithIspe(heic, 40000, 8) << false;
        QTest::newRow("HEIC of 0 x 0") << WithIspe(heic, 0, 0) << false;
        QByteArray garbled = heic;
        for (qsizetype i = garbled.indexOf("mdat") + 8; i < garbled.size(); ++i)
            garbled[i] = char(i * 31);
        QTest::newRow("HEIC with garbage data") << garbled << true;
        QTest::newRow("ftyp and nothing else") << heic.left(heic.indexOf("meta") - 4) << false;
        QByteArray webp = Fixtures::DataFile("test.webp");
        webp[webp.indexOf("\x9d\x01\x2a")] = 'x';
        QTest::newRow("WebP without its frame's start code") << webp << false;
        QTest::newRow("WebP header only") << Fixtures::DataFile("test.webp").left(12) << false;
        static const char animated[] = "RIFF\x24\0\0\0WEBPVP8X\x0a\0\0\0\x02\0\0\0\x0f\0\0\x0f\0\0"
                                       "ANIM\x06\0\0\0\0\0\0\0\0\0";
        QTest::newRow("animated WebP") << QByteArray(animated, sizeof animated - 1) << false;
    }
    void hostileFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, opens);
        const auto picture = Open(bytes);
        QCOMPARE(bool(picture), opens);
        if (picture)
            QVERIFY(!Drawn(*picture, std::min(picture->Width(), 8), std::min(picture->Height(), 8)));
    }
};

QTEST_GUILESS_MAIN(TestPhotoFormats)
#include "test_photo_formats.moc"
