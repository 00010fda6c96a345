// SPDX-License-Identifier: GPL-2.0-or-later
// PhotoFacts: the caption's order of sources and its cleaning, the taken time with offset and
// sub-seconds, the GPS position test and the upright size, over JPEG and PNG photos whose
// metadata exiv2 itself wrote.

#include "Fixtures.h"
#include "support/Metadata.h"

#include "imaging/PhotoFacts.h"
#include "imaging/codec/ExifReader.h"
#include "imaging/modExif.h"

#include <QTemporaryFile>
#include <QTest>

using namespace Fixtures;

namespace {
QByteArray Jpeg(int width = 40, int height = 20)
{
    return Fixtures::Photo(width, height, "JPG");
}

PhotoFacts FactsThroughDescriptor(const QByteArray& bytes)
{
    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return {};
    return modExif::GetPhotoFacts(int(file.handle()));
}
} // namespace

class TestPhotoFacts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { modExif::InitGdiPlus(); }

    void caption_data()
    {
        QTest::addColumn<QByteArray>("photo");
        QTest::addColumn<QString>("caption");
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
        QCOMPARE(FactsThroughDescriptor(photo).Caption, caption);
        QCOMPARE(ExifReader::FactsFromBytes(photo).Caption, caption);
    }

    void cleanCaptionIsBounded()
    {
        const QString smile = QString::fromUtf8("\xf0\x9f\x98\x80"); // two UTF-16 units
        const QString longText = QString(PhotoFacts::MaxCaption - 1, u'a') + smile + QStringLiteral("bbb");
        QCOMPARE(PhotoFacts::CleanCaption(longText), QString(PhotoFacts::MaxCaption - 1, u'a'));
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
        QTest::newRow("plain") << "2021:06:01 12:00:00"
                               << ""
                               << "" << true << qint64(1622548800) << 0;
        QTest::newRow("east offset") << "2021:06:01 12:00:00"
                                     << "+02:00"
                                     << "" << true << qint64(1622541600) << 0;
        QTest::newRow("west offset") << "2021:06:01 12:00:00"
                                     << "-05:30"
                                     << "" << true << qint64(1622568600) << 0;
        QTest::newRow("sub-seconds") << "2021:06:01 12:00:00"
                                     << ""
                                     << "05" << true << qint64(1622548800) << 50000000;
        QTest::newRow("odd offset left out") << "2021:06:01 12:00:00"
                                             << "+2"
                                             << "x" << true << qint64(1622548800) << 0;
        QTest::newRow("zeros") << "0000:00:00 00:00:00"
                               << ""
                               << "" << false << qint64(0) << 0;
        QTest::newRow("blank") << "                   "
                               << ""
                               << "" << false << qint64(0) << 0;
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
        if (valid) {
            QTEST(taken->Seconds, "seconds");
            QTEST(taken->Nanos, "nanos");
        }
    }

    void takenTimeFromPhoto()
    {
        const QByteArray photo = WithMetadata(Jpeg(), [](Exiv2::Image& image) {
            SetTaken(image, "2021:06:01 12:00:00", "+02:00");
            image.exifData()["Exif.Photo.SubSecTimeOriginal"] = "250";
        });
        const PhotoFacts facts = FactsThroughDescriptor(photo);
        QVERIFY(facts.Taken);
        QCOMPARE(facts.Taken->Seconds, qint64(1622541600));
        QCOMPARE(facts.Taken->Nanos, 250000000);
    }

    void gps_data()
    {
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("longitude");
        QTest::addColumn<bool>("position");
        QTest::newRow("Zurich") << "47/1 22/1 1234/100"
                                << "8/1 32/1 0/1" << true;
        QTest::newRow("no fix") << "0/1 0/1 0/1"
                                << "0/1 0/1 0/1" << false;
        QTest::newRow("zero denominator") << "47/0 22/1 0/1"
                                          << "8/1 32/1 0/1" << false;
        QTest::newRow("minutes over 60") << "47/1 75/1 0/1"
                                         << "8/1 32/1 0/1" << false;
        QTest::newRow("latitude over 90") << "95/1 0/1 0/1"
                                          << "8/1 32/1 0/1" << false;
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
        QTest::newRow("JPEG on its side") << Fixtures::Photo(40, 20, "JPG", 6) << 20 << 40;
        QTest::newRow("JPEG mirrored on its side") << Fixtures::Photo(40, 20, "JPG", 5) << 20 << 40;
        QTest::newRow("JPEG upside down") << Fixtures::Photo(40, 20, "JPG", 3) << 40 << 20;
        QTest::newRow("JPEG without EXIF") << Jpeg(33, 17) << 33 << 17;
        QTest::newRow("PNG") << Fixtures::Photo(12, 7, "PNG") << 12 << 7;
        QTest::newRow("cut before the frame") << Jpeg().left(20) << 0 << 0;
    }
    void uprightSize()
    {
        QFETCH(QByteArray, photo);
        const PhotoFacts facts = FactsThroughDescriptor(photo);
        QTEST(facts.Width, "width");
        QTEST(facts.Height, "height");
    }
};

QTEST_GUILESS_MAIN(TestPhotoFacts)
#include "test_photo_facts.moc"
