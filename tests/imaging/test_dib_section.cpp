// SPDX-License-Identifier: GPL-2.0-or-later
// cDIBSection: sizes, row layout, the empty and ready states, and overflow.

#include "imaging/RaisedError.h"
#include "imaging/cDIBSection.h"

#include <QTest>

#include <algorithm>
#include <limits>

// The tests follow a surface through its two states. Ready means pixel memory, a handle and a
// drawing target that point at each other; empty means none of these, though the size may still be
// reported. Code that uses a surface must therefore ask for its target or bits, not its width.
class TestDibSection : public QObject {
    Q_OBJECT

private slots:
    void sizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("bytesPerScanLine");
        // A row is width x 3 bytes rounded up to a multiple of 4: 1 pixel takes 3, so 4; 201 take
        // 603, so 604; 150 take 450, so 452.
        QTest::newRow("1x1") << 1 << 1 << 4;
        QTest::newRow("4 wide, no filler") << 4 << 2 << 12;
        QTest::newRow("200x150") << 200 << 150 << 600;
        QTest::newRow("201 wide, one filler byte") << 201 << 1 << 604;
        QTest::newRow("150 wide, two filler bytes") << 150 << 3 << 452;
    }
    void sizes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, bytesPerScanLine);
        cDIBSection dib;
        QVERIFY(dib.Create(width, height));
        QCOMPARE(dib.Width(), width);
        QCOMPARE(dib.Height(), height);
        QCOMPARE(dib.BytesPerScanLine(), bytesPerScanLine);
        const BitmapInfoHeader& header = dib.Header();
        QCOMPARE(header.biSize, 40);
        QCOMPARE(header.biPlanes, 1);
        QCOMPARE(header.biBitCount, 24);
        QCOMPARE(header.biCompression, 0u);
        // The image size counts the filler too: 150 x 3 gives 452 x 3 = 1356 bytes, not 1350.
        QCOMPARE(header.biSizeImage, bytesPerScanLine * height);
        QVERIFY(dib.DibDC() && dib.hdc() == dib.DibDC() && dib.hDib() != 0 && dib.DIBSectionBitsPtr());
    }

    void readySurfaceIsZeroedAndBottomUp()
    {
        cDIBSection dib;
        QVERIFY(dib.Create(201, 3));
        const std::uint8_t* bits = dib.DIBSectionBitsPtr();
        // All 1812 bytes are counted, the filler byte of each row included. Other tests rely on
        // this when they expect untouched pixels to be 0.
        QCOMPARE(std::count(bits, bits + std::ptrdiff_t(604) * 3, 0), 604 * 3);
        const PixelTarget& target = *dib.DibDC();
        QCOMPARE(target.Bits, bits);
        QCOMPARE(target.Width, 201);
        QCOMPARE(target.BytesPerScanLine, 604);
        // With three rows the top one starts at (3 - 1) x 604 = 1208 bytes.
        QCOMPARE(target.RowFromTop(0), bits + std::ptrdiff_t(2) * 604); // the top row is the last in memory
        QCOMPARE(target.RowFromTop(2), bits);
    }

    void createTwiceReplacesTheSurface()
    {
        cDIBSection dib;
        QVERIFY(dib.Create(10, 10));
        const DibHandle first = dib.hDib();
        QVERIFY(dib.Create(3, 2));
        QVERIFY(dib.hDib() != first);
        QCOMPARE(dib.Width(), 3);
        // A target kept from the first Create would still point at the old memory, so it has to be
        // renewed along with the bits.
        QCOMPARE(dib.DibDC()->Bits, dib.DIBSectionBitsPtr());
        QCOMPARE(dib.DibDC()->Height, 2);
    }

    // CreateDIB alone replaces the pixel memory; the surface's drawing target must never point at the memory freed.
    void createDIBOnAReadySurfaceKeepsItsTargetOnLiveMemory_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("made");
        QTest::newRow("new memory") << 6 << 5 << true;
        QTest::newRow("no memory") << 0 << 5 << false;
    }
    void createDIBOnAReadySurfaceKeepsItsTargetOnLiveMemory()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, made);
        cDIBSection dib;
        QVERIFY(dib.Create(4, 4));
        DibHandle other = 0;
        // The new handle comes back through the last argument and stays 0 on failure. The surface
        // is passed its own target, the very one that has to be moved to the new memory.
        QCOMPARE(dib.CreateDIB(dib.hdc(), width, height, other), made);
        QCOMPARE(other != 0, made);
        QVERIFY(dib.DibDC());
        QCOMPARE(dib.DibDC()->Bits, dib.DIBSectionBitsPtr());
        // After a failure the target still exists but has width 0, so drawing to it finds no
        // pixels.
        QCOMPARE(dib.DibDC()->Width, made ? width : 0);
        if (made)
            std::fill_n(dib.DibDC()->RowFromTop(0), dib.BytesPerScanLine(), std::uint8_t(0xFF)); // the top row
    }

    void failedCreateLeavesAnEmptySurface_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("0x0") << 0 << 0;
        QTest::newRow("no height") << 5 << 0;
        QTest::newRow("negative height") << 5 << -4;
    }
    void failedCreateLeavesAnEmptySurface()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        cDIBSection dib;
        QVERIFY(dib.Create(4, 4));
        QVERIFY(!dib.Create(width, height));
        QVERIFY(!dib.DibDC() && !dib.hdc() && dib.hDib() == 0 && !dib.DIBSectionBitsPtr());
        // The size of the failed request is reported, not the earlier 4 x 4, although there are no
        // pixels behind it.
        QCOMPARE(dib.Width(), width);
        QCOMPARE(dib.Height(), height);
    }

    void clearUpKeepsTheSizeAskedFor()
    {
        cDIBSection dib;
        QVERIFY(dib.Create(200, 150));
        dib.ClearUp();
        QVERIFY(!dib.DibDC() && dib.hDib() == 0 && !dib.DIBSectionBitsPtr());
        QCOMPARE(dib.Width(), 200);
        QCOMPARE(dib.Height(), 150);
        // The row length follows from the width that was kept: 200 x 3 = 600.
        QCOMPARE(dib.BytesPerScanLine(), 600);
        dib.ClearUp(); // a second time does nothing
        QVERIFY(!dib.DibDC());
        cDIBSection neverCreated;
        neverCreated.ClearUp();
        QCOMPARE(neverCreated.Width(), 0);
    }

    void overflowIsRaised_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // The width is 715827883, and three times that is 2147483649, just over the largest int.
        // In the next row the length of 300000 fits, and only its product with the height
        // overflows.
        QTest::newRow("row length") << std::numeric_limits<int>::max() / 3 + 1 << 1;
        QTest::newRow("image size") << 100000 << 100000;
    }
    void overflowIsRaised()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        cDIBSection dib;
        QVERIFY(dib.Create(2, 2));
        try {
            dib.Create(width, height);
            QFAIL("no error raised");
        } catch (const RaisedError& error) {
            QCOMPARE(error.Number(), 6);
            QCOMPARE(error.Description(), QStringLiteral("Overflow"));
        }
        // The 2 x 2 surface made beforehand is gone as well: an overflow leaves the surface empty,
        // not as it was.
        QVERIFY(!dib.DibDC() && !dib.DIBSectionBitsPtr());
    }
};

QTEST_GUILESS_MAIN(TestDibSection)
#include "test_dib_section.moc"
