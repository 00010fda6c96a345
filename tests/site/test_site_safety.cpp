// SPDX-License-Identifier: GPL-2.0-or-later
// The steps tried as an attacker would: links where generated files go, crafted thumbs.js
// entries, files of our names that the user wrote, and the modes new files get. No step may
// write, replace or remove a file outside the site or a file it did not make.

#include "SiteFixture.h"
#include "support/ChildProcess.h"
#include "support/Photos.h"
#include "util/fso.h"

#include <QDirIterator>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using Fixtures::Photo;

namespace {
const QByteArray Page = "<script>\r\n// ===== FILES:BEGIN\r\n// ===== FILES:END =====\r\n</script>\r\n";
const QByteArray Victim = "root:x:0:0:root:/root:/bin/bash\n";

// A site with one photo, both pages and an outside folder beside it holding victim.txt.
struct HostileSite : Site {
    QString outside = root.filePath("outside");
    HostileSite()
    {
        QDir().mkpath(outside);
        WriteBytes(outside + "/victim.txt", Victim);
        WriteBytes(Path("a.jpg"), Photo(40, 30, "JPG", 6));
        WriteBytes(Path("index.html"), Page);
        WriteBytes(Path("slideshow.html"), Page);
        updater.SetSharpThumbs(true);
        updater.SetWebSide(64);
    }
    /// Every file in the outside folder with its bytes, to compare before and after.
    QMap<QString, QByteArray> Outside() const
    {
        QMap<QString, QByteArray> files;
        for (QDirIterator it(outside, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
             it.hasNext();)
            files.insert(it.next(), ReadBytes(it.filePath()));
        return files;
    }
    void Link(const QString& target, const QString& name) const
    {
        QDir().mkpath(QFileInfo(Path(name)).path());
        QVERIFY(QFile::link(target, Path(name)));
    }
};

uid_t NobodyUid()
{
    const passwd* entry = ::getpwnam("nobody");
    return entry ? entry->pw_uid : uid_t(65534);
}
} // namespace

class TestSiteSafety : public QObject {
    Q_OBJECT

private slots:
    // A link at any name a step generates is refused with one line, and nothing outside the
    // site is written or created, with refresh on too.
    void generatedFilesAreNeverWrittenThroughALink_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("target"); // relative to the outside folder
        QTest::addColumn<QString>("line");
        QTest::newRow("orientations.js") << "orientations.js"
                                         << "victim.txt"
                                         << "FAILED to write %1/orientations.js: it is a link; remove it";
        QTest::newRow("extras.js") << "extras.js"
                                   << "victim.txt"
                                   << "FAILED to write %1/extras.js: it is a link; remove it";
        QTest::newRow("thumbs.js") << "thumbs.js"
                                   << "victim.txt"
                                   << "FAILED to write %1/thumbs.js: it is a link; remove it";
        QTest::newRow("thumbnail") << "thumbs/_thumb_a.jpg"
                                   << "victim.txt"
                                   << "  FAILED to write thumb for a.jpg: it is a link; remove it";
        QTest::newRow("dangling thumbnail") << "thumbs/_thumb_a.jpg"
                                            << "new.jpg"
                                            << "  FAILED to write thumb for a.jpg: it is a link; remove it";
        QTest::newRow("2x thumbnail") << "thumbs/2x/_thumb_a.jpg"
                                      << "victim.txt"
                                      << "  FAILED to write 2x thumb for a.jpg: it is a link; remove it";
        QTest::newRow("dangling web copy") << "web/a.jpg.jpg"
                                           << "new.jpg"
                                           << "  FAILED to write web copy for a.jpg: it is a link; remove it";
        QTest::newRow("thumbs folder") << "thumbs"
                                       << "."
                                       << "FAILED to write %1/thumbs: it is a link; remove it";
        QTest::newRow("web folder") << "web"
                                    << "."
                                    << "FAILED to write %1/web: it is a link; remove it";
    }
    void generatedFilesAreNeverWrittenThroughALink()
    {
        QFETCH(QString, name);
        QFETCH(QString, target);
        QFETCH(QString, line);
        HostileSite site;
        site.updater.SetRefresh(true);
        if (name == u"thumbs.js") // two photos of one plain name make the step write thumbs.js
            WriteBytes(site.Path("a.png"), Photo(20, 20, "PNG"));
        site.Link(site.outside + "/" + target, name);
        const auto before = site.Outside();
        site.updater.RunAll();
        site.updater.RunAll(); // the second run finds our own files in place
        QCOMPARE(site.Outside(), before);
        QVERIFY2(site.view.log.contains(line.arg(site.folder)), qPrintable(site.view.log.join('\n')));
        QVERIFY(QFileInfo(site.Path(name)).isSymLink()); // the user's link stays for them to remove
        QVERIFY(site.view.log.contains("----- Run All complete -----"));
    }

    // Prune looks through the other folders when one is a link, and removes nothing through it.
    void pruneSkipsAFolderThatIsALink()
    {
        HostileSite site;
        site.updater.RunAll();
        WriteBytes(site.outside + "/_thumb_gone.jpg", Photo(8, 8));
        QVERIFY(QDir(site.Path("web")).removeRecursively());
        site.Link(site.outside, "web");
        WriteBytes(site.Path("thumbs/_thumb_gone.jpg"), Photo(8, 8)); // no record, no photo
        const auto before = site.Outside();
        site.updater.PruneThumbs([](const QStringList&) { return true; });
        QCOMPARE(site.Outside(), before);
        QVERIFY(!QFile::exists(site.Path("thumbs/_thumb_gone.jpg")));
        QVERIFY(site.view.log.contains("FAILED to prune " + site.folder + "/web: it is a link; remove it"));
    }

    // A file prune listed that became a link before the removal stays, link and target.
    void pruneRemovesOnlyWhatIsStillARegularFile()
    {
        HostileSite site;
        site.updater.RunAll();
        WriteBytes(site.Path("thumbs/_thumb_gone.jpg"), Photo(8, 8));
        QStringList listed;
        site.updater.PruneThumbs([&](const QStringList& names) { return listed = names, false; });
        QCOMPARE(listed, QStringList{"_thumb_gone.jpg"});
        QVERIFY(QFile::remove(site.Path("thumbs/_thumb_gone.jpg")));
        site.Link(site.outside + "/victim.txt", "thumbs/_thumb_gone.jpg");
        QCOMPARE(site.updater.RemoveThumbs(listed), 0);
        QVERIFY(QFileInfo(site.Path("thumbs/_thumb_gone.jpg")).isSymLink());
        QCOMPARE(ReadBytes(site.outside + "/victim.txt"), Victim);
        QVERIFY(site.view.log.contains("  FAILED to remove thumbs/_thumb_gone.jpg: no longer a thumbnail file"));
    }

    // A page that is a link is written through only when the link and its target are ours.
    void pageLinksAreFollowedOnlyWhenTheyAreOurs_data()
    {
        QTest::addColumn<bool>("linkIsNobodys");
        QTest::addColumn<bool>("targetIsNobodys");
        QTest::addColumn<bool>("written");
        QTest::newRow("ours to ours") << false << false << true;
        QTest::newRow("another user's link") << true << false << false;
        QTest::newRow("our link to another user's file") << false << true << false;
    }
    void pageLinksAreFollowedOnlyWhenTheyAreOurs()
    {
        QFETCH(bool, linkIsNobodys);
        QFETCH(bool, targetIsNobodys);
        QFETCH(bool, written);
        HostileSite site;
        WriteBytes(site.outside + "/page.html", Page);
        QVERIFY(QFile::remove(site.Path("index.html")));
        site.Link(site.outside + "/page.html", "index.html");
        const QByteArray link = fso::EncodePath(site.Path("index.html"));
        if (linkIsNobodys)
            QCOMPARE(::lchown(link.constData(), NobodyUid(), gid_t(-1)), 0);
        if (targetIsNobodys)
            QCOMPARE(::chown(fso::EncodePath(site.outside + "/page.html").constData(), NobodyUid(), gid_t(-1)), 0);
        site.updater.UpdateFilesArrays();
        QCOMPARE(ReadBytes(site.outside + "/page.html").contains("\"a.jpg\""), written);
        QCOMPARE(site.updater.FailureCount(), written ? 0 : 1);
        if (!written)
            QVERIFY(site.view.log.filter("FAILED to read " + site.Path("index.html")).size() == 1);
    }

    // Crafted thumbs.js entries never name a file outside thumbs/, are dropped once with a
    // line and never written back; the photo gets its thumbnail by the plain rule.
    void craftedThumbsScriptEntriesAreDropped_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("dropped");
        QTest::newRow("climbs out") << QByteArray(R"("a.jpg": "_thumb_a.jpg~2/../../../escaped.jpg")")
                                    << "a.jpg: not one of its thumbnail names";
        QTest::newRow("NUL inside") << QByteArray(R"("a.jpg": "_thumb_a.jpg~2\u0000x.jpg")")
                                    << "a.jpg: not one of its thumbnail names";
        QTest::newRow("folder in the name")
            << QByteArray(R"("a.jpg": "_thumb_a.jpg~2/x.jpg")") << "a.jpg: not one of its thumbnail names";
        QTest::newRow("too long") << QByteArray("\"a.jpg\": \"_thumb_a.jpg~2" + QByteArray(300, '0') + ".jpg\"")
                                  << "a.jpg: not one of its thumbnail names";
        QTest::newRow("another photo's name")
            << QByteArray(R"("a.jpg": "_thumb_b.jpg")") << "a.jpg: not one of its thumbnail names";
        QTest::newRow("photo outside") << QByteArray(R"("../a.jpg": "_thumb_a.jpg")")
                                       << "../a.jpg: not a file name of this folder";
    }
    void craftedThumbsScriptEntriesAreDropped()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, dropped);
        HostileSite site;
        WriteBytes(site.Path("thumbs.js"),
                   "// Auto-generated by Quillfen -- do not hand-edit.\r\nconst THUMBS = {\r\n  " + entry +
                       "\r\n};\r\n");
        site.updater.RunAll();
        QCOMPARE(site.view.log.filter("thumbs.js entry left out"), QStringList{"thumbs.js entry left out: " + dropped});
        QVERIFY(QFile::exists(site.Path("thumbs/_thumb_a.jpg")));
        QVERIFY(!QFile::exists(site.root.filePath("escaped.jpg")));
        QVERIFY(!ReadBytes(site.Path("thumbs.js")).contains(entry.left(entry.indexOf(':'))));
        site.view.log.clear();
        site.updater.RunAll();
        QVERIFY(site.view.log.filter("thumbs.js entry").isEmpty());
        QCOMPARE(site.updater.FailureCount(), 0);
    }

    // thumbs.js and extras.js that the user wrote are theirs: never replaced, never believed.
    void scriptsTheUserWroteStay_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("thumbs.js") << "thumbs.js";
        QTest::newRow("extras.js") << "extras.js";
    }
    void scriptsTheUserWroteStay()
    {
        QFETCH(QString, name);
        HostileSite site;
        WriteBytes(site.Path("a.png"), Photo(20, 20, "PNG"));
        const QByteArray mine = "// my own script\nconst THUMBS = {\"a.png\": \"_thumb_a.jpg\"};\n";
        WriteBytes(site.Path(name), mine);
        site.updater.RunAll();
        QCOMPARE(ReadBytes(site.Path(name)), mine);
        QVERIFY(site.view.log.contains("FAILED to write " + site.Path(name) +
                                       ": it was not written by Quillfen; rename it"));
        QVERIFY(site.view.log.contains("1 failure(s) above."));
    }

    // One cause gives one line, naming the output that failed.
    void oneCauseGivesOneLineNamingTheRightFile()
    {
        HostileSite site;
        WriteBytes(site.Path("b.jpg"), Photo(20, 20));
        QDir().mkpath(site.Path("web/a.jpg.jpg")); // a folder where a's web copy goes
        site.updater.GenerateMissingThumbs();
        QCOMPARE(site.view.log.filter("FAILED"), QStringList{"  FAILED to write web copy for a.jpg: Is a directory"});
        QVERIFY(QFile::exists(site.Path("thumbs/_thumb_a.jpg")) && QFile::exists(site.Path("thumbs/2x/_thumb_a.jpg")));
    }

    // A missing page that cannot be seeded is one line with the reason, not "markers not found".
    void unseedablePageIsOneLine()
    {
        if (!CanRunAsUnprivilegedUser())
            QSKIP("needs root to run a child as nobody");
        Site site({}, TempRootForAnyUser());
        WriteBytes(site.Path("a.jpg"), Photo(20, 20));
        WriteBytes(site.templates + "/index.html", Page);
        WriteBytes(site.Path("slideshow.html"), Page);
        QVERIFY(QFile::setPermissions(site.root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                            QFile::ReadOther | QFile::ExeOther));
        QVERIFY(QFile::setPermissions(site.templates, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                          QFile::ReadOther | QFile::ExeOther));
        QVERIFY(RunAsUnprivilegedUser([&] {
            site.updater.UpdateFilesArrays();
            return site.view.log.filter("index.html") ==
                       QStringList{"FAILED to seed index.html from template: Permission denied"} &&
                   site.updater.FailureCount() == 5; // nor slideshow.html, thumbs.js, extras.js, captions.js replaced
        }));
    }

    // With every core writing at once, new files get the mode the umask gives: never 0666.
    void newFilesFollowTheUmaskWithEveryCore()
    {
        const mode_t old = ::umask(022);
        Site site;
        for (int i = 0; i < 120; ++i)
            WriteBytes(site.Path(QString("p%1.jpg").arg(i, 3, 10, QChar('0'))), Photo(24, 16));
        WriteBytes(site.templates + "/index.html", Page);
        WriteBytes(site.templates + "/slideshow.html", Page);
        site.updater.SetWorkerCount(8);
        site.updater.SetSharpThumbs(true);
        site.updater.RunAll();
        ::umask(old);
        QStringList wrong;
        for (QDirIterator it(site.folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            struct stat st {};
            QCOMPARE(::stat(fso::EncodePath(it.next()).constData(), &st), 0);
            if ((st.st_mode & 0777) != 0644)
                wrong << it.filePath() + QString(" %1").arg(st.st_mode & 0777, 0, 8);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    }
};

QTEST_GUILESS_MAIN(TestSiteSafety)
#include "test_site_safety.moc"
