// SPDX-License-Identifier: GPL-2.0-or-later
// mIntelJPEGLibrary and Img::SaveImage: the file written (quality 75 tables, 3 components,
// upright, size, no EXIF), the writer's errors, and what happens to a file being replaced.

#include "Fixtures.h"
#include "support/ChildProcess.h"

#include "imaging/Img.h"
#include "imaging/RaisedError.h"
#include "imaging/codec/JpegPicture.h"
#include "imaging/codec/PhotoSource.h"
#include "imaging/mIntelJPEGLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <png.h>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using Fixtures::Rgba;

namespace {
const Rgba Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255}, White{255, 255, 255}, Black{0, 0, 0};

// The example tables of the JPEG standard (Annex K), row by row.
constexpr int StandardLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                       14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                       18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                       49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
// Row order as above. At quality 75 each 99 becomes (99 * 50 + 50) / 100 = 50, so a large part of
// the expected table is flat.
constexpr int StandardChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                         24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                         99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                         99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Where the k-th value of a stored table sits in row order.
constexpr int ZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                            41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                            30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A standard table at quality 75, as the IJG scaling makes it: half of each value, rounded.
QList<int> Quality75(const int (&table)[64])
{
    // The result is in stored order, so it compares directly with JpegHeader::QuantTables. For k =
    // 2, ZigZag gives 8, table[8] is 12, and (12 * 50 + 50) / 100 = 6. Adding 50 before the
    // integer division rounds halves up: 11 gives 6, not 5.
    QList<int> stored;
    for (int k = 0; k < 64; ++k)
        stored << std::clamp((table[ZigZag[k]] * 50 + 50) / 100, 1, 255);
    return stored;
}

// The markers of a JPEG file up to its first scan.
struct JpegHeader {
    // Second byte of each marker in file order, without the start marker and without the scan
    // marker that ends the walk.
    QList<int> Markers;
    QList<QList<int>> QuantTables; // by table number, zigzag order
    // These stay 0 when no frame header comes before the first scan.
    int FrameMarker = 0, Width = 0, Height = 0, Components = 0;
};

// Walks from segment to segment by their stored lengths, which it takes as they come, so it
// expects a complete, well-formed JPEG such as the encoder returns. It starts at 2 to step over
// the start marker, which has no length.
JpegHeader ReadHeader(const QByteArray& jpeg)
{
    JpegHeader header;
    const auto* d = reinterpret_cast<const unsigned char*>(jpeg.constData());
    for (qsizetype i = 2; i + 4 <= jpeg.size() && d[i] == 0xFF && d[i + 1] != 0xDA;) {
        // The length is big-endian and counts its own two bytes but not the marker. A segment with
        // one quantization table stores 00 43, which is 67 = 2 + 65.
        const int marker = d[i + 1], length = d[i + 2] << 8 | d[i + 3];
        header.Markers << marker;
        if (marker == 0xDB)
            for (qsizetype t = i + 4; t + 65 <= i + 2 + length; t += 65) {
                // One segment may hold several tables of 65 bytes: a byte whose low four bits are
                // the table number, then 64 values. The list grows to fit that number and never
                // shrinks, so tables read earlier survive. Values are appended, so a number
                // defined twice would hold 128 values and fail the comparison.
                header.QuantTables.resize(std::max<qsizetype>(header.QuantTables.size(), (d[t] & 15) + 1));
                for (int k = 0; k < 64; ++k)
                    header.QuantTables[d[t] & 15] << d[t + 1 + k];
            }
        // The frame header stores height before width, hence the crossed offsets: height at i + 5,
        // width at i + 7, component count at i + 9. The whole struct is assigned anew, so the
        // lists gathered so far have to be passed back in.
        if (marker >= 0xC0 && marker <= 0xC3)
            header = {header.Markers,           header.QuantTables,       marker,
                      d[i + 7] << 8 | d[i + 8], d[i + 5] << 8 | d[i + 6], d[i + 9]};
        // The 2 covers the marker itself, which length leaves out.
        i += 2 + length;
    }
    return header;
}

QString WriterSource()
{
    // The expected error source is the program's name without its last suffix, then the class. It
    // follows the running executable, so renaming the test program needs no change here. The
    // application object must already exist.
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".mIntelJPEGLibrary");
}

// Runs save and returns the error it raised; a RaisedError with number 0 when none.
RaisedError ErrorOf(const std::function<void()>& save)
{
    // Other exception types are not caught here and so still fail the test that called save.
    try {
        save();
    } catch (const RaisedError& error) {
        return error;
    }
    return RaisedError(0, {}, {});
}

// A segment of marker with its length and payload.
QByteArray Segment(int marker, const QByteArray& payload)
{
    // The length field includes itself: "abc" gives 5, stored as 00 05. The field has 16 bits, so
    // payload may be 65,533 bytes at most.
    const qsizetype length = 2 + payload.size();
    return QByteArray(1, '\xFF') + char(marker) + char(length >> 8) + char(length & 0xFF) + payload;
}

// ReadComment over an exact-size copy of head, so a read past its end trips the sanitizer.
QByteArray CommentOf(const QByteArray& head)
{
    // A QByteArray normally keeps a terminating zero after its data, which would hide a read one
    // byte too far. This heap block has none, and fromRawData wraps it without copying, so
    // ReadComment works on the block itself. The block must outlive that call.
    const auto exact = std::make_unique<char[]>(std::size_t(head.size()));
    std::memcpy(exact.get(), head.constData(), std::size_t(head.size()));
    return mIntelJPEGLibrary::ReadComment(QByteArray::fromRawData(exact.get(), head.size()));
}

struct stat StatOf(const QString& path)
{
    // Zeroed first, so a missing path yields mode 0 and time 0, which the callers' checks reject.
    // lstat describes a link itself, not its target, and the link check in
    // replacingKeepsTimesAndMode depends on that.
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}
} // namespace

// Qt Test runs the private slots in order, and a slot with a _data partner once per row. The slots
// share one temporary folder, one filled surface and the static state of Img. Each slot therefore
// writes the input files it needs and loads its own image instead of relying on an earlier slot.
class TestJpegWriter : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    cDIBSection m_surface; // 200 x 150 quadrants

    QString Path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Runs once before the tests; if a check fails here, none of them run. Rows of 200 pixels take
    // 600 bytes, a multiple of 4, so this surface has no filler bytes and oddWidthIsNotSlanted
    // needs surfaces of its own.
    void initTestCase()
    {
        QVERIFY(m_surface.Create(200, 150));
        Fixtures::FillSurface(m_surface, [](int x, int y) { return Fixtures::Quadrants(x, y, 200, 150); });
    }

    // Covers the whole path from photo to thumbnail: load, shrink, save. Fitting 400 x 300 into
    // 200 x 200 halves both sides, which gives 200 x 150.
    void thumbnailIsAnUprightQuality75ColourJpeg()
    {
        const QString photo = Path("photo.png");
        WriteBytes(photo, Fixtures::Png(400, 300, [](int x, int y) { return Fixtures::Quadrants(x, y, 400, 300); },
                                        {PNG_COLOR_TYPE_RGB, 8, false, {}}));
        // SaveImage takes no quality argument, so the value is set through this shared static
        // before the call.
        Img::JpegQuality = 75;
        QVERIFY(Img::LoadImageFile(photo));
        QVERIFY(Img::ResizeToFit(200, 200));
        Img::SaveImage(Path("_thumb_photo.jpg"));
        const QByteArray jpeg = ReadBytes(Path("_thumb_photo.jpg"));
        const JpegHeader header = ReadHeader(jpeg);
        QCOMPARE(header.FrameMarker, 0xC0); // baseline
        QCOMPARE(header.Width, 200);
        QCOMPARE(header.Height, 150);
        QCOMPARE(header.Components, 3);
        QVERIFY(!header.Markers.contains(0xE1)); // no EXIF: nothing but the pages rotates a thumbnail
        // One table serves brightness and the other is shared by both colour components.
        QCOMPARE(header.QuantTables.size(), 2);
        QCOMPARE(header.QuantTables[0], Quality75(StandardLuminance));
        QCOMPARE(header.QuantTables[1], Quality75(StandardChrominance));
        const Fixtures::Picture picture = Fixtures::DecodeJpeg(jpeg);
        // One probe per quadrant, at least 55 pixels from the inner borders, so blur at the colour
        // edges cannot reach it. An upside-down image would show blue here, a mirrored one green.
        QVERIFY(Fixtures::Near(picture.At(20, 20), Red, 8));
        QVERIFY(Fixtures::Near(picture.At(180, 20), Green, 8));
        QVERIFY(Fixtures::Near(picture.At(20, 130), Blue, 8));
        QVERIFY(Fixtures::Near(picture.At(180, 130), White, 8));
    }

    void oddWidthIsNotSlanted_data()
    {
        QTest::addColumn<int>("width");
        // Rows are padded to a multiple of 4 bytes: 201 * 3 = 603 needs 1 more, 150 * 3 = 450
        // needs 2, and 203 * 3 = 609 needs 3.
        QTest::newRow("201: one filler byte") << 201;
        QTest::newRow("150: two filler bytes") << 150;
        QTest::newRow("203: three filler bytes") << 203;
    }
    void oddWidthIsNotSlanted()
    {
        QFETCH(int, width);
        cDIBSection surface;
        QVERIFY(surface.Create(width, 48));
        // The white stripe covers x = 96 to 111, exactly one 16-pixel block column, so its edges
        // fall on block borders and compression does not smear them.
        Fixtures::FillSurface(surface, [](int x, int) { return x >= 96 && x < 112 ? White : Black; });
        QVERIFY(mIntelJPEGLibrary::SaveJPG(surface, Path("stripe.jpg"), 75));
        const Fixtures::Picture picture = Fixtures::DecodeJpeg(ReadBytes(Path("stripe.jpg")));
        QCOMPARE(picture.Width, width);
        // Filler bytes read as pixels would shift each row further than the one above. With one
        // filler byte, row 47 would be off by 47 bytes, more than 15 pixels, and x = 103 would
        // leave the 16-pixel stripe. The top row alone would look right.
        for (int y : {0, 24, 47}) {
            QVERIFY2(Fixtures::Near(picture.At(103, y), White, 12), qPrintable(QString::number(y)));
            QVERIFY(Fixtures::Near(picture.At(88, y), Black, 12));
            QVERIFY(Fixtures::Near(picture.At(119, y), Black, 12));
        }
    }

    // The comment and the profile ride in their own segments: the pixels are the same, the
    // comment reads back, and the decoder still finds the profile behind the comment.
    void encodeCarriesACommentAndAProfile()
    {
        const QByteArray comment("photo.jpg 123456 1700000000123456789 42 thumbnail");
        // More than one segment can hold, so the profile has to be split and joined again. The
        // running byte pattern lets the comparison notice chunks that are lost or swapped.
        QByteArray profile(70000, '\0'); // two APP2 markers
        for (qsizetype i = 0; i < profile.size(); ++i)
            profile[i] = char(i * 7);
        const QByteArray plain = mIntelJPEGLibrary::EncodeJPG(m_surface, 75, {}, {});
        const QByteArray marked = mIntelJPEGLibrary::EncodeJPG(m_surface, 75, profile, comment);
        QCOMPARE(ReadHeader(marked).Markers.mid(0, 4), (QList<int>{0xE0, 0xFE, 0xE2, 0xE2}));
        QVERIFY(!ReadHeader(plain).Markers.contains(0xFE));
        QCOMPARE(mIntelJPEGLibrary::ReadComment(marked), comment);
        QCOMPARE(mIntelJPEGLibrary::ReadComment(plain), QByteArray());
        // Decoded pixels are compared because the files themselves differ by the added segments.
        QCOMPARE(Fixtures::DecodeJpeg(marked).Rgb, Fixtures::DecodeJpeg(plain).Rgb);
        const auto picture = JpegPicture::FromSource(std::make_unique<PhotoSource>(marked));
        cDIBSection surface;
        // The order in this condition matters: a null picture or a failed Create ends it before
        // picture or the surface is used. 20 x 15 is a tenth of the source on both sides.
        QVERIFY(picture && surface.Create(20, 15) && picture->DrawScaled(*surface.DibDC()));
        QCOMPARE(picture->IccProfile(), profile);
        // SaveJPG writes what EncodeJPG gives without a comment.
        QVERIFY(mIntelJPEGLibrary::SaveJPG(m_surface, Path("same.jpg"), 75, profile));
        QCOMPARE(ReadBytes(Path("same.jpg")), mIntelJPEGLibrary::EncodeJPG(m_surface, 75, profile, {}));
    }

    void commentFitsOneSegment_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("encoded");
        // A segment length is at most 65,535 and includes its own two bytes, which leaves 65,533
        // for the comment.
        QTest::newRow("65,533 bytes: the most one segment holds") << 65533 << true;
        QTest::newRow("65,534 bytes") << 65534 << false;
    }
    void commentFitsOneSegment()
    {
        QFETCH(int, size);
        QFETCH(bool, encoded);
        const QByteArray comment(size, 'c');
        QByteArray jpeg;
        // When EncodeJPG raises, the assignment never happens and jpeg stays empty. The
        // ReadComment check below then expects an empty comment, so both rows share the same
        // lines.
        const RaisedError error = ErrorOf([&] { jpeg = mIntelJPEGLibrary::EncodeJPG(m_surface, 75, {}, comment); });
        QCOMPARE(error.Number(), encoded ? 0 : 26001);
        QCOMPARE(error.Description(), encoded ? QString() : QStringLiteral("Failed to save to JPG -3"));
        QCOMPARE(mIntelJPEGLibrary::ReadComment(jpeg), encoded ? comment : QByteArray());
    }

    void encodeRaisesAsSaveDoes()
    {
        // Never created, so it has no pixels to encode. The quality and comment are valid, which
        // leaves the surface as the sole cause of the error.
        cDIBSection empty;
        const RaisedError error = ErrorOf([&] { mIntelJPEGLibrary::EncodeJPG(empty, 75, {}, "c"); });
        QCOMPARE(error.Number(), 26001);
        QCOMPARE(error.Source(), WriterSource());
        QCOMPARE(error.Description(), QStringLiteral("Failed to save to JPG -2"));
        QCOMPARE(ErrorOf([&] { mIntelJPEGLibrary::EncodeJPG(m_surface, 0, {}, {}); }).Description(),
                 QStringLiteral("Failed to save to JPG -3"));
    }

    // Only the segments before the first scan are looked at, and never a byte past the head.
    void readCommentStaysInItsHead_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("comment");
        const QByteArray soi("\xFF\xD8", 2);
        const QByteArray jpeg = mIntelJPEGLibrary::EncodeJPG(m_surface, 75, {}, "hello");
        // The comment segment is 9 bytes: FF FE, the length 00 07, then "hello". The cuts below
        // follow from that: com + 9 is just complete, com + 8 loses the "o", com + 3 splits the
        // length and com + 2 drops it.
        const qsizetype com = jpeg.indexOf(QByteArray("\xFF\xFE", 2));
        const QByteArray plain = mIntelJPEGLibrary::EncodeJPG(m_surface, 75, {}, {});
        QTest::newRow("whole file") << jpeg << QByteArray("hello");
        QTest::newRow("head ending with the comment") << jpeg.left(com + 9) << QByteArray("hello");
        QTest::newRow("cut in the comment") << jpeg.left(com + 8) << QByteArray();
        QTest::newRow("cut in its length") << jpeg.left(com + 3) << QByteArray();
        QTest::newRow("cut after its marker") << jpeg.left(com + 2) << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("start marker only") << soi << QByteArray();
        QTest::newRow("no start marker") << jpeg.mid(2) << QByteArray();
        // The last two bytes of plain are the end marker. The comment goes between the scan data
        // and that marker, where the search must no longer reach.
        QTest::newRow("after the first scan")
            << plain.chopped(2) + Segment(0xFE, "late") + plain.right(2) << QByteArray();
        // soi already supplies the start marker, so mid(2) drops the one in plain.
        QTest::newRow("first of two") << soi + Segment(0xFE, "one") + Segment(0xFE, "two") + plain.mid(2)
                                      << QByteArray("one");
        // Two fill bytes, then the marker FF 01, which has no length field. A reader that expected
        // one would take the next FF FE for a length and miss the comment.
        QTest::newRow("after fill bytes and a standalone marker")
            << soi + QByteArray("\xFF\xFF\xFF\x01", 4) + Segment(0xFE, "abc") << QByteArray("abc");
        // A length of 1 does not even cover the length field and would make the payload size -1.
        // The array size is given because of the zero byte, and "ab" is a separate literal because
        // a hex escape would otherwise swallow its letters.
        QTest::newRow("length below 2") << soi + QByteArray("\xFF\xFE\x00\x01", 4) + "ab" << QByteArray();
        QTest::newRow("length past the end") << soi + QByteArray("\xFF\xFE\xFF\xFF", 4) + "ab" << QByteArray();
        // The reader must give up at a byte that is not FF where a marker is due, not search ahead
        // for the next one.
        QTest::newRow("stray byte between segments")
            << soi + Segment(0xE0, "JFIF") + "x" + Segment(0xFE, "abc") << QByteArray();
        QTest::newRow("only fill bytes") << soi + QByteArray(40, '\xFF') << QByteArray();
    }
    void readCommentStaysInItsHead()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, comment);
        QCOMPARE(CommentOf(head), comment);
    }

    // With no image loaded, SaveImage must return quietly: an exception would fail the test, and
    // so would a file.
    void saveImageWithoutSurfaceWritesNothing()
    {
        Img::ReleaseImage();
        Img::SaveImage(Path("nothing.jpg"));
        QVERIFY(!QFileInfo::exists(Path("nothing.jpg")));
    }

    // The number after the message tells the causes apart: -3 for a quality outside the range, -2
    // for a surface without pixels, -5 for a path that cannot be written.
    void errors_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("clearSurface");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("quality 0") << 0 << false << "old.jpg"
                                   << "Failed to save to JPG -3";
        QTest::newRow("quality 101") << 101 << false << "old.jpg"
                                     << "Failed to save to JPG -3";
        QTest::newRow("no pixel memory") << 75 << true << "old.jpg"
                                         << "Failed to save to JPG -2";
        QTest::newRow("folder missing") << 75 << false << "gone/thumb.jpg"
                                        << "Failed to save to JPG -5";
        QTest::newRow("a file where the folder should be") << 75 << false << "old.jpg/thumb.jpg"
                                                           << "Failed to save to JPG -5";
    }
    void errors()
    {
        QFETCH(int, quality);
        QFETCH(bool, clearSurface);
        QFETCH(QString, name);
        QFETCH(QString, description);
        // Written afresh for each row, so the last check always starts from known content. It is
        // also the file that the final row uses as if it were a folder.
        WriteBytes(Path("old.jpg"), "the old thumbnail");
        cDIBSection surface;
        QVERIFY(surface.Create(20, 10));
        if (clearSurface)
            surface.ClearUp();
        const RaisedError error = ErrorOf([&] { mIntelJPEGLibrary::SaveJPG(surface, Path(name), quality); });
        QCOMPARE(error.Number(), 26001);
        QCOMPARE(error.Source(), WriterSource());
        QCOMPARE(error.Description(), description);
        QCOMPARE(ReadBytes(Path("old.jpg")), QByteArray("the old thumbnail"));
    }

    void saveImagePassesWriterErrorsThrough()
    {
        WriteBytes(Path("photo.png"), Fixtures::Png(4, 4, Fixtures::Plain(Red), {PNG_COLOR_TYPE_RGB, 8, false, {}}));
        QVERIFY(Img::LoadImageFile(Path("photo.png")));
        QVERIFY(Img::ResizeToFit(200, 200));
        Img::JpegQuality = 0;
        const RaisedError error = ErrorOf([&] { Img::SaveImage(Path("q0.jpg")); });
        // Restored before the checks, because a failing QCOMPARE returns from the function at once
        // and would leave quality 0 for later tests.
        Img::JpegQuality = 75;
        QCOMPARE(error.Number(), 26001);
        QCOMPARE(error.Description(), QStringLiteral("Failed to save to JPG -3"));
        QVERIFY(!QFileInfo::exists(Path("q0.jpg")));
    }

    // The child process may write no more than 1000 bytes, a limit that binds root too.
    void failedWriteLeavesTheOldFileWhole()
    {
        // A folder of its own, so the listing at the end shows just the old thumbnail and anything
        // the failed save left beside it.
        QDir(m_dir.path()).mkdir("limited");
        const QString thumb = Path("limited/_thumb_a.jpg");
        WriteBytes(thumb, "the old thumbnail");
        cDIBSection noise;
        QVERIFY(noise.Create(200, 150));
        // A busy pattern compresses badly, which keeps the JPEG well above the 1000-byte limit; a
        // plain surface might fit under it.
        Fixtures::FillSurface(noise, [](int x, int y) { return Rgba{x * 7 % 256, y * 13 % 256, (x * y) % 256}; });
        // The save runs in the child, so its outcome comes back as the returned bool. The parent
        // then inspects the files, free of the limit.
        QVERIFY(RunUnderFileSizeLimit(1000, [&] {
            const RaisedError error = ErrorOf([&] { mIntelJPEGLibrary::SaveJPG(noise, thumb, 75); });
            return error.Description() == QStringLiteral("Failed to save to JPG -5");
        }));
        QCOMPARE(ReadBytes(thumb), QByteArray("the old thumbnail"));
        QCOMPARE(QDir(Path("limited")).entryList(QDir::Files), QStringList{"_thumb_a.jpg"});
    }

    void replacingKeepsTimesAndMode()
    {
        const QString real = Path("real.jpg"), link = Path("link.jpg");
        WriteBytes(real, "the old thumbnail");
        QVERIFY(QFile::link(real, link));
        // The odd nanosecond values would expose times that were copied in whole seconds or
        // microseconds.
        const timespec old[2] = {{1000000000, 123456789}, {1000000100, 987654321}}; // access, modification
        for (const QString& target : {real, link}) {
            // Mode and times are set again in each round, so the save through the link is judged
            // apart from the direct one.
            QVERIFY(::chmod(QFile::encodeName(real).constData(), 0640) == 0);
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(real).constData(), old, 0) == 0);
            QVERIFY(mIntelJPEGLibrary::SaveJPG(m_surface, target, 75));
            // Taken before ReadBytes opens the file below, since reading can move the access time.
            const struct stat st = StatOf(real);
            QCOMPARE(st.st_mode & 07777, mode_t(0640));
            QCOMPARE(st.st_atim.tv_sec, old[0].tv_sec);
            QCOMPARE(st.st_atim.tv_nsec, old[0].tv_nsec);
            QCOMPARE(st.st_mtim.tv_sec, old[1].tv_sec);
            QCOMPARE(st.st_mtim.tv_nsec, old[1].tv_nsec);
            // Shows that the content really was replaced; otherwise a save that did nothing would
            // pass the checks on mode and times.
            QCOMPARE(Fixtures::DecodeJpeg(ReadBytes(real)).Width, 200);
        }
        QVERIFY(S_ISLNK(StatOf(link).st_mode)); // written through the link, which stays
    }

    void newFileGetsFreshTimes()
    {
        const QString path = Path("new.jpg");
        // Whole seconds, so a file written within the same second passes through >=. Had no file
        // been written, StatOf would give 0 and fail.
        const time_t before = ::time(nullptr);
        QVERIFY(mIntelJPEGLibrary::SaveJPG(m_surface, path, 75));
        QVERIFY(StatOf(path).st_mtim.tv_sec >= before);
    }
};

// Creates the QCoreApplication that WriterSource asks for the program path, without needing a
// display. The moc file is included below because the Q_OBJECT class is defined in this source
// file, not in a header.
QTEST_GUILESS_MAIN(TestJpegWriter)
#include "test_jpeg_writer.moc"
