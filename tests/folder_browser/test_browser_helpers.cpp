// SPDX-License-Identifier: GPL-2.0-or-later
// Tests of the folder browser's helpers without its window: path rules, history, the recent
// slots and their captions, the Explorer filters, and the platform pieces under them.

#include "support/FakeShellWindows.h"
#include "support/TestHome.h"

#include "folder_browser/ExplorerPaths.h"
#include "folder_browser/FolderPaths.h"
#include "folder_browser/NavigationHistory.h"
#include "folder_browser/RecentFolders.h"
#include "platform/SettingsStore.h"
#include "platform/Volumes.h"

#include <QtTest>

namespace {
// The ten slots' paths, "" for an empty slot.
QStringList Tags(const RecentFolders& recents)
{
    QStringList tags;
    for (int index = 0; index < RecentFolders::SlotCount; ++index)
        tags << recents.Slot(index).Tag;
    return tags;
}

// Ten slots' paths: the given ones first, the others empty.
QStringList TenSlots(QStringList paths)
{
    // The list is passed by value, so the padding stays in this copy. TenSlots({b, a}) gives b, a
    // and eight null strings; Qt compares a null string equal to an empty one, so an unused slot
    // matches either way.
    while (paths.size() < RecentFolders::SlotCount)
        paths << QString();
    return paths;
}

// Whether the kernel lists "/" itself as a mount point (it does not in a chroot of a plain folder).
bool RootIsAMountPoint()
{
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    // Where the file can't be read, "/" counts as no mount point and the test that asks is skipped
    // rather than failed.
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    // The fifth space-separated field of a mountinfo line, index 4, is the mount point. The text
    // after the last newline splits into too few fields, and value(4) then gives an empty array
    // where at(4) would assert.
    for (const QByteArray& line : mounts.readAll().split('\n'))
        if (line.split(' ').value(4) == "/")
            return true;
    return false;
}
} // namespace

// QtTest runs each private slot as a test, once per row where a _data slot of the same name fills
// a table. init runs before each of those runs, so no row sees folders or settings left by
// another.
class TestBrowserHelpers : public QObject {
    Q_OBJECT

private slots:
    void init() { m_home = std::make_unique<TestHome>(); }

    // The rows cover text rules: trailing slashes are no component, doubled slashes count as one,
    // and a path without a parent gives an empty string. The test creates none of these paths, so
    // the answers can't depend on what the disk holds.
    void getParentFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("parent");
        QTest::newRow("folder") << "/photos/2021"
                                << "/photos";
        QTest::newRow("trailing slash") << "/photos/2021/"
                                        << "/photos";
        QTest::newRow("several trailing slashes") << "/photos/2021///"
                                                  << "/photos";
        QTest::newRow("file") << "/a/b/file.txt"
                              << "/a/b";
        // Cutting "/photos" at its last slash would leave nothing; the root's own slash has to
        // stay, or going up from here would end in an empty path.
        QTest::newRow("below the root keeps the root") << "/photos"
                                                       << "/";
        QTest::newRow("root") << "/"
                              << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("bare name") << "file.txt"
                                   << "";
        QTest::newRow("relative") << "a/b"
                                  << "a";
        QTest::newRow("doubled slashes collapse") << "/a//b/c"
                                                  << "/a/b";
        QTest::newRow("doubled root") << "//a"
                                      << "/";
    }
    void getParentFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, parent);
        QCOMPARE(FolderPaths::GetParentFolder(path), parent);
    }

    void existenceTests()
    {
        const QString folder = m_home->MakeFolder(QStringLiteral("empty"));
        const QString file = m_home->MakeFile(QStringLiteral("file.txt"));
        QVERIFY(FolderPaths::IsExistingFolder(folder));
        // A trailing slash still names the folder, while the same slash after a file name, tested
        // below, makes it no file.
        QVERIFY(FolderPaths::IsExistingFolder(folder + u'/'));
        QVERIFY(FolderPaths::IsExistingFolder(QStringLiteral("/")));
        QVERIFY(!FolderPaths::IsExistingFolder(file));
        // An empty path must be refused explicitly, since QDir reads an empty path as the current
        // folder.
        QVERIFY(!FolderPaths::IsExistingFolder(QString()));
        QVERIFY(!FolderPaths::IsExistingFolder(m_home->Path(QStringLiteral("gone"))));
        QVERIFY(FolderPaths::IsExistingFile(file));
        QVERIFY(!FolderPaths::IsExistingFile(file + u'/'));
        QVERIFY(!FolderPaths::IsExistingFile(folder));
        QVERIFY(!FolderPaths::IsExistingFile(QString()));
    }

    void historyPushesAndPops()
    {
        using namespace NavigationHistory;
        QStringList list;
        QVERIFY(HistoryIsEmpty(list));
        // Popping an empty history gives an empty string and leaves the list usable, so callers
        // need no check first.
        QCOMPARE(PopHistory(list), QString());
        PushHistory(list, QStringLiteral("/a"));
        // The same path pushed twice is kept twice: the pops below give /b, /a and /a again before
        // the list is empty.
        PushHistory(list, QStringLiteral("/a"));
        PushHistory(list, QStringLiteral("/b"));
        QCOMPARE(PopHistory(list), QStringLiteral("/b"));
        QCOMPARE(PopHistory(list), QStringLiteral("/a"));
        QCOMPARE(PopHistory(list), QStringLiteral("/a"));
        QVERIFY(HistoryIsEmpty(list));
        QCOMPARE(PopHistory(list), QString());
    }

    // The captions turn on a length of 50 and on the part after the last slash, which is cut to 8
    // characters and three dots when it is long. The folder part is cut only in the rows where it
    // is itself longer than 50.
    void abbreviatedPathForDisplay_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no slash") << "c:"
                                  << "";
        // These 22 characters are within the limit, so nothing is cut.
        QTest::newRow("short path whole") << "/home/someone/pictures"
                                          << "/home/someone/pictures";
        // The folder part has 41 characters with its slash and stays whole; the 16 of the last
        // component become "2021-08-" and dots. The caption is then 52 long, so 50 is no hard
        // limit on the result.
        QTest::newRow("long last component cut to 8") << "c:/users/someone/pictures/holiday photos/2021-08-15 beach"
                                                      << "c:/users/someone/pictures/holiday photos/2021-08-...";
        // "summer" has 6 characters, which leaves 50 - 6 = 44 for the folder part. Its first 44
        // end in "photo a", and the dots and the slash come after them.
        QTest::newRow("long folder cut before the last component")
            << "c:/users/someone/documents/web sites/photo archive/gallery/summer"
            << "c:/users/someone/documents/web sites/photo a.../summer";
        // 1 + 47 + 2 = 50 characters, the greatest length shown here as staying whole.
        const QString fifty = QStringLiteral("/") + QString(47, u'a') + QStringLiteral("/b");
        QTest::newRow("exactly 50 with a short last component") << fifty << fifty;
        const QString folder60 = QStringLiteral("/") + QString(58, u'f') + u'/';
        // Nothing follows the last slash, so the folder part gets all 50 characters.
        QTest::newRow("long path ending in a slash") << folder60 << folder60.left(50) + QStringLiteral(".../");
        const QString last60 = QString(60, u'n');
        // The last component becomes 8 characters and three dots, 11 in all, which leaves 50 - 11
        // = 39 for the folder part.
        QTest::newRow("long folder and a last component over 50")
            << folder60 + last60 << folder60.left(39) + QStringLiteral(".../") + last60.left(8) + QStringLiteral("...");
    }
    void abbreviatedPathForDisplay()
    {
        QFETCH(QString, path);
        QFETCH(QString, caption);
        QCOMPARE(RecentFolders::AbbreviatedPathForDisplay(path), caption);
    }

    void recentsReadTheOlderCommaFormAndKeepOrderDropCopiesAndVanishedFolders()
    {
        const QString a = m_home->MakeFolder(QStringLiteral("a"));
        const QString b = m_home->MakeFolder(QStringLiteral("b"));
        const QString gone = m_home->Path(QStringLiteral("gone"));
        RecentFolders recents;
        recents.Load(a + u',' + gone + u',' + b + QStringLiteral(",,,,,,,,"));
        QCOMPARE(recents.Slot(0).Tag, a);
        // A vanished folder leaves its slot empty and hidden. The later ones don't move up on
        // loading, so b is still in slot 2.
        QVERIFY(!recents.Slot(1).Visible);
        QCOMPARE(recents.Slot(1).Tag, QString());
        QCOMPARE(recents.Slot(2).Tag, b);
        QCOMPARE(recents.Slot(2).Caption, RecentFolders::AbbreviatedPathForDisplay(b));
        // Adding b puts it first, drops its older copy and closes the gap, which gives b, a in the
        // reread list.
        recents.Add(b);
        RecentFolders reread;
        reread.Load(recents.StoredText());
        QCOMPARE(Tags(reread), TenSlots({b, a}));
        // Loading replaces what the object held: a list of empty fields clears b and a.
        reread.Load(QStringLiteral(",,,"));
        QCOMPARE(Tags(reread), TenSlots({}));
    }

    void recentsStoreAnyPathWhole_data()
    {
        QTest::addColumn<QString>("name");
        // The names hold characters that mean something in comma lists, JSON or INI text, or
        // blanks that a reader might trim. They are given as UTF-8 bytes, hence fromUtf8.
        for (const char* name : {"a,b", "a,", ",", "quote\"d", "back\\slash", "[x]", "new\nline", "@at", "semi;colon",
                                 " blanks ", "\xc3\xa9t\xc3\xa9"})
            QTest::newRow(name) << QString::fromUtf8(name);
    }
    void recentsStoreAnyPathWhole()
    {
        QFETCH(QString, name);
        const QString folder = m_home->MakeFolder(name);
        const QString other = m_home->MakeFolder(QStringLiteral("other"));
        RecentFolders recents;
        recents.Add(other);
        recents.Add(folder);
        // The text goes through the settings file and into a second object, so the escaping of
        // both the list and the file is tested, as between two runs.
        QVERIFY(SettingsStore::SaveSetting(QStringLiteral("Orvane"), QStringLiteral("frmDlg"),
                                           QStringLiteral("Recents"), recents.StoredText()));
        RecentFolders nextRun;
        nextRun.Load(TestHome::Stored(QStringLiteral("Orvane"), QStringLiteral("Recents")));
        QCOMPARE(Tags(nextRun), TenSlots({folder, other}));
    }

    void recentsHoldTen()
    {
        RecentFolders recents;
        // Eleven folders for ten slots: "10", added last, is in slot 0, "1" is in slot 9 and "0"
        // has dropped out.
        for (int i = 0; i < 11; ++i)
            recents.Add(m_home->MakeFolder(QString::number(i)));
        QCOMPARE(recents.Slot(0).Tag, m_home->Path(QStringLiteral("10")));
        QCOMPARE(recents.Slot(9).Tag, m_home->Path(QStringLiteral("1")));
        RecentFolders reread;
        reread.Load(recents.StoredText());
        QCOMPARE(Tags(reread), Tags(recents));
        // An empty path is ignored and pushes nothing down.
        recents.Add(QString());
        QCOMPARE(recents.Slot(0).Tag, m_home->Path(QStringLiteral("10")));
    }

    void explorerFilters()
    {
        // Expected to drop out are the window of another program, the shell name that is no path,
        // "/photos" as a copy of "/Photos" in another case, and the entries without a program, a
        // view or a path.
        const QList<ShellWindow> windows = {
            FakeShellWindows::Explorer(QStringLiteral("/Photos/")),
            ShellWindow{QStringLiteral("/usr/bin/browser"), true, QStringLiteral("/web")},
            FakeShellWindows::Explorer(QStringLiteral("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}")),
            FakeShellWindows::Explorer(QStringLiteral("/photos")),
            ShellWindow{std::nullopt, true, QStringLiteral("/no-host")},
            ShellWindow{QStringLiteral("C:/WINDOWS/EXPLORER.EXE"), false, QStringLiteral("/no-view")},
            FakeShellWindows::Explorer(std::nullopt),
            FakeShellWindows::Explorer(QStringLiteral("/")),
            FakeShellWindows::Explorer(QStringLiteral("/srv//")),
            ShellWindow{QStringLiteral("C:/WINDOWS/EXPLORER.EXE"), true, QStringLiteral("/upper")},
        };
        // Trailing slashes go, but "/" keeps its own. "/upper" shows that the program's name is
        // matched without regard to case.
        const QStringList expected = {QStringLiteral("/Photos"), QStringLiteral("/"), QStringLiteral("/srv"),
                                      QStringLiteral("/upper")};
        QCOMPARE(ExplorerPaths::GetOpenExplorerPaths(FakeShellWindows(windows)), expected);
        // A source that can give no list at all counts as one without windows.
        QCOMPARE(ExplorerPaths::GetOpenExplorerPaths(FakeShellWindows(std::nullopt)), QStringList());
        QCOMPARE(ExplorerPaths::GetOpenExplorerPaths(SystemShellWindows()), QStringList());
    }

    void volumeRootOf_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("root");
        QTest::newRow("plain folder") << "/home/me"
                                      << "/";
        QTest::newRow("on the volume") << "/media/card/dcim"
                                       << "/media/card";
        QTest::newRow("the volume's root") << "/media/card"
                                           << "/media/card";
        // "/media/card" is a prefix of this text but not a folder above it, so roots must be
        // matched by whole components.
        QTest::newRow("name that only starts alike") << "/media/cardboard"
                                                     << "/";
        QTest::newRow("relative") << "photos"
                                  << "";
    }
    void volumeRootOf()
    {
        QFETCH(QString, path);
        QFETCH(QString, root);
        // The roots are passed in, so the result doesn't depend on this machine's mounts. Both
        // contain "/media/card/dcim", and the longer one must win.
        const QStringList roots = {QStringLiteral("/"), QStringLiteral("/media/card")};
        QCOMPARE(Volumes::VolumeRootOf(path, roots), root);
    }

    void mountedRootsStartAtTheRoot()
    {
        if (!RootIsAMountPoint())
            QSKIP("\"/\" is not a mount point here (a chroot?), so no volume can start at it");
        QCOMPARE(Volumes::MountedRoots().value(0), QStringLiteral("/"));
        Volumes::SetRootsForTests({QStringLiteral("/"), QStringLiteral("/x")});
        QCOMPARE(Volumes::MountedRoots(), QStringList({QStringLiteral("/"), QStringLiteral("/x")}));
        // The roots are set through a static function and outlast this test object's home, so they
        // are cleared here for later tests.
        Volumes::SetRootsForTests({});
    }

    void settingsIgnoreCaseAndKeepCommas()
    {
        const QString text = QStringLiteral("/a,b/c,,@x,,,,,,,");
        QVERIFY(SettingsStore::SaveSetting(QStringLiteral("Orvane"), QStringLiteral("frmDlg"),
                                           QStringLiteral("Recents"), text));
        // Application, section and key are each asked for in another case than they were saved in.
        QCOMPARE(
            SettingsStore::GetSetting(QStringLiteral("orvane"), QStringLiteral("FRMDLG"), QStringLiteral("recents")),
            text);
        QCOMPARE(SettingsStore::GetSetting(QStringLiteral("orvane"), QStringLiteral("frmDlg"),
                                           QStringLiteral("missing"), QStringLiteral(",,,")),
                 QStringLiteral(",,,"));
        // The file lies in the test's home, so the settings of the person running the tests aren't
        // touched.
        QVERIFY(SettingsStore::SettingsFilePath(QStringLiteral("Orvane")).startsWith(m_home->Path(".config")));
    }

    void settingsReadHandEditedCommasAsOneText()
    {
        QFile file(SettingsStore::SettingsFilePath(QStringLiteral("orvane")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // QSettings reads an unquoted value with commas as a list of strings. Here the whole text
        // must come back, its last comma included, because the older recents form depends on it.
        file.write("[frmdlg]\nrecents=/a,/b,\n");
        // Closing flushes the text to disk before it is read back by another path.
        file.close();
        QCOMPARE(TestHome::Stored(QStringLiteral("orvane"), QStringLiteral("Recents")), QStringLiteral("/a,/b,"));
    }

    void settingsWriteFailureIsReported()
    {
        // A file where the configuration folder should be: no settings file can be made.
        QDir(m_home->Path(QStringLiteral(".config"))).removeRecursively();
        m_home->MakeFile(QStringLiteral(".config"));
        QVERIFY(!SettingsStore::SaveSetting(QStringLiteral("orvane"), QStringLiteral("frmDlg"),
                                            QStringLiteral("lastDir"), QStringLiteral("/x")));
    }

private:
    std::unique_ptr<TestHome> m_home;
};

// This main makes a QCoreApplication, enough for helpers without widgets. As the class is declared
// in a .cpp file, the moc output is included below it.
QTEST_GUILESS_MAIN(TestBrowserHelpers)
#include "test_browser_helpers.moc"
