// SPDX-License-Identifier: GPL-2.0-or-later
// Area averaging at every scale the JPEG decoder shrinks by: the thumbnail of a JPEG, decoded at
// a reduced DCT scale, matches the exact area average of the full-size picture, and so does the
// PNG of the same pixels, also where the width or height ends inside a block.

#include "Fixtures.h"

#include "imaging/LoadedPicture.h"
#include "imaging/cDIBSection.h"

#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include <png.h>
#include <turbojpeg.h>

using Fixtures::Rgba;

namespace {
// A picture that is flat in every 8 x 8 block of the full size, each block a colour of its own:
// a flat block decodes to the same colour at every DCT scale, so the reduced decode is exact.
Rgba BlockColour(int x, int y)
{
    std::uint32_t h = std::uint32_t(x / 8) * 73856093u ^ std::uint32_t(y / 8) * 19349663u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return {int(h & 255), int((h >> 8) & 255), int((h >> 16) & 255)};
}

// The mean of the full picture's pixels under target pixel (tx, ty), each weighted by the part
// of it the target pixel covers.
Rgba ExactAverage(const Fixtures::Picture& full, int width, int height, int tx, int ty)
{
    const double sx = double(full.Width) / width, sy = double(full.Height) / height;
    double sums[3] = {0, 0, 0};
    for (int y = int(ty * sy); y < full.Height && y < (ty + 1) * sy; ++y) {
        const double wy = std::min<double>(y + 1, (ty + 1) * sy) - std::max<double>(y, ty * sy);
        for (int x = int(tx * sx); x < full.Width && x < (tx + 1) * sx; ++x) {
            const double w = wy * (std::min<double>(x + 1, (tx + 1) * sx) - std::max<double>(x, tx * sx));
            const Rgba p = full.At(x, y);
            sums[0] += w * p.R, sums[1] += w * p.G, sums[2] += w * p.B;
        }
    }
    const double area = sx * sy;
    return {int(std::lround(sums[0] / area)), int(std::lround(sums[1] / area)), int(std::lround(sums[2] / area))};
}

// The first target pixel that differs from the exact average by more than rounding, or "".
QString FirstMismatch(const cDIBSection& surface, const Fixtures::Picture& full)
{
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x) {
            const Rgba got = Fixtures::SurfacePixel(surface, x, y);
            const Rgba want = ExactAverage(full, surface.Width(), surface.Height(), x, y);
            if (!Fixtures::Near(got, want, 2))
                return QStringLiteral("(%1, %2): %3, exact %4").arg(x).arg(y).arg(toString(got)).arg(toString(want));
        }
    return {};
}
} // namespace

class TestAreaAveraging : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Draws the picture file held in bytes into a width x height surface.
    std::unique_ptr<cDIBSection> Draw(const QByteArray& bytes, int width, int height)
    {
        const QString path = m_dir.filePath(QStringLiteral("picture"));
        WriteBytes(path, bytes);
        auto picture = LoadedPicture::OpenFile(path);
        auto surface = std::make_unique<cDIBSection>();
        if (!picture || !surface->Create(width, height) || !picture->DrawScaled(*surface->DibDC()))
            return nullptr;
        return surface;
    }

private slots:
    void matchesTheExactAverage_data()
    {
        QTest::addColumn<int>("fullWidth");
        QTest::addColumn<int>("fullHeight");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // The comment names the DCT scale the JPEG decodes at.
        QTest::newRow("whole blocks, 1/8") << 80 << 64 << 10 << 8;
        QTest::newRow("partial blocks, 1/8") << 83 << 61 << 10 << 7;
        QTest::newRow("partial width only, 1/8") << 83 << 64 << 10 << 8;
        QTest::newRow("partial height only, 1/8") << 80 << 57 << 10 << 7;
        QTest::newRow("one pixel past a block, 1/8") << 161 << 49 << 20 << 6;
        QTest::newRow("whole blocks, 1/4") << 80 << 64 << 20 << 16;
        QTest::newRow("partial blocks, 1/4") << 83 << 61 << 20 << 15;
        QTest::newRow("just short of 1/8, 1/4") << 79 << 63 << 10 << 8;
        QTest::newRow("whole blocks, 1/2") << 80 << 64 << 40 << 32;
        QTest::newRow("partial blocks, 1/2") << 83 << 61 << 41 << 30;
        QTest::newRow("partial blocks, 3/8") << 83 << 61 << 30 << 22;
        QTest::newRow("whole blocks, 1/1") << 80 << 64 << 79 << 63;
        QTest::newRow("partial blocks, 1/1") << 83 << 61 << 80 << 60;
        QTest::newRow("one row, 1/8") << 83 << 1 << 10 << 1;
    }
    void matchesTheExactAverage()
    {
        QFETCH(int, fullWidth);
        QFETCH(int, fullHeight);
        QFETCH(int, width);
        QFETCH(int, height);
        const QByteArray jpeg = Fixtures::Jpeg(fullWidth, fullHeight, BlockColour, TJSAMP_444, 0, 100);
        const Fixtures::Picture full = Fixtures::DecodeJpeg(jpeg);
        QCOMPARE(full.Width, fullWidth);
        const QByteArray png = Fixtures::Png(fullWidth, fullHeight, [&](int x, int y) { return full.At(x, y); },
                                             {PNG_COLOR_TYPE_RGB, 8, false, {}});
        for (const QByteArray& bytes : {jpeg, png}) {
            const auto surface = Draw(bytes, width, height);
            QVERIFY(surface);
            const QString mismatch = FirstMismatch(*surface, full);
            QVERIFY2(mismatch.isEmpty(), qPrintable((bytes == jpeg ? "JPEG " : "PNG ") + mismatch));
        }
    }

    // A row sink takes the rows in order from the top, each the surface's row: also from an
    // interlaced PNG, whose rows are done out of order, and mirrored.
    void aSinkTakesTheSurfacesRowsInOrder_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("turn");
        const auto pixel = [](int x, int y) { return Rgba{(x * 7 + y) % 256, (x * y) % 256, (y * 5) % 256}; };
        const QByteArray jpeg = Fixtures::Jpeg(83, 61, pixel, TJSAMP_420);
        QTest::newRow("JPEG") << jpeg << int(Orientation::Upright);
        QTest::newRow("JPEG mirrored") << jpeg << int(Orientation::Mirrored);
        QTest::newRow("PNG") << Fixtures::Png(83, 61, pixel, {PNG_COLOR_TYPE_RGB, 8, false, {}})
                             << int(Orientation::Upright);
        QTest::newRow("interlaced PNG") << Fixtures::Png(83, 61, pixel, {PNG_COLOR_TYPE_RGB, 8, true, {}})
                                        << int(Orientation::Mirrored);
    }
    void aSinkTakesTheSurfacesRowsInOrder()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, turn);
        struct Rows : RowSink {
            QList<QByteArray> Taken;
            int Width = 0;
            void TakeRow(const std::uint8_t* bgr) override
            {
                Taken.append(QByteArray(reinterpret_cast<const char*>(bgr), qsizetype(Width) * 3));
            }
        };
        for (const QSize size : {QSize(83, 61), QSize(80, 59), QSize(30, 22)}) { // the size, near it, well below
            const QString path = m_dir.filePath(QStringLiteral("picture"));
            WriteBytes(path, bytes);
            auto picture = LoadedPicture::OpenFile(path);
            cDIBSection surface;
            QVERIFY(picture && surface.Create(size.width(), size.height()));
            PixelTarget target = *surface.DibDC();
            target.Turn = Orientation(turn);
            QVERIFY(picture->DrawScaled(target));
            Rows rows;
            rows.Width = size.width();
            const PixelTarget streamed{nullptr, size.width(), size.height(), 0, Orientation(turn), &rows};
            QVERIFY(picture->DrawScaled(streamed));
            QCOMPARE(rows.Taken.size(), size.height());
            for (int y = 0; y < size.height(); ++y)
                QCOMPARE(rows.Taken[y],
                         QByteArray(reinterpret_cast<const char*>(target.RowFromTop(y)), qsizetype(rows.Width) * 3));
        }
    }

    void edgeColumnKeepsItsTrueWeight()
    {
        // 1601 = 200 blocks and one column: the white last column is 1 of the 8.005 columns
        // under the thumbnail's last one, not a whole block of them.
        auto lastColumnWhite = [](int x, int) { return x == 1600 ? Rgba{255, 255, 255} : Rgba{0, 0, 0}; };
        const auto surface = Draw(Fixtures::Jpeg(1601, 800, lastColumnWhite, TJSAMP_444, 0, 100), 200, 99);
        QVERIFY(surface);
        for (int y : {0, 50, 98}) {
            QVERIFY(Fixtures::Near(Fixtures::SurfacePixel(*surface, 199, y), {32, 32, 32}, 2));
            QVERIFY(Fixtures::Near(Fixtures::SurfacePixel(*surface, 198, y), {0, 0, 0}, 2));
        }
    }
};

QTEST_GUILESS_MAIN(TestAreaAveraging)
#include "test_area_averaging.moc"
