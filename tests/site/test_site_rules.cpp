// SPDX-License-Identifier: GPL-2.0-or-later
// SiteRules as tables of cases: which names are photos and outputs, the thumbnail names and
// which names a photo may own, thumbs.js written and read back, the FILES block and its
// splice into a page, the orientations.js text and names shown in a log line.

#include "site/SiteRules.h"
#include "util/fso.h"

#include <QTest>

using SiteRules::Orientation;

class TestSiteRules : public QObject {
    Q_OBJECT

private slots:
    void imageRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isImage");
        QTest::newRow("jpg") << "a.jpg" << true;
        QTest::newRow("JPG") << "a.JPG" << true;
        QTest::newRow("Png") << "a.Png" << true;
        QTest::newRow("jpeg") << "a.jpeg" << true;
        QTest::newRow("only extension") << ".jpg" << true;
        QTest::newRow("gif") << "a.gif" << false;
        QTest::newRow("no dot") << "jpg" << false;
        QTest::newRow("last dot counts") << "a.jpg.txt" << false;
        QTest::newRow("thumb prefix") << "_thumb_a.jpg" << false;
        QTest::newRow("scratch prefix") << "_scratch_a.png" << false;
        QTest::newRow("prefix case differs") << "_Thumb_a.jpg" << true;
        QTest::newRow("SCRATCH") << "_SCRATCH_a.png" << true;
    }
    void imageRule()
    {
        QFETCH(QString, name);
        QTEST(SiteRules::IsImageFile(name), "isImage");
    }

    // The further photo formats add their endings only when the site reads them; HEIC's word
    // takes both of its endings.
    void furtherFormatNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("formats"); // --formats text
        QTest::addColumn<bool>("isImage");
        QTest::addColumn<bool>("isWebCopyOfOne"); // name + ".jpg" in web/
        QTest::newRow("heic without formats") << "IMG_1.HEIC"
                                              << "" << false << false;
        QTest::newRow("heic") << "IMG_1.HEIC"
                              << "heic" << true << true;
        QTest::newRow("heif by heic") << "a.heif"
                                      << "heic" << true << true;
        QTest::newRow("webp by heic") << "a.webp"
                                      << "heic" << false << false;
        QTest::newRow("webp") << "a.WebP"
                              << "webp" << true << true;
        QTest::newRow("avif") << "a.avif"
                              << "heic,avif" << true << true;
        QTest::newRow("avif by webp") << "a.avif"
                                      << "webp" << false << false;
        QTest::newRow("jpg with any") << "a.jpg"
                                      << "avif" << true << true;
        QTest::newRow("thumbnail prefix") << "_thumb_a.heic"
                                          << "heic" << false << false;
        QTest::newRow("ending inside") << "a.heic.txt"
                                       << "heic" << false << false;
    }
    void furtherFormatNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, formats);
        const ImageFormats further = formats.isEmpty() ? ImageFormats() : SiteRules::PhotoFormats(formats).value();
        QTEST(SiteRules::IsImageFile(name, further), "isImage");
        QTEST(SiteRules::IsWebCopyName(name + ".jpg", further), "isWebCopyOfOne");
    }

    // --formats: heic, webp and avif in any case, each once, in the order HEIC, WebP, AVIF.
    void photoFormats_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("formats"); // their words, or "none" for a text refused
        QTest::newRow("one") << "webp"
                             << "webp";
        QTest::newRow("all, blanks and capitals") << " AVIF , heic,WebP "
                                                  << "heic webp avif";
        QTest::newRow("repeated") << "heic,heic"
                                  << "heic";
        for (const char* wrong : {"", "heif", "jpeg", "png", "heic,", "heic;webp", "gif"})
            QTest::newRow(qPrintable(QStringLiteral("'%1'").arg(wrong))) << wrong << "none";
    }
    void photoFormats()
    {
        QFETCH(QString, text);
        const auto formats = SiteRules::PhotoFormats(text);
        QStringList words;
        for (const ImageFormat format : formats.value_or(ImageFormats()))
            words << SiteRules::PhotoFormatWord(format);
        QTEST(formats ? words.join(u' ') : QStringLiteral("none"), "formats");
    }

    // Prune and the leftover cleaner decide by these names: a near miss is the user's file.
    void outputNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isThumb");
        QTest::addColumn<bool>("isWebCopy");
        QTest::newRow("thumbnail") << "_thumb_a.jpg" << true << false;
        QTest::newRow("thumbnail of an empty stem") << "_thumb_.jpg" << true << false;
        QTest::newRow("thumbnail in capitals") << "_thumb_a.JPG" << false << false;
        QTest::newRow("thumbnail prefix alone") << "_thumb_" << false << false;
        QTest::newRow("web copy of a jpg") << "a.jpg.jpg" << false << true;
        QTest::newRow("web copy of a PNG") << "b.PNG.jpg" << false << true;
        QTest::newRow("web copy name of no photo") << "a.gif.jpg" << false << false;
        QTest::newRow("a photo's own name") << "a.jpg" << false << false;
        QTest::newRow("web copy of a thumbnail") << "_thumb_a.jpg.jpg" << true << false;
        QTest::newRow("thumbnail as WebP") << "_thumb_a.webp" << true << false;
        QTest::newRow("thumbnail as AVIF of an empty stem") << "_thumb_.avif" << true << false;
        QTest::newRow("thumbnail in a format we do not write") << "_thumb_a.gif" << false << false;
        QTest::newRow("web copy as AVIF") << "a.jpg.avif" << false << true;
        QTest::newRow("smaller web copy as WebP") << "a.png.1024w.webp" << false << true;
        QTest::newRow("web copy in capitals") << "a.jpg.WEBP" << false << false;
        QTest::newRow("a photo's web copy name in two formats") << "a.jpg.webp.avif" << false << false;
    }
    void outputNames()
    {
        QFETCH(QString, name);
        QTEST(SiteRules::IsThumbName(name), "isThumb");
        QTEST(SiteRules::IsWebCopyName(name), "isWebCopy");
    }

    // The further formats of --web-formats: WebP and AVIF in any case, each once, in one order.
    void webFormats_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("formats"); // their words, or "none" for a text refused
        QTest::newRow("one") << "avif"
                             << "avif";
        QTest::newRow("both, blanks and capitals") << " WebP , AVIF "
                                                   << "webp avif";
        QTest::newRow("in another order, again") << "avif,webp,avif"
                                                 << "webp avif";
        for (const char* wrong : {"", "jpeg", "gif", "webp,", "webp;avif", "web p"})
            QTest::newRow(qPrintable(QStringLiteral("'%1'").arg(wrong))) << wrong << "none";
    }
    void webFormats()
    {
        QFETCH(QString, text);
        const auto formats = SiteRules::WebFormats(text);
        QStringList words;
        for (const OutputFormat::Kind format : formats.value_or(QList<OutputFormat::Kind>()))
            words << OutputFormat::Word(format);
        QTEST(formats ? words.join(u' ') : QStringLiteral("none"), "formats");
    }

    // One thumbnail per photo: the first of a base name keeps the plain name, the others
    // take their name without its extension, then their whole name, then a number.
    void thumbNames_data()
    {
        QTest::addColumn<QStringList>("photos");
        QTest::addColumn<QStringList>("thumbs");
        QTest::newRow("no collision") << QStringList{"IMG_1.JPG", "party.2019.jpeg", "sunset.png"}
                                      << QStringList{"_thumb_IMG_1.jpg", "_thumb_party.jpg", "_thumb_sunset.jpg"};
        QTest::newRow("dated names") << QStringList{"2023.08.14 beach.jpg", "2023.08.15 bbq.jpg", "2023.08.16 boat.png"}
                                     << QStringList{"_thumb_2023.jpg", "_thumb_2023.08.15 bbq.jpg",
                                                    "_thumb_2023.08.16 boat.jpg"};
        QTest::newRow("same stem") << QStringList{"a.b.jpeg", "a.jpg", "a.png"}
                                   << QStringList{"_thumb_a.jpg", "_thumb_a.jpg.jpg", "_thumb_a.png.jpg"};
        QTest::newRow("whole name") << QStringList{"a.jpg", "a.jpg.jpg", "a.jpg.png"}
                                    << QStringList{"_thumb_a.jpg", "_thumb_a.jpg.jpg", "_thumb_a.jpg.png.jpg"};
        QTest::newRow("numbered") << QStringList{"a.b.jpg", "a.jpg.png", "a.jpg"}
                                  << QStringList{"_thumb_a.jpg", "_thumb_a.jpg.jpg", "_thumb_a.jpg~2.jpg"};
        QTest::newRow("only an extension")
            << QStringList{".jpg", ".png"} << QStringList{"_thumb_.jpg", "_thumb_.png.jpg"};
    }
    void thumbNames()
    {
        QFETCH(QStringList, photos);
        QTEST(SiteRules::ThumbNames(photos), "thumbs");
    }

    // Photos whose names are near the file system's limit and agree up to their extension
    // still get distinct thumbnail names that fit and are their own: a whole name too long
    // for "_thumb_" and ".jpg" is shortened before its number.
    void thumbNamesOfLongPhotosFitAFileName()
    {
        const QString stem(120, u'\u00e9'); // two bytes each: photo names of 244 to 245 bytes
        const QStringList photos = {stem + ".jpg", stem + ".png", stem + ".jpeg", stem + ".JPEG"};
        const QStringList names = SiteRules::ThumbNames(photos);
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), photos.size());
        for (qsizetype i = 0; i < photos.size(); ++i) {
            QVERIFY2(fso::EncodePath(names[i]).size() <= SiteRules::MaxFileNameBytes, qPrintable(names[i]));
            QVERIFY2(SiteRules::IsOwnThumbName(photos[i], names[i]), qPrintable(names[i]));
        }
        QCOMPARE(names[1], "_thumb_" + stem + ".png.jpg");
        QVERIFY2(names[2].endsWith("~2.jpg") && names[3].endsWith("~3.jpg"), qPrintable(names.join('\n')));
    }

    // A photo whose base name no other photo has takes its plain name without the whole list's
    // bookkeeping; the names must be those the full rule gives, even for names made to meet:
    // "~N" in a base, a name cut short before its number, kept names, shared bases.
    void thumbNamesShortcutGivesTheFullRulesNames()
    {
        // A long name's "~N" names are cut to 223 bytes before the number: so is the last part's
        // plain name, and the part sorts before the long one.
        const QString longStem = QString(223, u'x') + QString(27, u'\u00e9');
        const QStringList parts = {"a", "a~2", "a.jpg", "a.b", "b", ".x", longStem, QString(223, u'x') + "~2"};
        const QStringList endings = {".jpg", ".png", ".JPEG", ".b.jpg", ".jpg.png"};
        QStringList all;
        for (const QString& part : parts)
            for (const QString& ending : endings)
                all << part + ending;
        for (int round = 0; round < 200; ++round) {
            QStringList photos;
            QHash<QString, QString> kept;
            for (const QString& name : all)
                if ((qHash(name) ^ quint64(round) * 0x9E3779B97F4A7C15ull) % 3 == 0)
                    photos << name;
            std::sort(photos.begin(), photos.end());
            const QStringList full = SiteRules::ThumbNames(photos, {}, QList<bool>(photos.size(), true));
            if (round % 2 == 1 && !photos.isEmpty()) // another's name kept by the last thumbs.js
                kept.insert(photos.last(), full.first());
            QCOMPARE(SiteRules::ThumbNames(photos, kept),
                     SiteRules::ThumbNames(photos, kept, QList<bool>(photos.size(), true)));
        }
    }

    // The names thumbs.js gave photos stay theirs while they are the photo's own and free.
    void thumbNamesKeepThumbsScript()
    {
        const QStringList photos = {"a.b.jpg", "a.c.jpg", "a.jpg", "b.jpg"};
        const QHash<QString, QString> kept = {{"a.c.jpg", "_thumb_a.jpg"},
                                              {"a.b.jpg", "_thumb_a.b.jpg"},
                                              {"a.jpg", "_thumb_a.jpg"},      // taken by a.c.jpg
                                              {"b.jpg", "_thumb_other.jpg"}}; // not one of its names
        QCOMPARE(SiteRules::ThumbNames(photos, kept),
                 (QStringList{"_thumb_a.b.jpg", "_thumb_a.jpg", "_thumb_a.jpg.jpg", "_thumb_b.jpg"}));
    }

    // The base a plain thumbnail name holds is the base of exactly the photos it is plain for.
    void plainThumbBase_data()
    {
        QTest::addColumn<QString>("photo");
        QTest::addColumn<QString>("thumb");
        QTest::addColumn<bool>("plain");
        QTest::newRow("plain") << "a.b.jpg"
                               << "_thumb_a.jpg" << true;
        QTest::newRow("empty base") << ".jpg"
                                    << "_thumb_.jpg" << true;
        QTest::newRow("another photo's") << "a.jpg"
                                         << "_thumb_b.jpg" << false;
        QTest::newRow("a fallback name, dotted") << "a.b.jpg"
                                                 << "_thumb_a.b.jpg" << false;
        QTest::newRow("another format") << "a.jpg"
                                        << "_thumb_a.webp" << false;
        QTest::newRow("too short") << "a.jpg"
                                   << "_thumb_jpg" << false;
    }
    void plainThumbBase()
    {
        QFETCH(QString, photo);
        QFETCH(QString, thumb);
        QFETCH(bool, plain);
        const std::optional<QStringView> base = SiteRules::PlainThumbBase(thumb);
        QCOMPARE(base && *base == SiteRules::BaseName(photo), plain);
        QCOMPARE(SiteRules::PlainThumbBase(SiteRules::PlainThumbName(photo)), SiteRules::BaseName(photo));
    }

    // A name read back from thumbs.js is used only when ThumbNames could have given it to the
    // photo: never a path, never another photo's name.
    void ownThumbNames_data()
    {
        QTest::addColumn<QString>("photo");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("own");
        QTest::newRow("plain") << "a.b.jpg"
                               << "_thumb_a.jpg" << true;
        QTest::newRow("without extension") << "a.b.jpg"
                                           << "_thumb_a.b.jpg" << true;
        QTest::newRow("whole name") << "a.b.jpg"
                                    << "_thumb_a.b.jpg.jpg" << true;
        QTest::newRow("numbered") << "a.jpg"
                                  << "_thumb_a.jpg~2.jpg" << true;
        QTest::newRow("numbered high") << "a.jpg"
                                       << "_thumb_a.jpg~107.jpg" << true;
        QTest::newRow("numbered after a shortened name") << "abcdef.jpg"
                                                         << "_thumb_abc~3.jpg" << true;
        QTest::newRow("number one") << "a.jpg"
                                    << "_thumb_a.jpg~1.jpg" << false;
        QTest::newRow("leading zero") << "a.jpg"
                                      << "_thumb_a.jpg~02.jpg" << false;
        QTest::newRow("no number") << "a.jpg"
                                   << "_thumb_a.jpg~.jpg" << false;
        QTest::newRow("number not whole") << "a.jpg"
                                          << "_thumb_a.jpg~2x.jpg" << false;
        QTest::newRow("another photo's") << "a.jpg"
                                         << "_thumb_b.jpg" << false;
        QTest::newRow("prefix of no photo") << "a.jpg"
                                            << "_thumb_b~2.jpg" << false;
        QTest::newRow("a slash") << "a.jpg"
                                 << "_thumb_a.jpg~2/x.jpg" << false;
        QTest::newRow("climbs out") << "a.jpg"
                                    << "_thumb_a.jpg~2/../../x.jpg" << false;
        QTest::newRow("a NUL") << "a.jpg" << QString("_thumb_a.jpg~2") + QChar(0) + "x.jpg" << false;
        QTest::newRow("too long") << "a.jpg"
                                  << "_thumb_a.jpg~2" + QString(300, u'0') + ".jpg" << false;
        // Each of these is one of the photo's own candidates, refused for the name alone.
        QTest::newRow("a slash in the photo's name") << "d/a.jpg"
                                                     << "_thumb_d/a.jpg" << false;
        QTest::newRow("the photo climbs out") << "../../x.jpg"
                                              << "_thumb_../../x.jpg.jpg" << false;
        QTest::newRow("a NUL in the photo's name")
            << QString("a") + QChar(0) + "b.jpg" << QString("_thumb_a") + QChar(0) + "b.jpg" << false;
        QTest::newRow("the photo's name too long") << QString(260, u'p') + ".jpg"
                                                   << "_thumb_" + QString(260, u'p') + ".jpg" << false;
        QTest::newRow("not a thumbnail") << "a.jpg"
                                         << "a.jpg~2.jpg" << false;
        QTest::newRow("empty") << "a.jpg"
                               << "" << false;
    }
    void ownThumbNames()
    {
        QFETCH(QString, photo);
        QFETCH(QString, name);
        QTEST(SiteRules::IsOwnThumbName(photo, name), "own");
    }

    // thumbs.js reads back as written, whatever the names hold.
    void thumbsScriptRoundTrip()
    {
        const QList<SiteRules::DistinctThumb> thumbs = {
            {"say \"hi\".jpg", "_thumb_say \"hi\".jpg"},
            {"back\\slash<script>\u2028\x1b.png", "_thumb_back\\slash<script>\u2028\x1b.jpg"}};
        const SiteRules::KeptThumbs read = SiteRules::ReadThumbsScript(SiteRules::BuildThumbsScript(thumbs) + "\r\n");
        QCOMPARE(read.Names.size(), 2);
        QVERIFY(read.Dropped.isEmpty());
        for (const SiteRules::DistinctThumb& thumb : thumbs)
            QCOMPARE(read.Names.value(thumb.Photo), thumb.Thumb);
    }

    // A thumbs.js we did not write, or cannot read, gives nothing; a bad entry is dropped with a line.
    void thumbsScriptReadBack_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QStringList>("names"); // photo=thumb
        QTest::addColumn<QStringList>("dropped");
        const QByteArray ours = SiteRules::GeneratedScriptLine + "\r\nconst THUMBS = {";
        QTest::newRow("broken") << QByteArray("const THUMBS = { broken") << QStringList{} << QStringList{};
        QTest::newRow("ours, broken") << ours + " \"a.png\": " << QStringList{} << QStringList{};
        QTest::newRow("empty") << QByteArray() << QStringList{} << QStringList{};
        QTest::newRow("not generated") << QByteArray("const THUMBS = {\"a.png\": \"_thumb_a.png.jpg\"};")
                                       << QStringList{} << QStringList{};
        QTest::newRow("LF line ends") << SiteRules::GeneratedScriptLine +
                                             "\nconst THUMBS = {\n  \"a.png\": \"_thumb_a.png.jpg\"\n};\n"
                                      << QStringList{"a.png=_thumb_a.png.jpg"} << QStringList{};
        QTest::newRow("another photo's thumbnail")
            << ours + "\"a.png\": \"_thumb_a.png.jpg\", \"b.jpg\": \"_thumb_a.jpg\"};"
            << QStringList{"a.png=_thumb_a.png.jpg"} << QStringList{"b.jpg: not one of its thumbnail names"};
        QTest::newRow("not a string") << ours + "\"a.jpg\": 7};" << QStringList{}
                                      << QStringList{"a.jpg: not one of its thumbnail names"};
        QTest::newRow("photo in a folder") << ours + "\"sub/a.jpg\": \"_thumb_a.jpg\"};" << QStringList{}
                                           << QStringList{"sub/a.jpg: not a file name of this folder"};
        QTest::newRow("photo is ..") << ours + "\"..\": \"_thumb_.jpg\"};" << QStringList{}
                                     << QStringList{"..: not a file name of this folder"};
    }
    void thumbsScriptReadBack()
    {
        QFETCH(QByteArray, script);
        QFETCH(QStringList, names);
        const SiteRules::KeptThumbs read = SiteRules::ReadThumbsScript(script);
        QStringList got;
        for (auto it = read.Names.begin(); it != read.Names.end(); ++it)
            got << it.key() + "=" + it.value();
        got.sort();
        QCOMPARE(got, names);
        QTEST(read.Dropped, "dropped");
    }

    void filesBlockListsNamesAsLiterals_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QByteArray>("list"); // between "const FILES = [\r\n" and "];"
        QTest::newRow("none") << QStringList{} << QByteArray();
        QTest::newRow("one") << QStringList{"a.jpg"} << QByteArray("  \"a.jpg\"\r\n");
        QTest::newRow("several, in order")
            << QStringList{"b.jpg", "A.png"} << QByteArray("  \"b.jpg\",\r\n  \"A.png\"\r\n");
        QTest::newRow("escaped") << QStringList{"<b>\"x\".jpg", "caf\u00e9.jpg"}
                                 << QByteArray("  \"\\u003cb>\\\"x\\\".jpg\",\r\n  \"caf\xc3\xa9.jpg\"\r\n");
    }
    void filesBlockListsNamesAsLiterals()
    {
        QFETCH(QStringList, names);
        QFETCH(QByteArray, list);
        QCOMPARE(SiteRules::BuildFilesBlock(names),
                 "// ===== FILES:BEGIN (generated by Quillfen -- do not hand-edit) =====\r\nconst FILES = [\r\n" +
                     list + "];\r\n// ===== FILES:END =====");
    }

    // The block replaces the first begin marker up to the first end marker; every other byte stays.
    void filesBlockSplice_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("spliced"); // "" when the page is refused
        const QByteArray span = "// ===== FILES:BEGIN (note) =====\nold\n// ===== FILES:END =====";
        QTest::newRow("one span") << "<s>\r\n  " + span + " tail\r\n</s>" << QByteArray("<s>\r\n  BLOCK tail\r\n</s>");
        QTest::newRow("first of two") << span + "|" + span << "BLOCK|" + span;
        QTest::newRow("bare markers") << QByteArray("a// ===== FILES:BEGIN// ===== FILES:END =====b")
                                      << QByteArray("aBLOCKb");
        QTest::newRow("no end byte after") << span << QByteArray("BLOCK");
        QTest::newRow("no begin") << QByteArray("x\n// ===== FILES:END =====\n") << QByteArray();
        QTest::newRow("no end") << QByteArray("x\n// ===== FILES:BEGIN\n") << QByteArray();
        QTest::newRow("end marker cut short")
            << QByteArray("// ===== FILES:BEGIN\n// ===== FILES:END ====") << QByteArray();
        QTest::newRow("end before begin")
            << QByteArray("// ===== FILES:END =====\n// ===== FILES:BEGIN\n// ===== FILES:END =====") << QByteArray();
        QTest::newRow("empty page") << QByteArray() << QByteArray();
    }
    void filesBlockSplice()
    {
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, spliced);
        const std::optional<QByteArray> result = SiteRules::SpliceFilesBlock(page, "BLOCK");
        QCOMPARE(result.has_value(), !spliced.isEmpty());
        if (result)
            QCOMPARE(*result, spliced);
    }

    // A second splice of the same block changes nothing, so a repeat run leaves the page as it is.
    void filesBlockSpliceIsStable()
    {
        const QByteArray block = SiteRules::BuildFilesBlock({"a.jpg", "b \u2028.png"});
        const QByteArray page = "<p>\r\n// ===== FILES:BEGIN\r\nx\r\n// ===== FILES:END =====\r\n</p>";
        const std::optional<QByteArray> once = SiteRules::SpliceFilesBlock(page, block);
        QVERIFY(once);
        QCOMPARE(SiteRules::SpliceFilesBlock(*once, block), once);
    }

    // Only the three pure rotations are listed; any other EXIF value, in range or not, is not.
    void orientationsScript_data()
    {
        QTest::addColumn<int>("exif");
        QTest::addColumn<bool>("listed");
        for (int value : {-1, 0, 1, 2, 4, 5, 7, 9, 274})
            QTest::newRow(qPrintable(QString::number(value))) << value << false;
        for (int value : {3, 6, 8})
            QTest::newRow(qPrintable(QString::number(value))) << value << true;
    }
    void orientationsScript()
    {
        QFETCH(int, exif);
        QFETCH(bool, listed);
        const Orientation orientation = SiteRules::OrientationFromExif(exif);
        const QList<SiteRules::OrientedPhoto> photos = {{"a.jpg", Orientation::Rotated90}, {"x.jpg", orientation}};
        const QByteArray a = "  \"a.jpg\": 6", x = ",\r\n  \"x.jpg\": " + QByteArray::number(exif);
        QCOMPARE(SiteRules::BuildOrientationsScript(photos),
                 SiteRules::GeneratedScriptLine +
                     "\r\n// Maps filename -> EXIF orientation (3, 6, or 8) for files that need\r\n"
                     "// a CSS rotation applied to their thumbnail. Anything absent = no rotation.\r\n"
                     "const ORIENTATIONS = {\r\n" +
                     a + (listed ? x : QByteArray()) + "\r\n};\r\n");
        QCOMPARE(int(orientation), exif >= 1 && exif <= 8 ? exif : 1);
    }

    // Names in orientations.js are safe literals, and a site with nothing to turn lists nothing.
    void orientationsScriptNames()
    {
        const QByteArray none = SiteRules::BuildOrientationsScript({{"a.jpg", Orientation::Upright}});
        QVERIFY(none.endsWith("const ORIENTATIONS = {\r\n\r\n};\r\n"));
        const QByteArray named = SiteRules::BuildOrientationsScript(
            {{"</script>\".jpg", Orientation::Rotated270}, {"b.png", Orientation::Rotated180}});
        QVERIFY2(named.endsWith("{\r\n  \"\\u003c/script>\\\".jpg\": 8,\r\n  \"b.png\": 3\r\n};\r\n"),
                 named.constData());
    }

    void logSafeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain and non-ASCII")
            << QString("Bob's caf\u00e9 \\ day.jpg") << QString("Bob's caf\u00e9 \\ day.jpg");
        QTest::newRow("newline, return, tab") << QString("a\nb\rc\td") << QString("a\\nb\\rc\\td");
        QTest::newRow("escape and delete") << QString("\x1b[31m\x7f") << QString("\\x1b[31m\\x7f");
        QTest::newRow("C1 next line") << QString("a\u0085b") << QString("a\\x85b");
        QTest::newRow("line and paragraph separators") << QString("a\u2028b\u2029") << QString("a\\u2028b\\u2029");
        QTest::newRow("bytes that are not UTF-8") << fso::DecodeName("a\xff\xc3.jpg") << QString("a\\xff\\xc3.jpg");
        QTest::newRow("a pair outside the BMP") << QString("\U0001F600.jpg") << QString("\U0001F600.jpg");
    }
    void logSafeNames()
    {
        QFETCH(QString, name);
        QTEST(SiteRules::LogSafe(name), "shown");
    }
};

QTEST_GUILESS_MAIN(TestSiteRules)
#include "test_site_rules.moc"
