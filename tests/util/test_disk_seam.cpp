// SPDX-License-Identifier: GPL-2.0-or-later
// The disk seam and the atomic writer on it: injected faults leave the old file whole, a power
// cut keeps what was synced, links are refused, new files' mode comes from the start-up umask
// on every thread, and the cleaner removes only the writer's own temporary names.

#include "support/FaultDisk.h"
#include "support/Files.h"
#include "util/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
using Op = FaultDisk::Op;
using Times = FaultDisk::Times;
const QByteArray PageName = "page.html";
// The two contents differ from their first byte and in length, so a cut, mixed or half-overwritten
// page equals neither and the comparisons below catch it.
const QByteArray OldBytes = "old page, whole";
const QByteArray NewBytes = "the new page, longer than the old one";

// The umask as /proc tells it, without changing it.
mode_t CurrentUmask()
{
    // umask() can tell the mask only by setting another, which for that moment would change the
    // mode of files that other threads create. Reading /proc has no such effect.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return mode_t(-1);
    // A line such as "Umask:\t0022" loses its first six characters, then the tab, and is read in
    // base 8, giving 022 (18 in decimal).
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Umask:"))
            return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    // No real mask has this value, so a comparison with an expected mask fails when nothing could
    // be read.
    return mode_t(-1);
}

// A temporary folder, open as the writer's callers hold it.
class Folder {
public:
    // Members are built in the order they are declared, so m_dir must stay above m_fd: the path
    // has to exist before it is opened here.
    Folder() : m_fd(::open(QFile::encodeName(m_dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    // This body runs before the members are destroyed, so the descriptor is closed before
    // QTemporaryDir removes the folder.
    ~Folder() { ::close(m_fd); }
    int Fd() const { return m_fd; }
    QString Path(const QByteArray& name = {}) const { return name.isEmpty() ? m_dir.path() : m_dir.filePath(name); }
    /// Every entry, dot-names, links and folders included, sorted.
    QStringList Entries() const
    {
        // Hidden brings in dot-names, which a forgotten temporary would have, and System brings in
        // fifos and dangling links. Without them the checks for leftovers would pass over such
        // entries.
        return QDir(m_dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

private:
    QTemporaryDir m_dir;
    int m_fd;
};

// Uses lstat, so a link is judged itself and not its target. The mask drops the file type bits and
// keeps the permission, set-id and sticky bits; a failed call leaves the zeros and gives 0.
mode_t ModeOf(const QString& path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// Restores the writer's default however a test ends.
struct TemporaryRoute {
    // The switch is shared by the whole process. Tying it to a scope matters because a failing
    // QVERIFY or QCOMPARE returns from the test at once, and the next test would otherwise inherit
    // the route.
    explicit TemporaryRoute(bool unnamed) { AtomicFile::UseUnnamedTemporaryFiles(unnamed); }
    ~TemporaryRoute() { AtomicFile::UseUnnamedTemporaryFiles(true); }
};
} // namespace

// QTest's addColumn and QFETCH carry values as QVariant, which needs these types declared, and the
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(FaultDisk::Op)
Q_DECLARE_METATYPE(FaultDisk::Times)
Q_DECLARE_METATYPE(Disk::SyncKind)

class TestDiskSeam : public QObject {
    Q_OBJECT

private slots:
    // Each row makes one kind of disk call fail and names the route, whether an old page exists,
    // the errno and the calls let through first. With after = 2, the first two opens succeed and
    // the third fails.
    void failedReplaceLeavesTheOldFileWholeAndNoTemporary_data()
    {
        QTest::addColumn<bool>("unnamed");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<Op>("op");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("after");
        QTest::addColumn<Times>("times");
        QTest::addColumn<bool>("onlyTemporary"); // the fault hits only calls on a temporary name
        for (const bool unnamed : {true, false}) {
            const char* route = unnamed ? "unnamed" : "named";
            QTest::addRow("%s: write ENOSPC", route)
                << unnamed << true << Op::Write << ENOSPC << 0 << Times::Always << false;
            // The fault strikes once, so a writer that simply tried the sync again would succeed
            // and the row would fail. A sync error must be reported.
            QTest::addRow("%s: file sync EIO", route)
                << unnamed << true << Op::Sync << EIO << 0 << Times::Once << false;
            QTest::addRow("%s: rename EIO", route)
                << unnamed << true << Op::Rename << EIO << 0 << Times::Always << false;
            // This row has no old page: it is the mode given to a new file that fails here.
            QTest::addRow("%s: new file's mode EPERM", route)
                << unnamed << false << Op::ChangeMode << EPERM << 0 << Times::Always << false;
            // Opens: the folder's lock, the old name, then the content (unnamed, then named).
            QTest::addRow("%s: content open ENOSPC", route)
                << unnamed << true << Op::Open << ENOSPC << 2 << Times::Always << false;
            // A rename needs write permission on the folder and not on the file it replaces, so
            // only an explicit access check can refuse a read-only page.
            QTest::addRow("%s: no write permission", route)
                << unnamed << true << Op::Access << EACCES << 0 << Times::Always << false;
        }
        QTest::newRow("named: close EIO") << false << true << Op::Close << EIO << 0 << Times::Once << false;
        // The name is taken at every attempt, so the writer has to give up and hand back EEXIST; a
        // loop without a bound would hang the test.
        QTest::newRow("unnamed: link EEXIST forever")
            << true << true << Op::Link << EEXIST << 0 << Times::Always << false;
        QTest::newRow("unnamed: new file, link EEXIST forever")
            << true << false << Op::Link << EEXIST << 0 << Times::Always << false;
        QTest::newRow("unnamed: new file, link EIO") << true << false << Op::Link << EIO << 0 << Times::Always << false;
        // after is 0 here, yet the opens of the folder and the old page pass, because the filter
        // lets the fault hit only a temporary name.
        QTest::newRow("named: the temporary's open ENOSPC")
            << false << true << Op::Open << ENOSPC << 0 << Times::Always << true;
        QTest::newRow("unnamed: the temporary's link EIO")
            << true << true << Op::Link << EIO << 0 << Times::Always << true;
    }
    // Whatever step fails, the caller must get that step's own errno, and the folder must look as
    // it did before the call: the old page alone with its old bytes, or nothing at all.
    void failedReplaceLeavesTheOldFileWholeAndNoTemporary()
    {
        QFETCH(bool, unnamed);
        QFETCH(bool, existing);
        QFETCH(Op, op);
        QFETCH(int, error);
        QFETCH(int, after);
        QFETCH(Times, times);
        QFETCH(bool, onlyTemporary);
        const TemporaryRoute route(unnamed);
        Folder folder;
        if (existing)
            WriteBytes(folder.Path(PageName), OldBytes);
        FaultDisk disk;
        // An empty filter lets the fault hit calls on any name; IsTemporaryName narrows it to the
        // writer's own temporary files.
        disk.FailOn(op, error, after, times, onlyTemporary ? AtomicFile::IsTemporaryName : FaultDisk::NameFilter());
        const Status status = AtomicFile::Replace(disk, folder.Fd(), PageName, NewBytes);
        QVERIFY(!status);
        QCOMPARE(status.Error(), error);
        // Entries() lists dot-names too, so a temporary left behind after the failure shows up
        // here.
        QCOMPARE(folder.Entries(), existing ? QStringList{PageName} : QStringList{});
        if (existing)
            QCOMPARE(ReadBytes(folder.Path(PageName)), OldBytes);
    }

    // Each of the two routes is crossed with a replaced and a new page, and each pair gets four
    // rows: a full sync, data only, and data only followed by a sync of the folder or of the file
    // system.
    void crashKeepsWhatWasSynced_data()
    {
        QTest::addColumn<bool>("unnamed");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<Disk::SyncKind>("sync");
        QTest::addColumn<QByteArray>("thenSynced"); // "", "folder" (as another page's write does), "file system"
        for (const bool unnamed : {true, false})
            for (const bool existing : {true, false}) {
                const char* route = unnamed ? "unnamed" : "named";
                const char* target = existing ? "replaced" : "new";
                QTest::addRow("%s, %s: full", route, target)
                    << unnamed << existing << Disk::SyncKind::Full << QByteArray();
                QTest::addRow("%s, %s: data only", route, target)
                    << unnamed << existing << Disk::SyncKind::DataOnly << QByteArray();
                QTest::addRow("%s, %s: data only, then the folder", route, target)
                    << unnamed << existing << Disk::SyncKind::DataOnly << QByteArray("folder");
                QTest::addRow("%s, %s: data only, then the file system", route, target)
                    << unnamed << existing << Disk::SyncKind::DataOnly << QByteArray("file system");
            }
    }
    void crashKeepsWhatWasSynced()
    {
        QFETCH(bool, unnamed);
        QFETCH(bool, existing);
        QFETCH(Disk::SyncKind, sync);
        QFETCH(QByteArray, thenSynced);
        const TemporaryRoute route(unnamed);
        Folder folder;
        if (existing)
            WriteBytes(folder.Path(PageName), OldBytes);
        FaultDisk disk;
        const Status status = AtomicFile::Replace(disk, folder.Fd(), PageName, NewBytes, sync);
        QVERIFY2(status, qPrintable(status.Text()));
        // Counted before the extra syncs below, so that the last check sees only the writer's own.
        const int syncs = disk.Calls(Op::Sync);
        if (thenSynced == "folder")
            QVERIFY(disk.Sync(folder.Fd(), Disk::SyncKind::Full));
        if (thenSynced == "file system")
            QVERIFY(disk.SyncFileSystem(folder.Fd()));
        // From here the folder holds what a power cut would leave, so the checks read the page
        // from disk and not from what the writer reported.
        disk.SimulateCrash();
        const QByteArray after = ReadBytes(folder.Path(PageName));
        // With a data-only write the bytes are already on disk and just the new name is pending,
        // so a later sync of the folder or the file system is enough to make the new page certain.
        // Without one, a replaced page may come back as either the old or the new bytes.
        if (sync == Disk::SyncKind::Full || !thenSynced.isEmpty())
            QCOMPARE(after, NewBytes);
        else // the name may be lost, but never names an empty or partial file
            QVERIFY2(after == NewBytes || after == (existing ? OldBytes : QByteArray("<missing>")), after.constData());
        // ReadBytes gives "<missing>" for a file that is not there. In that case the folder must
        // be empty, and otherwise it holds the page and no temporary.
        QCOMPARE(folder.Entries(), after == "<missing>" ? QStringList{} : QStringList{PageName});
        // Full: the file, then its folder; data only: the file alone.
        QCOMPARE(syncs, sync == Disk::SyncKind::Full ? 2 : 1);
    }

    void refusesWhatIsNotOnePlainFile_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QString>("why");
        const QString link = "it is a link; remove it";
        QTest::newRow("link to an outside file") << QByteArray("outside") << link;
        QTest::newRow("dangling link") << QByteArray("dangling") << link;
        QTest::newRow("link to a folder") << QByteArray("folder link") << link;
        QTest::newRow("folder") << QByteArray("folder") << QString::fromLocal8Bit(std::strerror(EISDIR));
        QTest::newRow("fifo") << QByteArray("fifo") << "not a regular file";
        QTest::newRow("hard link") << QByteArray("hard link")
                                   << "it has 2 hard links, and replacing it would split them; make it one file (or "
                                      "a symlink) and run again";
    }
    // Sets up the page name as something other than one plain file, then expects a refusal with
    // the exact text and no change on either side.
    void refusesWhatIsNotOnePlainFile()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QString, why);
        // The targets live in a second folder, so a write that followed a link would show there
        // even if the site folder looked untouched.
        Folder site, outside;
        const QString outsideFile = outside.Path("secret.txt");
        WriteBytes(outsideFile, OldBytes);
        const QString page = site.Path(PageName);
        if (kind == "outside")
            QVERIFY(QFile::link(outsideFile, page));
        if (kind == "dangling")
            QVERIFY(QFile::link(outside.Path("gone.txt"), page));
        if (kind == "folder link")
            QVERIFY(QFile::link(outside.Path(), page));
        if (kind == "folder")
            QVERIFY(QDir(site.Path()).mkdir(PageName));
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(page).constData(), 0644), 0);
        if (kind == "hard link")
            QCOMPARE(::link(QFile::encodeName(outsideFile).constData(), QFile::encodeName(page).constData()), 0);
        const QStringList before = site.Entries();
        FaultDisk disk;
        const Status status = AtomicFile::Replace(disk, site.Fd(), PageName, NewBytes);
        QVERIFY(!status);
        QCOMPARE(status.Text(), why);
        // The refusal has to come before any content is written, not after a temporary has been
        // filled and thrown away.
        QCOMPARE(disk.Calls(Op::Write), 0);
        QCOMPARE(site.Entries(), before);
        QCOMPARE(outside.Entries(), QStringList{"secret.txt"});
        QCOMPARE(ReadBytes(outsideFile), OldBytes);
    }

    void newFilesFromManyThreadsGetTheStartUmasksMode()
    {
        // main() runs this test under umask 022.
        QCOMPARE(CurrentUmask(), mode_t(022));
        QCOMPARE(AtomicFile::NewFileMode(), mode_t(0644));
        Folder folder;
        FaultDisk disk; // the double too must hold up under the thumbnail step's threads
        // Eight threads with 200 files each make 1600 writes into one folder through one
        // FaultDisk.
        constexpr int Threads = 8, FilesEach = 200;
        std::vector<std::thread> writers;
        writers.reserve(Threads);
        // The threads count failures instead of using QVERIFY, which would return from the lambda
        // only and let the test run on.
        std::atomic<int> failures{0};
        // t is copied into the lambda because the loop goes on changing it. The names t * 200 + i
        // never collide: thread 0 writes 0 to 199, thread 1 writes 200 to 399.
        for (int t = 0; t < Threads; ++t)
            writers.emplace_back([&, t] {
                for (int i = 0; i < FilesEach; ++i)
                    if (!AtomicFile::Replace(disk, folder.Fd(), QByteArray::number(t * FilesEach + i), "x",
                                             Disk::SyncKind::DataOnly))
                        ++failures;
            });
        for (std::thread& writer : writers)
            writer.join();
        QCOMPARE(failures.load(), 0);
        // A data-only write syncs the file and not its folder, hence one sync for each file.
        QCOMPARE(disk.Calls(Op::Sync), Threads * FilesEach);
        const QStringList files = folder.Entries();
        QCOMPARE(files.size(), Threads * FilesEach);
        // A writer that cleared the umask for a moment to read it could give some of these files
        // another mode or leave the process with the wrong mask, which the last line checks.
        for (const QString& name : files)
            QCOMPARE(ModeOf(folder.Path(name.toUtf8())), mode_t(0644));
        QCOMPARE(CurrentUmask(), mode_t(022));
    }

    // The form is ".quillfen-" at the start of the name, then exactly six letters or digits. The
    // kept names miss it by length (3 or 7), by a dash among the six, or by text before the
    // prefix.
    void leftoversOfExactlyTheWritersFormAreRemoved()
    {
        Folder folder, outside;
        WriteBytes(outside.Path("kept.txt"), OldBytes);
        const QStringList removed = {".quillfen-Z9y8X7", ".quillfen-abc123"};
        const QStringList kept = {
            "index.html.quillfen-backup",   ".quillfen-abc", ".quillfen-abcdefg", ".quillfen-ab-12x",
            "_thumb_a.jpg.quillfen-Xy12Zq", "index.html"};
        for (const QString& name : removed + kept)
            WriteBytes(folder.Path(name.toUtf8()), "x");
        // This link and the folder after it have names of the right form, yet they must stay,
        // since the writer's temporaries are plain files.
        QVERIFY(QFile::link(outside.Path("kept.txt"), folder.Path(".quillfen-link01")));
        QVERIFY(QDir(folder.Path()).mkdir(".quillfen-fold01"));
        QList<QByteArray> names = AtomicFile::RemoveLeftovers(Disk::Real(), folder.Fd());
        // The order in which a folder is read is not fixed, so the names are sorted first; 'Z'
        // comes before 'a' by byte value.
        std::sort(names.begin(), names.end());
        QCOMPARE(names, (QList<QByteArray>{".quillfen-Z9y8X7", ".quillfen-abc123"}));
        QStringList expected = kept + QStringList{".quillfen-link01", ".quillfen-fold01"};
        expected.sort();
        QStringList entries = folder.Entries();
        entries.sort();
        QCOMPARE(entries, expected);
        QCOMPARE(ReadBytes(outside.Path("kept.txt")), OldBytes);
    }
};

// The umask and the arguments survive execv, so the restarted program finds 022 and goes straight
// on to the tests. A successful execv does not return. This step is why main() is written out here
// instead of coming from a QTest macro.
int main(int argc, char** argv)
{
    // A new file's mode comes from the umask the library reads as it starts, before main():
    // start again under 022 so the mode test knows what to expect.
    if (CurrentUmask() != 022) {
        ::umask(022);
        ::execv("/proc/self/exe", argv);
    }
    QCoreApplication app(argc, argv);
    TestDiskSeam test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_disk_seam.moc"
