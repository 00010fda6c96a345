// SPDX-License-Identifier: GPL-2.0-or-later
// modExif: the started flag, the orientation table over hand-built EXIF blocks in JPEG and
// PNG files, and opening pictures for drawing.

#include "Fixtures.h"

#include "imaging/cDIBSection.h"
#include "imaging/codec/MetadataHead.h"
#include "imaging/modExif.h"

#include "util/fso.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <png.h>
#include <turbojpeg.h>

#include <cstring>
#include <unistd.h>

namespace {
// Builds small JPEG and PNG files in memory, writes them to a temporary directory and checks what
// modExif reads back, by path and through an open descriptor. The helpers here work on byte
// arrays: they wrap a one-entry TIFF block into a picture, or move and insert chunks and segments
// so that the EXIF data lies in an awkward place. Data slots supply rows of bytes and expected
// results, which the slot of the same name checks one at a time. The started flag outlives a
// single slot, so the one that expects it unset has to run before the others.
constexpr std::uint16_t OrientationTag = 274, Make = 271;
// Field types as TIFF numbers them. One value takes 1, 1, 2, 4 and 2 bytes in this order, which is
// what the count of an entry multiplies.
constexpr std::uint16_t Byte = 1, Ascii = 2, Short = 3, Long = 4, SShort = 8;

// Takes ints so that a byte above 127, such as 0xFF, can be listed without a cast; only the low 8
// bits of each value are kept.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

QByteArray SmallJpeg()
{
    return Fixtures::Jpeg(8, 8, Fixtures::Plain({10, 20, 30}), TJSAMP_444);
}

// The value goes in as raw bytes, so the caller lays it out in the order that bigEndian names: a
// Short 6 is {6, 0} for little-endian and {0, 6} for big-endian.
QByteArray JpegWith(bool bigEndian, std::uint16_t type, std::uint32_t count, const QByteArray& value)
{
    return Fixtures::WithExif(SmallJpeg(), Fixtures::TiffWithEntry(bigEndian, OrientationTag, type, count, value));
}

QByteArray PngWith(const QByteArray& tiff)
{
    return Fixtures::Png(8, 8, Fixtures::Plain({10, 20, 30}), {PNG_COLOR_TYPE_RGB, 8, false, tiff});
}

// The PNG with its eXIf chunk moved behind the picture data, just before IEND.
QByteArray ExifAfterPicture(QByteArray png)
{
    // A chunk starts with its 4-byte length, ahead of the type that is searched for.
    const qsizetype at = png.indexOf("eXIf") - 4;
    // The length counts the data alone; length, type and CRC add 4 bytes each, so 26 bytes of data
    // make a chunk of 38. Without the uchar casts a byte above 127 could be sign-extended and
    // spoil the sum.
    const qsizetype size = 12 + qsizetype(std::uint32_t((uchar)png[at] << 24 | (uchar)png[at + 1] << 16 |
                                                        (uchar)png[at + 2] << 8 | (uchar)png[at + 3]));
    const QByteArray chunk = png.mid(at, size);
    png.remove(at, size);
    // IEND is looked up after the removal, since its offset has changed by then.
    return png.insert(png.indexOf("IEND") - 4, chunk);
}

// The picture drawn whole into a new surface, as its pixel memory; empty when it cannot be.
QByteArray DrawnPixels(LoadedPicture& picture)
{
    cDIBSection surface;
    if (!surface.Create(picture.Width(), picture.Height()) || !picture.DrawScaled(*surface.DibDC()))
        return {};
    // Copies the pixels, because the surface and its memory are gone once this returns.
    return QByteArray(reinterpret_cast<const char*>(surface.DIBSectionBitsPtr()),
                      qsizetype(surface.BytesPerScanLine()) * surface.Height());
}
// The JPEG with COM segments of bytes in all right after its SOI marker.
QByteArray WithCommentsAhead(QByteArray jpeg, int bytes)
{
    QByteArray comments;
    while (bytes > 0) {
        // A segment's length field has 16 bits, so longer runs are split: 70000 becomes 60000 and
        // 10000. What is left for the last segment must be at least the 4 bytes of marker and
        // length.
        const int segment = std::min(bytes, 60000);
        const int data = segment - 4;
        // The length field counts its own two bytes but not the marker. A 60000-byte segment holds
        // 59996 bytes of data and states 59998, written high byte first as EA 5E.
        comments +=
            QByteArray("\xFF\xFE", 2) + char(quint8((data + 2) >> 8)) + char(quint8(data + 2)) + QByteArray(data, 'c');
        bytes -= segment;
    }
    return jpeg.insert(2, comments);
}
} // namespace

class TestModExif : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // First, while nothing has started the layer yet.
    void startsOnFirstNeedAndStopsOnce()
    {
        QVERIFY(!modExif::GdiPlusStarted());
        modExif::ShutdownGdiPlus(); // never started: nothing to do
        // The file does not exist, yet asking for its orientation is enough to start the layer.
        QCOMPARE(modExif::GetExifOrientation(m_dir.filePath("none.jpg")), std::int16_t(1));
        QVERIFY(modExif::GdiPlusStarted());
        modExif::InitGdiPlus();
        modExif::InitGdiPlus();
        QVERIFY(modExif::GdiPlusStarted());
        modExif::ShutdownGdiPlus();
        modExif::ShutdownGdiPlus();
        QVERIFY(!modExif::GdiPlusStarted());
        QVERIFY(!modExif::LoadHBitmapFromFile(m_dir.filePath("none.jpg")));
        QVERIFY(modExif::GdiPlusStarted()); // started again by the next need
    }

    void orientation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("expected");
        const bool II = false, MM = true;
        QTest::newRow("6, little-endian") << "a.jpg" << JpegWith(II, Short, 1, Bytes({6, 0})) << 6;
        QTest::newRow("6, big-endian") << "a.jpg" << JpegWith(MM, Short, 1, Bytes({0, 6})) << 6;
        QTest::newRow("3") << "a.jpg" << JpegWith(II, Short, 1, Bytes({3, 0})) << 3;
        QTest::newRow("8, big-endian") << "a.jpg" << JpegWith(MM, Short, 1, Bytes({0, 8})) << 8;
        QTest::newRow("1") << "a.jpg" << JpegWith(II, Short, 1, Bytes({1, 0})) << 1;
        QTest::newRow("0") << "a.jpg" << JpegWith(II, Short, 1, Bytes({0, 0})) << 1;
        QTest::newRow("9") << "a.jpg" << JpegWith(MM, Short, 1, Bytes({0, 9})) << 1;
        // The bytes FA FF are 0xFFFA in little-endian order, which is -6 as a signed 16-bit value
        // and so outside 1 to 8.
        QTest::newRow("negative") << "a.jpg" << JpegWith(II, Short, 1, Bytes({0xFA, 0xFF})) << 1;
        QTest::newRow("long 6, little-endian") << "a.jpg" << JpegWith(II, Long, 1, Bytes({6, 0, 0, 0})) << 6;
        QTest::newRow("long 6, big-endian") << "a.jpg" << JpegWith(MM, Long, 1, Bytes({0, 0, 0, 6})) << 6;
        // The value is 0x00010006, or 65542; its low 16 bits are 6.
        QTest::newRow("long: its low half") << "a.jpg" << JpegWith(MM, Long, 1, Bytes({0, 1, 0, 6})) << 6;
        QTest::newRow("signed short 8") << "a.jpg" << JpegWith(II, SShort, 1, Bytes({8, 0})) << 8;
        QTest::newRow("one byte is too few") << "a.jpg" << JpegWith(II, Byte, 1, Bytes({6})) << 1;
        QTest::newRow("two bytes") << "a.jpg" << JpegWith(II, Byte, 2, Bytes({6, 0})) << 6;
        // Taken as a little-endian pair these bytes would be 54, so the text must not turn the
        // picture by either reading.
        QTest::newRow("text '6'") << "a.jpg" << JpegWith(II, Ascii, 2, Bytes({'6', 0})) << 1;
        QTest::newRow("no orientation tag")
            << "a.jpg" << Fixtures::WithExif(SmallJpeg(), Fixtures::TiffWithEntry(II, Make, Ascii, 2, Bytes({'X', 0})))
            << 1;
        // The header is sound, but its offset to the first directory is 0x7FFFFFFF, far past the
        // end of the block.
        QTest::newRow("damaged exif") << "a.jpg"
                                      << Fixtures::WithExif(SmallJpeg(),
                                                            Bytes({'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F}))
                                      << 1;
        QTest::newRow("jpeg without exif") << "a.jpg" << SmallJpeg() << 1;
        const QByteArray tiff6 = Fixtures::TiffWithEntry(MM, OrientationTag, Short, 1, Bytes({0, 6}));
        QTest::newRow("png eXIf") << "a.png" << PngWith(tiff6) << 6;
        QTest::newRow("png named .jpg") << "a.jpg" << PngWith(tiff6) << 6;
        QByteArray texts = PngWith(tiff6);
        // The first text has "Raw profile" behind its keyword, the second is a keyword that breaks
        // off without its NUL. Both must be passed over. The explicit length keeps the NUL inside
        // the first one.
        texts.insert(texts.indexOf("eXIf") - 4, Fixtures::PngChunk("tEXt", QByteArray("Comment\0Raw profile", 19)) +
                                                    Fixtures::PngChunk("tEXt", QByteArray("Raw profile type ex", 19)));
        QTest::newRow("png text chunks before its eXIf") << "a.png" << texts << 6;
        QTest::newRow("jpeg named .png") << "a.png" << JpegWith(II, Short, 1, Bytes({8, 0})) << 8;
        QTest::newRow("png without exif") << "a.png" << PngWith({}) << 1;
        // Only the head before the picture data is read for EXIF.
        QTest::newRow("png eXIf after the picture data") << "a.png" << ExifAfterPicture(PngWith(tiff6)) << 1;
        // Dropping the last two bytes removes the EOI marker, and mid(2) drops the second
        // picture's SOI, so its EXIF segment follows the first picture's scan within one stream.
        QTest::newRow("jpeg exif after the scan")
            << "a.jpg" << SmallJpeg().chopped(2) + Fixtures::WithExif(SmallJpeg(), tiff6).mid(2) << 1;
        QTest::newRow("a tiff is not opened") << "a.jpg" << tiff6 << 1;
        QTest::newRow("text") << "a.jpg" << QByteArray("not a photo") << 1;
        QTest::newRow("empty") << "a.jpg" << QByteArray() << 1;
    }
    void orientation()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, expected);
        const QString path = m_dir.filePath(name);
        WriteBytes(path, bytes);
        QCOMPARE(modExif::GetExifOrientation(path), std::int16_t(expected));
    }

    // A half-copied file, cut in its picture data and zero-filled to 400 MB (sparse): the tail
    // is never walked as chunks or segments.
    void zeroFilledTailIsNotRead()
    {
        const QByteArray tiff6 = Fixtures::TiffWithEntry(true, OrientationTag, Short, 1, Bytes({0, 6}));
        const QByteArray png = PngWith(tiff6), jpeg = Fixtures::WithExif(SmallJpeg(), tiff6);
        // The PNG keeps six bytes after the IDAT type; the JPEG loses its last ten bytes, EOI
        // included. In both the EXIF data is still complete.
        for (const QByteArray& photo : {png.left(png.indexOf("IDAT") + 10), jpeg.left(jpeg.size() - 10)}) {
            const QString path = m_dir.filePath("tail");
            WriteBytes(path, photo);
            QFile file(path);
            QVERIFY(file.resize(qint64(400) << 20));
            // Zeros read as PNG chunks would be empty ones of 12 bytes, about 35 million of them,
            // so a walk through the tail would show in the running time rather than in the result.
            QCOMPARE(modExif::GetExifOrientation(path), std::int16_t(6));
        }
    }

    void missingFilesAreUpright()
    {
        QCOMPARE(modExif::GetExifOrientation(m_dir.filePath("missing.jpg")), std::int16_t(1));
        // A directory exists but holds no picture bytes, and counts as upright like a missing
        // file.
        QCOMPARE(modExif::GetExifOrientation(m_dir.path()), std::int16_t(1));
        QCOMPARE(modExif::GetExifOrientation(QString()), std::int16_t(1));
    }

    // What is read through an open descriptor is what is read by path; the descriptor's
    // position never moves, and the picture keeps its own, so it draws after fd is closed.
    void descriptorReadsAgreeWithPathReads_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("orientation");
        const QByteArray tiff6 = Fixtures::TiffWithEntry(true, OrientationTag, Short, 1, Bytes({0, 6}));
        const QByteArray quadrants =
            Fixtures::Png(24, 16, [](int x, int y) { return Fixtures::Quadrants(x, y, 24, 16); },
                          {PNG_COLOR_TYPE_RGB, 8, false, tiff6});
        QTest::newRow("jpeg") << "a.jpg"
                              << Fixtures::WithExif(Fixtures::Jpeg(24, 16, Fixtures::Plain({200, 80, 40}), TJSAMP_420),
                                                    tiff6)
                              << 6;
        QTest::newRow("png") << "a.png" << quadrants << 6;
        QTest::newRow("png named .jpg") << "a.jpg" << quadrants << 6;
        QTest::newRow("jpeg without exif") << "a.jpg" << SmallJpeg() << 1;
        // The first read of a photo takes 67,072 bytes: an EXIF segment across or past its end.
        const QByteArray jpeg6 = Fixtures::WithExif(SmallJpeg(), tiff6);
        // With the SOI marker the comments end at offset 67062, so the first read stops ten bytes
        // into what follows them.
        QTest::newRow("exif across the first read") << "a.jpg" << WithCommentsAhead(jpeg6, 67072 - 2 - 10) << 6;
        QTest::newRow("exif past the first read") << "a.jpg" << WithCommentsAhead(jpeg6, 70000) << 6;
    }
    void descriptorReadsAgreeWithPathReads()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, orientation);
        const QString path = m_dir.filePath(name);
        WriteBytes(path, bytes);
        const int fd = fso::OpenForReading(path);
        QVERIFY(fd >= 0);
        // An odd starting position tells two mistakes apart from correct work: reading from the
        // current position would miss the file's signature, and seeking would leave the position
        // changed.
        QCOMPARE(::lseek(fd, 5, SEEK_SET), off_t(5));
        std::unique_ptr<LoadedPicture> picture = modExif::LoadHBitmapFromDescriptor(fd);
        const std::int16_t fromDescriptor = modExif::GetExifOrientationFromDescriptor(fd);
        const off_t position = ::lseek(fd, 0, SEEK_CUR);
        ::close(fd);
        // Checked only after the close, because a failing QCOMPARE returns from the slot and would
        // leave the descriptor open.
        QCOMPARE(position, off_t(5));
        QCOMPARE(fromDescriptor, std::int16_t(orientation));
        QCOMPARE(modExif::GetExifOrientation(path), std::int16_t(orientation));
        const std::unique_ptr<LoadedPicture> byPath = modExif::LoadHBitmapFromFile(path);
        QVERIFY(picture && byPath);
        QCOMPARE(picture->Width(), byPath->Width());
        QCOMPARE(picture->Height(), byPath->Height());
        const QByteArray pixels = DrawnPixels(*picture);
        // Two failed drawings would both be empty and compare equal, so this has to come first.
        QVERIFY(!pixels.isEmpty());
        QCOMPARE(pixels, DrawnPixels(*byPath));
    }

    void descriptorsThatAreNoPhoto()
    {
        const QString text = m_dir.filePath("text.jpg");
        WriteBytes(text, "not a photo");
        const int fd = fso::OpenForReading(text);
        QVERIFY(!modExif::LoadHBitmapFromDescriptor(fd));
        QCOMPARE(modExif::GetExifOrientationFromDescriptor(fd), std::int16_t(1));
        ::close(fd);
        // -1 is what a failed open gives; it is answered like a file that is no photo.
        QVERIFY(!modExif::LoadHBitmapFromDescriptor(-1));
        QCOMPARE(modExif::GetExifOrientationFromDescriptor(-1), std::int16_t(1));
    }

    // PNG allows one eXIf: of 32,000 the first is read, and only it is copied for exiv2, so
    // the read stays linear in the file (every chunk copied made it quadratic).
    void pngReadsTheFirstOfManyExifChunks()
    {
        const QByteArray tiff3 = Fixtures::TiffWithEntry(true, OrientationTag, Short, 1, Bytes({0, 3}));
        const QByteArray tiff6 = Fixtures::TiffWithEntry(true, OrientationTag, Short, 1, Bytes({0, 6}));
        QByteArray png = PngWith(tiff3);
        // The new chunks go in behind the one PngWith wrote, so the 3 stays first and a 6 would
        // mean that a later chunk had won.
        png.insert(png.indexOf("IDAT") - 4, Fixtures::PngChunk("eXIf", tiff6).repeated(32000));
        const QString path = m_dir.filePath("many.png");
        WriteBytes(path, png);
        QCOMPARE(modExif::GetExifOrientation(path), std::int16_t(3));
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        // The sum is the 8-byte signature, one eXIf chunk with 12 bytes around its data, and 12
        // bytes more, the size of an empty chunk. A second eXIf would not fit in it.
        QCOMPARE(MetadataHead::Read(buffer, ImageFormat::Png).size(), 8 + 12 + tiff3.size() + 12);
    }

    void loadHBitmapFromFile()
    {
        const QString path = m_dir.filePath("picture.jpg");
        // PNG bytes under a .jpg name: the content decides how the file is opened.
        WriteBytes(path, PngWith({}));
        const std::unique_ptr<LoadedPicture> picture = modExif::LoadHBitmapFromFile(path);
        QVERIFY(picture);
        QCOMPARE(picture->Width(), 8);
        QCOMPARE(picture->Height(), 8);
        QVERIFY(!modExif::LoadHBitmapFromFile(m_dir.filePath("missing.jpg")));
    }
};

QTEST_GUILESS_MAIN(TestModExif)
#include "test_mod_exif.moc"
