// SPDX-License-Identifier: GPL-2.0-or-later
// quillfen-cli as a user runs it: arguments, standard output, exit status, files written.

#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/ModernPhotos.h"
#include "support/Photos.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {
struct Run {
    int status = -1;
    QByteArray out, err;
};

// Runs the CLI, as the unprivileged user "nobody" when asked (needs root).
Run RunCli(const QStringList& arguments, bool asNobody = false)
{
    QProcess process;
    if (asNobody)
        process.setChildProcessModifier(DropToUnprivilegedUser);
    process.start(QStringLiteral(QUILLFEN_CLI), arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

// A settle time shortened for the test, for the watching process started next.
void ShortenSettle(QProcess& process, const char* settleMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUILLFEN_WATCH_SETTLE_MS", settleMs);
    process.setProcessEnvironment(environment);
}

// Starts quillfen-cli --watch with a settle time shortened for the test.
void StartWatch(QProcess& process, const char* settleMs, const QStringList& arguments)
{
    ShortenSettle(process, settleMs);
    process.start(QStringLiteral(QUILLFEN_CLI), QStringList{"--watch"} + arguments);
}

// Puts a photo into a watched folder whole, as a finished copy lands (written beside it, then
// renamed), so no run can see it half written.
void PlacePhoto(const QString& path, const QByteArray& bytes)
{
    WriteBytes(path + ".part", bytes);
    QVERIFY(QFile::rename(path + ".part", path));
}

// How many Run Alls the watching process has completed so far; out gathers its output.
int RunsDone(QProcess& process, QByteArray& out)
{
    out += process.readAllStandardOutput();
    return int(out.count("----- Run All complete -----"));
}

// Ends a watch with the signal: the status says which, and the last line that the watch ended.
void StopWatch(QProcess& process, int signal, QByteArray& out)
{
    ::kill(pid_t(process.processId()), signal);
    QVERIFY(process.waitForFinished(10000));
    out += process.readAllStandardOutput();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 128 + signal);
    QVERIFY2(out.endsWith("\nWatch ended.\n"), out.constData());
}
} // namespace

class TestCli : public QObject {
    Q_OBJECT

private slots:
    void usageErrorsChangeNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no folder") << QStringList{};
        QTest::newRow("unknown step") << QStringList{"@", "files", "thumbnails"};
        QTest::newRow("unknown option") << QStringList{"--colour", "red", "@"};
        QTest::newRow("width without value") << QStringList{"@", "--width"};
        QTest::newRow("no workers") << QStringList{"--jobs", "0", "@"};
        QTest::newRow("workers not a number") << QStringList{"--jobs", "two", "@"};
        QTest::newRow("too many workers") << QStringList{"--jobs", "1025", "@"};
        for (const char* size : {"0", "10001", "2048px", "-5", "", "1024,", "1024,0", "1024;2048"})
            QTest::newRow(qPrintable(QString("web size '%1'").arg(size))) << QStringList{"--web", size, "@", "all"};
        QTest::newRow("web without value") << QStringList{"@", "--web"};
        QTest::newRow("web format of no kind we write") << QStringList{"--web-formats", "gif", "@"};
        QTest::newRow("web formats without value") << QStringList{"@", "--web-formats"};
        for (const char* formats : {"png", "heif", "", "heic,", "heic webp"})
            QTest::newRow(qPrintable(QString("photo formats '%1'").arg(formats)))
                << QStringList{"--formats", formats, "@"};
        QTest::newRow("order of no kind we know") << QStringList{"--order", "date", "@"};
        QTest::newRow("order without value") << QStringList{"@", "--order"};
        for (const char* memory : {"0", "1000001", "lots"})
            QTest::newRow(qPrintable(QString("memory '%1'").arg(memory))) << QStringList{"--memory", memory, "@"};
        QTest::newRow("dry run of all by default") << QStringList{"--dry-run", "@"};
        QTest::newRow("dry run of thumbs") << QStringList{"--dry-run", "@", "thumbs"};
        QTest::newRow("dry run of prune and files") << QStringList{"--dry-run", "@", "prune", "files"};
    }
    void usageErrorsChangeNothing()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        WriteBytes(dir.filePath("a.jpg"), "x");
        arguments.replaceInStrings("@", dir.path());
        const Run run = RunCli(arguments);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.contains("Usage:"), run.err.constData());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"a.jpg"});
    }

    // --formats adds the further photos to the scan; without it they are not photos.
    void formatsAddPhotos()
    {
        QTemporaryDir dir;
        WriteBytes(dir.filePath("a.jpg"), Fixtures::Photo(8, 8));
        WriteBytes(dir.filePath("c.heic"), ReadBytes(QStringLiteral(QUILLFEN_HEIC_PHOTO)));
        WriteBytes(dir.filePath("d.webp"), Fixtures::Webp(16, 16, Fixtures::Plain({9, 9, 9})));
        QCOMPARE(RunCli({dir.path(), "scan"}).out, QByteArray("1 image(s) found, 1 missing thumb(s).\n"));
        QCOMPARE(RunCli({"--formats", "HEIC", dir.path(), "scan"}).out,
                 QByteArray("2 image(s) found, 2 missing thumb(s).\n"));
        const Run all = RunCli({"--formats", "webp,heic", dir.path(), "thumbs"});
        QCOMPARE(all.status, 0);
        QVERIFY2(all.out.contains("3 thumbnail(s) generated.\n0 2x thumb(s) and 1 web copy(ies) written.\n"),
                 all.out.constData());
    }

    void helpAndVersion()
    {
        // Every help option the usage lists shows help and runs no step, folder or not.
        QTemporaryDir dir;
        WriteBytes(dir.filePath("a.jpg"), "x");
        for (const QStringList& arguments :
             QList<QStringList>{{"--help"}, {"-h"}, {"--help-all"}, {"--help-all", dir.path()}}) {
            const Run help = RunCli(arguments);
            QCOMPARE(help.status, 0);
            QVERIFY2(help.out.contains("SITE_FOLDER") && help.out.contains("--width"), help.out.constData());
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"a.jpg"});
        const Run version = RunCli({"--version"});
        QCOMPARE(version.status, 0);
        QVERIFY(version.out.startsWith("quillfen-cli "));
    }

    void scanAndFilesPrintTheLog()
    {
        QTemporaryDir dir;
        for (const char* name : {"IMG_2.jpg", "IMG_10.jpg", "notes.txt"})
            WriteBytes(dir.filePath(name), "x");
        WriteBytes(dir.filePath("slideshow.html"),
                   "<script>\n// ===== FILES:BEGIN\n// ===== FILES:END =====\n</script>\n");
        const Run run = RunCli({dir.path() + "/", "scan", "files"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray("2 image(s) found, 2 missing thumb(s).\n"
                                     "Seeded index.html from template.\n"
                                     "index.html FILES array updated.\n"
                                     "slideshow.html FILES array updated.\n"));
        QCOMPARE(run.err, QByteArray());
        const QByteArray block = "// ===== FILES:BEGIN (generated by Quillfen -- do not hand-edit) =====\r\n"
                                 "const FILES = [\r\n  \"IMG_10.jpg\",\r\n  \"IMG_2.jpg\"\r\n];\r\n"
                                 "// ===== FILES:END =====";
        QCOMPARE(ReadBytes(dir.filePath("slideshow.html")), "<script>\n" + block + "\n</script>\n");
        QVERIFY(ReadBytes(dir.filePath("index.html")).contains(block));
    }

    // prune --dry-run prints what would go and keeps it; prune removes it; --refresh remakes
    // a thumbnail of another box size.
    void pruneAndRefresh()
    {
        QTemporaryDir dir;
        WriteBytes(dir.filePath("a.jpg"), Fixtures::Photo(300, 200));
        QCOMPARE(RunCli({dir.path(), "thumbs"}).status, 0);
        WriteBytes(dir.filePath("thumbs/_thumb_gone.jpg"), "x");
        const Run dry = RunCli({"--dry-run", dir.path(), "prune"});
        QCOMPARE(dry.status, 0);
        QCOMPARE(dry.out, QByteArray("1 image(s) found, 0 missing thumb(s).\n"
                                     "Would remove thumbs/_thumb_gone.jpg\n"
                                     "1 thumbnail(s) without a photo would be removed.\n"));
        QVERIFY(QFile::exists(dir.filePath("thumbs/_thumb_gone.jpg")));
        QVERIFY(RunCli({dir.path(), "prune"})
                    .out.endsWith("Removed thumbs/_thumb_gone.jpg\n"
                                  "1 thumbnail(s) without a photo removed.\n"));
        QVERIFY(!QFile::exists(dir.filePath("thumbs/_thumb_gone.jpg")));
        QVERIFY(RunCli({"--width", "100", dir.path(), "thumbs"}).out.endsWith("nothing to generate.\n"));
        QVERIFY(RunCli({"--refresh", "--width", "100", dir.path(), "thumbs"})
                    .out.endsWith("Making thumb for: a\n1 thumbnail(s) generated.\n"));
    }

    // A watch of a folder that is not there ends at once, as the scan found it.
    void failuresExitOne_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("firstLine");
        QTest::newRow("missing folder") << QStringList{"@/missing", "scan", "files"}
                                        << QByteArray("Folder not found: @/missing\n");
        QTest::newRow("missing folder, watched")
            << QStringList{"--watch", "@/missing"} << QByteArray("Folder not found: @/missing\n");
        QTest::newRow("page without markers")
            << QStringList{"@", "scan", "files"} << QByteArray("1 image(s) found, 1 missing thumb(s).\n");
    }
    void failuresExitOne()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, firstLine);
        QTemporaryDir dir;
        WriteBytes(dir.filePath("a.jpg"), "x");
        WriteBytes(dir.filePath("index.html"), "<html></html>");
        WriteBytes(dir.filePath("slideshow.html"), "<html></html>");
        const Run run = RunCli(arguments.replaceInStrings("@", dir.path()));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.out.startsWith(firstLine.replace("@", dir.path().toUtf8())), run.out.constData());
        QVERIFY2(!run.out.contains("Watch"), run.out.constData());
    }

    // Every trailing slash names the same folder: Run All scans it once.
    void trailingSlashesNameTheFolder_data()
    {
        QTest::addColumn<QString>("slashes");
        for (const char* slashes : {"/", "//", "///"})
            QTest::newRow(slashes) << QString(slashes);
    }
    void trailingSlashesNameTheFolder()
    {
        QFETCH(QString, slashes);
        QTemporaryDir dir;
        WriteBytes(dir.filePath("a.jpg"), Fixtures::Photo(40, 30));
        const Run run = RunCli({dir.path() + slashes, "all"});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.count("image(s) found") == 1, run.out.constData());
        QVERIFY(QFile::exists(dir.filePath("thumbs/_thumb_a.jpg")));
    }

    // A folder name that is not valid UTF-8 is found by its bytes, and watched by them.
    void folderNamedByBytes()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkdir(dir.filePath("cafe")));
        WriteBytes(dir.filePath("cafe/a.jpg"), Fixtures::Photo(40, 30));
        const QByteArray cafe = QFile::encodeName(dir.filePath("cafe")),
                         site = QFile::encodeName(dir.path()) + "/caf\xe9";
        QCOMPARE(::rename(cafe.constData(), site.constData()), 0);
        const auto nameBack = qScopeGuard([&] { ::rename(site.constData(), cafe.constData()); }); // for QTemporaryDir
        QProcess process;
        process.setWorkingDirectory(dir.path());
        // The shell hands the name's byte \351 (0xe9) on as it is; QProcess would re-encode it.
        ShortenSettle(process, "200");
        process.start("/bin/sh", {"-c", R"sh(exec "$0" --watch "$(printf 'caf\351')")sh", QUILLFEN_CLI});
        QByteArray out;
        auto runsDone = [&] { return RunsDone(process, out); };
        QTRY_COMPARE_WITH_TIMEOUT(runsDone(), 1, 20000);
        QVERIFY2(out.startsWith("1 image(s) found, 1 missing thumb(s).\n"), out.constData());
        WriteBytes(dir.filePath("b.jpg"), Fixtures::Photo(40, 30));
        QCOMPARE(::rename(QFile::encodeName(dir.filePath("b.jpg")).constData(), (site + "/b.jpg").constData()), 0);
        QTRY_COMPARE_WITH_TIMEOUT(runsDone(), 2, 20000);
        for (const char* thumb : {"/thumbs/_thumb_a.jpg", "/thumbs/_thumb_b.jpg"})
            QVERIFY2(::access((site + thumb).constData(), F_OK) == 0, thumb);
        StopWatch(process, SIGTERM, out);
    }

    // A signal ends the run after the photos in flight: every thumbnail there is whole and
    // logged, the stop is the last line, and the status says which signal it was.
    // A watch stopped in its first run says after the stop line that the watch ended.
    void signalStopsCleanly_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("watch");
        QTest::newRow("SIGINT") << SIGINT << false;
        QTest::newRow("SIGTERM") << SIGTERM << false;
        QTest::newRow("SIGINT while watching") << SIGINT << true;
    }
    void signalStopsCleanly()
    {
        QFETCH(int, signal);
        QFETCH(bool, watch);
        QTemporaryDir dir;
        const QByteArray photo = Fixtures::Photo(1600, 1200);
        for (int i = 0; i < 200; ++i)
            WriteBytes(dir.filePath(QStringLiteral("p%1.jpg").arg(i, 3, 10, QChar('0'))), photo);
        QProcess process;
        process.start(QStringLiteral(QUILLFEN_CLI),
                      QStringList{"--jobs", "2", dir.path()} + (watch ? QStringList{"--watch"} : QStringList{}));
        QVERIFY(process.waitForStarted());
        QByteArray out;
        while (out.count("Making thumb for: ") < 3 && process.waitForReadyRead(10000))
            out += process.readAllStandardOutput();
        ::kill(pid_t(process.processId()), signal);
        QVERIFY(process.waitForFinished(60000));
        out += process.readAllStandardOutput();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 128 + signal);
        QList<QByteArray> lines = out.trimmed().split('\n');
        if (watch)
            QCOMPARE(lines.takeLast(), QByteArray("Watch ended."));
        const qsizetype made = out.count("Making thumb for: ");
        QVERIFY2(made < 200, out.constData());
        QCOMPARE(lines.last(), QStringLiteral("Stopped after %1 of 200 photos.").arg(made).toUtf8());
        const QStringList thumbs = QDir(dir.filePath("thumbs")).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(thumbs.size(), made);
        for (const QString& thumb : thumbs)
            QCOMPARE(QImage(dir.filePath("thumbs/" + thumb)).size(), QSize(200, 150));
        QVERIFY(!QFile::exists(dir.filePath("orientations.js")));
    }

    // The exit status comes from the failures the steps counted, never from the log's words,
    // and every name stays on its own line.
    void exitStatusCountsFailuresNotWords()
    {
        if (!CanRunAsUnprivilegedUser())
            QSKIP("needs root to run the CLI as an unprivileged user");
        QTemporaryDir dir(TempRootForAnyUser() + "/test_cli-XXXXXX");
        QFile::setPermissions(dir.path(), QFile::Permissions(0x7777));
        const QString site = dir.filePath("site");
        QVERIFY(QDir().mkdir(site));
        QFile::setPermissions(site, QFile::Permissions(0x7777));
        for (const char* name : {"FAILED.jpg", "line\n  FAILED to load x.jpg"})
            WriteBytes(site + "/" + name, Fixtures::Photo(40, 30));
        const Run clean = RunCli({site, "all"}, true);
        QCOMPARE(clean.status, 0);
        QCOMPARE(clean.out.count('\n'), 10);
        QVERIFY2(clean.out.contains("Making thumb for: line\\n  FAILED to load x\n"), clean.out.constData());

        const QByteArray png = Fixtures::Photo(300, 200, "PNG");
        WriteBytes(site + "/cut.png", png.left(png.indexOf("IDAT") + 40));
        WriteBytes(site + "/new.jpg", Fixtures::Photo(40, 30));
        QFile::setPermissions(site + "/thumbs", QFile::Permissions(0x5555));
        const Run failing = RunCli({site, "thumbs"}, true);
        QCOMPARE(failing.status, 1);
        QVERIFY2(failing.out.contains("\n  FAILED to load cut.png: the file ends early\n") &&
                     failing.out.contains("\n  FAILED to write thumb for new.jpg: Permission denied\n"),
                 failing.out.constData());
    }

    // --watch runs again after an added and a deleted photo, never after its own writes, and
    // remakes the thumbnail of a photo edited in place without --refresh.
    void watchFollowsAddedDeletedAndEditedPhotos()
    {
        QTemporaryDir dir;
        WriteBytes(dir.filePath("a.jpg"), Fixtures::Photo(300, 300));
        QProcess process;
        StartWatch(process, "200", {dir.path()});
        QByteArray out;
        auto runsDone = [&] { return RunsDone(process, out); };
        QTRY_COMPARE_WITH_TIMEOUT(runsDone(), 1, 20000);
        PlacePhoto(dir.filePath("b.jpg"), Fixtures::Photo(300, 300));
        QTRY_COMPARE_WITH_TIMEOUT(runsDone(), 2, 20000);
        QCOMPARE(QImage(dir.filePath("thumbs/_thumb_b.jpg")).size(), QSize(200, 200));
        QFile::remove(dir.filePath("b.jpg"));
        QTRY_COMPARE_WITH_TIMEOUT(runsDone(), 3, 20000);
        QVERIFY(!ReadBytes(dir.filePath("index.html")).contains("\"b.jpg\""));
        // Time for a run our own writes would start; then the next change must be run 4.
        QTest::qWait(1000);
        PlacePhoto(dir.filePath("c.jpg"), Fixtures::Photo(300, 300));
        QTRY_COMPARE_WITH_TIMEOUT(runsDone(), 4, 20000);
        const QByteArray lastRun = out.mid(out.lastIndexOf("----- Photos changed: run "));
        QVERIFY2(lastRun.startsWith("----- Photos changed: run 4 -----\n") &&
                     lastRun.contains("\nMaking thumb for: c\n"),
                 out.constData());
        QFile photo(dir.filePath("a.jpg")); // edited in place: no folder entry changes
        QVERIFY(photo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        photo.write(Fixtures::Photo(400, 100));
        photo.close();
        // A busy machine may let a run see the file between its truncation and its new bytes:
        // the edit is done once a run has made the new thumbnail.
        QTRY_COMPARE_WITH_TIMEOUT((runsDone(), QImage(dir.filePath("thumbs/_thumb_a.jpg")).size()), QSize(200, 50),
                                  20000);
        StopWatch(process, SIGTERM, out);
    }

    // A watched folder renamed away, or removed with the folder above it, is waited for; the
    // runs resume when it is back, and none runs while it is gone.
    void watchWaitsForItsFolderToComeBack()
    {
        QTemporaryDir dir;
        const QString above = dir.filePath("above"), site = above + "/site", away = dir.filePath("away");
        QVERIFY(QDir().mkpath(site));
        WriteBytes(site + "/a.jpg", Fixtures::Photo(40, 30));
        QProcess process;
        StartWatch(process, "200", {site});
        QByteArray out;
        auto runsDone = [&] { return RunsDone(process, out); };
        auto gone = [&] { return runsDone(), int(out.count("Folder gone: ")); };
        QTRY_COMPARE_WITH_TIMEOUT(runsDone(), 1, 20000);
        QVERIFY(QDir().rename(site, away));
        QTRY_COMPARE_WITH_TIMEOUT(gone(), 1, 20000);
        QVERIFY(QDir().rename(away, site));
        QTRY_COMPARE_WITH_TIMEOUT(runsDone(), 2, 20000);
        QVERIFY2(out.contains(("\nFolder gone: " + site + " (waiting for it to come back)\nFolder back: " + site +
                               "\n----- Photos changed: run 2 -----\n")
                                  .toUtf8()),
                 out.constData());
        QVERIFY(QDir(above).removeRecursively());
        QTRY_COMPARE_WITH_TIMEOUT(gone(), 2, 20000);
        QVERIFY(QDir().mkpath(site));
        PlacePhoto(site + "/b.jpg", Fixtures::Photo(40, 30));
        QTRY_COMPARE_WITH_TIMEOUT(runsDone(), 3, 20000);
        QVERIFY(QFile::exists(site + "/thumbs/_thumb_b.jpg"));
        QVERIFY2(!out.contains("Folder not found") && !out.contains("FAILED"), out.constData());
        StopWatch(process, SIGTERM, out);
    }

    // A photo still being copied (growing between looks) waits: the run comes once it is whole.
    void watchWaitsForHalfCopiedPhoto()
    {
        // The test holds the clock: each line it writes is the settle time running out, so
        // every chunk of the copy meets a settle, and none may start a run.
        QTemporaryDir dir;
        WriteBytes(dir.filePath("a.jpg"), Fixtures::Photo(60, 60));
        QProcess process;
        StartWatch(process, "manual", {dir.path()});
        QByteArray out;
        auto runsDone = [&] { return RunsDone(process, out); };
        QTRY_COMPARE_WITH_TIMEOUT(runsDone(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT((runsDone(), out.contains("Watching ")), 20000);
        const QByteArray photo = Fixtures::Photo(600, 600);
        QFile copy(dir.filePath("b.jpg"));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        for (qsizetype at = 0; at < photo.size(); at += photo.size() / 20 + 1) {
            copy.write(photo.mid(at, photo.size() / 20 + 1));
            copy.flush();
            process.write("\n");
            QVERIFY(process.waitForBytesWritten(5000));
            QTest::qWait(20); // the watcher reads its events and its clock as they come
        }
        QCOMPARE(runsDone(), 1);
        copy.close();
        QTRY_COMPARE_WITH_TIMEOUT((process.write("\n"), runsDone()), 2, 20000);
        QVERIFY2(!out.contains("FAILED"), out.constData());
        QCOMPARE(QImage(dir.filePath("thumbs/_thumb_b.jpg")).size(), QSize(200, 200));
        StopWatch(process, SIGINT, out);
    }

    // A copy that pauses past the settle: the run during the pause fails to load the half
    // photo, and the run after the copy completes makes its thumbnail from the whole file.
    void watchRetriesPhotoWhoseCopyPaused()
    {
        QTemporaryDir dir;
        WriteBytes(dir.filePath("a.jpg"), Fixtures::Photo(60, 60));
        QProcess process;
        StartWatch(process, "200", {dir.path()});
        QByteArray out;
        auto runsDone = [&] { return RunsDone(process, out); };
        QTRY_COMPARE_WITH_TIMEOUT(runsDone(), 1, 20000);
        const Fixtures::Rgba colour{30, 160, 90};
        const QByteArray photo = Fixtures::Photo(600, 600, "JPG", {}, colour);
        QFile copy(dir.filePath("b.jpg"));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(photo.left(photo.size() / 2));
        copy.flush();
        QTRY_COMPARE_WITH_TIMEOUT(runsDone(), 2, 20000); // the pause lasts until a run saw the half
        copy.write(photo.mid(photo.size() / 2));
        copy.close();
        QTRY_COMPARE_WITH_TIMEOUT(runsDone(), 3, 20000);
        QVERIFY2(out.contains("\n  FAILED to load b.jpg: the file ends early\n"), out.constData());
        const QImage thumb(dir.filePath("thumbs/_thumb_b.jpg"));
        QCOMPARE(thumb.size(), QSize(200, 200));
        const QColor corner = thumb.pixelColor(199, 199); // decoded from the second half
        QVERIFY2(qAbs(corner.red() - colour.R) < 16 && qAbs(corner.green() - colour.G) < 16 &&
                     qAbs(corner.blue() - colour.B) < 16,
                 qPrintable(corner.name()));
        StopWatch(process, SIGINT, out);
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
