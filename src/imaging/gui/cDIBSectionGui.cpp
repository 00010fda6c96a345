// SPDX-License-Identifier: GPL-2.0-or-later
// cDIBSection: the operations that need Qt Gui, copying to the clipboard and making a surface
// from a Qt image or pixmap.

#include "imaging/cDIBSection.h"

#include "imaging/gui/DibImage.h"
#include "platform/MessageBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPixmap>

bool cDIBSection::CopyToClipboard(bool bAsDIB)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false; // no screen, so no clipboard
    if (bAsDIB) {
        MessageBox::Show(nullptr,
                         QStringLiteral("I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!"),
                         QCoreApplication::applicationName(), MessageBox::Icon::None, MessageBox::Buttons::Ok);
        return false;
    }
    const QImage picture = DibImage::ToQImage(*this);
    if (picture.isNull())
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setImage(picture);
    const QMimeData* held = clipboard->mimeData();
    return held && held->hasImage();
}

void cDIBSection::CreateFromPicture(const QImage& picThis)
{
    DibImage::ImagePicture picture(picThis);
    CreateFromPicture(&picture);
}

void cDIBSection::CreateFromPicture(const QPixmap& picThis)
{
    CreateFromPicture(picThis.toImage());
}
