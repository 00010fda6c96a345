// SPDX-License-Identifier: GPL-2.0-or-later
// cDIBSection's extra operations: bilinear resampling, noise, block transfers and making a
// surface from a picture.

#include "imaging/DrawablePicture.h"
#include "imaging/RaisedError.h"
#include "imaging/cDIBSection.h"

#include <QTest>

#include <cstring>
#include <limits>
#include <set>

using namespace BlockTransfer;

namespace {
// Byte `channel` (0 blue, 1 green, 2 red) of pixel x in row `row`, rows counted in memory order (bottom first).
std::uint8_t& At(const cDIBSection& dib, int x, int row, int channel)
{
    // The reference is writable even though the surface is const, because the pixels live in
    // memory the surface points to. Passing x equal to the width reaches the filler bytes: 31
    // pixels take 93 bytes of a 96 byte row, so At(dib, 31, row, 0) is byte 93, the first filler
    // byte.
    return dib.DIBSectionBitsPtr()[row * dib.BytesPerScanLine() + x * 3 + channel];
}

// Pixel x, y counted from the top left, as the three bytes blue, green, red packed into one number.
int PixelFromTop(const cDIBSection& dib, int x, int y)
{
    // This goes through the drawing target, so the surface must be ready: an empty one has no
    // DibDC(). Blue ends up in the lowest byte, so the bytes 0x10, 0x20, 0x30 read back as
    // 0x302010.
    const std::uint8_t* p = dib.DibDC()->RowFromTop(y) + std::ptrdiff_t(x) * 3;
    return p[0] | p[1] << 8 | p[2] << 16;
}

// Gives each pixel its own value: blue x, green y, red a marker.
void FillDistinct(const cDIBSection& dib, std::uint8_t marker)
{
    for (int y = 0; y < dib.Height(); ++y) {
        for (int x = 0; x < dib.Width(); ++x) {
            std::uint8_t* p = dib.DibDC()->RowFromTop(y) + std::ptrdiff_t(x) * 3;
            // The position is cut to one byte, so values repeat beyond 256 pixels each way. With
            // marker 0x77, pixel 2, 0 reads back through PixelFromTop as 0x770002.
            p[0] = std::uint8_t(x);
            p[1] = std::uint8_t(y);
            p[2] = marker;
        }
    }
}

// A picture that paints a known pattern and remembers the target it was given.
class FakePicture : public DrawablePicture {
public:
    FakePicture(int width, int height) : m_width(width), m_height(height) {}
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    bool DrawScaled(const PixelTarget& target) override
    {
        // The loops follow the target's size, not Width() and Height(), so the pattern fills
        // whatever surface the caller made for it.
        for (int y = 0; y < target.Height; ++y) {
            for (int x = 0; x < target.Width; ++x) {
                std::uint8_t* p = target.RowFromTop(y) + std::ptrdiff_t(x) * 3;
                // Blue depends on x + y: pixel 0, 0 gets 0x10 and pixel 2, 1 gets 0x13. Pixels
                // with the same sum share a value.
                p[0] = std::uint8_t(0x10 + x + y);
                p[1] = 0x20;
                p[2] = 0x30;
            }
        }
        return true;
    }

private:
    int m_width;
    int m_height;
};
} // namespace

// Qt Test runs each private slot as a test. Where a slot has a partner ending in _data, it runs
// once per row of that table, and QFETCH picks the columns by name, so the names in both must
// match. Each test builds its own surfaces, so no pixels carry over from one to the next.
class TestDibExtras : public QObject {
    Q_OBJECT

private slots:
    // A 2 x 2 surface, left column `left` and right column `right` in one channel (or all three when
    // channel is -1), resampled to 4 x 2.
    void resampleAcrossARow_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<QList<int>>("expected");
        // The step is (old width - 1) / new width, here 1/4, so the four pixels sit at 0, 0.25,
        // 0.5 and 0.75 of the way and the right column's own value is never reached. 255 times
        // these gives 0, 63.75, 127.5 and 191.25. A half rounds to the even number: 127.5 becomes
        // 128, while 2.5 in the next row becomes 2.
        QTest::newRow("black to white") << -1 << 0 << 255 << QList<int>{0, 64, 128, 191};
        QTest::newRow("0 to 5 in green, 2.5 rounds to 2") << 1 << 0 << 5 << QList<int>{0, 1, 2, 4};
        QTest::newRow("5 to 0 in red") << 2 << 5 << 0 << QList<int>{5, 4, 2, 1};
    }
    void resampleAcrossARow()
    {
        QFETCH(int, channel);
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(QList<int>, expected);
        cDIBSection dib;
        QVERIFY(dib.Create(2, 2));
        for (int c = 0; c < 3; ++c) {
            // Channels passed over here keep the zeros that Create left, and the check below
            // expects them to stay 0, so a value leaking from one channel into another is caught.
            if (channel != -1 && c != channel)
                continue;
            for (int row = 0; row < 2; ++row) {
                At(dib, 0, row, c) = std::uint8_t(left);
                At(dib, 1, row, c) = std::uint8_t(right);
            }
        }
        // The height comes first: this asks for 2 rows of 4 pixels.
        const auto resampled = dib.Resample(2, 4);
        QVERIFY(resampled);
        for (int row = 0; row < 2; ++row) {
            for (int x = 0; x < 4; ++x) {
                for (int c = 0; c < 3; ++c) {
                    const int want = channel == -1 || c == channel ? expected[x] : 0;
                    QCOMPARE(int(At(*resampled, x, row, c)), want);
                }
            }
        }
    }

    void resampleSamplesFromTheBottomRowUp()
    {
        cDIBSection dib; // the bottom row 0, the top row 4
        QVERIFY(dib.Create(2, 2));
        for (int x = 0; x < 2; ++x)
            At(dib, x, 1, 0) = 4;
        // Four rows from two step by 1/4, so the blue values are 0, 1, 2 and 3 from the bottom up,
        // which is why each row is expected to equal its own number.
        const auto taller = dib.Resample(4, 2);
        QVERIFY(taller);
        for (int row = 0; row < 4; ++row)
            QCOMPARE(int(At(*taller, 1, row, 0)), row);
    }

    void resampleInterpolatesVerticallyFirst()
    {
        // Left column 0 at the bottom and 3 at the top, right column 0: at a quarter of the way across the upper
        // row, vertical first gives round(round(1.5) x 0.75) = 2, horizontal first would give 1.
        cDIBSection dib;
        QVERIFY(dib.Create(2, 2));
        // Horizontal first would take 3 x 0.75 = 2.25, rounded to 2, and then half of that, 1.
        // Rounding just once at the end would also give 1 (1.125), so the expected 2 fixes both
        // the order and the rounding after the first pass.
        At(dib, 0, 1, 2) = 3;
        const auto resampled = dib.Resample(2, 4);
        QVERIFY(resampled);
        QCOMPARE(int(At(*resampled, 1, 1, 2)), 2);
    }

    void resampleToTheSameSizeIsAnExactCopy()
    {
        cDIBSection dib;
        QVERIFY(dib.Create(5, 3)); // one filler byte per row
        dib.RandomiseBits(false);
        const auto copy = dib.Resample(3, 5);
        QVERIFY(copy);
        QCOMPARE(copy->Width(), 5);
        QCOMPARE(copy->Height(), 3);
        QVERIFY(copy->DIBSectionBitsPtr() != dib.DIBSectionBitsPtr());
        // The 48 bytes include the filler byte of each row. Interpolating would not reproduce the
        // source, since at width 5 the step would be 4/5 of a pixel, so an unchanged size has to
        // be handled as a plain copy.
        QCOMPARE(std::memcmp(copy->DIBSectionBitsPtr(), dib.DIBSectionBitsPtr(), std::size_t(16) * 3), 0);
    }

    void resampleTakesHeightFirst()
    {
        cDIBSection dib;
        QVERIFY(dib.Create(10, 10));
        const auto resampled = dib.Resample(30, 40);
        QVERIFY(resampled);
        QCOMPARE(resampled->Width(), 40);
        QCOMPARE(resampled->Height(), 30);
        QCOMPARE(dib.Width(), 10);
    }

    // A source 1 pixel wide or high has no neighbour to interpolate with: nothing comes back, and under the
    // sanitizers nothing is read outside it. The same size is still a plain copy.
    void resampleOfATooSmallSurface_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("newWidth");
        QTest::addColumn<int>("newHeight");
        QTest::addColumn<bool>("returned");
        QTest::newRow("1x1 to 2x2") << 1 << 1 << 2 << 2 << false;
        // The width does not change here, yet the call still fails: once either size differs, both
        // source sides must be at least 2.
        QTest::newRow("1 wide, taller") << 1 << 5 << 1 << 9 << false;
        QTest::newRow("1 wide, wider") << 1 << 5 << 3 << 5 << false;
        QTest::newRow("1 high, wider") << 7 << 1 << 9 << 1 << false;
        QTest::newRow("1 high, smaller") << 7 << 1 << 3 << 1 << false;
        QTest::newRow("1x1 to its own size") << 1 << 1 << 1 << 1 << true;
        // The source is large enough in this row; it is the new width of 0 that is refused.
        QTest::newRow("new size 0") << 4 << 4 << 0 << 3 << false;
    }
    void resampleOfATooSmallSurface()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, newWidth);
        QFETCH(int, newHeight);
        QFETCH(bool, returned);
        cDIBSection dib;
        QVERIFY(dib.Create(width, height));
        dib.RandomiseBits(true);
        QCOMPARE(bool(dib.Resample(newHeight, newWidth)), returned);
    }

    void noise_data()
    {
        QTest::addColumn<bool>("gray");
        QTest::newRow("gray") << true;
        QTest::newRow("colour") << false;
    }
    void noise()
    {
        QFETCH(bool, gray);
        cDIBSection dib;
        QVERIFY(dib.Create(31, 7)); // three filler bytes per row
        const int filler = dib.BytesPerScanLine() - 31 * 3;
        QCOMPARE(filler, 3);
        // The filler is marked before the noise is made, starting at x = 31, one past the last
        // pixel. Noise written over whole rows instead of pixels would overwrite the marks, which
        // the loop further down looks for.
        for (int row = 0; row < 7; ++row)
            std::memset(&At(dib, 31, row, 0), 0xAB, filler);
        dib.RandomiseBits(gray);
        std::set<int> values;
        for (int row = 0; row < 7; ++row) {
            for (int x = 0; x < 31; ++x) {
                const int blue = At(dib, x, row, 0), green = At(dib, x, row, 1), red = At(dib, x, row, 2);
                // Gray noise has three equal bytes per pixel. Colour noise varies only green and
                // red, and blue stays 0.
                QCOMPARE(blue, gray ? green : 0);
                if (gray)
                    QCOMPARE(red, green);
                values.insert(green);
                values.insert(red);
            }
            for (int i = 0; i < filler; ++i)
                QCOMPARE(int(At(dib, 31, row, i)), 0xAB);
        }
        // The surface has 217 pixels. Asking for more than 20 different values rules out a
        // constant fill without relying on a particular random sequence.
        QVERIFY2(values.size() > 20, "the noise varies");
    }

    void anEmptySurfaceIsLeftAlone()
    {
        cDIBSection dib;
        QVERIFY(dib.Create(4, 4));
        dib.ClearUp(); // still reports 4 x 4, but holds no pixels
        // The size still reads 4 x 4 after ClearUp, so the operations have to look for pixel
        // memory and not for a size. Each call from here on must return without touching any
        // pixels.
        dib.RandomiseBits(true);
        QVERIFY(!dib.Resample(8, 8));
        cDIBSection target;
        QVERIFY(target.Create(4, 4));
        std::memset(target.DIBSectionBitsPtr(), 0x11, 48);
        dib.PaintPicture(target.hdc(), 0, 0, -1, -1, 0, 0, SRCCOPY);
        dib.LoadPictureBlt(target.hdc(), 0, 0, -1, -1, SRCCOPY);
        QCOMPARE(PixelFromTop(target, 2, 2), 0x111111);
        // Here the surface is ready and the destination is the null one. Nothing is compared
        // afterwards: the test passes by getting past the call.
        target.PaintPicture(nullptr, 0, 0, -1, -1, 0, 0, SRCCOPY);
    }

    void paintPictureWithNegativeSizeDrawsTheWholeSurface()
    {
        cDIBSection picture, target;
        QVERIFY(picture.Create(3, 2) && target.Create(6, 5));
        FillDistinct(picture, 0x77);
        // Width and height of -1 stand for the surface's own 3 x 2, so columns 2 to 4 and rows 1
        // to 2 are painted. The rest is expected to be 0 because Create zeroes the target.
        picture.PaintPicture(target.hdc(), 2, 1, -1, -1, 0, 0, SRCCOPY);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
                QCOMPARE(PixelFromTop(target, x, y), inside ? PixelFromTop(picture, x - 2, y - 1) : 0);
            }
        }
    }

    void loadPictureBltCopiesFromTheSourcePosition()
    {
        cDIBSection source, dib;
        QVERIFY(source.Create(5, 5) && dib.Create(2, 3));
        FillDistinct(source, 0x77);
        // The roles are the reverse of PaintPicture: this surface receives, and 1, 2 is the
        // position in the source. Its own size of 2 x 3 takes source columns 1 to 2 and rows 2 to
        // 4, ending exactly at the source's last row.
        dib.LoadPictureBlt(source.hdc(), 1, 2, -1, -1, SRCCOPY);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 2; ++x)
                QCOMPARE(PixelFromTop(dib, x, y), PixelFromTop(source, x + 1, y + 2));
    }

    // Rectangles that reach past either target: only the part inside both is drawn.
    void transfersAreClipped_data()
    {
        QTest::addColumn<int>("destLeft");
        QTest::addColumn<int>("destTop");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("srcLeft");
        QTest::addColumn<int>("srcTop");
        const int big = std::numeric_limits<int>::max();
        const int small = std::numeric_limits<int>::min();
        QTest::newRow("past the target's far edges") << 3 << 2 << 10 << 10 << 0 << 0;
        // The picture is 4 x 4 and the target 5 x 4. Cutting two columns and one row off the
        // destination must move the source start equally, so target pixel 0, 0 shows picture pixel
        // 2, 1.
        QTest::newRow("before the target's origin") << -2 << -1 << 4 << 4 << 0 << 0;
        QTest::newRow("source before its origin") << 0 << 0 << 4 << 4 << -3 << -2;
        QTest::newRow("source past its far edges") << 0 << 0 << 4 << 4 << 2 << 3;
        // Left plus width is 1 + 2147483647, which does not fit an int, so the clipping needs
        // wider arithmetic. The part drawn is columns and rows 1 to 3.
        QTest::newRow("largest sizes") << 1 << 1 << big << big << 1 << 1;
        QTest::newRow("extreme positions") << small << big << big << big << big << small;
        QTest::newRow("wholly outside") << 40 << 0 << 4 << 4 << 0 << 0;
    }
    void transfersAreClipped()
    {
        QFETCH(int, destLeft);
        QFETCH(int, destTop);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, srcLeft);
        QFETCH(int, srcTop);
        cDIBSection picture, target;
        QVERIFY(picture.Create(4, 4) && target.Create(5, 4));
        FillDistinct(picture, 0x77);
        std::memset(target.DIBSectionBitsPtr(), 0x11, std::size_t(target.BytesPerScanLine()) * 4);
        picture.PaintPicture(target.hdc(), destLeft, destTop, width, height, srcLeft, srcTop, SRCCOPY);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                // The expected picture is worked out pixel by pixel in 64 bits, not by
                // intersecting rectangles, so it does not repeat the clipping under test and
                // cannot overflow with the extreme rows. A pixel not drawn keeps 0x111111, which
                // no picture pixel has, since their red is 0x77.
                const qint64 sx = qint64(x) - destLeft + srcLeft, sy = qint64(y) - destTop + srcTop;
                const bool drawn = x - qint64(destLeft) >= 0 && x - qint64(destLeft) < width &&
                                   y - qint64(destTop) >= 0 && y - qint64(destTop) < height && sx >= 0 && sx < 4 &&
                                   sy >= 0 && sy < 4;
                QCOMPARE(PixelFromTop(target, x, y), drawn ? PixelFromTop(picture, int(sx), int(sy)) : 0x111111);
            }
        }
    }

    void transferWithinOneSurfaceReadsTheOldPixels()
    {
        cDIBSection dib;
        QVERIFY(dib.Create(3, 3));
        FillDistinct(dib, 0x77);
        // Source and destination overlap. A plain copy from the top down would overwrite pixel 1,
        // 1 before reading it, and pixel 2, 2 would then become 0x770000 instead of 0x770101.
        dib.PaintPicture(dib.hdc(), 1, 1, -1, -1, 0, 0, SRCCOPY); // one pixel down and right, onto itself
        QCOMPARE(PixelFromTop(dib, 0, 0), 0x770000);
        QCOMPARE(PixelFromTop(dib, 1, 1), 0x770000); // was pixel 0, 0
        QCOMPARE(PixelFromTop(dib, 2, 2), 0x770101); // was pixel 1, 1, not the pixel 1, 1 just written
        QCOMPARE(PixelFromTop(dib, 2, 0), 0x770002);
    }

    void rasterOperations_data()
    {
        QTest::addColumn<quint32>("rop");
        QTest::addColumn<int>("expected");
        // source bytes 0x0C, destination bytes 0x0A
        QTest::newRow("SRCCOPY") << SRCCOPY << 0x0C;
        // In binary the low halves are 1100 and 1010, which cover all four pairs of source and
        // destination bits. Each mix of the two therefore gives its own result: or 0x0E, and 0x08,
        // exclusive or 0x06.
        QTest::newRow("SRCPAINT") << SRCPAINT << 0x0E;
        QTest::newRow("SRCAND") << SRCAND << 0x08;
        QTest::newRow("SRCINVERT") << SRCINVERT << 0x06;
        QTest::newRow("NOTSRCCOPY") << NOTSRCCOPY << 0xF3;
        QTest::newRow("DSTINVERT") << DSTINVERT << 0xF5;
        QTest::newRow("BLACKNESS") << BLACKNESS << 0x00;
        QTest::newRow("WHITENESS") << WHITENESS << 0xFF;
        // The cast matches the column's type, which Qt Test checks when a value is streamed in.
        // The result depends on neither source nor destination.
        QTest::newRow("PATCOPY, a white pattern") << quint32(0x00F00021) << 0xFF;
    }
    void rasterOperations()
    {
        QFETCH(quint32, rop);
        QFETCH(int, expected);
        cDIBSection source, dib;
        QVERIFY(source.Create(2, 1) && dib.Create(2, 1));
        std::memset(source.DIBSectionBitsPtr(), 0x0C, 6);
        std::memset(dib.DIBSectionBitsPtr(), 0x0A, 6);
        dib.LoadPictureBlt(source.hdc(), 0, 0, -1, -1, rop);
        QCOMPARE(PixelFromTop(dib, 1, 0), expected | expected << 8 | expected << 16);
    }

    void createFromPictureCopiesItAtItsSize()
    {
        cDIBSection dib;
        QVERIFY(dib.Create(10, 10));
        FakePicture picture(3, 2);
        // The surface already holds 10 x 10 pixels; it must take the picture's size, not stretch
        // the picture to its own.
        dib.CreateFromPicture(&picture);
        QCOMPARE(dib.Width(), 3);
        QCOMPARE(dib.Height(), 2);
        QVERIFY(dib.DIBSectionBitsPtr());
        QCOMPARE(PixelFromTop(dib, 0, 0), 0x302010);
        QCOMPARE(PixelFromTop(dib, 2, 1), 0x302013);
    }

    void createFromAnEmptyPictureLeavesAnEmptySurface()
    {
        cDIBSection dib;
        QVERIFY(dib.Create(10, 10));
        FakePicture picture(0, 0);
        dib.CreateFromPicture(&picture);
        QVERIFY(!dib.DIBSectionBitsPtr() && !dib.DibDC());
    }

    void createFromAPictureNotSetRaises()
    {
        cDIBSection dib;
        try {
            // The cast gives the null pointer a type, so the overload for a DrawablePicture is the
            // one called.
            dib.CreateFromPicture(static_cast<DrawablePicture*>(nullptr));
            QFAIL("no error raised");
        } catch (const RaisedError& error) {
            QCOMPARE(error.Number(), 91);
        }
    }
};

// The surface needs no windows, so a plain core application is enough. The generated moc file is
// included below because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestDibExtras)
#include "test_dib_extras.moc"
