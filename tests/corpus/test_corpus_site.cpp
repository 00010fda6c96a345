// SPDX-License-Identifier: GPL-2.0-or-later
// quillfen-cli's thumbs and orientations steps (reading every format) over a site made of the whole malformed-input
// corpus: the run ends with no sanitizer report, each photo has its thumbnail or one
// "  FAILED to load NAME" line, the count line agrees, and orientations.js is written.

#include "MalformedCorpus.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The extension a case's signature asks for: png, heic, avif, webp, else jpg.
const char* ExtensionOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG"))
        return "png";
    if (bytes.mid(4, 4) == "ftyp")
        return bytes.mid(8, 4) == "avif" ? "avif" : "heic";
    return bytes.startsWith("RIFF") ? "webp" : "jpg";
}

// The corpus as a site's photos: p0001.jpg, p0002.png, ..., named by their signature.
std::vector<MalformedCorpus::Case> AsPhotos(std::vector<MalformedCorpus::Case> cases)
{
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i].Name = QStringLiteral("p%1.%2").arg(i + 1, 4, 10, QLatin1Char('0')).arg(ExtensionOf(cases[i].Bytes));
    return cases;
}
} // namespace

class TestCorpusSite : public QObject {
    Q_OBJECT

private slots:
    void everyPhotoHasItsThumbnailOrAFailedLine()
    {
        QTemporaryDir site;
        const std::vector<MalformedCorpus::Case> photos = AsPhotos(MalformedCorpus::Make());
        QVERIFY(MalformedCorpus::WriteTo(site.path(), photos));
        QProcess cli;
        cli.start(QStringLiteral(QUILLFEN_CLI),
                  {QStringLiteral("--formats"), QStringLiteral("heic,webp,avif"), site.path(), QStringLiteral("thumbs"),
                   QStringLiteral("orientations")});
        QVERIFY(cli.waitForFinished(900'000));
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        const QByteArray err = cli.readAllStandardError();
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QVERIFY2(!err.contains("Sanitizer") && !err.contains("runtime error"), err.left(2000).constData());
        int failed = 0;
        for (const MalformedCorpus::Case& photo : photos) {
            const QString thumb = QStringLiteral("thumbs/_thumb_") + photo.Name.section('.', 0, 0) + ".jpg";
            const bool made = QFile::exists(QDir(site.path()).filePath(thumb));
            const QString line = QStringLiteral("\n  FAILED to load ") + photo.Name; // a reason may follow
            const int failures = int(out.count(line + '\n') + out.count(line + QStringLiteral(": ")));
            QVERIFY2(made != (failures == 1) && failures <= 1, qPrintable(photo.Name));
            failed += failures;
        }
        const int made = int(photos.size()) - failed;
        QVERIFY(out.contains(QStringLiteral("%1 thumbnail(s) generated, %2 failed.").arg(made).arg(failed)));
        QCOMPARE(cli.exitCode(), failed > 0 ? 1 : 0);
        QVERIFY(QFile::exists(QDir(site.path()).filePath(QStringLiteral("orientations.js"))));
        qInfo("%zu photos: %d thumbnails, %d FAILED to load", photos.size(), made, failed);
    }
};

QTEST_GUILESS_MAIN(TestCorpusSite)
#include "test_corpus_site.moc"
