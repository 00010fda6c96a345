// SPDX-License-Identifier: GPL-2.0-or-later
// OutputFormat and its WebP and AVIF files: each decodes to the surface it was made from with
// its profile, carries its comment, is told whole from cut or grown, and is looked at in a few
// small reads that never touch the picture's data.

#include "Fixtures.h"

#include "imaging/OutputFormat.h"
#include "imaging/codec/AvifFile.h"
#include "imaging/codec/WebpFile.h"

#include <QTest>

using Fixtures::Rgba;
using Kind = OutputFormat::Kind;

Q_DECLARE_METATYPE(OutputFormat::Kind)

namespace {
// The reads a look made of an in-memory file, as the disk answers them: at most what is there.
struct MemoryFile {
    QByteArray Bytes;
    int Reads = 0;
    qint64 BytesRead = 0;

    OutputFormat::Look Inspect(Kind kind)
    {
        return OutputFormat::Inspect(kind, Bytes.size(), [this](qint64 offset, qint64 length, QByteArray* out) {
            ++Reads;
            *out = Bytes.mid(offset, length);
            BytesRead += out->size();
            return true;
        });
    }
};

// A comment as long as a record of a long name gets, over several lines.
QByteArray LongComment()
{
    QByteArray comment = "quillfen-output 1\nphoto=";
    comment += QByteArray(765, 'n') + "\nrole=web\n";
    return comment;
}

QByteArray Encoded(Kind kind, cDIBSection& surface, const QByteArray& profile, const QByteArray& comment)
{
    QString why;
    QByteArray file = OutputFormat::Encode(kind, surface, 80, profile, comment, &why);
    if (file.isEmpty())
        qWarning("%s: %s", qPrintable(OutputFormat::DisplayName(kind)), qPrintable(why));
    return file;
}

// The top-level AVIF boxes or WebP chunks of a file: each one's type and payload.
QList<std::pair<QByteArray, QByteArray>> Parts(const QByteArray& file, Kind kind)
{
    QList<std::pair<QByteArray, QByteArray>> parts;
    for (qsizetype at = kind == Kind::Avif ? 0 : 12; at + 8 <= file.size();) {
        const auto* b = reinterpret_cast<const unsigned char*>(file.constData()) + at;
        const qsizetype size = kind == Kind::Avif ? qsizetype(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]
                                                  : qsizetype(b[7]) << 24 | b[6] << 16 | b[5] << 8 | b[4];
        const qsizetype header = 8, payload = kind == Kind::Avif ? size - header : size;
        parts.append({file.mid(at + qsizetype(4) * (kind == Kind::Avif), 4), file.mid(at + header, payload)});
        at += kind == Kind::Avif ? size : header + size + (size & 1);
    }
    return parts;
}

void AddKinds(bool withJpeg)
{
    QTest::addColumn<Kind>("kind");
    if (withJpeg)
        QTest::newRow("JPEG") << Kind::Jpeg;
    QTest::newRow("WebP") << Kind::Webp;
    QTest::newRow("AVIF") << Kind::Avif;
}
} // namespace

class TestOutputFormat : public QObject {
    Q_OBJECT

private slots:
    // An odd width gives the surface's rows filler bytes; each quadrant keeps its colour, top
    // side up, red and blue in their places.
    void filesDecodeToTheirSurfaceWithProfileAndComment_data() { AddKinds(false); }
    void filesDecodeToTheirSurfaceWithProfileAndComment()
    {
        QFETCH(Kind, kind);
        cDIBSection surface;
        QVERIFY(surface.Create(61, 41));
        Fixtures::FillSurface(surface, [](int x, int y) { return Fixtures::Quadrants(x, y, 61, 41); });
        const QByteArray profile("a colour profile, carried as it is\0with a zero byte", 51);
        for (const QByteArray& extras : {QByteArray(), profile}) {
            MemoryFile file{Encoded(kind, surface, extras, extras.isEmpty() ? QByteArray() : LongComment())};
            const Fixtures::Picture picture = Fixtures::Decode(file.Bytes);
            QCOMPARE(QSize(picture.Width, picture.Height), QSize(61, 41));
            const Rgba red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
            for (const auto& [x, y, colour] : {std::tuple{12, 8, red}, {48, 8, green}, {12, 32, blue}, {48, 32, white}})
                QVERIFY2(Fixtures::Near(picture.At(x, y), colour, 40),
                         qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
            QCOMPARE(picture.IccProfile, extras);
            const OutputFormat::Look look = file.Inspect(kind);
            QVERIFY(look.Whole);
            QCOMPARE(look.Comment, extras.isEmpty() ? QByteArray() : LongComment());
        }
    }

    // A thumbnail of a very wide or tall photo may be a pixel high or wide: every kind takes it.
    void thinPicturesAreEncoded_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QSize>("size");
        for (const Kind kind : {Kind::Webp, Kind::Avif})
            for (const QSize size : {QSize(1, 1), QSize(1, 9), QSize(9, 1), QSize(3, 2)})
                QTest::addRow("%s %dx%d", qPrintable(OutputFormat::DisplayName(kind)), size.width(), size.height())
                    << kind << size;
    }
    void thinPicturesAreEncoded()
    {
        QFETCH(Kind, kind);
        QFETCH(QSize, size);
        cDIBSection surface;
        QVERIFY(surface.Create(size.width(), size.height()));
        Fixtures::FillSurface(surface, Fixtures::Plain({200, 80, 40}));
        const Fixtures::Picture picture = Fixtures::Decode(Encoded(kind, surface, {}, "c"));
        QCOMPARE(QSize(picture.Width, picture.Height), size);
        QVERIFY(Fixtures::Near(picture.At(0, 0), {200, 80, 40}, 24));
    }

    // No prefix of a file is whole, nor the file with a byte more, nor the file taken for
    // another kind. An AVIF cut just before our comment box is the whole AVIF libheif wrote.
    void onlyWholeFilesOfTheKindAreWhole_data() { AddKinds(true); }
    void onlyWholeFilesOfTheKindAreWhole()
    {
        QFETCH(Kind, kind);
        cDIBSection surface;
        QVERIFY(surface.Create(40, 30));
        Fixtures::FillSurface(surface, [](int x, int y) { return Rgba{x * 6, y * 8, (x * y) % 256}; });
        const QByteArray comment = "quillfen-output 1\n";
        const QByteArray bytes = Encoded(kind, surface, {}, comment);
        const qsizetype plainEnd = kind == Kind::Avif ? bytes.size() - 24 - comment.size() : -1;
        for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
            const OutputFormat::Look look = MemoryFile{bytes.left(cut)}.Inspect(kind);
            QVERIFY2(look.Whole == (cut == plainEnd) && look.Comment.isEmpty(), qPrintable(QString::number(cut)));
        }
        QVERIFY(!MemoryFile{bytes + '\0'}.Inspect(kind).Whole);
        for (const Kind other : OutputFormat::AllKinds)
            QCOMPARE(MemoryFile{bytes}.Inspect(other).Whole, other == kind);
        QCOMPARE(MemoryFile{bytes}.Inspect(kind).Comment, comment);
    }

    // A large file is looked at through its head and a few headers, never read through.
    void aLookReadsOnlyTheStructure_data() { AddKinds(true); }
    void aLookReadsOnlyTheStructure()
    {
        QFETCH(Kind, kind);
        cDIBSection surface;
        QVERIFY(surface.Create(400, 300));
        Fixtures::FillSurface(surface, [](int x, int y) { return Rgba{(x * 37 + y * 11) % 256, (x * y) % 256, y}; });
        MemoryFile file{Encoded(kind, surface, QByteArray(3000, 'p'), LongComment())};
        QVERIFY(file.Bytes.size() > 20000);
        QCOMPARE(file.Inspect(kind).Comment, LongComment());
        QVERIFY2(file.Reads <= 8, qPrintable(QString::number(file.Reads)));
        QVERIFY2(file.BytesRead <= 4096 + 16 * 8 + 24 + LongComment().size(),
                 qPrintable(QString::number(file.BytesRead)));
    }

    // Every size form ISOBMFF has (a 64-bit size, a last box that runs to the end) and a WebP
    // chunk of odd length with its pad byte are walked through to the comment.
    void boxAndChunkFormsAreWalked()
    {
        cDIBSection surface;
        QVERIFY(surface.Create(8, 8));
        const QByteArray comment = "quillfen-output 1\n";
        QByteArray avif;
        for (const auto& [type, payload] : Parts(Encoded(Kind::Avif, surface, {}, comment), Kind::Avif)) {
            QByteArray header;
            if (type == "meta") { // size 1: the real size follows the type, in 64 bits
                Fixtures::Put32(header, true, 1);
                header += type;
                Fixtures::Put32(header, true, 0);
                Fixtures::Put32(header, true, std::uint32_t(16 + payload.size()));
            } else { // size 0 for our box, the last: it runs to the end of the file
                Fixtures::Put32(header, true, type == "uuid" ? 0 : std::uint32_t(8 + payload.size()));
                header += type;
            }
            avif += header + payload;
        }
        QCOMPARE(MemoryFile{avif}.Inspect(Kind::Avif).Comment, comment);
        QByteArray chunks;
        for (const auto& [type, payload] : Parts(Encoded(Kind::Webp, surface, {}, comment), Kind::Webp)) {
            if (type == WebpFile::CommentChunk)
                chunks += QByteArray("ODDC\x03\0\0\0abc\0", 12);
            QByteArray size;
            Fixtures::Put32(size, false, std::uint32_t(payload.size()));
            chunks += type + size + payload + (payload.size() % 2 ? QByteArray(1, '\0') : QByteArray());
        }
        QByteArray riff;
        Fixtures::Put32(riff, false, std::uint32_t(4 + chunks.size()));
        QCOMPARE(MemoryFile{"RIFF" + riff + "WEBP" + chunks}.Inspect(Kind::Webp).Comment, comment);
    }

    void encodeFailsWithAReason_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("reason");
        QTest::newRow("WebP wider than it allows") << Kind::Webp << QSize(WebpFile::MaxSide + 1, 1) << 80 << "16383";
        for (const Kind kind : {Kind::Webp, Kind::Avif}) {
            const QByteArray name = OutputFormat::DisplayName(kind).toLatin1();
            QTest::newRow(name + " of no surface") << kind << QSize() << 80 << "no picture";
            QTest::newRow(name + " at quality 0") << kind << QSize(4, 4) << 0 << "quality";
        }
    }
    void encodeFailsWithAReason()
    {
        QFETCH(Kind, kind);
        QFETCH(QSize, size);
        QFETCH(int, quality);
        QFETCH(QString, reason);
        cDIBSection surface;
        QVERIFY(size.isEmpty() || surface.Create(size.width(), size.height()));
        QString why;
        QCOMPARE(OutputFormat::Encode(kind, surface, quality, {}, {}, &why), QByteArray());
        QVERIFY2(why.contains(reason), qPrintable(why));
    }

    // A picture streamed row by row into its encoder gives the very file its surface gives: the
    // web copies streamed from the decoder and those drawn whole (turned) are alike. A profile
    // larger than one marker is split as the surface encoder splits it.
    void aStreamedJpegIsTheSurfacesFile_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("profileBytes");
        QTest::addColumn<QByteArray>("comment");
        QTest::newRow("odd width, no profile, no comment") << QSize(61, 41) << 85 << 0 << QByteArray();
        QTest::newRow("one pixel") << QSize(1, 1) << 75 << 0 << QByteArray("c");
        QTest::newRow("one row, a long comment") << QSize(300, 1) << 85 << 0 << LongComment();
        QTest::newRow("a profile in two markers") << QSize(33, 70) << 85 << 70000 << QByteArray("r");
        QTest::newRow("quality 96 takes the accurate DCT") << QSize(40, 17) << 96 << 200 << QByteArray("r");
        QTest::newRow("rows past the file's first guess of its size") << QSize(200, 200) << 100 << 0 << QByteArray();
    }
    void aStreamedJpegIsTheSurfacesFile()
    {
        QFETCH(QSize, size);
        QFETCH(int, quality);
        QFETCH(int, profileBytes);
        QFETCH(QByteArray, comment);
        cDIBSection surface;
        QVERIFY(surface.Create(size.width(), size.height()));
        Fixtures::FillSurface(surface, [](int x, int y) {
            return Rgba{(x * 37 + y * 11) % 256, (x * y) % 256, y % 256};
        });
        QByteArray profile(profileBytes, Qt::Uninitialized);
        for (qsizetype i = 0; i < profile.size(); ++i)
            profile[i] = char(i * 7);
        QString why;
        const QByteArray whole = OutputFormat::Encode(Kind::Jpeg, surface, quality, profile, comment, &why);
        QVERIFY2(!whole.isEmpty(), qPrintable(why));
        const QByteArray later = profile; // read when the first row comes, as a decode sets it
        QByteArray given;
        auto stream = OutputFormat::NewStreamEncoder(Kind::Jpeg, size.width(), size.height(), quality, &given, comment);
        QVERIFY(stream);
        given = later;
        for (int y = 0; y < size.height(); ++y)
            stream->TakeRow(surface.DibDC()->RowFromTop(y));
        QCOMPARE(stream->TakeFile(&why), whole);
    }

    void aStreamFailsWhenRowsAreMissingOrItCannotStart()
    {
        QString why;
        auto cut = OutputFormat::NewStreamEncoder(Kind::Jpeg, 4, 3, 85, nullptr, {});
        const std::uint8_t row[12] = {};
        cut->TakeRow(row);
        QCOMPARE(cut->TakeFile(&why), QByteArray());
        QVERIFY2(why.contains("ended early"), qPrintable(why));
        auto bad = OutputFormat::NewStreamEncoder(Kind::Jpeg, 4, 3, 0, nullptr, {});
        for (int y = 0; y < 3; ++y)
            bad->TakeRow(row);
        QCOMPARE(bad->TakeFile(&why), QByteArray());
        QVERIFY2(why.contains("invalid"), qPrintable(why));
        for (const Kind kind : {Kind::Webp, Kind::Avif}) // their encoders need the whole picture
            QVERIFY(!OutputFormat::NewStreamEncoder(kind, 4, 3, 80, nullptr, {}));
    }

    // The format of a file is told by the very end of its name.
    void theKindOfAName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("thumbnail") << "_thumb_a.webp" << Kind::Webp;
        QTest::newRow("web copy") << "IMG_1.jpg.1024w.avif" << Kind::Avif;
        QTest::newRow("a photo named like one") << "a.webp.jpg" << Kind::Jpeg;
        QTest::newRow("another case") << "_thumb_a.WEBP" << Kind::Jpeg;
    }
    void theKindOfAName()
    {
        QFETCH(QString, name);
        QFETCH(Kind, kind);
        QCOMPARE(OutputFormat::OfName(name), kind);
    }
};

QTEST_MAIN(TestOutputFormat)
#include "test_output_format.moc"
