// SPDX-License-Identifier: GPL-2.0-or-later
// The steps against awkward files and names: names that are not UTF-8, links to fifos,
// dangling or hard-linked pages, and left-over temporary files.

#include "SiteFixture.h"
#include "support/Photos.h"
#include "util/fso.h"

#include <QScopeGuard>
#include <QTest>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Fixtures::Photo;

namespace {
// The updater writes its list between the two FILES markers. The CRLF line ends matter, since a
// test below expects the inserted lines to end the same way.
const QByteArray Page = "<script>\r\n// ===== FILES:BEGIN\r\n// ===== FILES:END =====\r\n</script>\r\n";

// A failed QVERIFY here returns only from this helper: the failure is recorded, but the calling
// test carries on.
void Put(const Site& site, const QString& name, const QByteArray& bytes)
{
    QVERIFY(fso::WriteFileAtomically(site.Path(name), bytes));
}

// Unlike stat, lstat does not follow links, so a dangling link counts as present. Any lstat error
// reads as absent.
bool RawExists(const QString& path)
{
    struct stat st {};
    return ::lstat(fso::EncodePath(path).constData(), &st) == 0;
}
} // namespace

class TestSiteFiles : public QObject {
    Q_OBJECT

private slots:
    void photoNamedInLatin1GetsThumbButStaysOffThePages()
    {
        // Declared before the guard, so it is destroyed after it and its root path is still valid
        // when the guard runs.
        Site site;
        // QTemporaryDir cannot remove names that are not UTF-8; the file system library can.
        const auto cleanup = qScopeGuard([&] { std::filesystem::remove_all(site.root.path().toStdString()); });
        // Byte 0xE9 opens a three-byte UTF-8 sequence that the dot breaks off, and 0xFF can never
        // occur in UTF-8.
        const QString latin1 = fso::DecodeName("caf\xe9.jpg"), lone = fso::DecodeName("\xff.png");
        Put(site, latin1, Photo(16, 16, "JPG", 6));
        Put(site, lone, Photo(16, 16, "PNG"));
        Put(site, "ok.jpg", Photo(16, 16));
        Put(site, "index.html", Page);
        Put(site, "slideshow.html", Page);
        site.updater.RunAll();
        // The escapes are for display and do not set the order: a backslash sorts before "c", yet
        // the 0xFF name comes last.
        QCOMPARE(site.view.list, (QStringList{"caf\\xe9.jpg", "ok.jpg", "\\xff.png"}));
        QVERIFY(RawExists(site.Path("thumbs/_thumb_") + fso::DecodeName("caf\xe9.jpg")));
        // The PNG's thumbnail is a JPEG too, so only the extension changes and the raw byte stays.
        QVERIFY(RawExists(site.Path("thumbs/_thumb_") + fso::DecodeName("\xff.jpg")));
        // The stray byte is written as a lone surrogate: 0xDC00 + 0xE9 = 0xDCE9.
        QVERIFY(ReadBytes(site.Path("orientations.js")).contains("\"caf\\udce9.jpg\": 6"));
        QCOMPARE(site.view.log.filter("in the pages"),
                 (QStringList{"  FAILED to list caf\\xe9.jpg in the pages: its name is not valid UTF-8; rename it",
                              "  FAILED to list \\xff.png in the pages: its name is not valid UTF-8; rename it"}));
        // One failure per photo, not per page: two pages leave out both names, yet the count is 2,
        // not 4.
        QCOMPARE(site.updater.FailureCount(), 2);
        const QByteArray page = ReadBytes(site.Path("index.html"));
        QVERIFY(page.contains("const FILES = [\r\n  \"ok.jpg\"\r\n];"));
    }

    void linkToFifoIsNotAPhoto()
    {
        // Opening a fifo that nobody writes to would wait for ever; the run must end.
        Site site;
        Put(site, "a.jpg", Photo(8, 8));
        QVERIFY(::mkfifo(fso::EncodePath(site.root.filePath("pipe")).constData(), 0644) == 0);
        // The link has a photo's name, so a check of the extension alone would let it through.
        QVERIFY(QFile::link(site.root.filePath("pipe"), site.Path("b.jpg")));
        site.updater.RunAll();
        QCOMPARE(site.view.list, QStringList{"a.jpg"});
        QVERIFY(site.view.log.contains("1 thumbnail(s) generated."));
    }

    void danglingPageLinkIsSeededThroughAndHardLinkedPageRefused()
    {
        Site site({"a.jpg"});
        WriteBytes(site.templates + "/index.html", Page);
        QDir().mkdir(site.root.filePath("shared"));
        // The relative target resolves from the link's own folder, and nothing exists there until
        // the step writes the page.
        QVERIFY(QFile::link("../shared/index.html", site.Path("index.html")));
        WriteBytes(site.root.filePath("shared/slideshow.html"), Page);
        // Both names now share one inode. Renaming a new file over one would leave the other with
        // the old content.
        QVERIFY(::link(fso::EncodePath(site.root.filePath("shared/slideshow.html")).constData(),
                       fso::EncodePath(site.Path("slideshow.html")).constData()) == 0);
        site.updater.UpdateFilesArrays();
        QVERIFY(QFileInfo(site.Path("index.html")).isSymLink());
        QVERIFY(ReadBytes(site.root.filePath("shared/index.html")).contains("\"a.jpg\""));
        QCOMPARE(site.view.log.filter("slideshow"),
                 (QStringList{"FAILED to write " + site.Path("slideshow.html") +
                              ": it has 2 hard links, and replacing it would split them; make it one file (or a "
                              "symlink) and run again"}));
        QCOMPARE(ReadBytes(site.Path("slideshow.html")), Page);
        QCOMPARE(site.updater.FailureCount(), 1);
    }

    // Only names of the exact form the writer gives its temporary files are removed, each
    // with a line; a user's file that merely ends like one stays.
    void staleTemporaryFilesAreRemovedByTheNextRun()
    {
        Site site;
        Put(site, "a.jpg", Photo(8, 8));
        Put(site, "index.html", Page);
        Put(site, "slideshow.html", Page);
        QDir().mkdir(site.Path("thumbs"));
        const QStringList left = {".quillfen-Ab12Cd", "thumbs/.quillfen-Qq11Ww"};
        // The first two have six characters after the dash but do not start with the dot; the
        // third starts correctly but has seven.
        const QStringList theirs = {"index.html.quillfen-Zz09Yy", "index.html.quillfen-backup", ".quillfen-Ab12Cd7"};
        // Access and modification times, both 90 seconds back, so the files look left by an
        // earlier run.
        const timespec old[2] = {{::time(nullptr) - 90, 0}, {::time(nullptr) - 90, 0}};
        for (const QString& name : left + theirs) {
            WriteBytes(site.Path(name), "half");
            // Must follow the write, which would set the modification time to now.
            QVERIFY(::utimensat(AT_FDCWD, fso::EncodePath(site.Path(name)).constData(), old, 0) == 0);
        }
        site.updater.RunAll();
        for (const QString& name : left)
            QVERIFY2(!RawExists(site.Path(name)), qPrintable(name));
        for (const QString& name : theirs)
            QVERIFY2(RawExists(site.Path(name)), qPrintable(name));
        QCOMPARE(site.view.log.filter("interrupted write"),
                 (QStringList{"Removed thumbs/.quillfen-Qq11Ww, left by an interrupted write.",
                              "Removed .quillfen-Ab12Cd, left by an interrupted write."}));
        // Removing left-overs is logged but does not count as a failure.
        QCOMPARE(site.updater.FailureCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSiteFiles)
#include "test_site_files.moc"
