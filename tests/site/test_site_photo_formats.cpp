// SPDX-License-Identifier: GPL-2.0-or-later
// HEIC/HEIF, WebP and AVIF photos on a site: without --formats the site is handled exactly as
// before; with it they are listed, get JPEG thumbnails (upright from the container's turn,
// never in orientations.js), HEIC photos their web copy, and prune keeps those copies.

#include "SiteFixture.h"
#include "imaging/OutputFormat.h"
#include "site/OutputRecord.h"
#include "site/SiteRules.h"
#include "support/Decoded.h"
#include "support/ModernPhotos.h"
#include "support/Photos.h"

#include <QDirIterator>
#include <QTest>

using namespace Fixtures;

namespace {
const ImageFormats AllFurther{ImageFormat::Heif, ImageFormat::Webp, ImageFormat::Avif};
const Rgba Red{255, 0, 0};

PixelFn QuadrantsOf(int width, int height)
{
    return [=](int x, int y) { return Quadrants(x, y, width, height); };
}

// A phone's HEIC: 96 x 64 stored, shown turned 90 degrees clockwise (irot), its EXIF saying
// orientation 6 as well.
QByteArray PhoneHeic()
{
    return Heic(96, 64, QuadrantsOf(96, 64), 6, {}, 6);
}

// One photo in each further format (two named as HEIF is), and a HEIC named as a JPEG.
void WriteFurtherPhotos(const Site& site)
{
    WriteBytes(site.Path("c.heic"), PhoneHeic());
    WriteBytes(site.Path("d.webp"), Webp(40, 30, Plain({10, 200, 30})));
    WriteBytes(site.Path("e.avif"), Avif(40, 30, Plain({10, 30, 200})));
    WriteBytes(site.Path("f.HEIF"), ReadBytes(QStringLiteral(QUILLFEN_IMAGING_TEST_DATA "/colors-no-alpha.heic")));
}

void WriteClassicPhotos(const Site& site)
{
    WriteBytes(site.Path("a.jpg"), Photo(50, 40));
    WriteBytes(site.Path("b.png"), Photo(30, 20, "PNG"));
    WriteBytes(site.Path("g.jpg"), Heic(32, 32, Plain(Red))); // a HEIC by its bytes
}

// Every file under the site folder but the photos, by its path in the site.
QStringList OutputFiles(const Site& site)
{
    QStringList files;
    QDirIterator it(site.folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir(site.folder).relativeFilePath(it.next());
        if (!path.contains(u'/') && SiteRules::IsImageFile(path, AllFurther))
            continue;
        files << path;
    }
    files.sort();
    return files;
}

QStringList LogWithoutFolder(const Site& site)
{
    QStringList log = site.view.log;
    return log.replaceInStrings(site.root.path(), QStringLiteral("ROOT"));
}

std::optional<OutputRecord::Record> RecordOf(const QString& path)
{
    const QByteArray bytes = ReadBytes(path);
    const auto read = [&](qint64 offset, qint64 length, QByteArray* out) {
        *out = bytes.mid(offset, length);
        return true;
    };
    return OutputRecord::Decode(OutputFormat::Inspect(OutputFormat::OfName(path), bytes.size(), read).Comment);
}
} // namespace

class TestSitePhotoFormats : public QObject {
    Q_OBJECT

private slots:
    // Without the option a site holding every format gives the log, list and files of the same
    // site without them: the further photos are not listed, and a HEIC named .jpg fails to
    // load as it always did.
    void withoutTheOptionNothingChanges()
    {
        Site plain, mixed;
        WriteClassicPhotos(plain);
        WriteClassicPhotos(mixed);
        WriteFurtherPhotos(mixed);
        for (Site* site : {&plain, &mixed}) {
            site->updater.SetWebSide(64);
            site->updater.RunAll();
            site->updater.PruneThumbs([](const QStringList&) { return true; });
        }
        QCOMPARE(LogWithoutFolder(mixed), LogWithoutFolder(plain));
        QCOMPARE(mixed.view.list, plain.view.list);
        QCOMPARE(OutputFiles(mixed), OutputFiles(plain));
        QVERIFY(plain.view.log.contains("  FAILED to load g.jpg"));
        QVERIFY(plain.view.log.contains("3 image(s) found, 3 missing thumb(s)."));
    }

    // With the option every photo is listed in the designed order and gets its thumbnail; the
    // HEIC photos (and only they) get a web copy at the default side, which alone does not make
    // the pages look for web copies of the others.
    void withTheOptionEveryPhotoGetsItsFiles()
    {
        Site site;
        WriteClassicPhotos(site);
        WriteFurtherPhotos(site);
        site.updater.SetPhotoFormats(AllFurther);
        site.updater.RunAll();
        QVERIFY2(site.view.log.filter("  FAILED").isEmpty(), qPrintable(site.view.log.join(u'\n')));
        QCOMPARE(site.view.list, (QStringList{"a.jpg", "b.png", "c.heic", "d.webp", "e.avif", "f.HEIF", "g.jpg"}));
        QVERIFY(site.view.log.contains("7 thumbnail(s) generated."));
        QVERIFY(site.view.log.contains("0 2x thumb(s) and 2 web copy(ies) written."));
        QCOMPARE(OutputFiles(site).filter("web/"), (QStringList{"web/c.heic.jpg", "web/f.HEIF.jpg"}));
        QCOMPARE(Decode(ReadBytes(site.Path("thumbs/_thumb_d.jpg"))).Width, 40);
        QCOMPARE(Decode(ReadBytes(site.Path("web/f.HEIF.jpg"))).Width, 64); // never enlarged
        const QByteArray extras = ReadBytes(site.Path("extras.js"));
        QVERIFY(extras == "<missing>" || extras.contains("webCopies: false"));
    }

    // A phone's HEIC comes out upright from the container's turn: its thumbnail and web copy
    // are drawn from the pixels as decoded, its records say orientation 1, and orientations.js
    // never lists it, whatever its EXIF says.
    void aPhonesHeicIsUprightAndNeverTurnedAgain()
    {
        Site site;
        WriteBytes(site.Path("c.heic"), PhoneHeic());
        WriteBytes(site.Path("lying.jpg"), Photo(40, 30, "JPG", 6));
        site.updater.SetPhotoFormats({ImageFormat::Heif});
        site.updater.RunAll();
        for (const QString& output : {QStringLiteral("thumbs/_thumb_c.jpg"), QStringLiteral("web/c.heic.jpg")}) {
            const Picture drawn = Decode(ReadBytes(site.Path(output)));
            QCOMPARE(QSize(drawn.Width, drawn.Height), QSize(64, 96));
            QVERIFY(Near(drawn.At(drawn.Width - 4, 3), Red, 40)); // red at the top right, as shown
            QCOMPARE(RecordOf(site.Path(output)).value().Orientation, 1);
        }
        const QByteArray orientations = ReadBytes(site.Path("orientations.js"));
        QVERIFY(orientations.contains("\"lying.jpg\": 6"));
        QVERIFY(!orientations.contains("c.heic"));
    }

    // With --web the HEIC copy takes the sides asked for, like every photo's.
    void withWebCopiesTheHeicCopyTakesTheirSides()
    {
        Site site;
        WriteBytes(site.Path("c.heic"), PhoneHeic());
        WriteBytes(site.Path("a.jpg"), Photo(50, 40));
        site.updater.SetPhotoFormats({ImageFormat::Heif});
        site.updater.SetWebSides({24, 48});
        site.updater.GenerateMissingThumbs();
        const Picture largest = Decode(ReadBytes(site.Path("web/c.heic.jpg")));
        QCOMPARE(QSize(largest.Width, largest.Height), QSize(32, 48));
        QCOMPARE(Decode(ReadBytes(site.Path("web/c.heic.24w.jpg"))).Height, 24);
        QVERIFY(QFile::exists(site.Path("web/a.jpg.jpg")));
        QVERIFY(ReadBytes(site.Path("extras.js")).contains("webCopies: true"));
    }

    // Prune keeps a HEIC photo's web copy while the photo is there, and takes it with the photo.
    void pruneKeepsTheHeicCopyWhileItsPhotoIsThere()
    {
        Site site;
        WriteBytes(site.Path("c.heic"), PhoneHeic());
        WriteBytes(site.Path("a.jpg"), Photo(50, 40));
        site.updater.SetPhotoFormats({ImageFormat::Heif});
        site.updater.GenerateMissingThumbs();
        site.updater.PruneThumbs([](const QStringList&) { return true; });
        QVERIFY(site.view.log.contains("No thumbnails without a photo."));
        QVERIFY(QFile::exists(site.Path("web/c.heic.jpg")));
        QVERIFY(QFile::remove(site.Path("c.heic")));
        site.updater.PruneThumbs([](const QStringList&) { return true; });
        QVERIFY(site.view.log.contains("Removed web/c.heic.jpg"));
        QVERIFY(site.view.log.contains("Removed thumbs/_thumb_c.jpg"));
        QVERIFY(QFile::exists(site.Path("thumbs/_thumb_a.jpg")));
    }

    // Damaged and cut-short photos of the further formats fail with the designed line (and the
    // reason when there is one); the others are made.
    void damagedPhotosFailAsJpegsDo()
    {
        Site site;
        const QByteArray heic = Heic(256, 192, [](int x, int y) { return Rgba{x % 256, y % 256, (x * y) % 256}; });
        WriteBytes(site.Path("cut.heic"), heic.left(heic.size() * 2 / 3));
        WriteBytes(site.Path("garbage.webp"), QByteArray("RIFF\x20\0\0\0WEBPVP8 ", 16) + QByteArray(64, 'x'));
        WriteBytes(site.Path("fine.avif"), Avif(16, 16, Plain(Red)));
        site.updater.SetPhotoFormats(AllFurther);
        site.updater.GenerateMissingThumbs();
        QVERIFY(site.view.log.contains("  FAILED to load cut.heic: the file ends early"));
        QVERIFY(site.view.log.contains("  FAILED to load garbage.webp"));
        QVERIFY(site.view.log.contains("1 thumbnail(s) generated, 2 failed."));
    }
};

QTEST_GUILESS_MAIN(TestSitePhotoFormats)
#include "test_site_photo_formats.moc"
