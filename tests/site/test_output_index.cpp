// SPDX-License-Identifier: GPL-2.0-or-later
// The index of what each output held: a current output is not opened again, one changed in
// place within the index's own timestamp is read again, and a damaged index file is no index.
// With it the everyday run lists each folder once and looks at each file once.

#include "RecordingView.h"
#include "site/OutputIndex.h"
#include "site/SiteUpdater.h"
#include "support/FaultDisk.h"
#include "support/Files.h"
#include "support/Photos.h"
#include "util/fso.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Fixtures::Photo;

namespace {
struct IndexedSite {
    QTemporaryDir root;
    QString folder = root.filePath("site");
    FaultDisk disk;
    RecordingView view;
    std::optional<SiteUpdater> updater;
    explicit IndexedSite(int photos)
    {
        QDir().mkpath(folder);
        for (int i = 0; i < photos; ++i)
            WriteBytes(Path(QString("p%1.jpg").arg(i)), Photo(60, 40));
        view.folder = folder;
    }
    QString Path(const QString& name) const { return folder + "/" + name; }
    /// The thumbnail step's run, as a new process would make it; its log.
    QStringList MakeThumbs()
    {
        view.log.clear();
        updater.reset();
        updater.emplace(view, root.filePath("templates"), disk);
        updater->GenerateMissingThumbs();
        return view.log;
    }
    /// Run All as a new process would make it; its log.
    QStringList RunAll()
    {
        view.log.clear();
        updater.reset();
        updater.emplace(view, root.filePath("templates"), disk);
        updater->RunAll();
        return view.log;
    }
    /// Where the index of thumbs/ lives: the user's cache, named after the site folder.
    QString ThumbsIndexPath() const
    {
        struct stat info {};
        ::stat(fso::EncodePath(folder).constData(), &info);
        return qEnvironmentVariable("XDG_CACHE_HOME") +
               QString("/quillfen/outputs/%1-%2-1").arg(quint64(info.st_dev)).arg(quint64(info.st_ino));
    }
};

struct timespec MtimeOf(const QString& path)
{
    struct stat info {};
    ::stat(fso::EncodePath(path).constData(), &info);
    return info.st_mtim;
}

void SetMtime(const QString& path, struct timespec mtime)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, mtime};
    QCOMPARE(::utimensat(AT_FDCWD, fso::EncodePath(path).constData(), times, 0), 0);
}

OutputIndex::Entry SomeEntry()
{
    return {{1234, 1700000000123456789, 42},
            {OutputRecord::Record{"p.jpg", {10, 20, 30}, 6, OutputRecord::Role::Thumb, 200, 150}}};
}
} // namespace

class TestOutputIndex : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(!qEnvironmentVariableIsEmpty("XDG_CACHE_HOME")); }

    // Once the index knows them, a run opens none of the current thumbnails.
    void currentThumbnailsAreNotOpened()
    {
        IndexedSite site(12);
        QVERIFY(site.MakeThumbs().contains("12 thumbnail(s) generated."));
        site.MakeThumbs(); // notes again what the first run's index could not yet trust
        const int opens = site.disk.Calls(FaultDisk::Op::Open);
        QVERIFY(site.MakeThumbs().contains("No missing thumbnails - nothing to generate."));
        QVERIFY2(site.disk.Calls(FaultDisk::Op::Open) - opens < 12,
                 qPrintable(QString::number(site.disk.Calls(FaultDisk::Op::Open) - opens)));
    }

    // A thumbnail cut in place, keeping its size and mtime, within the timestamp the index was
    // written in: its stat equals the entry, yet it is read again, seen torn and made again.
    void outputChangedWithinTheIndexTimestampIsReadAgain()
    {
        IndexedSite site(1);
        QVERIFY(site.MakeThumbs().contains("1 thumbnail(s) generated."));
        const QString thumb = site.Path("thumbs/_thumb_p0.jpg");
        const struct timespec written = MtimeOf(thumb);
        QFile file(thumb);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(file.size() - 2));
        QCOMPARE(file.write(QByteArray(2, '\0')), 2);
        file.close();
        SetMtime(thumb, written);
        QVERIFY(QFile::exists(site.ThumbsIndexPath()));
        SetMtime(site.ThumbsIndexPath(), written);
        QVERIFY2(site.MakeThumbs().contains("1 thumbnail(s) generated."), qPrintable(site.view.log.join('\n')));
        QVERIFY(!QImage(thumb).isNull());
    }

    // A run with nothing to make costs one listing of the site folder and one of thumbs/, and
    // one stat of each photo and of each thumbnail: twelve more photos cost 24 more stats.
    void everydayRunListsEachFolderOnceAndStatsEachFileOnce()
    {
        QList<int> stats;
        for (const int photos : {1, 13}) {
            IndexedSite site(photos);
            for (const QString page : {"index.html", "slideshow.html"})
                WriteBytes(site.Path(page), "// ===== FILES:BEGIN\r\n// ===== FILES:END =====\r\n");
            site.RunAll();
            site.RunAll(); // notes again what the first run's index could not yet trust
            const int lists = site.disk.Calls(FaultDisk::Op::List),
                      statsBefore = site.disk.Calls(FaultDisk::Op::StatAt);
            QVERIFY2(site.RunAll().contains("No missing thumbnails - nothing to generate."),
                     qPrintable(site.view.log.join('\n')));
            QCOMPARE(site.disk.Calls(FaultDisk::Op::List) - lists, 2);
            stats << site.disk.Calls(FaultDisk::Op::StatAt) - statsBefore;
        }
        QCOMPARE(stats[1] - stats[0], 2 * 12);
    }

    void damagedIndexIsNoIndex_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QHash<QByteArray, OutputIndex::Entry> entries{{"_thumb_p.jpg", SomeEntry()}};
        const QByteArray whole = OutputIndex::Encode(entries);
        QByteArray flipped = whole;
        flipped[whole.size() / 2] = char(flipped[whole.size() / 2] ^ 1);
        QTest::newRow("cut short") << whole.chopped(1);
        QTest::newRow("a byte changed") << flipped;
        QTest::newRow("another header") << QByteArray("x" + whole.mid(1));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("a name with a slash") << OutputIndex::Encode({{"../_thumb_p.jpg", SomeEntry()}});
        QTest::newRow("a dot name") << OutputIndex::Encode({{"..", SomeEntry()}});
    }
    void damagedIndexIsNoIndex()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(OutputIndex::Decode(bytes), std::nullopt);
    }

    // A whole index whose one record does not read (a name with a slash) keeps its other entries:
    // that output alone is read again.
    void entryWhoseRecordDoesNotReadIsUnseen()
    {
        OutputIndex::Entry bad = SomeEntry();
        bad.What.Record->Photo = "a/p.jpg";
        const QHash<QByteArray, OutputIndex::Entry> entries{{"_thumb_p.jpg", SomeEntry()}, {"_thumb_q.jpg", bad}};
        QTemporaryDir folder;
        WriteBytes(folder.filePath("index"), OutputIndex::Encode(entries));
        const int fd = ::open(fso::EncodePath(folder.path()).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(fd >= 0);
        OutputIndex index;
        index.Load(Disk::Real(), fd, "index");
        const auto found = index.Find("_thumb_p.jpg", SomeEntry().Stat);
        QVERIFY(found);
        QCOMPARE(found->Record, SomeEntry().What.Record);
        QVERIFY(!index.Find("_thumb_q.jpg", bad.Stat));
        QCOMPARE(OutputIndex::Decode(OutputIndex::Encode(entries))->keys(), QList<QByteArray>{"_thumb_p.jpg"});
        ::close(fd);
    }

    void entriesReadBackAsWritten()
    {
        const QHash<QByteArray, OutputIndex::Entry> entries{{"_thumb_p.jpg", SomeEntry()},
                                                            {"plain.jpg", {{5, 6, 7}, {std::nullopt}}},
                                                            {QByteArray(255, 'n'), SomeEntry()}};
        QCOMPARE(OutputIndex::Decode(OutputIndex::Encode(entries)), std::optional(entries));
    }
};

QTEST_GUILESS_MAIN(TestOutputIndex)
#include "test_output_index.moc"
