// SPDX-License-Identifier: GPL-2.0-or-later
// modUtil and fso: sorting, path pieces, raw names, listing, existence, opening, whole-file
// reads and the atomic writer (temporary files, links, kept attributes).

#include "support/ChildProcess.h"
#include "support/Files.h"
#include "util/fso.h"
#include "util/modUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
// The raw bytes of a path as system calls take them, including bytes that are not valid UTF-8.
QByteArray Native(const QString& path)
{
    return fso::EncodePath(path);
}

// Follows links, unlike lstat. A failed call leaves the struct zeroed, so a missing file shows
// inode 0 and no links.
struct stat StatOf(const QString& path)
{
    struct stat st {};
    ::stat(Native(path).constData(), &st);
    return st;
}

// Every entry of the folder by its raw name, sorted, dot-files included.
QList<QByteArray> RawEntries(const QString& folder)
{
    // Reads with readdir rather than QDir, so names that are not valid UTF-8 arrive byte for byte
    // as they are on disk.
    QList<QByteArray> names;
    DIR* dir = ::opendir(Native(folder).constData());
    // A folder that could not be opened gives a null entry at once, and the result is an empty
    // list.
    while (const dirent* entry = dir ? ::readdir(dir) : nullptr)
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    if (dir)
        ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// An access ACL as the kernel stores it: owner rw, user 65534 r, group r, mask r, other none.
QByteArray ReadableByNobodyAcl()
{
    // The block is written low byte first: a leading 32-bit word, then five entries of 8 bytes
    // (tag, permissions, id), 44 bytes in all. The id 65534 becomes fe ff 00 00.
    QByteArray acl;
    auto put16 = [&](quint16 v) { acl.append(char(v & 0xff)).append(char(v >> 8)); };
    auto put32 = [&](quint32 v) { put16(quint16(v & 0xffff)), put16(quint16(v >> 16)); };
    put32(2);
    const quint32 any = 0xffffffff;
    // The kernel refuses entries that are out of order, so keep this sequence. The mask r and
    // other none agree with mode 0640, the mode the test using this list expects to find
    // afterwards.
    for (const auto& [tag, perm, id] :
         {std::tuple{1, 6, any}, {2, 4, 65534u}, {4, 4, any}, {0x10, 4, any}, {0x20, 0, any}}) {
        put16(quint16(tag));
        put16(quint16(perm));
        put32(id);
    }
    return acl;
}

QByteArray Attribute(const QString& path, const char* name)
{
    QByteArray value(4096, '\0');
    const ssize_t size = ::getxattr(Native(path).constData(), name, value.data(), size_t(value.size()));
    return size < 0 ? QByteArray("<none>") : value.left(size);
}

} // namespace

class TestUtil : public QObject {
    Q_OBJECT

private slots:
    // The order is by UTF-16 code unit, with no locale, no case folding and no reading of digits
    // as numbers.
    void sortStrings_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("upper before lower")
            << QStringList{"apple.png", "Zebra.png"} << QStringList{"Zebra.png", "apple.png"};
        // The names first differ at '2' against '1', and '1' is the smaller character, so 10 comes
        // before 2.
        QTest::newRow("not numeric") << QStringList{"IMG_2.jpg", "IMG_10.jpg"}
                                     << QStringList{"IMG_10.jpg", "IMG_2.jpg"};
        QTest::newRow("prefix first") << QStringList{"ab.jpg", "a", "ab"} << QStringList{"a", "ab", "ab.jpg"};
        // By code, 'Z' is 0x5A, '_' is 0x5F and 'a' is 0x61.
        QTest::newRow("underscore between cases") << QStringList{"a", "_", "Z"} << QStringList{"Z", "_", "a"};
        QTest::newRow("one element") << QStringList{"x"} << QStringList{"x"};
        // U+FF21 (one unit) sorts after U+1F600 (a surrogate pair starting 0xD83D) by code units.
        QTest::newRow("utf16 units") << QStringList{QString(QChar(0xFF21)), QString::fromUcs4(U"\U0001F600")}
                                     << QStringList{QString::fromUcs4(U"\U0001F600"), QString(QChar(0xFF21))};
    }
    void sortStrings()
    {
        QFETCH(QStringList, input);
        QFETCH(QStringList, sorted);
        modUtil::SortStrings(input);
        QCOMPARE(input, sorted);
    }

    void sortIsStableAndScales()
    {
        QStringList many;
        // i % 1000 gives 1000 different names, 40 of each, mostly in falling order. The input thus
        // has many duplicates and is far from sorted.
        for (int i = 40000; i > 0; --i)
            many << QStringLiteral("IMG_%1.jpg").arg(i % 1000, 4, 10, QChar('0'));
        modUtil::SortStrings(many);
        QVERIFY(std::is_sorted(many.begin(), many.end()));
        // Duplicates must be kept, not merged.
        QCOMPARE(many.size(), 40000);
    }

    // The base name ends at the first dot and the extension starts at the last, so for "a.b.jpg"
    // they are "a" and ".jpg", and the ".b" between them is in neither.
    void splitPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("baseName");
        QTest::addColumn<QString>("extension");
        QTest::newRow("two dots") << "/site/a.b.jpg"
                                  << "a.b.jpg"
                                  << "a"
                                  << ".jpg";
        QTest::newRow("no dot") << "/site/README"
                                << "README"
                                << "README"
                                << "";
        QTest::newRow("trailing slash") << "/site/"
                                        << ""
                                        << ""
                                        << "";
        // A name that starts with its only dot is all extension, with an empty base name.
        QTest::newRow("only dot") << "/site/.png"
                                  << ".png"
                                  << ""
                                  << ".png";
        QTest::newRow("no folder") << "x.JPEG"
                                   << "x.JPEG"
                                   << "x"
                                   << ".JPEG";
        // Only dots after the last slash count, so the folder's dot does not give "c" an
        // extension.
        QTest::newRow("dot in folder") << "/a.b/c"
                                       << "c"
                                       << "c"
                                       << "";
    }
    void splitPath()
    {
        QFETCH(QString, path);
        const modUtil::PathParts parts = modUtil::SplitPath(path);
        QTEST(parts.FileName, "fileName");
        QTEST(parts.BaseName, "baseName");
        QTEST(parts.Extension, "extension");
    }

    void readTextFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.txt");
        WriteBytes(path, "");
        // The buffer starts filled, so this shows that reading an empty file clears it instead of
        // leaving the old bytes.
        QByteArray bytes = "stale";
        QVERIFY(modUtil::ReadTextFile(path, &bytes));
        QCOMPARE(bytes, QByteArray());
        // Mixed line ends and a byte that is not UTF-8 must come back unchanged: the reader
        // neither converts nor decodes.
        WriteBytes(path, "a\r\nb\nc\xff");
        QVERIFY(modUtil::ReadTextFile(path, &bytes));
        QCOMPARE(bytes, QByteArray("a\r\nb\nc\xff"));
        const Status missing = modUtil::ReadTextFile(dir.filePath("missing"), &bytes);
        QCOMPARE(missing.Error(), ENOENT);
        QCOMPARE(missing.Text(), fso::ErrorText(ENOENT));
    }

    // The line end is added whatever the text ends with, so "x\r\n" gains a second one, and an
    // empty text gives a file of two bytes.
    void writeTextFileAddsCrLf()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.txt");
        QVERIFY(modUtil::WriteTextFile(path, ""));
        QCOMPARE(ReadBytes(path), QByteArray("\r\n"));
        QVERIFY(modUtil::WriteTextFile(path, "x\r\n"));
        QCOMPARE(ReadBytes(path), QByteArray("x\r\n\r\n"));
    }

    void atomicWriteKeepsModeAndLink()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("real.html");
        WriteBytes(target, "old");
        ::chmod(QFile::encodeName(target).constData(), 0640);
        const QString link = dir.filePath("link.html");
        QVERIFY(QFile::link(target, link));
        // A rename onto the link's own name would put a plain file in its place. The writer has to
        // resolve the link first and replace the target.
        QVERIFY(fso::WriteFileAtomically(link, "new"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(ReadBytes(target), QByteArray("new"));
        struct stat st {};
        ::stat(QFile::encodeName(target).constData(), &st);
        QCOMPARE(int(st.st_mode & 07777), 0640);
        // The two entries are the page and its link; Hidden is there so that a leftover temporary
        // would make a third.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void failedWriteLeavesOldFileWhole()
    {
        // Root writes to read-only files, so the failure comes from a file-size limit
        // that binds root too, in a child process.
        QTemporaryDir dir;
        const QString path = dir.filePath("page.html");
        // The old page is 4096 bytes and the new one 8192, both above the limit of 1024 set below,
        // so the new content cannot be written in full.
        const QByteArray old(4096, 'o');
        WriteBytes(path, old);
        QVERIFY(RunUnderFileSizeLimit(1024, [&path] {
            // The child reports through the lambda's result. Asking for EFBIG by name proves that
            // the limit caused the failure and not some other error.
            const Status written = fso::WriteFileAtomically(path, QByteArray(8192, 'n'));
            return !written && written.Error() == EFBIG && !written.Text().isEmpty();
        }));
        QCOMPARE(ReadBytes(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"page.html"});
    }

    void dataOnlyWriteThenOneFileSystemFlush()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("thumb.jpg");
        // The null pointer means that the caller wants no note. DataOnly leaves the new name to a
        // later sync, which the single SyncFileSystem call gives to a whole batch of such writes.
        QVERIFY(fso::WriteFileAtomically(path, "new", nullptr, fso::Flush::DataOnly));
        QCOMPARE(ReadBytes(path), QByteArray("new"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"thumb.jpg"});
        QVERIFY(fso::SyncFileSystem(dir.path()));
        QCOMPARE(fso::SyncFileSystem(dir.filePath("missing")).Text(), fso::ErrorText(ENOENT));
    }

    void failedWriteIntoMissingFolder()
    {
        const Status written = fso::WriteFileAtomically("/nonexistent-folder-q/x.html", "x");
        QVERIFY(!written && !written.Text().isEmpty());
    }

    // ".*" means every file, since "noext" is listed although it has no dot. Dot-files and
    // read-only files are listed as well, while the folder named like a photo is left out.
    void listFolder()
    {
        QTemporaryDir dir;
        for (const char* name : {"a.jpg", ".hidden.png", "b.JPG", "noext", "c.txt"})
            WriteBytes(dir.filePath(name), "x");
        ::chmod(QFile::encodeName(dir.filePath("b.JPG")).constData(), 0444);
        QDir(dir.path()).mkdir("folder.jpg");
        QStringList all = fso::ListFolder(dir.path(), ".*");
        all.sort();
        QCOMPARE(all, (QStringList{".hidden.png", "a.jpg", "b.JPG", "c.txt", "noext"}));
        QStringList withSlash = fso::ListFolder(dir.path() + "/", ".*");
        withSlash.sort();
        QCOMPARE(withSlash, all);
        // The three spellings mean the same filter and ignore case, so each finds b.JPG too.
        for (const QString filter : {"*.jpg", "jpg", ".jpg"}) {
            QStringList jpgs = fso::ListFolder(dir.path(), filter);
            jpgs.sort();
            QCOMPARE(jpgs, (QStringList{"a.jpg", "b.JPG"}));
        }
        // A folder that cannot be read gives an empty list, the same as an empty folder.
        QVERIFY(fso::ListFolder(dir.filePath("missing"), ".*").isEmpty());
    }

    // A folder is not a file and a file is not a folder. An empty path is neither, and a slash at
    // the end of a folder's path does no harm.
    void existence()
    {
        QTemporaryDir dir;
        WriteBytes(dir.filePath("f.jpg"), "x");
        QVERIFY(fso::FolderExists(dir.path()));
        QVERIFY(fso::FolderExists(dir.path() + "/"));
        QVERIFY(fso::FolderExists("/"));
        QVERIFY(!fso::FolderExists(dir.filePath("f.jpg")));
        QVERIFY(!fso::FolderExists(""));
        QVERIFY(fso::FileExists(dir.filePath("f.jpg")));
        QVERIFY(!fso::FileExists(dir.path()));
        QVERIFY(!fso::FileExists(""));
        QVERIFY(!fso::FileExists(dir.filePath("missing")));
    }

    void joinPath()
    {
        QCOMPARE(fso::JoinPath("/site", "a.jpg"), QString("/site/a.jpg"));
        // The root already ends in a slash, and a second one must not be added.
        QCOMPARE(fso::JoinPath("/", "a.jpg"), QString("/a.jpg"));
    }

    // "@" stands for the temporary folder, whose path is not known when the table is built; the
    // test puts it in on both sides.
    void expandTypedPath_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("meant");
        // A path that exists exactly as typed wins over trimming, so a folder whose name begins
        // and ends with a blank can still be reached.
        QTest::newRow("exists as typed, blanks and all") << "@/ kept "
                                                         << "@/ kept ";
        QTest::newRow("blanks around a pasted path") << " \t@/a\n"
                                                     << "@/a";
        QTest::newRow("home") << "~"
                              << "@/home";
        QTest::newRow("in the home folder") << "~/photos"
                                            << "@/home/photos";
        QTest::newRow("blanks and home") << "  ~/photos "
                                         << "@/home/photos";
        // Only "~" alone or before a slash is expanded. "~user" is returned as typed.
        QTest::newRow("another user's home is not ours") << "~user/x"
                                                         << "~user/x";
        QTest::newRow("a tilde inside") << "@/a~/x"
                                        << "@/a~/x";
        QTest::newRow("empty") << ""
                               << "";
    }
    void expandTypedPath()
    {
        QFETCH(QString, text);
        QFETCH(QString, meant);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(" kept ")));
        // HOME is put back before the comparison, because a failing QCOMPARE returns at once and
        // later tests would run with a home folder that is gone.
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", dir.filePath("home").toLocal8Bit());
        const QString result = fso::ExpandTypedPath(text.replace(u'@', dir.path()));
        qputenv("HOME", home);
        QCOMPARE(result, meant.replace(u'@', dir.path()));
    }

    void jsStringLiteral_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("literal");
        QTest::newRow("plain") << "IMG_0001.jpg" << QByteArray("\"IMG_0001.jpg\"");
        QTest::newRow("apostrophe and blank") << "Bob's day.jpg" << QByteArray("\"Bob's day.jpg\"");
        QTest::newRow("non-ascii bytes unchanged")
            << QString::fromUtf8("caf\xc3\xa9.jpg") << QByteArray("\"caf\xc3\xa9.jpg\"");
        QTest::newRow("quote and backslash") << "a\"b\\c.jpg" << QByteArray("\"a\\\"b\\\\c.jpg\"");
        // An HTML parser ends a script at "</script" even inside a string, so '<' is escaped and
        // the browser's JavaScript still reads the same name.
        QTest::newRow("script close") << "</script>.jpg" << QByteArray("\"\\u003c/script>.jpg\"");
        QTest::newRow("controls") << QString("a\nb\x01.jpg") << QByteArray("\"a\\u000ab\\u0001.jpg\"");
        // Older JavaScript engines treat U+2028 and U+2029 as line ends, which are not allowed
        // inside a string literal.
        QTest::newRow("line separators") << QString(QChar(0x2028)) + QChar(0x2029) << QByteArray("\"\\u2028\\u2029\"");
        // The order of the two lone halves matters: 0xD800 followed by 0xDCE9 would be a valid
        // pair. Here the low half follows a finished pair and the high half is followed by "x", so
        // neither has a partner and both are escaped.
        QTest::newRow("astral kept, lone surrogates escaped")
            << QString::fromUcs4(U"\U0001F600") + QChar(0xDCE9) + QChar(0xD800) + "x"
            << QByteArray("\"\xf0\x9f\x98\x80\\udce9\\ud800x\"");
    }
    void jsStringLiteral()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, literal);
        QCOMPARE(modUtil::JsStringLiteral(name), literal);
    }

    // Names on disk are bytes and need not be UTF-8. Each row gives the bytes and whether decoding
    // has to mark some of them as undecodable.
    void rawNamesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("undecodable");
        QTest::newRow("ascii") << QByteArray("IMG_0001.jpg") << false;
        QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9.jpg") << false;
        // These bytes are U+10080, in UTF-16 the pair D800 DC80. The DC80 belongs to its pair and
        // must not be taken for an escaped byte.
        QTest::newRow("astral, low half in the escape range") << QByteArray("\xf0\x90\x82\x80.jpg") << false;
        QTest::newRow("latin-1") << QByteArray("caf\xe9.jpg") << true;
        QTest::newRow("lone ff") << QByteArray("\xff.png") << true;
        // c0 af is an overlong form of '/'. Accepting it would put a path separator into a file
        // name, so the two bytes have to stay marked as undecodable.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf.jpg") << true;
        // The three bytes spell U+DC80, a lone surrogate, which UTF-8 forbids. Decoded as that one
        // unit, the name might not turn back into the same three bytes.
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xb2\x80.jpg") << true;
        QTest::newRow("cut sequence at end") << QByteArray("a\xe2\x82") << true;
        QTest::newRow("astral then stray byte") << QByteArray("\xf0\x9f\x98\x80\xdc.jpg") << true;
        // The four bytes would be U+110000, the first value past the end of Unicode.
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << true;
    }
    void rawNamesRoundTrip()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, undecodable);
        const QString name = fso::DecodeName(bytes);
        // This must hold for every row, valid or not; otherwise a listed file could not be opened
        // again by its name.
        QCOMPARE(fso::EncodePath(name), bytes);
        QCOMPARE(fso::HasUndecodableBytes(name), undecodable);
        // Where the bytes are valid, the name must be the ordinary one that Qt itself would
        // decode.
        if (!undecodable)
            QCOMPARE(name, QString::fromUtf8(bytes));
    }

    void rawNamesAreListedAndOpened()
    {
        QTemporaryDir dir;
        const QString latin1 = fso::DecodeName("caf\xe9.jpg");
        const QString path = fso::JoinPath(dir.path(), latin1);
        QVERIFY(fso::WriteFileAtomically(path, "photo"));
        // The raw listing proves that the file on disk is called caf\xe9.jpg and not some
        // converted form of it.
        QCOMPARE(RawEntries(dir.path()), QList<QByteArray>{"caf\xe9.jpg"});
        QCOMPARE(fso::ListFolder(dir.path(), ".jpg"), QStringList{latin1});
        QVERIFY(fso::FileExists(path));
        QByteArray bytes;
        QVERIFY(modUtil::ReadTextFile(path, &bytes));
        QCOMPARE(bytes, QByteArray("photo"));
        // Removed by its raw bytes, so that clearing the folder does not depend on Qt finding a
        // name that is not valid UTF-8.
        QCOMPARE(::unlink(Native(path).constData()), 0);
    }

    void onlyRegularFilesAreListedOrOpened()
    {
        QTemporaryDir dir;
        WriteBytes(dir.filePath("a.jpg"), "x");
        QVERIFY(QFile::link(dir.filePath("a.jpg"), dir.filePath("link.jpg")));
        QVERIFY(::mkfifo(Native(dir.filePath("fifo.jpg")).constData(), 0644) == 0);
        // A link counts as what it points to: link.jpg leads to a regular file and is listed,
        // while b.jpg leads to the fifo and dangling.jpg to nothing, so both are left out.
        QVERIFY(QFile::link(dir.filePath("fifo.jpg"), dir.filePath("b.jpg")));
        QVERIFY(QFile::link(dir.filePath("gone.jpg"), dir.filePath("dangling.jpg")));
        QDir(dir.path()).mkdir("folder.jpg");
        QStringList listed = fso::ListFolder(dir.path(), ".jpg");
        listed.sort();
        QCOMPARE(listed, (QStringList{"a.jpg", "link.jpg"}));
        // Nobody writes to the fifo: opening it for reading would wait for ever.
        Status why;
        QCOMPARE(fso::OpenForReading(dir.filePath("b.jpg"), &why), -1);
        QCOMPARE(why.Text(), QString("not a regular file"));
        QCOMPARE(fso::OpenForReading(dir.filePath("folder.jpg"), &why), -1);
        QCOMPARE(why.Text(), fso::ErrorText(EISDIR));
        QByteArray bytes;
        QVERIFY(!modUtil::ReadTextFile(dir.filePath("fifo.jpg"), &bytes));
        const int fd = fso::OpenForReading(dir.filePath("link.jpg"));
        QVERIFY(fd >= 0);
        // Opening with O_NONBLOCK is the usual way not to hang on a fifo. The caller must still
        // get an ordinary blocking descriptor, so the flag may not be left on.
        QCOMPARE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        ::close(fd);
    }

    void replacedFileKeepsOwnerGroupModeAclAndAttributes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("index.html");
        WriteBytes(path, "old");
        // Only root may give a file to another user, so this test needs root. The ids are unlike
        // the ids root gives its own files, so a replacement left with the writer's ids would be
        // noticed.
        QVERIFY(::chown(Native(path).constData(), 12345, 23456) == 0);
        QVERIFY(::chmod(Native(path).constData(), 0640) == 0);
        const QByteArray acl = ReadableByNobodyAcl();
        QVERIFY(::setxattr(Native(path).constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()),
                           0) == 0);
        QVERIFY(::setxattr(Native(path).constData(), "user.comment", "kept", 4, 0) == 0);
        // The inode proves that a new file took the old one's place. Were the page overwritten
        // where it is, its owner, mode and attributes would stay by themselves and the checks
        // below would show nothing.
        const ino_t oldInode = StatOf(path).st_ino;
        // Starting from "<unset>" shows that the writer clears the note when everything was kept.
        QString note = "<unset>";
        QVERIFY(fso::WriteFileAtomically(path, "new", &note));
        QCOMPARE(note, QString());
        const struct stat now = StatOf(path);
        QVERIFY(now.st_ino != oldInode);
        QCOMPARE(ReadBytes(path), QByteArray("new"));
        QCOMPARE(int(now.st_uid), 12345);
        QCOMPARE(int(now.st_gid), 23456);
        QCOMPARE(int(now.st_mode & 07777), 0640);
        QCOMPARE(Attribute(path, "system.posix_acl_access"), acl);
        QCOMPARE(Attribute(path, "user.comment"), QByteArray("kept"));
    }

    void userKeepsTheGroupWhereMemberAndSaysWhatWasNotKept()
    {
        if (!CanRunAsUnprivilegedUser())
            QSKIP("needs root to switch to the unprivileged user");
        // New files in this folder get its group 100; "nobody" may give them back its own
        // group (65534), but not root's.
        QTemporaryDir dir(TempRootForAnyUser() + "/util-XXXXXX");
        QVERIFY(::chown(Native(dir.path()).constData(), 65534, 100) == 0);
        // The set-group-id bit makes new files here take group 100, so a page with any other group
        // has it only because the writer gave it back. The mode is set after chown, which may
        // clear that bit.
        QVERIFY(::chmod(Native(dir.path()).constData(), 02775) == 0);
        const QString member = dir.filePath("member.html"), other = dir.filePath("other.html");
        for (const QString& path : {member, other}) {
            WriteBytes(path, "old");
            QVERIFY(::chmod(Native(path).constData(), 0664) == 0);
        }
        QVERIFY(::chown(Native(member).constData(), 65534, 65534) == 0);
        QVERIFY(::chown(Native(other).constData(), 65534, 0) == 0);
        // The note names the group where the system knows its name; a system without one for group
        // 0 is expected to show the number.
        const group* root = ::getgrgid(0);
        const QString rootName = root ? QString::fromLocal8Bit(root->gr_name) : QString("0");
        QString memberNote = "<unset>", otherNote;
        // The first write must keep everything and say nothing. The second still succeeds although
        // the group is lost, and the note tells the user so.
        QVERIFY(RunAsUnprivilegedUser([&] {
            return fso::WriteFileAtomically(member, "new", &memberNote) && memberNote.isEmpty() &&
                   fso::WriteFileAtomically(other, "new", &otherNote) &&
                   otherNote == "kept mode but not group " + rootName;
        }));
        // 65534 and not the folder's 100: the user belongs to this group, so the writer could
        // restore it.
        QCOMPARE(int(StatOf(member).st_gid), 65534);
        // Only root or a member could give the page back to group 0, so it stays with the group
        // the folder handed out, but with its old mode and the new content.
        QCOMPARE(int(StatOf(other).st_gid), 100);
        QCOMPARE(int(StatOf(other).st_mode & 07777), 0664);
        QCOMPARE(ReadBytes(other), QByteArray("new"));
    }

    void writesThroughLinksAndRefusesHardLinks()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("pages");
        // The target is relative to the folder that holds the link, not to the working directory,
        // and it does not exist yet. The write through chain.html, then relative.html, has to
        // create it and leave both links in place.
        QVERIFY(QFile::link("pages/real.html", dir.filePath("relative.html")));
        QVERIFY(QFile::link(dir.filePath("relative.html"), dir.filePath("chain.html")));
        QVERIFY(fso::WriteFileAtomically(dir.filePath("chain.html"), "through"));
        QVERIFY(QFileInfo(dir.filePath("chain.html")).isSymLink());
        QVERIFY(QFileInfo(dir.filePath("relative.html")).isSymLink());
        QCOMPARE(ReadBytes(dir.filePath("pages/real.html")), QByteArray("through"));

        WriteBytes(dir.filePath("a.html"), "shared");
        // Replacing a.html by a rename would leave b.html with the old content and split the pair,
        // so the write is refused and both names still share one file.
        QVERIFY(::link(Native(dir.filePath("a.html")).constData(), Native(dir.filePath("b.html")).constData()) == 0);
        Status why = fso::WriteFileAtomically(dir.filePath("a.html"), "new");
        QVERIFY2(!why && why.Text().contains("2 hard links"), qPrintable(why.Text()));
        QCOMPARE(ReadBytes(dir.filePath("b.html")), QByteArray("shared"));
        QCOMPARE(StatOf(dir.filePath("a.html")).st_nlink, nlink_t(2));

        QDir(dir.path()).mkdir("folder.html");
        why = fso::WriteFileAtomically(dir.filePath("folder.html"), "x");
        QCOMPARE(why.Text(), fso::ErrorText(EISDIR));
    }

    void temporaryFilesAreShortUnnamedOrRemovedOnceDead_data()
    {
        QTest::addColumn<bool>("unnamed");
        QTest::newRow("unnamed") << true;
        QTest::newRow("named") << false;
    }
    void temporaryFilesAreShortUnnamedOrRemovedOnceDead()
    {
        QFETCH(bool, unnamed);
        fso::UseUnnamedTemporaryFiles(unnamed);
        QTemporaryDir dir;
        // The longest legal name, new and replaced: the temporary name does not grow with it.
        const QString longest = dir.filePath(QString(251, u'n') + ".jpg");
        QVERIFY(fso::WriteFileAtomically(longest, "first"));
        QVERIFY(fso::WriteFileAtomically(longest, "second"));
        QCOMPARE(ReadBytes(longest), QByteArray("second"));
        QCOMPARE(RawEntries(dir.path()).size(), 1);
        QVERIFY(QFile::remove(longest));

        // Stale means a name of the writer's form and an old time. The kept names each miss
        // something: ".quillfen-fresh1" is new, ".quillfen-folder" is a folder, and the others do
        // not have the form.
        const QList<QByteArray> stale = {".quillfen-abc123"};
        const QList<QByteArray> kept = {".quillfen-fresh1", ".quillfen-folder", "photo.jpg", ".quillfen-toolong",
                                        "_thumb_a.jpg.quillfen-Xy12Zq"};
        for (const QByteArray& name : stale + kept)
            WriteBytes(dir.filePath(name), "x");
        // The loop above made a plain file of every name, so this one is removed and made again as
        // a folder.
        QVERIFY(QFile::remove(dir.filePath(".quillfen-folder")) && QDir(dir.path()).mkdir(".quillfen-folder"));
        // Two minutes back for both access and modification time. The names without the form are
        // aged too, which shows that they survive by their names and not by being new.
        const timespec old[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
        for (const QByteArray& name :
             stale + QList<QByteArray>{"photo.jpg", ".quillfen-toolong", "_thumb_a.jpg.quillfen-Xy12Zq"})
            QVERIFY(::utimensat(AT_FDCWD, Native(dir.filePath(name)).constData(), old, 0) == 0);
        // A write under way holds the folder's shared lock: only the stale files go.
        const int writer = ::open(Native(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
        // The shared lock belongs to this open descriptor, and flock sets separate opens of one
        // folder against each other even within a process, so the cleaner sees a writer at work.
        // Closing the descriptor releases the lock.
        QVERIFY(writer >= 0 && ::flock(writer, LOCK_SH) == 0);
        QCOMPARE(fso::RemoveStaleTemporaryFiles(dir.path()), QStringList{".quillfen-abc123"});
        ::close(writer);
        QList<QByteArray> expected = kept;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(RawEntries(dir.path()), expected);
        // With no write under way, every leftover goes, however fresh.
        QCOMPARE(fso::RemoveStaleTemporaryFiles(dir.path()), QStringList{".quillfen-fresh1"});
        expected.removeOne(".quillfen-fresh1");
        // The folder with a matching name is still there: even with no writer at work, the cleaner
        // takes plain files only.
        QCOMPARE(RawEntries(dir.path()), expected);
        // The switch holds for the whole process, so the default is put back for whatever runs
        // next.
        fso::UseUnnamedTemporaryFiles(true);
    }
};

// The tests need no window system, so this main() creates a QCoreApplication.
QTEST_GUILESS_MAIN(TestUtil)
#include "test_util.moc"
