// SPDX-License-Identifier: GPL-2.0-or-later
// PhotoFacts: the caption's order of sources and its cleaning, the taken time with offset and
// sub-seconds, the GPS position test and the upright size, over JPEG and PNG photos whose
// metadata exiv2 itself wrote, and HEIC, AVIF and WebP photos carrying exiv2's blocks.

#include "Fixtures.h"
#include "support/Metadata.h"
#include "support/ModernPhotos.h"

#include "imaging/PhotoFacts.h"
#include "imaging/codec/ExifReader.h"
#include "imaging/modExif.h"

#include <QTemporaryFile>
#include <QTest>

using namespace Fixtures;

namespace {
// Makes photos whose metadata is known and checks the PhotoFacts read from them. Each photo starts
// as a plain picture; metadata is written into it through exiv2, or blocks made by exiv2 are
// placed in a HEIC, AVIF or WebP container. The bytes are then read through a file descriptor,
// straight from memory, or both ways where the two must agree. Caption cleaning and the parsing of
// times are also tested directly on strings, without a photo. Data slots hold the cases, and the
// slot of the same name checks one row at a time.
QByteArray Jpeg(int width = 40, int height = 20)
{
    return Fixtures::Photo(width, height, "JPG");
}

PhotoFacts FactsThroughDescriptor(const QByteArray& bytes)
{
    QTemporaryFile file;
    // The flush matters: QTemporaryFile buffers its writes, and a read through the bare descriptor
    // sees only what has reached the system. The position is left at the end of the file, so the
    // reader cannot rely on it. When writing fails the result is a default PhotoFacts.
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return {};
    return modExif::GetPhotoFacts(int(file.handle()));
}
} // namespace

class TestPhotoFacts : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before the first data slot, so the layer is started before metadata is
    // written or read.
    void initTestCase() { modExif::InitGdiPlus(); }

    void caption_data()
    {
        QTest::addColumn<QByteArray>("photo");
        QTest::addColumn<QString>("caption");
        // Each source gets a different text, so the caption that comes back tells which one was
        // chosen.
        const auto all = [](Exiv2::Image& image) {
            SetXmpCaption(image, "From XMP");
            SetExifCaption(image, "From EXIF");
            SetIptcCaption(image, "From IPTC");
        };
        QTest::newRow("XMP first") << WithMetadata(Jpeg(), all) << "From XMP";
        QTest::newRow("EXIF without XMP") << WithMetadata(Jpeg(), [](Exiv2::Image& image) {
            SetExifCaption(image, "From EXIF");
            SetIptcCaption(image, "From IPTC");
        }) << "From EXIF";
        QTest::newRow("IPTC alone") << WithMetadata(Jpeg(), [](Exiv2::Image& image) {
            SetIptcCaption(image, "From IPTC");
        }) << "From IPTC";
        // Cameras fill ImageDescription with blanks: an empty text gives way to the next source.
        QTest::newRow("blank EXIF gives way") << WithMetadata(Jpeg(), [](Exiv2::Image& image) {
            SetExifCaption(image, "        ");
            SetIptcCaption(image, "From IPTC");
        }) << "From IPTC";
        QTest::newRow("UTF-8 cleaned") << WithMetadata(Jpeg(), [](Exiv2::Image& image) {
            // Blanks at both ends go, and each inner run of white space, here a newline with a tab
            // and then two blanks, becomes one space.
            SetXmpCaption(image, "  Zu\xc3\xbc"
                                 "rich\n\tat  night ");
        }) << QString::fromUtf8("Zu\xc3\xbcrich at night");
        QTest::newRow("PNG with XMP") << WithMetadata(Fixtures::Photo(8, 8, "PNG"), [](Exiv2::Image& image) {
            SetXmpCaption(image, "A PNG");
        }) << "A PNG";
        QTest::newRow("none") << Jpeg() << "";
        QTest::newRow("not a picture") << QByteArray("GIF89a and more") << "";
    }
    void caption()
    {
        QFETCH(QByteArray, photo);
        QFETCH(QString, caption);
        // The same photo is read from a file and from memory; both ways have to give the same
        // caption.
        QCOMPARE(FactsThroughDescriptor(photo).Caption, caption);
        QCOMPARE(ExifReader::FactsFromBytes(photo).Caption, caption);
    }

    void cleanCaptionIsBounded()
    {
        const QString smile = QString::fromUtf8("\xf0\x9f\x98\x80"); // two UTF-16 units
        // The smile takes the units at MaxCaption - 1 and MaxCaption, so a plain cut at the limit
        // would keep half of it. With a limit of 10 there would be nine letters, and the pair at
        // indexes 9 and 10. The whole pair is dropped, which leaves the result one unit short of
        // the limit.
        const QString longText = QString(PhotoFacts::MaxCaption - 1, u'a') + smile + QStringLiteral("bbb");
        QCOMPARE(PhotoFacts::CleanCaption(longText), QString(PhotoFacts::MaxCaption - 1, u'a'));
        // The Unicode line separator and the control character each become a space. The literal is
        // split because the c would otherwise be read as a further digit of the hex escape.
        QCOMPARE(PhotoFacts::CleanCaption(QStringLiteral("a\u2028b\x01"
                                                         "c")),
                 QStringLiteral("a b c"));
    }

    void takenTime_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("offset");
        QTest::addColumn<QString>("subSeconds");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<int>("nanos");
        // Without an offset the clock time is taken as UTC.
        QTest::newRow("plain") << "2021:06:01 12:00:00"
                               << ""
                               << "" << true << qint64(1622548800) << 0;
        // The offset is subtracted to reach UTC: 12:00 at +02:00 is 10:00, which is 7200 seconds
        // less than the plain row. The west row gains 19800 seconds in the same way.
        QTest::newRow("east offset") << "2021:06:01 12:00:00"
                                     << "+02:00"
                                     << "" << true << qint64(1622541600) << 0;
        QTest::newRow("west offset") << "2021:06:01 12:00:00"
                                     << "-05:30"
                                     << "" << true << qint64(1622568600) << 0;
        // The digits are a decimal fraction, so the leading zero counts: "05" is 0.05 seconds, or
        // 50,000,000 nanoseconds, not 5 of some unit.
        QTest::newRow("sub-seconds") << "2021:06:01 12:00:00"
                                     << ""
                                     << "05" << true << qint64(1622548800) << 50000000;
        // An offset or fraction that cannot be read is ignored, and the date still stands by
        // itself.
        QTest::newRow("odd offset left out") << "2021:06:01 12:00:00"
                                             << "+2"
                                             << "x" << true << qint64(1622548800) << 0;
        QTest::newRow("zeros") << "0000:00:00 00:00:00"
                               << ""
                               << "" << false << qint64(0) << 0;
        QTest::newRow("blank") << "                   "
                               << ""
                               << "" << false << qint64(0) << 0;
        // Well formed, but the month has no such day; the date is refused rather than carried over
        // into March.
        QTest::newRow("30 February") << "2021:02:30 12:00:00"
                                     << ""
                                     << "" << false << qint64(0) << 0;
        QTest::newRow("hour 24") << "2021:06:01 24:00:00"
                                 << ""
                                 << "" << false << qint64(0) << 0;
        QTest::newRow("dashes") << "2021-06-01 12:00:00"
                                << ""
                                << "" << false << qint64(0) << 0;
    }
    void takenTime()
    {
        QFETCH(QString, date);
        QFETCH(QString, offset);
        QFETCH(QString, subSeconds);
        QFETCH(bool, valid);
        const std::optional<TakenTime> taken = PhotoFacts::ParseTaken(date, offset, subSeconds);
        QCOMPARE(taken.has_value(), valid);
        // Only a valid row has a time to look into; the zeros in the other rows merely fill their
        // columns. The comparison above has already made sure that taken holds a value here.
        if (valid) {
            QTEST(taken->Seconds, "seconds");
            QTEST(taken->Nanos, "nanos");
        }
    }

    void takenTimeFromPhoto()
    {
        const QByteArray photo = WithMetadata(Jpeg(), [](Exiv2::Image& image) {
            SetTaken(image, "2021:06:01 12:00:00", "+02:00");
            // Read as a fraction, "250" is a quarter of a second, so 250,000,000 nanoseconds are
            // expected below.
            image.exifData()["Exif.Photo.SubSecTimeOriginal"] = "250";
        });
        const PhotoFacts facts = FactsThroughDescriptor(photo);
        // Must come before the lines that dereference the optional.
        QVERIFY(facts.Taken);
        QCOMPARE(facts.Taken->Seconds, qint64(1622541600));
        QCOMPARE(facts.Taken->Nanos, 250000000);
    }

    void gps_data()
    {
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("longitude");
        QTest::addColumn<bool>("position");
        // Degrees, minutes and seconds are fractions: 1234/100 is 12.34 seconds, which puts the
        // latitude at about 47.3701 degrees.
        QTest::newRow("Zurich") << "47/1 22/1 1234/100"
                                << "8/1 32/1 0/1" << true;
        // Zero for both coordinates is taken as a receiver without a fix, although it is a point
        // on the globe.
        QTest::newRow("no fix") << "0/1 0/1 0/1"
                                << "0/1 0/1 0/1" << false;
        QTest::newRow("zero denominator") << "47/0 22/1 0/1"
                                          << "8/1 32/1 0/1" << false;
        QTest::newRow("minutes over 60") << "47/1 75/1 0/1"
                                         << "8/1 32/1 0/1" << false;
        QTest::newRow("latitude over 90") << "95/1 0/1 0/1"
                                          << "8/1 32/1 0/1" << false;
        // The limit itself is still a position; only values beyond it are refused.
        QTest::newRow("longitude 180") << "10/1 0/1 0/1"
                                       << "180/1 0/1 0/1" << true;
        QTest::newRow("latitude only") << "47/1 22/1 0/1"
                                       << "" << false;
    }
    void gps()
    {
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        const QByteArray photo = WithMetadata(Jpeg(), [&](Exiv2::Image& image) {
            SetGps(image, latitude.toLatin1().constData(), longitude.toLatin1().constData());
            // SetGps takes both coordinates, so for the row without a longitude the tag is removed
            // again afterwards.
            if (longitude.isEmpty())
                image.exifData().erase(image.exifData().findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude")));
        });
        QTEST(FactsThroughDescriptor(photo).HasGps, "position");
    }

    void uprightSize_data()
    {
        QTest::addColumn<QByteArray>("photo");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("JPEG upright") << Fixtures::Photo(40, 20, "JPG", 1) << 40 << 20;
        // Orientations 5 to 8 include a quarter turn and swap the sides, so 40 by 20 is shown as
        // 20 by 40; 3 is a half turn and keeps them.
        QTest::newRow("JPEG on its side") << Fixtures::Photo(40, 20, "JPG", 6) << 20 << 40;
        QTest::newRow("JPEG mirrored on its side") << Fixtures::Photo(40, 20, "JPG", 5) << 20 << 40;
        QTest::newRow("JPEG upside down") << Fixtures::Photo(40, 20, "JPG", 3) << 40 << 20;
        QTest::newRow("JPEG without EXIF") << Jpeg(33, 17) << 33 << 17;
        QTest::newRow("PNG") << Fixtures::Photo(12, 7, "PNG") << 12 << 7;
        // Twenty bytes end before the frame header that holds the size, so both sides stay 0.
        QTest::newRow("cut before the frame") << Jpeg().left(20) << 0 << 0;
    }
    void uprightSize()
    {
        QFETCH(QByteArray, photo);
        const PhotoFacts facts = FactsThroughDescriptor(photo);
        QTEST(facts.Width, "width");
        QTEST(facts.Height, "height");
    }

    // The containers' own blocks: the same sources in the same order as a JPEG's, and the size
    // as shown after the container's turn, never turned again by an EXIF orientation.
    void containerBlocksGiveTheFacts_data()
    {
        QTest::addColumn<QByteArray>("photo");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("taken"); // 2021:06:01 12:00:00 +02:00
        QTest::addColumn<bool>("gps");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        const PixelFn pixel = Plain({90, 140, 200});
        // Every photo built from these blocks carries an EXIF orientation of 6, so a reader that
        // applied it would swap the sides in the rows below.
        const MetadataBlocks phone = BlocksOf([](Exiv2::Image& image) {
            SetExifCaption(image, "From EXIF");
            SetTaken(image, "2021:06:01 12:00:00", "+02:00");
            SetGps(image, "47/1 22/1 3000/100", "8/1 32/1 1200/100");
            image.exifData()["Exif.Image.Orientation"] = std::uint16_t(6); // a phone's, already applied
        });
        const MetadataBlocks both = BlocksOf([](Exiv2::Image& image) {
            SetXmpCaption(image, "From XMP");
            SetExifCaption(image, "From EXIF");
        });
        const MetadataBlocks xmpOnly = BlocksOf([](Exiv2::Image& image) { SetXmpCaption(image, "Only XMP"); });
        // The container's own turn makes 40 by 24 into 24 by 40. Applying the EXIF orientation as
        // well would swap the sides back.
        QTest::newRow("HEIC turned in its container")
            << HeicWith(40, 24, pixel, 6, phone) << "From EXIF" << true << true << 24 << 40;
        QTest::newRow("HEIC upright, EXIF says turned")
            << HeicWith(40, 24, pixel, 1, phone) << "From EXIF" << true << true << 40 << 24;
        QTest::newRow("HEIC XMP before EXIF")
            << HeicWith(40, 24, pixel, 1, both) << "From XMP" << false << false << 40 << 24;
        // Works on a copy, because later rows still need the blocks without the header.
        MetadataBlocks afterHeader = phone; // the TIFF header 6 bytes into the item, as Apple writes it
        afterHeader.Exif.prepend(QByteArray("Exif\0\0", 6));
        QTest::newRow("HEIC Exif item after an Exif header")
            << HeicWith(40, 24, pixel, 1, afterHeader) << "From EXIF" << true << true << 40 << 24;
        QTest::newRow("HEIC without metadata") << Heic(40, 24, pixel) << "" << false << false << 40 << 24;
        // The container turns this one by half, which keeps the sides as they are.
        QTest::newRow("AVIF") << HeicWith(32, 16, pixel, 3, phone, true) << "From EXIF" << true << true << 32 << 16;
        QTest::newRow("WebP EXIF") << WebpWith(30, 18, pixel, phone) << "From EXIF" << true << true << 30 << 18;
        QTest::newRow("WebP EXIF after Exif header")
            << WebpWith(30, 18, pixel, phone, true) << "From EXIF" << true << true << 30 << 18;
        QTest::newRow("WebP XMP") << WebpWith(30, 18, pixel, xmpOnly) << "Only XMP" << false << false << 30 << 18;
        QTest::newRow("WebP XMP before EXIF")
            << WebpWith(30, 18, pixel, both) << "From XMP" << false << false << 30 << 18;
        MetadataBlocks padded = xmpOnly;
        padded.Xmp += QByteArray(3, '\0'); // as some writers end the packet
        QTest::newRow("WebP XMP ending in NULs")
            << WebpWith(30, 18, pixel, padded) << "Only XMP" << false << false << 30 << 18;
        QTest::newRow("plain WebP") << Webp(30, 18, pixel) << "" << false << false << 30 << 18;
        QTest::newRow("HEIC cut in its boxes")
            << HeicWith(40, 24, pixel, 6, phone).left(200) << "" << false << false << 0 << 0;
        // The RIFF header takes 12 bytes and the first chunk's header 8, so the cut falls just
        // before the data that would give the size.
        QTest::newRow("WebP cut in its header")
            << WebpWith(30, 18, pixel, phone).left(20) << "" << false << false << 0 << 0;
    }
    void containerBlocksGiveTheFacts()
    {
        QFETCH(QByteArray, photo);
        QFETCH(bool, taken);
        // An empty photo would yield the same empty facts that the cut rows expect, so a picture
        // that could not be built has to fail here.
        QVERIFY(!photo.isEmpty());
        for (const PhotoFacts& facts : {FactsThroughDescriptor(photo), ExifReader::FactsFromBytes(photo)}) {
            QTEST(facts.Caption, "caption");
            QCOMPARE(facts.Taken.has_value(), taken);
            if (taken)
                QCOMPARE(facts.Taken->Seconds, qint64(1622541600));
            QTEST(facts.HasGps, "gps");
            QTEST(facts.Width, "width");
            QTEST(facts.Height, "height");
        }
    }

    // A WebP chunk size that points past the file, an EXIF block that is not TIFF, or a HEIF
    // Exif item whose offset points past it, tells no texts; the photo keeps its size.
    void damagedBlocksGiveNoTextsButTheSize()
    {
        const MetadataBlocks phone = BlocksOf([](Exiv2::Image& image) { SetExifCaption(image, "From EXIF"); });
        const QByteArray webp = WebpWith(30, 18, Plain({10, 20, 30}), phone);
        // The chunk's type is followed by its size in four little-endian bytes, at chunk + 4 to
        // chunk + 7, and its data starts at chunk + 8.
        const qsizetype chunk = webp.indexOf("EXIF");
        QByteArray longer = webp, notTiff = webp;
        // This raises the stated size to more than two billion bytes, far past the end of the
        // file.
        longer[chunk + 7] = char(0x7F); // the size's top byte
        // Overwrites the byte order mark, without which the block is no TIFF.
        notTiff.replace(chunk + 8, 2, "XX");
        QByteArray heic = HeicWith(30, 18, Plain({10, 20, 30}), 1, phone);
        const qsizetype item = heic.indexOf(QByteArray("\0\0\0\0II*\0", 8)); // offset 0, then the TIFF header
        QVERIFY(chunk > 0 && item > 0);
        // The undamaged files do give the caption, so its absence below comes from the damage and
        // not from a block that was never found.
        QCOMPARE(ExifReader::FactsFromBytes(webp).Caption, "From EXIF");
        QCOMPARE(ExifReader::FactsFromBytes(heic).Caption, "From EXIF");
        heic.replace(item, 4, "\x7f\0\0\0");
        for (const QByteArray& photo : {longer, notTiff, heic}) {
            const PhotoFacts facts = ExifReader::FactsFromBytes(photo);
            QCOMPARE(facts.Caption, QString());
            // The size does not depend on the metadata block, so it has to survive the damage to
            // it.
            QCOMPARE(facts.Width, 30);
            QCOMPARE(facts.Height, 18);
        }
    }
};

QTEST_GUILESS_MAIN(TestPhotoFacts)
#include "test_photo_facts.moc"
