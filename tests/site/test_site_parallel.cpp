// SPDX-License-Identifier: GPL-2.0-or-later
// The thumbnail and orientation steps on a pool of workers: one worker and eight give the
// same log, list, progress and files, and a stop ends a step cleanly.

#include "SiteFixture.h"
#include "imaging/modExif.h"
#include "support/Metadata.h"
#include "support/Photos.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

#include <functional>

using Fixtures::Photo;

namespace {
const QByteArray Page = "<script>\r\n// ===== FILES:BEGIN\r\n// ===== FILES:END =====\r\n</script>\r\n";

// One file of a case: its name and bytes; "thumbs/..." names are put in place first.
struct Entry {
    QString Name;
    QByteArray Bytes;
};
using Entries = QList<Entry>;

// A recording view that hands each log line and counter ("count:11/60") to onEvent, which
// may ask the updater to stop.
struct StoppingView : RecordingView {
    std::function<void(const QString&)> onEvent;
    void AppendLog(const QString& line) override
    {
        RecordingView::AppendLog(line);
        if (onEvent)
            onEvent(line);
    }
    void SetProgressCount(const QString& text) override
    {
        RecordingView::SetProgressCount(text);
        if (onEvent)
            onEvent("count:" + text);
    }
};

// A site whose updater reports to a StoppingView.
struct StoppingSite {
    Site site;
    StoppingView view;
    SiteUpdater updater{view, site.templates};
    StoppingSite() { view.folder = site.folder; }
};

// What a run leaves: the view's record and every file of the site, by relative path.
struct Outcome {
    QStringList Log, List, Calls;
    QMap<QString, QByteArray> Files;
    int Failures = 0;
};

QMap<QString, QByteArray> SiteFiles(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // A record's identity of its photo differs between two sites of the same photos.
        static const QRegularExpression identity("(mtime-ns|inode)=-?[0-9]+\n");
        const QString bytes = QString::fromLatin1(ReadBytes(path)).replace(identity, "\\1=\n");
        files[QDir(folder).relativeFilePath(path)] = bytes.toLatin1();
    }
    return files;
}

void Populate(const Site& site, const Entries& entries)
{
    for (const Entry& entry : entries) {
        QDir().mkpath(QFileInfo(site.Path(entry.Name)).path());
        if (entry.Bytes == "<folder>")
            QDir().mkpath(site.Path(entry.Name));
        else
            WriteBytes(site.Path(entry.Name), entry.Bytes);
    }
}

Outcome RunAllWith(const Entries& entries, bool everyOutput, int workers, qint64 memoryMiB = MemoryBudget::DefaultMiB)
{
    Site site;
    Populate(site, entries);
    site.updater.SetWorkerCount(workers);
    site.updater.SetMemoryBudget(memoryMiB);
    site.updater.SetCaptions(true); // the photos' facts are read on the workers too
    site.updater.SetTakenOrder(true);
    if (everyOutput) { // every file a photo can have: 2x thumbnails, web copies of two sides, each in every format
        site.updater.SetSharpThumbs(true);
        site.updater.SetWebSides({64, 160});
        site.updater.SetWebFormats({OutputFormat::Kind::Webp, OutputFormat::Kind::Avif});
    }
    site.updater.RunAll();
    // Each run has its own folder; the log names it alike.
    const QStringList log = site.view.log.replaceInStrings(site.root.path(), "<root>");
    return {log, site.view.list, site.view.calls, SiteFiles(site.folder), site.updater.FailureCount()};
}

// Photos of different sizes, so workers finish out of list order.
Entries ManyPhotos(int count)
{
    Entries entries;
    for (int i = 0; i < count; ++i) {
        const int side = i % 5 == 0 ? 900 : 40 + i;
        entries.append({QStringLiteral("p%1.jpg").arg(i, 3, 10, QChar('0')),
                        Photo(side, side * 3 / 4, "JPG", std::uint16_t(i % 7 == 0 ? 6 : 1))});
    }
    return entries;
}
} // namespace

class TestSiteParallel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { modExif::InitGdiPlus(); } // before exiv2 writes the fixtures' XMP

    void oneAndEightWorkersAgree_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<bool>("everyOutput");
        const QByteArray jpeg = Photo(300, 200, "JPG", 3);
        const QByteArray png = Photo(120, 90, "PNG");
        QTest::newRow("many photos") << ManyPhotos(40) << false;
        QTest::newRow("every output in every format") << ManyPhotos(16) << true;
        QTest::newRow("shared base names")
            << Entries{{"a.jpg", jpeg}, {"a.png", png}, {"a.2019.jpeg", jpeg}, {"b.jpg", jpeg}, {"b.x.png", png}}
            << false;
        QTest::newRow("first of a shared name unreadable")
            << Entries{{"a.jpg", "no picture"}, {"a.png", png}, {"a.z.jpg", jpeg}, {"c.jpg", jpeg}} << false;
        QTest::newRow("unreadable and failed write") << Entries{{"a.jpg", jpeg},
                                                                {"b.jpg", "no picture"},
                                                                {"c.png", png},
                                                                {"d.jpg", jpeg},
                                                                {"thumbs/_thumb_d.jpg", "<folder>"},
                                                                {"e.jpg", jpeg}}
                                                     << false;
        QTest::newRow("all thumbnails present")
            << Entries{{"a.jpg", jpeg}, {"b.png", png}, {"thumbs/_thumb_a.jpg", "old"}, {"thumbs/_thumb_b.jpg", "old"}}
            << false;
        Entries described;
        for (int i = 0; i < 24; ++i)
            described.append({QStringLiteral("d%1.jpg").arg(i, 2, 10, QChar('0')),
                              Fixtures::WithMetadata(Photo(60 + i, 40), [i](Exiv2::Image& image) {
                                  Fixtures::SetXmpCaption(image, qPrintable(QStringLiteral("Caption %1").arg(i)));
                                  Fixtures::SetTaken(
                                      image,
                                      qPrintable(QStringLiteral("2020:01:%1 10:00:00").arg(28 - i, 2, 10, QChar('0'))));
                                  if (i % 3 == 0)
                                      Fixtures::SetGps(image, "47/1 22/1 0/1", "8/1 32/1 0/1");
                              })});
        QTest::newRow("captions, dates and positions") << described << false;
        QTest::newRow("thumbs folder cannot be made")
            << Entries{{"a.jpg", jpeg}, {"b.png", png}, {"thumbs", "file"}} << false;
    }
    void oneAndEightWorkersAgree()
    {
        QFETCH(Entries, entries);
        QFETCH(bool, everyOutput);
        for (const QString page : {"index.html", "slideshow.html"})
            entries.append({page, Page});
        const Outcome one = RunAllWith(entries, everyOutput, 1);
        // Eight workers, and eight whose budget lets each photo run only alone.
        for (const Outcome& eight : {RunAllWith(entries, everyOutput, 8), RunAllWith(entries, everyOutput, 8, 1)}) {
            QCOMPARE(eight.Log, one.Log);
            QCOMPARE(eight.List, one.List);
            QCOMPARE(eight.Calls, one.Calls);
            QCOMPARE(eight.Files.keys(), one.Files.keys());
            QVERIFY(eight.Files == one.Files);
            QCOMPARE(eight.Failures, one.Failures);
        }
        QCOMPARE(one.Log.last(), QString("----- Run All complete -----"));
    }

    void stopEndsThumbsAfterThePhotosInFlight()
    {
        StoppingSite stopping;
        Site& site = stopping.site;
        StoppingView& view = stopping.view;
        SiteUpdater& updater = stopping.updater; // named, as lambdas may not capture a structured binding
        Populate(site, ManyPhotos(60));
        updater.SetWorkerCount(2);
        view.onEvent = [&](const QString& line) {
            if (line == "Making thumb for: p003")
                updater.RequestStop();
        };
        updater.RunAll();
        const QStringList made = view.log.filter("Making thumb for: ");
        QVERIFY2(made.size() >= 4 && made.size() <= 4 + 2 * 2, qPrintable(view.log.join('\n')));
        QCOMPARE(view.log.last(), QStringLiteral("Stopped after %1 of 60 photos.").arg(made.size()));
        QCOMPARE(view.log.filter("Stopped").size(), 1);
        // Every thumbnail there is whole and logged (a photo the stop ended inside is neither);
        // nothing else was left in the folder.
        const QStringList thumbs = QDir(site.Path("thumbs")).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(thumbs.size(), made.size());
        for (qsizetype i = 0; i < made.size(); ++i) {
            QCOMPARE(thumbs[i], "_thumb_" + made[i].section(": ", 1) + ".jpg");
            QVERIFY(!QImage(site.Path("thumbs/" + thumbs[i])).isNull());
        }
        QVERIFY(!QFile::exists(site.Path("orientations.js")));
        QCOMPARE(view.count, QString());
        QCOMPARE(updater.FailureCount(), 0);
    }

    void stopLeavesOrientationsUntouched()
    {
        StoppingSite stopping;
        Site& site = stopping.site;
        StoppingView& view = stopping.view;
        SiteUpdater& updater = stopping.updater; // named, as lambdas may not capture a structured binding
        Populate(site, ManyPhotos(60));
        WriteBytes(site.Path("orientations.js"), "old");
        updater.SetWorkerCount(3);
        QVERIFY(updater.ScanFolder());
        view.onEvent = [&](const QString& event) {
            if (event == "count:11/60")
                updater.RequestStop();
        };
        updater.UpdateOrientations();
        bool ok = false;
        const int done = view.log.last().section(' ', 2, 2).toInt(&ok);
        QVERIFY2(ok && done >= 11 && done <= 11 + 2 * 3, qPrintable(view.log.last()));
        QCOMPARE(view.log.last(), QStringLiteral("Stopped after %1 of 60 photos.").arg(done));
        QCOMPARE(ReadBytes(site.Path("orientations.js")), QByteArray("old"));
        QCOMPARE(view.count, QString());
        // The step after it does not start, and the stop is not logged twice.
        QVERIFY(updater.StopBefore("Update FILES Arrays"));
        QCOMPARE(view.log.filter("Stopped").size(), 1);
        updater.ClearStop();
        view.onEvent = {};
        updater.UpdateOrientations();
        QCOMPARE(view.log.last(), QString("orientations.js updated - 9 of 60 need rotation."));
    }

    void stopBetweenStepsSaysWhichStepDidNotStart()
    {
        StoppingSite stopping;
        Site& site = stopping.site;
        StoppingView& view = stopping.view;
        SiteUpdater& updater = stopping.updater; // named, as lambdas may not capture a structured binding
        Populate(site, {{"a.jpg", Photo(20, 20)}});
        updater.GenerateMissingThumbs();
        view.log.clear();
        view.onEvent = [&](const QString& line) {
            if (line.startsWith("No missing thumbnails"))
                updater.RequestStop();
        };
        updater.RunAll();
        QCOMPARE(view.log,
                 (QStringList{"1 image(s) found, 0 missing thumb(s).", "No missing thumbnails - nothing to generate.",
                              "Stopped before Update orientations.js."}));
    }
};

QTEST_MAIN(TestSiteParallel)
#include "test_site_parallel.moc"
