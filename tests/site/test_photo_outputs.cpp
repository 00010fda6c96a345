// SPDX-License-Identifier: GPL-2.0-or-later
// The thumbnail step's optional outputs on real photos: thumbnails at twice the box and
// upright web copies with their colour profile, their refresh and prune, and extras.js.

#include "SiteFixture.h"
#include "imaging/LoadedPicture.h"
#include "imaging/OutputFormat.h"
#include "imaging/modExif.h"
#include "site/PhotoOutputs.h"
#include "site/SiteRules.h"
#include "support/Decoded.h"
#include "support/FaultDisk.h"
#include "support/Metadata.h"
#include "support/Photos.h"

#include <QImage>
#include <QLoggingCategory>
#include <QTest>

#include <turbojpeg.h>

using namespace Fixtures;

namespace {
// The JPEG with an ICC profile in APP2 markers after its start marker, split into chunks
// the way JPEG files carry large profiles.
QByteArray WithIcc(const QByteArray& jpeg, const QByteArray& profile)
{
    constexpr int Chunk = 65519;
    const int count = int((profile.size() + Chunk - 1) / Chunk);
    QByteArray markers;
    for (int i = 0; i < count; ++i) {
        const QByteArray part = profile.mid(qsizetype(i) * Chunk, Chunk);
        Put16(markers, true, 0xFFE2);
        Put16(markers, true, std::uint16_t(16 + part.size()));
        markers += QByteArray("ICC_PROFILE\0", 12) + char(i + 1) + char(count) + part;
    }
    return jpeg.left(2) + markers + jpeg.mid(2);
}

// A 120 x 80 photo in four colour quadrants, stored lying as orientation says.
QByteArray LyingPhoto(std::uint16_t orientation, const QByteArray& profile = {})
{
    QByteArray jpeg = Jpeg(
        120, 80, [](int x, int y) { return Quadrants(x, y, 120, 80); }, TJSAMP_444, 0, 95);
    QByteArray value;
    Put16(value, false, orientation);
    jpeg = WithExif(jpeg, TiffWithEntry(false, 0x0112, 3, 1, value));
    return profile.isEmpty() ? jpeg : WithIcc(jpeg, profile);
}

// The first value of a JPEG's first quantisation table: 8 at quality 75, 5 at 85 (libjpeg's scaling).
int FirstQuantiser(const QByteArray& jpeg)
{
    const qsizetype at = jpeg.indexOf("\xFF\xDB");
    return at < 0 ? -1 : (unsigned char)jpeg[at + 5];
}

QByteArray ProfileOf(const QString& path)
{
    const auto picture = LoadedPicture::OpenFile(path);
    std::vector<unsigned char> pixel(4);
    if (!picture || !picture->DrawScaled({pixel.data(), 1, 1, 4}))
        return "unreadable";
    return picture->IccProfile();
}

Rgba Colour(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return {c.red() > 128 ? 255 : 0, c.green() > 128 ? 255 : 0, c.blue() > 128 ? 255 : 0};
}

// The record a file of ours carries, read as the site reads it.
std::optional<OutputRecord::Record> RecordOf(const QString& path)
{
    const QByteArray bytes = ReadBytes(path);
    const auto read = [&](qint64 offset, qint64 length, QByteArray* out) {
        *out = bytes.mid(offset, length);
        return true;
    };
    return OutputRecord::Decode(OutputFormat::Inspect(OutputFormat::OfName(path), bytes.size(), read).Comment);
}

QString InFormat(const QString& path, OutputFormat::Kind format)
{
    return SiteRules::InFormat(path, format);
}

const QList<OutputFormat::Kind> FurtherFormats{OutputFormat::Kind::Webp, OutputFormat::Kind::Avif};

// A disk on which a stop is asked for as soon as the first file of a step takes its name.
class StopAtFirstName : public FaultDisk {
public:
    std::atomic<bool> Stop = false;
    Status LinkUnnamed(int fd, int folder, const QByteArray& name) override
    {
        Status linked = FaultDisk::LinkUnnamed(fd, folder, name);
        Stop = true;
        return linked;
    }
};

void RunWithOptions(Site& site, int webSide)
{
    site.view.width = site.view.height = QStringLiteral("40");
    site.updater.SetSharpThumbs(true);
    site.updater.SetWebSide(webSide);
    site.updater.GenerateMissingThumbs();
}
} // namespace

class TestPhotoOutputs : public QObject {
    Q_OBJECT

private slots:
    // Each output fits its own box; the web copy stands upright, at quality 85, with the
    // photo's profile (one of more than one marker too); the thumbnails stay as stored.
    void outputsHaveTheirSizeOrientationQualityAndProfile()
    {
        Site site;
        QByteArray profile(70000, '\0');
        for (qsizetype i = 0; i < profile.size(); ++i)
            profile[i] = char(i * 7);
        WriteBytes(site.Path("lying.jpg"), LyingPhoto(6, profile));
        WriteBytes(site.Path("plain.png"), Photo(30, 20, "PNG"));
        RunWithOptions(site, 60);
        QCOMPARE(site.updater.FailureCount(), 0);
        QCOMPARE(QImage(site.Path("thumbs/_thumb_lying.jpg")).size(), QSize(40, 26));
        QCOMPARE(QImage(site.Path("thumbs/2x/_thumb_lying.jpg")).size(), QSize(80, 53));
        QCOMPARE(QImage(site.Path("thumbs/2x/_thumb_plain.jpg")).size(), QSize(30, 20)); // never enlarged
        const QImage web(site.Path("web/lying.jpg.jpg"));
        QCOMPARE(web.size(), QSize(40, 60));
        QCOMPARE(Colour(web, 5, 5), (Rgba{0, 0, 255}));  // blue was bottom left
        QCOMPARE(Colour(web, 34, 5), (Rgba{255, 0, 0})); // red was top left
        QCOMPARE(Colour(web, 5, 54), (Rgba{255, 255, 255}));
        QCOMPARE(Colour(web, 34, 54), (Rgba{0, 255, 0}));
        QCOMPARE(QImage(site.Path("web/plain.png.jpg")).size(), QSize(30, 20));
        QCOMPARE(FirstQuantiser(ReadBytes(site.Path("web/lying.jpg.jpg"))), 5);
        QCOMPARE(FirstQuantiser(ReadBytes(site.Path("thumbs/2x/_thumb_lying.jpg"))), 8);
        QCOMPARE(ProfileOf(site.Path("web/lying.jpg.jpg")), profile);
        QCOMPARE(ProfileOf(site.Path("web/plain.png.jpg")), QByteArray());
        QVERIFY(!ReadBytes(site.Path("web/lying.jpg.jpg")).contains("Exif"));
        QVERIFY(site.view.log.contains("Making thumb for: lying (and 2x thumb, web copy)"));
        QVERIFY(ReadBytes(site.Path("extras.js")).contains("const EXTRAS = { sharpThumbs: true, webCopies: true };"));
    }

    // Every orientation stands upright: the top-left quadrant of the upright picture. Upright and
    // mirrored copies stream from the decoder into their encoder, the others are drawn whole:
    // each carries the photo's profile and its record alike.
    void webCopiesStandUpright_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<Rgba>("topLeft");
        QTest::addColumn<QSize>("size");
        const Rgba red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
        QTest::newRow("1") << 1 << red << QSize(60, 40);
        QTest::newRow("2 mirrored") << 2 << green << QSize(60, 40);
        QTest::newRow("3") << 3 << white << QSize(60, 40);
        QTest::newRow("4 flipped") << 4 << blue << QSize(60, 40);
        QTest::newRow("5 transposed") << 5 << red << QSize(40, 60);
        QTest::newRow("6") << 6 << blue << QSize(40, 60);
        QTest::newRow("7 transversed") << 7 << white << QSize(40, 60);
        QTest::newRow("8") << 8 << green << QSize(40, 60);
    }
    void webCopiesStandUpright()
    {
        QFETCH(int, orientation);
        QFETCH(Rgba, topLeft);
        QFETCH(QSize, size);
        Site site;
        QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.icc=false")); // QImage checks the made-up profile
        const QByteArray profile(300, 'p');
        WriteBytes(site.Path("p.jpg"), LyingPhoto(std::uint16_t(orientation), profile));
        RunWithOptions(site, 60);
        const QImage web(site.Path("web/p.jpg.jpg"));
        QCOMPARE(web.size(), size);
        QCOMPARE(Colour(web, 3, 3), topLeft);
        QCOMPARE(ProfileOf(site.Path("web/p.jpg.jpg")), profile);
        const auto record = RecordOf(site.Path("web/p.jpg.jpg"));
        QVERIFY(record && record->Kind == OutputRecord::Role::Web && record->Orientation == orientation);
    }

    // A job reserves what it will hold: a web copy that streams into its encoder a band of rows,
    // one turned on its side its whole frame as well.
    void aStreamedWebCopyReservesNoFrame_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("wholeFrame");
        QTest::newRow("upright, streamed") << 1 << false;
        QTest::newRow("mirrored, streamed") << 2 << false;
        QTest::newRow("turned, drawn whole") << 6 << true;
    }
    void aStreamedWebCopyReservesNoFrame()
    {
        QFETCH(int, orientation);
        QFETCH(bool, wholeFrame);
        Site site;
        QByteArray photo = Jpeg(
            1600, 1200,
            [](int x, int y) {
                return Rgba{x % 256, y % 256, 90};
            },
            TJSAMP_420);
        QByteArray value;
        Put16(value, false, std::uint16_t(orientation));
        WriteBytes(site.Path("a.jpg"), WithExif(photo, TiffWithEntry(false, 0x0112, 3, 1, value)));
        SiteFiles files;
        QVERIFY(files.Open(site.folder) && files.OpenArea(SiteFiles::Area::Web, true));
        const PhotoOutputs::Request request{
            "a.jpg", {{OutputRecord::Role::Web, SiteFiles::Area::Web, "a.jpg.jpg", QSize(1500, 1500)}}};
        MemoryBudget budget(std::int64_t(1) << 30);
        QVERIFY(PhotoOutputs::Write(files, request, {&budget, nullptr, {}}).AllMade());
        const std::int64_t frame = std::int64_t(1500) * 1125 * 3;
        QVERIFY2((budget.Peak() > frame) == wholeFrame, qPrintable(QString::number(budget.Peak())));
        QVERIFY(QImage(site.Path("web/a.jpg.jpg")).width() == (orientation == 6 ? 1125 : 1500));
    }

    // Without the options nothing new is written; with them, a missing 2x or web copy is made
    // beside an existing thumbnail, and refresh remakes them for a new box or web size.
    void optionsAddMissingOutputsAndRefreshRemakesThem()
    {
        Site site;
        WriteBytes(site.Path("a.jpg"), Photo(600, 300));
        site.updater.GenerateMissingThumbs();
        QVERIFY(!QFile::exists(site.Path("thumbs/2x/_thumb_a.jpg")));
        QVERIFY(!QFile::exists(site.Path("web")) && !QFile::exists(site.Path("extras.js")));
        site.view.log.clear();
        site.updater.SetSharpThumbs(true);
        site.updater.SetWebSide(30);
        site.updater.GenerateMissingThumbs();
        QCOMPARE(site.view.log.first(), QString("Making 2x thumb, web copy for: a"));
        QCOMPARE(QImage(site.Path("thumbs/2x/_thumb_a.jpg")).size(), QSize(400, 200));
        site.updater.SetRefresh(true);
        site.updater.SetWebSide(50);
        site.view.log.clear();
        site.updater.GenerateMissingThumbs();
        QCOMPARE(site.view.log.first(), QString("Making web copy for: a"));
        QCOMPARE(QImage(site.Path("web/a.jpg.jpg")).size(), QSize(50, 25));
    }

    // Prune keeps the 2x thumbnails and web copies of current photos, removes those whose
    // photo is gone, and leaves other files in web/ alone.
    void pruneCoversSharpThumbsAndWebCopies()
    {
        Site site;
        WriteBytes(site.Path("a.jpg"), Photo(40, 40));
        WriteBytes(site.Path("b.jpg"), Photo(40, 40));
        RunWithOptions(site, 30);
        QFile::remove(site.Path("b.jpg"));
        WriteBytes(site.Path("web/logo.jpg"), "x");
        site.view.log.clear();
        site.updater.PruneThumbs([](const QStringList&) { return true; });
        QCOMPARE(site.view.log.mid(1),
                 (QStringList{"Removed thumbs/_thumb_b.jpg", "Removed thumbs/2x/_thumb_b.jpg", "Removed web/b.jpg.jpg",
                              "3 thumbnail(s) without a photo removed."}));
        for (const char* kept : {"thumbs/_thumb_a.jpg", "thumbs/2x/_thumb_a.jpg", "web/a.jpg.jpg", "web/logo.jpg"})
            QVERIFY2(QFile::exists(site.Path(kept)), kept);
    }

    // Several web sides: the largest keeps the plain name, each other carries its side; every
    // one fits its side, extras.js lists the sides, and prune takes them all with their photo.
    void severalWebSidesForScreensOfEverySize()
    {
        Site site;
        WriteBytes(site.Path("a.jpg"), Photo(600, 300));
        WriteBytes(site.Path("b.jpg"), Photo(600, 300));
        site.updater.SetWebSides({300, 60, 120, 60});
        site.updater.GenerateMissingThumbs();
        QVERIFY(site.view.log.contains("Making thumb for: a (and web copy)"));
        QCOMPARE(QImage(site.Path("web/a.jpg.jpg")).size(), QSize(300, 150));
        QCOMPARE(QImage(site.Path("web/a.jpg.120w.jpg")).size(), QSize(120, 60));
        QCOMPARE(QImage(site.Path("web/a.jpg.60w.jpg")).size(), QSize(60, 30));
        QVERIFY(ReadBytes(site.Path("extras.js"))
                    .contains("const EXTRAS = { sharpThumbs: false, webCopies: true, webSides: [60, 120, 300] };"));
        site.view.log.clear();
        site.updater.GenerateMissingThumbs();
        QCOMPARE(site.view.log.last(), QString("No missing thumbnails - nothing to generate."));
        QFile::remove(site.Path("b.jpg"));
        site.updater.PruneThumbs([](const QStringList&) { return true; });
        QCOMPARE(site.view.log.filter("Removed web/"),
                 (QStringList{"Removed web/b.jpg.120w.jpg", "Removed web/b.jpg.60w.jpg", "Removed web/b.jpg.jpg"}));
        QVERIFY(QFile::exists(site.Path("web/a.jpg.60w.jpg")));
    }

    // Each thumbnail, 2x thumbnail and web copy is there as WebP and AVIF too, decoding to the
    // picture its JPEG holds (the web copies upright, with the photo's profile), each with its
    // own record; the log and extras.js name the formats.
    void furtherFormatsHoldTheirJpegsPictureAndRecord()
    {
        Site site;
        const QByteArray profile(3000, 'p');
        WriteBytes(site.Path("lying.jpg"), LyingPhoto(6, profile));
        site.view.width = site.view.height = QStringLiteral("40");
        site.updater.SetSharpThumbs(true);
        site.updater.SetWebSides({30, 60});
        site.updater.SetWebFormats({OutputFormat::Kind::Avif, OutputFormat::Kind::Webp, OutputFormat::Kind::Avif});
        site.updater.GenerateMissingThumbs();
        QCOMPARE(site.updater.FailureCount(), 0);
        QVERIFY(site.view.log.contains("Making thumb for: lying (and 2x thumb, web copy) in JPEG, WebP, AVIF"));
        QVERIFY(site.view.log.contains("4 WebP and 4 AVIF file(s) written."));
        for (const char* jpeg :
             {"thumbs/_thumb_lying.jpg", "thumbs/2x/_thumb_lying.jpg", "web/lying.jpg.jpg", "web/lying.jpg.30w.jpg"}) {
            const Fixtures::Picture expected = Fixtures::DecodeJpeg(ReadBytes(site.Path(jpeg)));
            const auto record = RecordOf(site.Path(jpeg));
            QVERIFY2(record, jpeg);
            for (const OutputFormat::Kind format : FurtherFormats) {
                const QString path = site.Path(InFormat(jpeg, format));
                const Fixtures::Picture picture = Fixtures::Decode(ReadBytes(path));
                QCOMPARE(QSize(picture.Width, picture.Height), QSize(expected.Width, expected.Height));
                QVERIFY2(Fixtures::Near(picture.At(2, 2), expected.At(2, 2), 48), qPrintable(path));
                QCOMPARE(picture.IccProfile, QByteArray(jpeg).startsWith("web/") ? profile : QByteArray());
                QCOMPARE(RecordOf(path), record);
            }
        }
        QVERIFY(ReadBytes(site.Path("extras.js"))
                    .contains("const EXTRAS = { sharpThumbs: true, webCopies: true, webSides: [30, 60], formats: "
                              "[\"avif\", \"webp\"] };"));
    }

    // Each file of a further format is planned by its own record: one missing, cut short or
    // without our record is made alone; a new box remakes every format; without the option
    // none is made and extras.js offers none.
    void furtherFormatsAreMadeByTheirOwnRecords()
    {
        Site site;
        WriteBytes(site.Path("a.jpg"), Photo(60, 30));
        site.updater.SetWebFormats(FurtherFormats);
        site.updater.GenerateMissingThumbs();
        QVERIFY(site.view.log.contains("Making thumb for: a in JPEG, WebP, AVIF"));
        const QByteArray avif = ReadBytes(site.Path("thumbs/_thumb_a.avif"));
        QFile::remove(site.Path("thumbs/_thumb_a.avif"));
        WriteBytes(site.Path("thumbs/_thumb_a.webp"), ReadBytes(site.Path("thumbs/_thumb_a.webp")).chopped(1));
        site.view.log.clear();
        site.updater.GenerateMissingThumbs();
        QCOMPARE(site.view.log.mid(0, 2),
                 (QStringList{"Making thumb for: a in WebP, AVIF", "0 thumbnail(s) generated."}));
        QCOMPARE(ReadBytes(site.Path("thumbs/_thumb_a.avif")), avif); // the same photo and box: the same file
        cDIBSection surface;
        QVERIFY(surface.Create(8, 8));
        QString why;
        WriteBytes(site.Path("thumbs/_thumb_a.webp"),
                   OutputFormat::Encode(OutputFormat::Kind::Webp, surface, 80, {}, {}, &why));
        site.view.log.clear();
        site.updater.GenerateMissingThumbs();
        QCOMPARE(site.view.log.first(), QString("Making thumb for: a in WebP"));
        site.updater.SetRefresh(true);
        site.view.width = QStringLiteral("20");
        site.view.log.clear();
        site.updater.GenerateMissingThumbs();
        QCOMPARE(site.view.log.first(), QString("Making thumb for: a in JPEG, WebP, AVIF"));
        QCOMPARE(Fixtures::Decode(ReadBytes(site.Path("thumbs/_thumb_a.avif"))).Width, 20);
        site.updater.SetWebFormats({});
        QFile::remove(site.Path("thumbs/_thumb_a.webp"));
        site.view.log.clear();
        site.updater.GenerateMissingThumbs();
        QCOMPARE(site.view.log.last(), QString("No missing thumbnails - nothing to generate."));
        QVERIFY(!QFile::exists(site.Path("thumbs/_thumb_a.webp")));
        QVERIFY(!ReadBytes(site.Path("extras.js")).contains("formats: ["));
    }

    // A file of one format that cannot be written is its own FAILED line: the photo's other
    // files are written.
    void aFormatThatCannotBeWrittenFailsAlone()
    {
        Site site;
        WriteBytes(site.Path("a.jpg"), Photo(60, 30));
        QVERIFY(QDir().mkpath(site.Path("thumbs/_thumb_a.webp")));
        site.updater.SetWebFormats(FurtherFormats);
        site.updater.GenerateMissingThumbs();
        QCOMPARE(site.updater.FailureCount(), 1);
        QVERIFY(site.view.log.contains("  FAILED to write WebP thumb for a.jpg: Is a directory"));
        QVERIFY(RecordOf(site.Path("thumbs/_thumb_a.jpg")) && RecordOf(site.Path("thumbs/_thumb_a.avif")));
    }

    // A stop asked for while a photo's files are written ends the photo between two of them:
    // what was written is whole, the photo counts as not tried, and the next run makes the rest.
    void aStopEndsAPhotoBetweenItsFiles()
    {
        Site site;
        WriteBytes(site.Path("a.jpg"), Photo(60, 30));
        StopAtFirstName disk;
        SiteFiles files(disk);
        QVERIFY(files.Open(site.folder) && files.OpenArea(SiteFiles::Area::Thumbs, true));
        PhotoOutputs::Request request{"a.jpg", {}};
        for (const OutputFormat::Kind format :
             {OutputFormat::Kind::Jpeg, OutputFormat::Kind::Webp, OutputFormat::Kind::Avif})
            request.Files.push_back({OutputRecord::Role::Thumb, SiteFiles::Area::Thumbs,
                                     InFormat("_thumb_a.jpg", format), QSize(40, 40), format});
        QVERIFY(PhotoOutputs::Write(files, request, {nullptr, &disk.Stop, {}}).Stopped);
        QVERIFY(RecordOf(site.Path("thumbs/_thumb_a.jpg")));
        QVERIFY(!QFile::exists(site.Path("thumbs/_thumb_a.webp")) && !QFile::exists(site.Path("thumbs/_thumb_a.avif")));
        site.updater.SetWebFormats(FurtherFormats);
        site.updater.GenerateMissingThumbs();
        QVERIFY(site.view.log.contains("Making thumb for: a in WebP, AVIF"));
    }

    // Prune takes every format of a photo that is gone, in each folder, and leaves the files of
    // current photos and any other name alone, also once the option is off.
    void pruneTakesEveryFormat()
    {
        Site site;
        WriteBytes(site.Path("a.jpg"), Photo(40, 40));
        WriteBytes(site.Path("b.jpg"), Photo(40, 40));
        site.updater.SetWebFormats({OutputFormat::Kind::Avif});
        RunWithOptions(site, 30);
        QFile::remove(site.Path("b.jpg"));
        WriteBytes(site.Path("web/logo.avif"), "x");
        site.updater.SetWebFormats({});
        site.view.log.clear();
        site.updater.PruneThumbs([](const QStringList&) { return true; });
        QCOMPARE(site.view.log.mid(1), (QStringList{"Removed thumbs/_thumb_b.avif", "Removed thumbs/_thumb_b.jpg",
                                                    "Removed thumbs/2x/_thumb_b.avif", "Removed thumbs/2x/_thumb_b.jpg",
                                                    "Removed web/b.jpg.avif", "Removed web/b.jpg.jpg",
                                                    "6 thumbnail(s) without a photo removed."}));
        for (const char* kept : {"thumbs/_thumb_a.avif", "thumbs/2x/_thumb_a.avif", "web/a.jpg.avif", "web/logo.avif"})
            QVERIFY2(QFile::exists(site.Path(kept)), kept);
    }

    // 2x thumbnails live in their own folder, so no name is reserved for them: a photo named
    // like another's 2x picture keeps its designed thumbnail name.
    // What the site publishes of a photo carries none of its EXIF (its GPS position, its
    // taken date), XMP or IPTC, in any format; the web copies keep its colour profile.
    void publishedPicturesCarryNoMetadataButTheProfile()
    {
        Site site;
        modExif::InitGdiPlus();
        const QByteArray profile(3000, 'p');
        const QByteArray photo = WithMetadata(LyingPhoto(6), [](Exiv2::Image& image) {
            SetGps(image, "47/1 22/1 0/1", "8/1 32/1 0/1");
            SetTaken(image, "2021:06:01 12:00:00", "+02:00");
            SetXmpCaption(image, "A caption in XMP");
            SetIptcCaption(image, "A caption in IPTC");
        });
        WriteBytes(site.Path("a.jpg"), WithIcc(photo, profile));
        QVERIFY(ReadBytes(site.Path("a.jpg")).contains("Exif\0\0") &&
                ReadBytes(site.Path("a.jpg")).contains("Photoshop 3.0"));
        site.updater.SetSharpThumbs(true);
        site.updater.SetWebSides({30, 60});
        site.updater.SetWebFormats(FurtherFormats);
        site.updater.GenerateMissingThumbs();
        QCOMPARE(site.updater.FailureCount(), 0);
        for (const char* jpeg :
             {"thumbs/_thumb_a.jpg", "thumbs/2x/_thumb_a.jpg", "web/a.jpg.jpg", "web/a.jpg.30w.jpg"}) {
            for (const QString& path :
                 {QString(jpeg), InFormat(jpeg, FurtherFormats[0]), InFormat(jpeg, FurtherFormats[1])}) {
                const QByteArray bytes = ReadBytes(site.Path(path));
                QVERIFY2(!bytes.isEmpty(), qPrintable(path));
                for (const QByteArray& mark : {QByteArray("Exif\0\0", 6), QByteArray("http://ns.adobe.com/xap/1.0/"),
                                               QByteArray("xmpmeta"), QByteArray("Photoshop 3.0"), QByteArray("8BIM"),
                                               QByteArray("A caption"), QByteArray("2021:06:01")})
                    QVERIFY2(!bytes.contains(mark), qPrintable(path + ": " + mark));
                const QByteArray kept =
                    path.endsWith(".jpg") ? ProfileOf(site.Path(path)) : Fixtures::Decode(bytes).IccProfile;
                QCOMPARE(kept, path.startsWith("web/") ? profile : QByteArray());
            }
        }
    }

    void sharpThumbsReserveNoName()
    {
        QCOMPARE(SiteRules::ThumbNames({"icon.png", "icon@2x.png", "b.jpg"}),
                 (QStringList{"_thumb_icon.jpg", "_thumb_icon@2x.jpg", "_thumb_b.jpg"}));
    }
};

QTEST_MAIN(TestPhotoOutputs)
#include "test_photo_outputs.moc"
