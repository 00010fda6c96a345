// SPDX-License-Identifier: GPL-2.0-or-later
// Img: loading by content, the fit-in-box sizes, area averaging, every decoded layout, the
// limits, damaged files and the module's state rules.

#include "Fixtures.h"

#include "imaging/Img.h"
#include "imaging/LoadedPicture.h"

#include <QDir>
#include <QTemporaryDir>

#include <QTest>
#include <atomic>

#include <jpeglib.h>
#include <png.h>
#include <turbojpeg.h>

using Fixtures::Rgba;

// This type and its metatype declaration stand outside the unnamed namespace, because
// Q_DECLARE_METATYPE has to be used at global scope. The declaration is what lets Qt Test keep the
// type in a data column.
struct QuadrantColours {
    Rgba TopLeft, TopRight, BottomLeft, BottomRight;
};
Q_DECLARE_METATYPE(QuadrantColours)

namespace {
const Rgba Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255}, White{255, 255, 255}, Black{0, 0, 0};
const QuadrantColours Colour{Red, Green, Blue, White};
// Red and white have a red value of 255, green and blue have 0, so the four quadrants become
// white, black, black, white.
const QuadrantColours GrayFromRed{White, Black, Black, White}; // gray layouts keep the red channel

Fixtures::PixelFn Quadrants(int width, int height)
{
    // The size is captured by value because the returned function is called after this one has
    // ended.
    return [=](int x, int y) { return Fixtures::Quadrants(x, y, width, height); };
}

QByteArray QuadrantPng(int colorType, int bitDepth, bool interlaced = false)
{
    return Fixtures::Png(32, 32, Quadrants(32, 32), {colorType, bitDepth, interlaced, {}});
}

// Every pixel's colour from its position, so misplaced pixels show.
Rgba Gradient(int x, int y)
{
    // The factors differ per axis and channel, so swapped axes show: pixel 1, 0 is 37, 5, 7 and
    // pixel 0, 1 is 11, 71, 7.
    return {(x * 37 + y * 11) % 256, (x * 5 + y * 71) % 256, (x * y * 13 + 7) % 256};
}

QList<Rgba> SurfacePixels()
{
    // Pixels are listed row by row from the top, so the last entry is the bottom right one. The
    // list is a copy and outlives the next load, but ScaledDib must exist when it is made.
    QList<Rgba> pixels;
    for (int y = 0; y < Img::ScaledDib->Height(); ++y)
        for (int x = 0; x < Img::ScaledDib->Width(); ++x)
            pixels << Fixtures::SurfacePixel(*Img::ScaledDib, x, y);
    return pixels;
}
} // namespace

// The Img module keeps its state in two shared pointers: LoadImageFile sets LoadedBitmap, and
// ResizeToFit draws it into ScaledDib. Tests must call them in that order. init() clears both
// before each test and each data row, so no test sees another's picture. The temporary folder is
// shared, and a file written under a name used before replaces the old one.
class TestImg : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString Write(const QString& name, const QByteArray& bytes)
    {
        QString path = m_dir.filePath(name);
        WriteBytes(path, bytes);
        return path;
    }

    bool LoadAndFit(const QByteArray& bytes, int box)
    {
        // Scaling is tried only after a successful load, so false does not tell which step failed.
        // The name has no extension, so the format has to be found from the bytes.
        return Img::LoadImageFile(Write(QStringLiteral("photo"), bytes)) && Img::ResizeToFit(box, box);
    }

private slots:
    // Qt Test calls a slot of this name before every test function and again before every row of
    // its data.
    void init() { Img::ReleaseImage(); }

    void fitsTheBox_data()
    {
        QTest::addColumn<int>("srcWidth");
        QTest::addColumn<int>("srcHeight");
        QTest::addColumn<int>("boxWidth");
        QTest::addColumn<int>("boxHeight");
        QTest::addColumn<int>("newWidth");
        QTest::addColumn<int>("newHeight");
        QTest::newRow("landscape") << 4000 << 3000 << 200 << 200 << 200 << 150;
        QTest::newRow("portrait") << 3000 << 4000 << 200 << 200 << 150 << 200;
        // 2000 x 200 / 3000 is 133.33, cut to 133. Further down, 1199 x 200 / 1600 = 149.875
        // becomes 149 and not 150, which shows that the size is truncated, not rounded.
        QTest::newRow("3:2 truncated") << 3000 << 2000 << 200 << 200 << 200 << 133;
        QTest::newRow("exact third") << 600 << 400 << 200 << 200 << 200 << 133;
        QTest::newRow("149.875 truncated") << 1600 << 1199 << 200 << 200 << 200 << 149;
        // 3 x 200 / 1000 = 0.6 would be cut to 0, a size no surface can have, so a side is never
        // less than 1.
        QTest::newRow("height raised to 1") << 1000 << 3 << 200 << 200 << 200 << 1;
        QTest::newRow("not enlarged") << 120 << 80 << 200 << 200 << 120 << 80;
        QTest::newRow("same size") << 200 << 200 << 200 << 200 << 200 << 200;
        QTest::newRow("other box") << 4000 << 3000 << 100 << 100 << 100 << 75;
        QTest::newRow("box 0") << 640 << 480 << 0 << 0 << 1 << 1;
        // One bad side is enough: the box height of 200 is usable, yet both new sides become 1.
        QTest::newRow("negative box") << 640 << 480 << -5 << 200 << 1 << 1;
    }
    void fitsTheBox()
    {
        QFETCH(int, srcWidth);
        QFETCH(int, srcHeight);
        QFETCH(int, boxWidth);
        QFETCH(int, boxHeight);
        QFETCH(int, newWidth);
        QFETCH(int, newHeight);
        const QByteArray jpeg = Fixtures::Jpeg(srcWidth, srcHeight, Fixtures::Plain({90, 140, 200}), TJSAMP_420);
        QVERIFY(Img::LoadImageFile(Write(QStringLiteral("fit.jpg"), jpeg)));
        // The loaded picture reports the size of the file, whatever size it is drawn at later.
        QCOMPARE(Img::LoadedBitmap->Width(), srcWidth);
        QVERIFY(Img::ResizeToFit(boxWidth, boxHeight));
        QCOMPARE(Img::ScaledDib->Width(), newWidth);
        QCOMPARE(Img::ScaledDib->Height(), newHeight);
        // The last pixel of the last row is read, so a draw that stops short of the edge shows.
        // The tolerance of 4 allows for JPEG's loss.
        QVERIFY(
            Fixtures::Near(Fixtures::SurfacePixel(*Img::ScaledDib, newWidth - 1, newHeight - 1), {90, 140, 200}, 4));
    }

    void decodesEveryLayout_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QuadrantColours>("colours");
        QTest::addColumn<int>("tolerance");
        const auto quadrants = Quadrants(32, 32);
        QTest::newRow("jpeg baseline 4:2:0") << Fixtures::Jpeg(32, 32, quadrants, TJSAMP_420) << Colour << 10;
        QTest::newRow("jpeg 4:4:4") << Fixtures::Jpeg(32, 32, quadrants, TJSAMP_444) << Colour << 10;
        QTest::newRow("jpeg progressive")
            << Fixtures::Jpeg(32, 32, quadrants, TJSAMP_420, TJFLAG_PROGRESSIVE) << Colour << 10;
        QTest::newRow("jpeg arithmetic") << Fixtures::DataFile("arithmetic.jpg") << Colour << 10;
        QTest::newRow("jpeg unusual sampling") << Fixtures::DataFile("odd_sampling.jpg") << Colour << 10;
        // Grayscale uses the usual luma weights: 0.299 x 255 = 76 for red, 0.587 x 255 = 150 for
        // green and 0.114 x 255 = 29 for blue. The gray PNG rows differ, because their fixture
        // keeps the red channel instead.
        QTest::newRow("jpeg grayscale") << Fixtures::Jpeg(32, 32, quadrants, TJSAMP_GRAY)
                                        << QuadrantColours{{76, 76, 76}, {150, 150, 150}, {29, 29, 29}, White} << 10;
        QTest::newRow("jpeg ycck, adobe") << Fixtures::AdobeCmykJpeg(32, 32, quadrants) << Colour << 10;
        const Rgba halfBlack{127, 127, 127};
        QTest::newRow("jpeg cmyk, adobe inverted")
            << Fixtures::DataFile("cmyk_adobe.jpg") << QuadrantColours{Red, Green, Blue, halfBlack} << 10;
        // Browsers read CMYK as inverted whether or not the Adobe marker says so.
        QTest::newRow("jpeg cmyk, no adobe marker")
            << Fixtures::LibjpegJpeg(32, 32, quadrants, {JCS_CMYK, false}) << Colour << 10;
        // PNG loses nothing, so from here on the colours must match exactly, with a tolerance of
        // 0.
        QTest::newRow("png rgb") << QuadrantPng(PNG_COLOR_TYPE_RGB, 8) << Colour << 0;
        QTest::newRow("png rgb 16-bit") << QuadrantPng(PNG_COLOR_TYPE_RGB, 16) << Colour << 0;
        QTest::newRow("png rgba opaque") << QuadrantPng(PNG_COLOR_TYPE_RGBA, 8) << Colour << 0;
        QTest::newRow("png palette") << QuadrantPng(PNG_COLOR_TYPE_PALETTE, 4) << Colour << 0;
        QTest::newRow("png gray") << QuadrantPng(PNG_COLOR_TYPE_GRAY, 8) << GrayFromRed << 0;
        QTest::newRow("png gray 1-bit") << QuadrantPng(PNG_COLOR_TYPE_GRAY, 1) << GrayFromRed << 0;
        QTest::newRow("png gray 16-bit") << QuadrantPng(PNG_COLOR_TYPE_GRAY, 16) << GrayFromRed << 0;
        QTest::newRow("png gray alpha") << QuadrantPng(PNG_COLOR_TYPE_GRAY_ALPHA, 8) << GrayFromRed << 0;
        QTest::newRow("png interlaced") << QuadrantPng(PNG_COLOR_TYPE_RGB, 8, true) << Colour << 0;
        QTest::newRow("png interlaced palette") << QuadrantPng(PNG_COLOR_TYPE_PALETTE, 8, true) << Colour << 0;
    }
    // Whole size, a DCT-scaled size (1/2) and an averaged one (3/8, then 12 -> 10).
    void decodesEveryLayout()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QuadrantColours, colours);
        QFETCH(int, tolerance);
        for (int box : {32, 16, 10}) {
            QVERIFY(LoadAndFit(bytes, box));
            QCOMPARE(Img::ScaledDib->Width(), box);
            // The samples lie well inside each quadrant, away from the borders where scaling and
            // JPEG mix colours: 8 and 23 in a box of 32, 4 and 11 in 16, 2 and 7 in 10.
            const int near = box / 4, far = box - 1 - box / 4;
            const QList<std::pair<QPoint, Rgba>> samples{{{near, near}, colours.TopLeft},
                                                         {{far, near}, colours.TopRight},
                                                         {{near, far}, colours.BottomLeft},
                                                         {{far, far}, colours.BottomRight}};
            for (const auto& [at, expected] : samples) {
                const Rgba actual = Fixtures::SurfacePixel(*Img::ScaledDib, at.x(), at.y());
                // QCOMPARE is reached only when the colours are already too far apart, so it is
                // sure to fail; it is used to print both values.
                if (!Fixtures::Near(actual, expected, tolerance))
                    QCOMPARE(actual, expected);
            }
        }
    }

    void interlacedMatchesNonInterlaced_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // Interlacing spreads the pixels over seven passes. A single pixel belongs to the first,
        // so the decoder has to step over the other six without expecting rows.
        QTest::newRow("1x1, six passes empty") << 1 << 1;
        QTest::newRow("3x5") << 3 << 5;
        QTest::newRow("37x23") << 37 << 23;
    }
    void interlacedMatchesNonInterlaced()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        // The box is larger than each picture, so nothing is scaled and the pixels can be compared
        // one to one.
        QVERIFY(LoadAndFit(Fixtures::Png(width, height, Gradient, {PNG_COLOR_TYPE_RGB, 8, true, {}}), 100));
        const QList<Rgba> interlaced = SurfacePixels();
        QVERIFY(LoadAndFit(Fixtures::Png(width, height, Gradient, {PNG_COLOR_TYPE_RGB, 8, false, {}}), 100));
        QCOMPARE(interlaced, SurfacePixels());
        // Two equal results could both be wrong, so one pixel is also checked against the source
        // pattern.
        QCOMPARE(interlaced.last(), Gradient(width - 1, height - 1));
    }

    void compositesTransparencyOverBlack_data()
    {
        QTest::addColumn<int>("colorType");
        QTest::addColumn<Rgba>("pixel");
        QTest::addColumn<Rgba>("shown");
        // The result is value x alpha / 255: 255 x 128 / 255 = 128. In the palette row, 200 and
        // 100 with alpha 51 become 40 and 20.
        QTest::newRow("rgba half red") << int(PNG_COLOR_TYPE_RGBA) << Rgba{255, 0, 0, 128} << Rgba{128, 0, 0};
        QTest::newRow("rgba clear white") << int(PNG_COLOR_TYPE_RGBA) << Rgba{255, 255, 255, 0} << Black;
        QTest::newRow("palette tRNS") << int(PNG_COLOR_TYPE_PALETTE) << Rgba{0, 200, 100, 51} << Rgba{0, 40, 20};
        QTest::newRow("gray alpha") << int(PNG_COLOR_TYPE_GRAY_ALPHA) << Rgba{200, 200, 200, 255}
                                    << Rgba{200, 200, 200};
        // Each channel times alpha / 255 is rounded to the nearest value, never cut or raised.
        QTest::newRow("rgba rounds up past half")
            << int(PNG_COLOR_TYPE_RGBA) << Rgba{1, 3, 254, 128} << Rgba{1, 2, 127};
        // With alpha 127 the values 1, 3 and 254 come to 0.498, 1.494 and 126.502, so 0, 1 and
        // 127. With alpha 128 in the row above they were 0.502, 1.506 and 127.498, so 1, 2 and
        // 127. Cutting or raising would miss at least one of these.
        QTest::newRow("rgba rounds down below half")
            << int(PNG_COLOR_TYPE_RGBA) << Rgba{1, 3, 254, 127} << Rgba{0, 1, 127};
        QTest::newRow("palette tRNS rounds") << int(PNG_COLOR_TYPE_PALETTE) << Rgba{3, 1, 254, 127} << Rgba{1, 0, 127};
        QTest::newRow("gray alpha rounds") << int(PNG_COLOR_TYPE_GRAY_ALPHA) << Rgba{3, 3, 3, 128} << Rgba{2, 2, 2};
    }
    void compositesTransparencyOverBlack()
    {
        QFETCH(int, colorType);
        QFETCH(Rgba, pixel);
        QFETCH(Rgba, shown);
        QVERIFY(LoadAndFit(Fixtures::Png(4, 4, Fixtures::Plain(pixel), {colorType, 8, false, {}}), 4));
        // The picture has one colour and is drawn at its own size, so any pixel would serve.
        QCOMPARE(Fixtures::SurfacePixel(*Img::ScaledDib, 2, 1), shown);
    }

    void averagingKeepsTheMean()
    {
        auto checkerboard = [](int x, int y) { return (x + y) % 2 ? White : Black; };
        const QByteArray halves = Fixtures::Png(400, 300, checkerboard, {PNG_COLOR_TYPE_RGB, 8, false, {}});
        QVERIFY(LoadAndFit(halves, 200)); // 2 x 2 source pixels under each: exactly half white
        // Two white and two black pixels average to 510 / 4 = 127.5, which is rounded up to 128.
        for (const Rgba& p : SurfacePixels())
            QCOMPARE(p, (Rgba{128, 128, 128}));
        const QByteArray uneven = Fixtures::Png(300, 300, checkerboard, {PNG_COLOR_TYPE_RGB, 8, false, {}});
        QVERIFY(LoadAndFit(uneven, 200)); // 1.5 x 1.5 under each: the picture's mean is kept
        double sum = 0;
        // Single pixels differ here, because a block of 1.5 x 1.5 covers unequal shares of white
        // and black. Only the mean is held to 127.5, and one channel is enough since the picture
        // is gray.
        for (const Rgba& p : SurfacePixels())
            sum += p.G;
        QVERIFY2(std::abs(sum / (200 * 200) - 127.5) < 0.5, qPrintable(QString::number(sum / (200 * 200))));
    }

    void topStaysTopAndLeftStaysLeft()
    {
        // Both formats are tried because each has its own decoder. The 400 x 200 picture becomes
        // 100 x 50, and its four corners have different colours, so a flip in either direction is
        // caught.
        for (const QByteArray& bytes :
             {Fixtures::Png(400, 200, Quadrants(400, 200), {PNG_COLOR_TYPE_RGB, 8, false, {}}),
              Fixtures::Jpeg(400, 200, Quadrants(400, 200), TJSAMP_444)}) {
            QVERIFY(LoadAndFit(bytes, 100));
            QCOMPARE(Img::ScaledDib->Height(), 50);
            QVERIFY(Fixtures::Near(Fixtures::SurfacePixel(*Img::ScaledDib, 0, 0), Red, 10));
            QVERIFY(Fixtures::Near(Fixtures::SurfacePixel(*Img::ScaledDib, 99, 0), Green, 10));
            QVERIFY(Fixtures::Near(Fixtures::SurfacePixel(*Img::ScaledDib, 0, 49), Blue, 10));
            QVERIFY(Fixtures::Near(Fixtures::SurfacePixel(*Img::ScaledDib, 99, 49), White, 10));
        }
    }

    void surfaceFromTheLoadedPhotograph()
    {
        // A surface made from the loaded photograph holds it whole, the right way up.
        const QByteArray png = Fixtures::Png(40, 20, Quadrants(40, 20), {PNG_COLOR_TYPE_RGB, 8, false, {}});
        QVERIFY(Img::LoadImageFile(Write(QStringLiteral("photo"), png)));
        cDIBSection surface;
        // Only the pointer is lent; LoadedBitmap goes on owning the photograph. No box is involved
        // on this path, so the surface gets the full 40 x 20.
        surface.CreateFromPicture(Img::LoadedBitmap.get());
        QCOMPARE(surface.Width(), 40);
        QCOMPARE(surface.Height(), 20);
        QCOMPARE(Fixtures::SurfacePixel(surface, 0, 0), Red);
        QCOMPARE(Fixtures::SurfacePixel(surface, 39, 19), White);
    }

    void oddWidthSurfaceIsNotSlanted()
    {
        // Halving 402 columns to 201 puts source columns 200 and 201, both white, exactly under
        // column 100. Its neighbours cover only black, so exact colours can be expected.
        auto line = [](int x, int) { return x == 200 || x == 201 ? White : Black; };
        QVERIFY(LoadAndFit(Fixtures::Png(402, 40, line, {PNG_COLOR_TYPE_RGB, 8, false, {}}), 201));
        // 201 pixels take 603 bytes and one filler byte. Rows written 603 bytes apart would shift
        // by one byte each, and the line checked below would lean.
        QCOMPARE(Img::ScaledDib->BytesPerScanLine(), 604);
        for (int y = 0; y < 20; ++y) {
            QCOMPARE(Fixtures::SurfacePixel(*Img::ScaledDib, 100, y), White);
            QCOMPARE(Fixtures::SurfacePixel(*Img::ScaledDib, 99, y), Black);
            QCOMPARE(Fixtures::SurfacePixel(*Img::ScaledDib, 101, y), Black);
        }
    }

    void formatComesFromContent()
    {
        const QByteArray png = QuadrantPng(PNG_COLOR_TYPE_RGB, 8);
        QVERIFY(Img::LoadImageFile(Write(QStringLiteral("really_a_png.jpg"), png)));
        QVERIFY(Img::ResizeToFit(32, 32));
        // Pixel 24, 8 lies in the top right quadrant, so its green shows that the content was
        // decoded as PNG despite the name.
        QCOMPARE(Fixtures::SurfacePixel(*Img::ScaledDib, 24, 8), Green);
        const QByteArray jpeg = Fixtures::Jpeg(32, 32, Quadrants(32, 32), TJSAMP_444);
        QVERIFY(Img::LoadImageFile(Write(QStringLiteral("really_a_jpeg.png"), jpeg)));
        QVERIFY(Img::ResizeToFit(32, 32));
    }

    void refusesWhatIsNoReadablePicture_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray jpeg = Fixtures::Jpeg(64, 64, Quadrants(64, 64), TJSAMP_420);
        const QByteArray png = QuadrantPng(PNG_COLOR_TYPE_RGB, 8);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("<html>not a photo</html>\n");
        QTest::newRow("jpeg cut before its header") << jpeg.left(40);
        QTest::newRow("png signature only") << png.left(8);
        // Twenty bytes hold the 8 byte signature, the header chunk's length and type, and the
        // width, but not the height.
        QTest::newRow("png cut in its header") << png.left(20);
        // The length of 15 is given because the data contains zero bytes, at which a plain C
        // string would end.
        QTest::newRow("lossless jpeg") << QByteArray("\xFF\xD8\xFF\xC3\x00\x0B\x08\x00\x10\x00\x10\x01\x01\x11\x00",
                                                     15);
        // 20001 x 15000 is 300,015,000 pixels. The next test accepts 20000 x 15000, exactly
        // 300,000,000, so the two tests together hold the limit in place from both sides.
        QTest::newRow("jpeg over the pixel limit") << Fixtures::WithJpegSize(jpeg, 20001, 15000);
        QTest::newRow("jpeg 65535 square") << Fixtures::WithJpegSize(jpeg, 65535, 65535);
        QTest::newRow("png over the pixel limit") << Fixtures::WithPngSize(png, 20001, 15000);
        // This has few pixels but a side of 1,000,001, so the side needs a check of its own;
        // 1,000,000 is accepted below.
        QTest::newRow("png wider than the side limit") << Fixtures::WithPngSize(png, 1000001, 1);
        // The product of the two sides is far beyond 32 bits, so the pixel count has to be worked
        // out in a wider type before it is compared.
        QTest::newRow("png 2^31-1 square") << Fixtures::WithPngSize(png, 0x7FFFFFFF, 0x7FFFFFFF);
    }
    void refusesWhatIsNoReadablePicture()
    {
        QFETCH(QByteArray, bytes);
        // The refusal comes from loading itself, before anything is drawn, and it leaves no loaded
        // picture behind.
        QVERIFY(!Img::LoadImageFile(Write(QStringLiteral("bad.jpg"), bytes)));
        QVERIFY(!Img::LoadedBitmap);
    }

    void acceptsPicturesAtTheLimit()
    {
        const QByteArray jpeg = Fixtures::Jpeg(64, 64, Quadrants(64, 64), TJSAMP_420);
        // Only the header claims this size; the scan data is still that of a 64 x 64 picture.
        // Loading succeeds because it does not decode the pixels.
        QVERIFY(Img::LoadImageFile(Write(QStringLiteral("big.jpg"), Fixtures::WithJpegSize(jpeg, 20000, 15000))));
        QCOMPARE(Img::LoadedBitmap->Width(), 20000);
        const QByteArray png = QuadrantPng(PNG_COLOR_TYPE_RGB, 8);
        QVERIFY(Img::LoadImageFile(Write(QStringLiteral("big.png"), Fixtures::WithPngSize(png, 1000000, 300))));
    }

    // Memory stays within the decoder's budget whatever size a file claims: a progressive or
    // multi-scan file keeps every coefficient, so one too big for the budget fails to draw.
    void decodesWithinTheMemoryBudget_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("drawn");
        const Fixtures::PixelFn pixel = Quadrants(16, 16);
        const QByteArray progressive = Fixtures::Jpeg(16, 16, pixel, TJSAMP_420, TJFLAG_PROGRESSIVE);
        const QByteArray scanPerComponent = Fixtures::LibjpegJpeg(16, 16, pixel, {JCS_YCbCr, false, true, false});
        const QByteArray baseline = Fixtures::Jpeg(16, 16, pixel, TJSAMP_420);
        // 17320 x 17320 is 299,982,400 pixels, just within the pixel limit, so the file opens and
        // it is the draw that fails. Kept at two bytes each, the 1.5 coefficients per pixel of
        // 4:2:0 need about 900 million bytes; 8000 x 6000 needs about 144 million.
        QTest::newRow("progressive 17320 square") << Fixtures::WithJpegSize(progressive, 17320, 17320) << false;
        QTest::newRow("scan per component 17320 square")
            << Fixtures::WithJpegSize(scanPerComponent, 17320, 17320) << false;
        QTest::newRow("progressive 8000 x 6000") << Fixtures::WithJpegSize(progressive, 8000, 6000) << true;
        // The same size draws as baseline, because a single scan can be decoded and scaled a few
        // rows at a time without keeping its coefficients.
        QTest::newRow("baseline 17320 square") << Fixtures::WithJpegSize(baseline, 17320, 17320) << true;
    }
    void decodesWithinTheMemoryBudget()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, drawn);
        // Loading has to succeed in each row, also those that fail to draw, so that the next check
        // is about the draw alone.
        QVERIFY(Img::LoadImageFile(Write(QStringLiteral("claims.jpg"), bytes)));
        QCOMPARE(Img::ResizeToFit(200, 200), drawn);
    }

    void refusesMissingFilesAndFolders()
    {
        QVERIFY(!Img::LoadImageFile(m_dir.filePath(QStringLiteral("no such photo.jpg"))));
        // A folder exists but cannot be read as a file, so a test for existence alone would not be
        // enough.
        QVERIFY(!Img::LoadImageFile(m_dir.path()));
        QVERIFY(!Img::LoadImageFile(QString()));
    }

    // A photo still being copied fails to draw and says why; damaged data of the whole length
    // draws as browsers show it, and other failures give no particular reason.
    void drawSaysWhyItFailed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<QString>("reason");
        const QString endsEarly = QStringLiteral("the file ends early");
        const QByteArray baseline = Fixtures::Jpeg(256, 256, Gradient, TJSAMP_420);
        const QByteArray progressive = Fixtures::Jpeg(256, 256, Gradient, TJSAMP_420, TJFLAG_PROGRESSIVE);
        // These two bytes mark the start of a scan. Within scan data a 0xFF byte is followed by a
        // zero or a restart marker, so the search cannot stop inside compressed data.
        const qsizetype lastScan = progressive.lastIndexOf(QByteArray("\xFF\xDA", 2));
        const QByteArray arithmetic = Fixtures::DataFile("arithmetic.jpg");
        const QByteArray png = Fixtures::Png(64, 64, Gradient, {PNG_COLOR_TYPE_RGB, 8, false, {}});
        const QByteArray interlaced = Fixtures::Png(64, 64, Gradient, {PNG_COLOR_TYPE_RGB, 8, true, {}});
        QTest::newRow("whole baseline") << baseline << true << QString();
        QTest::newRow("whole progressive") << progressive << true << QString();
        QByteArray damaged = baseline;
        // 64 bytes in the middle are changed in place. The size stays the same, which is what
        // separates damage from a file that ends early.
        for (qsizetype i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i)
            damaged[i] = char(damaged[i] == '\xFF' ? 0 : damaged[i] ^ 0x5A);
        QTest::newRow("baseline damaged, whole length") << damaged << true << QString();
        QTest::newRow("baseline cut mid-scan") << baseline.left(baseline.size() / 2) << false << endsEarly;
        QTest::newRow("baseline cut near its end") << baseline.left(baseline.size() - 40) << false << endsEarly;
        QTest::newRow("progressive cut in its last scan")
            << progressive.left((lastScan + progressive.size()) / 2) << false << endsEarly;
        // Each scan in this file is complete and only the last is absent, so the decoder could
        // show a coarser picture. It must still be reported as ending early.
        QTest::newRow("progressive cut between scans") << progressive.left(lastScan) << false << endsEarly;
        QTest::newRow("progressive cut in its first scans")
            << progressive.left(progressive.size() / 4) << false << endsEarly;
        const qsizetype arithmeticScan = arithmetic.indexOf(QByteArray("\xFF\xDA", 2));
        QTest::newRow("arithmetic cut mid-scan")
            << arithmetic.left((arithmeticScan + arithmetic.size()) / 2) << false << endsEarly;
        // The search finds the chunk's type, so 40 bytes further keeps its 4 letters and 36 bytes
        // of data.
        QTest::newRow("png cut in its data") << png.left(png.indexOf("IDAT") + 40) << false << endsEarly;
        // The type is preceded by a 4 byte length, so stepping back 6 also removes the last 2
        // bytes of the previous chunk's checksum.
        QTest::newRow("png cut in its checksum") << png.left(png.indexOf("IEND") - 6) << false << endsEarly;
        // The last pass holds about half of the pixels, so a cut at 7/8 of the file falls within
        // it.
        QTest::newRow("interlaced png cut in its last pass")
            << interlaced.left(interlaced.size() * 7 / 8) << false << endsEarly;
        // Reads are answered from a buffer: a file of small chunks larger than one fill of it.
        QByteArray chunks;
        // Each chunk has 12 bytes of framing, a 2 byte key and one to four digits, so together
        // they come to about 107,000 bytes.
        for (int i = 0; i < 6000; ++i)
            chunks += Fixtures::PngChunk("tEXt", QByteArray("k\0", 2) + QByteArray::number(i));
        // The signature takes 8 bytes and the header chunk 25 (length 4, type 4, data 13, checksum
        // 4), so the new chunks go right behind the header, which must stay first. The insertion
        // works on a copy, so png remains as it was for the row below.
        const QByteArray manyChunks = QByteArray(png).insert(8 + 25, chunks);
        QTest::newRow("png of many small chunks, whole") << manyChunks << true << QString();
        QTest::newRow("png of many small chunks, cut in its data")
            << manyChunks.left(manyChunks.indexOf("IDAT") + 40) << false << endsEarly;
        QByteArray badCrc = png;
        // One data byte changes while the stored checksum does not. The file is whole, so the draw
        // fails without the reason for an early end.
        badCrc[png.indexOf("IDAT") + 20] = char(badCrc[png.indexOf("IDAT") + 20] ^ 0x55);
        QTest::newRow("png checksum wrong") << badCrc << false << QString();
    }
    void drawSaysWhyItFailed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, drawn);
        QFETCH(QString, reason);
        // The picture is opened directly because ResizeToFit answers only true or false, while the
        // reason is read from the picture after its draw.
        const auto picture = LoadedPicture::OpenFile(Write(QStringLiteral("photo"), bytes));
        QVERIFY(picture);
        cDIBSection surface;
        QVERIFY(surface.Create(picture->Width() / 2, picture->Height() / 2));
        QCOMPARE(picture->DrawScaled(*surface.DibDC()), drawn);
        QCOMPARE(picture->FailureReason(), reason);
        QCOMPARE(LoadAndFit(bytes, 200), drawn); // the thumbnail step's road fails alike
    }

    // A set stop ends a draw before its first rows (the progressive one inside libjpeg's scan
    // loop), says so, and leaves the picture to draw whole once the flag is down again.
    void aStopEndsTheDraw_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("baseline") << Fixtures::Jpeg(256, 256, Gradient, TJSAMP_420);
        QTest::newRow("progressive") << Fixtures::Jpeg(256, 256, Gradient, TJSAMP_420, TJFLAG_PROGRESSIVE);
        QTest::newRow("png") << Fixtures::Png(64, 64, Gradient, {PNG_COLOR_TYPE_RGB, 8, false, {}});
        QTest::newRow("interlaced png") << Fixtures::Png(64, 64, Gradient, {PNG_COLOR_TYPE_RGB, 8, true, {}});
    }
    void aStopEndsTheDraw()
    {
        QFETCH(QByteArray, bytes);
        const auto picture = LoadedPicture::OpenFile(Write(QStringLiteral("photo"), bytes));
        QVERIFY(picture);
        cDIBSection surface;
        QVERIFY(surface.Create(picture->Width() / 2, picture->Height() / 2));
        // The picture is handed the flag's address, so the flag must outlive the draws below.
        std::atomic<bool> stop = true;
        picture->SetStop(&stop);
        QVERIFY(!picture->DrawScaled(*surface.DibDC()));
        QVERIFY(picture->Stopped());
        QCOMPARE(picture->FailureReason(), QStringLiteral("stopped"));
        stop = false;
        // The same picture is drawn a second time without being opened again, so a stopped draw
        // must leave it able to start over from its first row, and the new draw must clear the
        // stopped state.
        QVERIFY(picture->DrawScaled(*surface.DibDC()));
        QVERIFY(!picture->Stopped());
    }

    // Segments skipped before the frame count against the bytes a header may take; past that
    // bound the photo fails to open, and no read runs beyond the decoder's buffer.
    void markersPastTheHeaderBoundFailToOpen()
    {
        const QByteArray jpeg = Fixtures::Jpeg(16, 16, Gradient, TJSAMP_420);
        // The segment's length field of 65535 counts its own two bytes, which leaves 65533 for the
        // content. With the marker, a segment takes 65537 bytes.
        const QByteArray segment = QByteArray("\xFF\xEF\xFF\xFF", 4) + QByteArray(65533, 'x');
        // The segments go right behind the two byte start marker. Eight of them, 524,296 bytes,
        // are within the bound; 1030 of them, 67,503,110 bytes, are past it.
        QVERIFY(
            Img::LoadImageFile(Write(QStringLiteral("some.jpg"), jpeg.left(2) + segment.repeated(8) + jpeg.mid(2))));
        QVERIFY(!Img::LoadImageFile(
            Write(QStringLiteral("many.jpg"), jpeg.left(2) + segment.repeated(1030) + jpeg.mid(2))));
    }

    void damagedPngLeavesNoSurface_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray png = Fixtures::Png(64, 64, Gradient, {PNG_COLOR_TYPE_RGB, 8, false, {}});
        const qsizetype idat = png.indexOf("IDAT");
        QTest::newRow("cut in the data") << png.left(idat + 40);
        QByteArray corrupt = png;
        corrupt[idat + 20] = char(corrupt[idat + 20] ^ 0x55);
        QTest::newRow("checksum wrong") << corrupt;
    }
    void damagedPngLeavesNoSurface()
    {
        QFETCH(QByteArray, bytes);
        // The header is intact, so loading succeeds and the damage is met only when the picture is
        // drawn.
        QVERIFY(Img::LoadImageFile(Write(QStringLiteral("damaged.png"), bytes)));
        QVERIFY(!Img::ResizeToFit(200, 200));
        // A draw that fails partway must not leave a half filled surface for a caller to show. The
        // loaded picture is kept, as the next check requires.
        QVERIFY(!Img::ScaledDib);
        QVERIFY(Img::LoadedBitmap);
    }

    void stateRules()
    {
        QVERIFY(!Img::ResizeToFit(200, 200)); // nothing loaded
        QVERIFY(!Img::ScaledDib);
        const QString photo = Write(QStringLiteral("state.png"), QuadrantPng(PNG_COLOR_TYPE_RGB, 8));
        QVERIFY(Img::LoadImageFile(photo));
        QVERIFY(Img::ResizeToFit(16, 16));
        // The second scaling starts again from the loaded photograph, not from the 16 x 16
        // surface, and replaces that surface.
        QVERIFY(Img::ResizeToFit(8, 8)); // the same photograph scaled again
        QCOMPARE(Img::ScaledDib->Width(), 8);
        QVERIFY(!Img::LoadImageFile(m_dir.filePath(QStringLiteral("missing.png"))));
        QVERIFY(!Img::LoadedBitmap);
        // After a failed load the surface still shows the earlier photograph, so its presence does
        // not mean that the last load worked. LoadedBitmap, cleared by the failure, tells that.
        QVERIFY(Img::ScaledDib); // a failed load leaves the surface alone
        Img::ReleaseImage();
        // Releasing a second time finds nothing left and must do no harm; init() relies on this
        // when no picture has been loaded yet.
        Img::ReleaseImage();
        QVERIFY(!Img::LoadedBitmap && !Img::ScaledDib);
    }
};

// Pictures are decoded and scaled without Qt's GUI classes, so a core application is enough.
QTEST_GUILESS_MAIN(TestImg)
#include "test_img.moc"
