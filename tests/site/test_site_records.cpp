// SPDX-License-Identifier: GPL-2.0-or-later
// Every output records the photo it was made from: refresh, adoption and prune decide by
// comparing those records for equality, never by clock order, and a torn or half-made file
// counts as missing.

#include "SiteFixture.h"
#include "site/OutputRecord.h"
#include "support/Photos.h"
#include "util/fso.h"

#include <QImage>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using Fixtures::Photo;
using Fixtures::Rgba;

namespace {
// Sets the file's modification time to now + seconds.
void Touch(const QString& path, qint64 seconds)
{
    const timespec when{::time(nullptr) + seconds, 0};
    const timespec times[2] = {when, when};
    QCOMPARE(::utimensat(AT_FDCWD, fso::EncodePath(path).constData(), times, 0), 0);
}

// The colour in the middle of a picture file.
QColor Middle(const QString& path)
{
    const QImage image(path);
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

bool Near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}

QStringList Made(const RecordingView& view)
{
    return view.log.filter("Making ");
}

const Rgba Red{220, 20, 20}, Blue{20, 20, 220};
} // namespace

class TestSiteRecords : public QObject {
    Q_OBJECT

private slots:
    // What refresh (and watching, which remakes edited photos only) remakes after a change.
    void remakesFollowTheRecordNotTheClock_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<bool>("remakeEdited");
        QTest::addColumn<QStringList>("remade");
        const QStringList none, a{"Making thumb for: a"}, both{"Making thumb for: a", "Making thumb for: b"};
        QTest::newRow("nothing changed") << "none" << true << false << none;
        QTest::newRow("photo dated in the future") << "future photo" << true << false << none;
        QTest::newRow("thumbnail dated in the future, photo edited") << "future thumb, edit" << true << false << a;
        QTest::newRow("edited in place, refresh") << "edit" << true << false << a;
        QTest::newRow("edited in place, no option") << "edit" << false << false << none;
        QTest::newRow("edited in place, watching") << "edit" << false << true << a;
        QTest::newRow("swapped with mv") << "swap" << true << false << both;
        QTest::newRow("another box, refresh")
            << "box" << true << false << QStringList{"Making thumb for: a", "Making thumb for: b"};
        QTest::newRow("another box, watching") << "box" << false << true << none;
    }
    void remakesFollowTheRecordNotTheClock()
    {
        QFETCH(QString, change);
        QFETCH(bool, refresh);
        QFETCH(bool, remakeEdited);
        QFETCH(QStringList, remade);
        Site site;
        site.view.width = site.view.height = "40";
        WriteBytes(site.Path("a.jpg"), Photo(80, 60, "JPG", {}, Red));
        WriteBytes(site.Path("b.jpg"), Photo(80, 60, "JPG", {}, Blue));
        if (change == u"future photo")
            Touch(site.Path("a.jpg"), qint64(365) * 86400);
        site.updater.GenerateMissingThumbs();
        if (change.startsWith(u"future thumb"))
            Touch(site.Path("thumbs/_thumb_a.jpg"), qint64(365) * 86400);
        if (change.endsWith(u"edit")) // same size, other pixels, a later time
            WriteBytes(site.Path("a.jpg"), Photo(80, 60, "JPG", {}, Blue)), Touch(site.Path("a.jpg"), 5);
        if (change == u"swap") {
            QVERIFY(QFile::rename(site.Path("a.jpg"), site.Path("t.jpg")));
            QVERIFY(QFile::rename(site.Path("b.jpg"), site.Path("a.jpg")));
            QVERIFY(QFile::rename(site.Path("t.jpg"), site.Path("b.jpg")));
        }
        if (change == u"box")
            site.view.width = "30";
        site.updater.SetRefresh(refresh);
        site.updater.SetRemakeEdited(remakeEdited);
        site.view.log.clear();
        site.updater.GenerateMissingThumbs();
        QCOMPARE(Made(site.view), remade);
        site.view.log.clear();
        site.updater.GenerateMissingThumbs(); // once remade, a file is current
        QCOMPARE(Made(site.view), QStringList());
        if (change == u"swap") {
            QVERIFY(Near(Middle(site.Path("thumbs/_thumb_a.jpg")), QColor(Blue.R, Blue.G, Blue.B)));
            QVERIFY(Near(Middle(site.Path("thumbs/_thumb_b.jpg")), QColor(Red.R, Red.G, Red.B)));
        }
    }

    // A torn thumbnail (a crash cut it) or one of another photo counts as missing.
    void tornOrForeignThumbnailsAreRemade_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("empty") << "empty";
        QTest::newRow("cut in half") << "cut";
        QTest::newRow("another photo's") << "foreign";
    }
    void tornOrForeignThumbnailsAreRemade()
    {
        QFETCH(QString, damage);
        Site site;
        WriteBytes(site.Path("a.jpg"), Photo(80, 60, "JPG", {}, Red));
        WriteBytes(site.Path("b.jpg"), Photo(80, 60, "JPG", {}, Blue));
        site.updater.GenerateMissingThumbs();
        const QString thumb = site.Path("thumbs/_thumb_a.jpg");
        const QByteArray whole = ReadBytes(thumb);
        if (damage == u"empty")
            WriteBytes(thumb, "");
        else if (damage == u"cut")
            WriteBytes(thumb, whole.left(whole.size() / 2));
        else
            QVERIFY(QFile::remove(thumb) && QFile::copy(site.Path("thumbs/_thumb_b.jpg"), thumb));
        site.view.log.clear();
        site.updater.GenerateMissingThumbs();
        QCOMPARE(Made(site.view), QStringList{"Making thumb for: a"});
        QVERIFY(Near(Middle(thumb), QColor(Red.R, Red.G, Red.B)));
    }

    // A thumbnail an older version made (no record) keeps its designed meaning: the plain name
    // of its photo, never another photo's 2x picture; refresh gives it a record once.
    void filesWithoutARecordKeepTheirDesignedMeaning()
    {
        Site site;
        WriteBytes(site.Path("x.jpg"), Photo(80, 60, "JPG", {}, Red));
        WriteBytes(site.Path("x@2x.jpg"), Photo(80, 60, "JPG", {}, Blue));
        QDir().mkpath(site.Path("thumbs"));
        const QByteArray old = Photo(40, 30, "JPG", {}, Blue); // as the design made it: no record
        WriteBytes(site.Path("thumbs/_thumb_x@2x.jpg"), old);
        WriteBytes(site.Path("thumbs/_thumb_x.jpg"), Photo(40, 30, "JPG", {}, Red));
        site.updater.SetSharpThumbs(true);
        site.updater.GenerateMissingThumbs();
        QCOMPARE(ReadBytes(site.Path("thumbs/_thumb_x@2x.jpg")), old);
        QVERIFY(Near(Middle(site.Path("thumbs/2x/_thumb_x.jpg")), QColor(Red.R, Red.G, Red.B)));
        QVERIFY(Near(Middle(site.Path("thumbs/2x/_thumb_x@2x.jpg")), QColor(Blue.R, Blue.G, Blue.B)));
        QCOMPARE(Made(site.view), (QStringList{"Making 2x thumb for: x", "Making 2x thumb for: x@2x"}));
        site.updater.SetRefresh(true);
        site.view.log.clear();
        site.updater.GenerateMissingThumbs();
        QCOMPARE(Made(site.view),
                 (QStringList{"Making thumb for: x (and 2x thumb)", "Making thumb for: x@2x (and 2x thumb)"}));
    }

    // A scan is a run of its own: a photo edited after it and before the next step is seen
    // as edited then, and refresh remakes its thumbnail from what the photo is now.
    void photoEditedAfterAScanIsSeenByTheNextStep()
    {
        Site site;
        WriteBytes(site.Path("a.jpg"), Photo(80, 60, "JPG", {}, Red));
        site.updater.GenerateMissingThumbs();
        site.updater.SetRefresh(true);
        QVERIFY(site.updater.ScanFolder());
        WriteBytes(site.Path("a.jpg"), Photo(80, 60, "JPG", {}, Blue));
        site.view.log.clear();
        site.updater.GenerateMissingThumbs();
        QCOMPARE(Made(site.view), QStringList{"Making thumb for: a"});
        QVERIFY(Near(Middle(site.Path("thumbs/_thumb_a.jpg")), QColor(Blue.R, Blue.G, Blue.B)));
    }

    // Prune removes what a gone photo's record names and, without a record, what the name
    // rule says; a file recording a current photo always stays.
    void pruneDecidesByTheRecord()
    {
        Site site;
        WriteBytes(site.Path("a.jpg"), Photo(40, 30));
        WriteBytes(site.Path("gone.jpg"), Photo(40, 30));
        site.updater.GenerateMissingThumbs();
        QVERIFY(QFile::copy(site.Path("thumbs/_thumb_a.jpg"), site.Path("thumbs/_thumb_a.jpg~7.jpg")));
        WriteBytes(site.Path("thumbs/_thumb_old.jpg"), Photo(8, 8)); // no record, no photo
        QVERIFY(QFile::remove(site.Path("gone.jpg")));
        site.updater.PruneThumbs([](const QStringList&) { return true; });
        QCOMPARE(site.view.log.filter("Removed "),
                 (QStringList{"Removed thumbs/_thumb_gone.jpg", "Removed thumbs/_thumb_old.jpg"}));
        QVERIFY(QFile::exists(site.Path("thumbs/_thumb_a.jpg~7.jpg")));
    }

    // A photo cut short (still being copied) is a load failure: nothing is made from the
    // part that is there, and the next run makes every file from the whole photo.
    void photoCutShortWritesNothingUntilItIsWhole()
    {
        Site site;
        const QByteArray whole = Photo(400, 300, "JPG", {}, Red);
        WriteBytes(site.Path("a.jpg"), whole.left(whole.size() * 2 / 3));
        site.updater.SetSharpThumbs(true);
        site.updater.SetWebSide(100);
        site.updater.GenerateMissingThumbs();
        QVERIFY(site.view.log.contains("  FAILED to load a.jpg: the file ends early"));
        for (const char* file : {"thumbs/_thumb_a.jpg", "thumbs/2x/_thumb_a.jpg", "web/a.jpg.jpg"})
            QVERIFY2(!QFile::exists(site.Path(file)), file);
        WriteBytes(site.Path("a.jpg"), whole);
        site.updater.GenerateMissingThumbs();
        for (const char* file : {"thumbs/_thumb_a.jpg", "thumbs/2x/_thumb_a.jpg", "web/a.jpg.jpg"})
            QVERIFY2(Near(Middle(site.Path(file)), QColor(Red.R, Red.G, Red.B)), file);
    }

    // The record reads back as written; anything not of its exact form is no record.
    void recordsReadBackExactly_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        const OutputRecord::Record record{fso::DecodeName("caf\xe9\n.jpg"), {123, -5, 77}, 6,
                                          OutputRecord::Role::Web,          2048,          2048};
        const QByteArray text = OutputRecord::Encode(record);
        QTest::newRow("as written") << text << true;
        QTest::newRow("cut") << text.chopped(3) << false;
        QTest::newRow("name with a slash") << QByteArray(text).replace("photo=caf", "photo=..%2Fcaf") << false;
        QTest::newRow("name with NUL") << QByteArray(text).replace("photo=caf", "photo=%00caf") << false;
        QTest::newRow("orientation 9") << QByteArray(text).replace("orientation=6", "orientation=9") << false;
        QTest::newRow("unknown role") << QByteArray(text).replace("role=web", "role=big") << false;
        QTest::newRow("box not a number") << QByteArray(text).replace("box=2048x", "box=2048y") << false;
        QTest::newRow("extra line") << text + "more=1\n" << false;
        QTest::newRow("box of three sides") << QByteArray(text).replace("x2048\n", "x2048x1\n") << false;
        QTest::newRow("key run on") << QByteArray(text).replace("size=", "sizes=") << false;
        QTest::newRow("lines swapped") << QByteArray(text).replace("size=123\nmtime-ns=-5", "mtime-ns=-5\nsize=123")
                                       << false;
        QTest::newRow("blank line inside") << QByteArray(text).replace("\nrole=", "\n\nrole=") << false;
    }
    void recordsReadBackExactly()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        const auto record = OutputRecord::Decode(text);
        QCOMPARE(record.has_value(), valid);
        if (valid)
            QCOMPARE(OutputRecord::Encode(*record), text);
    }
};

QTEST_GUILESS_MAIN(TestSiteRecords)
#include "test_site_records.moc"
