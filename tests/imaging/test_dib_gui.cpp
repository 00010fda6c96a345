// SPDX-License-Identifier: GPL-2.0-or-later
// cDIBSection's Qt Gui side: the clipboard copy, and surfaces made from Qt images and pixmaps.

#include "imaging/cDIBSection.h"
#include "imaging/gui/DibImage.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPixmap>
#include <QTest>

namespace {
// A 3 x 2 picture with a different colour in each pixel.
QImage Distinct(QImage::Format format)
{
    // The format must hold direct colours: for an indexed image setPixel takes a colour table
    // index, not a colour. The indexed test row therefore converts a finished RGB32 image.
    QImage image(3, 2, format);
    const QRgb colours[] = {qRgb(255, 0, 0),  qRgb(0, 255, 0),    qRgb(0, 0, 255),
                            qRgb(10, 20, 30), qRgb(200, 100, 50), qRgb(255, 255, 255)};
    for (int i = 0; i < 6; ++i)
        image.setPixel(i % 3, i / 3, colours[i]);
    return image;
}

// Pixel x, y of the surface counted from the top left, as red, green, blue.
QRgb SurfacePixel(const cDIBSection& dib, int x, int y)
{
    // Memory holds blue, green, red, so the bytes are swapped here. qRgb sets alpha to 255, which
    // lets the result be compared directly with QImage::pixel on an opaque image.
    const std::uint8_t* p = dib.DibDC()->RowFromTop(y) + std::ptrdiff_t(x) * 3;
    return qRgb(p[2], p[1], p[0]);
}
} // namespace

// These tests share state across the process: the clipboard, the application's names and the
// message box's next answer and last request. A test that relies on one of them sets it first or
// clears it by taking it.
class TestDibGui : public QObject {
    Q_OBJECT

private slots:
    void copyToClipboardPutsAPictureOfTheSurfaceThere()
    {
        cDIBSection dib;
        QVERIFY(dib.Create(7, 5));
        dib.CreateFromPicture(Distinct(QImage::Format_RGB32));
        QVERIFY(dib.CopyToClipboard(false));
        const QImage held = QGuiApplication::clipboard()->image();
        QCOMPARE(held.size(), QSize(3, 2));
        QCOMPARE(held.pixel(0, 0), qRgb(255, 0, 0));
        // This pixel would be the green one above it if the rows were upside down, and would have
        // red and blue exchanged if the bytes were taken in the wrong order.
        QCOMPARE(held.pixel(1, 1), qRgb(200, 100, 50));
    }

    void copyAsDibShowsItsMessageAndTakesNothing()
    {
        // The text is put there first so that the last check can show that the refused copy left
        // the clipboard as it was.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // The program's title, as the window program sets it (its display name is empty).
        QCoreApplication::setApplicationName(QStringLiteral("Quillfen"));
        QGuiApplication::setApplicationDisplayName(QStringLiteral(""));
        cDIBSection dib;
        QVERIFY(dib.Create(4, 4));
        // The answer has to be set before the call, because CopyToClipboard(true) asks for its box
        // while it runs. The request can be examined only afterwards, and taking it keeps it from
        // showing up in the next test.
        MessageBox::SetNextAnswer(MessageBox::Answer::Ok);
        QVERIFY(!dib.CopyToClipboard(true));
        const auto request = MessageBox::TakeLastRequest();
        QVERIFY(request);
        QCOMPARE(request->Text,
                 QStringLiteral("I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!"));
        QCOMPARE(request->Caption, QStringLiteral("Quillfen"));
        QCOMPARE(request->ButtonSet, MessageBox::Buttons::Ok);
        QCOMPARE(request->IconKind, MessageBox::Icon::None); // a plain box: no icon
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void copyOfAnEmptySurfaceTakesNothing()
    {
        cDIBSection dib;
        QVERIFY(dib.Create(4, 4));
        dib.ClearUp();
        QVERIFY(!dib.CopyToClipboard(false));
        // An empty surface fails silently: false is returned and no box is asked for.
        QVERIFY(!MessageBox::TakeLastRequest());
    }

    void createFromPicture_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::newRow("RGB32") << Distinct(QImage::Format_RGB32);
        QTest::newRow("ARGB32, opaque") << Distinct(QImage::Format_ARGB32);
        QTest::newRow("RGB888") << Distinct(QImage::Format_RGB888);
        QTest::newRow("indexed") << Distinct(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
    }
    void createFromPicture()
    {
        QFETCH(QImage, image);
        cDIBSection dib;
        // The surface was never created, so CreateFromPicture has to make it at the image's size.
        dib.CreateFromPicture(image);
        QCOMPARE(dib.Width(), 3);
        QCOMPARE(dib.Height(), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                QCOMPARE(SurfacePixel(dib, x, y), image.pixel(x, y));
        // BGR888 is the surface's own byte order. QImage's comparison also covers size and format,
        // so ToQImage must return exactly that format.
        QCOMPARE(DibImage::ToQImage(dib), image.convertToFormat(QImage::Format_BGR888));
    }

    void transparentAreasComeOutBlack()
    {
        QImage image(2, 1, QImage::Format_ARGB32);
        // The hidden colour is white on purpose: dropping the alpha byte would show white, while
        // blending over black gives 255 x 0 / 255 = 0.
        image.setPixel(0, 0, qRgba(255, 255, 255, 0));
        image.setPixel(1, 0, qRgba(0, 128, 255, 255));
        cDIBSection dib;
        dib.CreateFromPicture(image);
        QCOMPARE(SurfacePixel(dib, 0, 0), qRgb(0, 0, 0));
        QCOMPARE(SurfacePixel(dib, 1, 0), qRgb(0, 128, 255));
    }

    void createFromPixmap()
    {
        const QImage image = Distinct(QImage::Format_RGB32);
        cDIBSection dib;
        dib.CreateFromPicture(QPixmap::fromImage(image));
        QCOMPARE(dib.Width(), 3);
        QCOMPARE(SurfacePixel(dib, 2, 1), image.pixel(2, 1));
    }

    void createFromANullImageLeavesAnEmptySurface()
    {
        cDIBSection dib;
        QVERIFY(dib.Create(4, 4));
        // The earlier 4 x 4 pixels must go too, instead of staying behind as if they were the new
        // picture.
        dib.CreateFromPicture(QImage());
        QVERIFY(!dib.DIBSectionBitsPtr());
        QVERIFY(DibImage::ToQImage(dib).isNull());
    }
};

// The clipboard and QPixmap need a GUI application, so the guiless main of the other tests would
// not do here.
QTEST_MAIN(TestDibGui)
#include "test_dib_gui.moc"
