// modUtil and fso: sorting, path pieces, listing, existence, whole-file reads and the
// atomic writer.

#include "support/ChildProcess.h"
#include "support/Files.h"
#include "util/fso.h"
#include "util/modUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class TestUtil : public QObject {
    Q_OBJECT

private slots:
    void sortStrings_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("upper before lower")
            << QStringList{"apple.png", "Zebra.png"} << QStringList{"Zebra.png", "apple.png"};
        QTest::newRow("not numeric") << QStringList{"IMG_2.jpg", "IMG_10.jpg"}
                                     << QStringList{"IMG_10.jpg", "IMG_2.jpg"};
        QTest::newRow("prefix first") << QStringList{"ab.jpg", "a", "ab"} << QStringList{"a", "ab", "ab.jpg"};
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
        for (int i = 40000; i > 0; --i)
            many << QStringLiteral("IMG_%1.jpg").arg(i % 1000, 4, 10, QChar('0'));
        modUtil::SortStrings(many);
        QVERIFY(std::is_sorted(many.begin(), many.end()));
        QCOMPARE(many.size(), 40000);
    }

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
        QTest::newRow("only dot") << "/site/.png"
                                  << ".png"
                                  << ""
                                  << ".png";
        QTest::newRow("no folder") << "x.JPEG"
                                   << "x.JPEG"
                                   << "x"
                                   << ".JPEG";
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
        QCOMPARE(modUtil::ReadTextFile(path).value(), QByteArray());
        WriteBytes(path, "a\r\nb\nc\xff");
        QCOMPARE(modUtil::ReadTextFile(path).value(), QByteArray("a\r\nb\nc\xff"));
        QString why;
        QVERIFY(!modUtil::ReadTextFile(dir.filePath("missing"), &why));
        QVERIFY(!why.isEmpty());
    }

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
        QVERIFY(fso::WriteFileAtomically(link, "new"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(ReadBytes(target), QByteArray("new"));
        struct stat st {};
        ::stat(QFile::encodeName(target).constData(), &st);
        QCOMPARE(int(st.st_mode & 07777), 0640);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void failedWriteLeavesOldFileWhole()
    {
        // Root writes to read-only files, so the failure comes from a file-size limit
        // that binds root too, in a child process.
        QTemporaryDir dir;
        const QString path = dir.filePath("page.html");
        const QByteArray old(4096, 'o');
        WriteBytes(path, old);
        QVERIFY(RunUnderFileSizeLimit(1024, [&path] {
            QString why;
            return !fso::WriteFileAtomically(path, QByteArray(8192, 'n'), &why) && !why.isEmpty();
        }));
        QCOMPARE(ReadBytes(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"page.html"});
    }

    void failedWriteIntoMissingFolder()
    {
        QString why;
        QVERIFY(!fso::WriteFileAtomically("/nonexistent-folder-q/x.html", "x", &why));
        QVERIFY(!why.isEmpty());
    }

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
        for (const QString filter : {"*.jpg", "jpg", ".jpg"}) {
            QStringList jpgs = fso::ListFolder(dir.path(), filter);
            jpgs.sort();
            QCOMPARE(jpgs, (QStringList{"a.jpg", "b.JPG"}));
        }
        QVERIFY(fso::ListFolder(dir.filePath("missing"), ".*").isEmpty());
    }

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
        QCOMPARE(fso::JoinPath("/", "a.jpg"), QString("/a.jpg"));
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
        QTest::newRow("script close") << "</script>.jpg" << QByteArray("\"\\u003c/script>.jpg\"");
        QTest::newRow("controls") << QString("a\nb\x01.jpg") << QByteArray("\"a\\u000ab\\u0001.jpg\"");
        QTest::newRow("line separators") << QString(QChar(0x2028)) + QChar(0x2029) << QByteArray("\"\\u2028\\u2029\"");
    }
    void jsStringLiteral()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, literal);
        QCOMPARE(modUtil::JsStringLiteral(name), literal);
    }
};

QTEST_GUILESS_MAIN(TestUtil)
#include "test_util.moc"
